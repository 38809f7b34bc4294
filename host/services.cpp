// FNSQLFMT, LEERVSV, O_LASTDAY and O_GETDEV. System variables are rows of
// VSV, read and written over the calling thread's connection.
#include "host/services.h"

#include "host/batch_view.h"
#include "host/database.h"
#include "host/file_names.h"
#include "host/globals.h"
#include "host/printer.h"
#include "host/thread_state.h"
#include "platform/date.h"
#include "platform/text.h"
#include "platform/translations.h"
#include "platform/ui.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>
#include <map>
#include <optional>

namespace tavro::host {

namespace {

struct Host {
    TAVRO_DECLARE_TR_FUNCTIONS(Host)
};

// A code as a part of a file name: the characters a file name cannot hold,
// or that would lead out of the folder, become "_".
QString fileNamePart(const std::string& code)
{
    QString part = QString::fromStdString(platform::clip(code)).trimmed();
    for (QChar& c : part)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    if (part.startsWith(QLatin1Char('.')))
        part[0] = QLatin1Char('_');
    return part;
}

// The file offered for "Disco": the statement of the loan in the calling
// thread's MSP buffer, in the user's documents folder (the home folder when
// there is none). Empty when no loan is loaded.
std::string suggestedStatementFile()
{
    const MSPRecord& loan = threadState().MSP;
    const QString employee = fileNamePart(loan.EMPLEADO);
    const QString number = fileNamePart(loan.N_PRESTAMO);
    if (employee.isEmpty() || number.isEmpty())
        return {};
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // Named as tavro batch names each statement's file.
    return QDir(folder)
        .filePath(employee + QLatin1Char('-') + number + QStringLiteral(".pdf"))
        .toStdString();
}

} // namespace

std::string FNSQLFMT(const std::string& value)
{
    // A text field's trailing blanks do not count, as in every comparison of
    // the host's texts; a NUL would end the statement text early, so it goes.
    const std::string text = platform::clip(value);
    std::string literal = "'";
    for (char c : text) {
        if (c == '\0')
            continue;
        if (c == '\'')
            literal += '\'';
        literal += c;
    }
    literal += '\'';
    return literal;
}

std::string LEERVSV(const std::string& name, uint8_t flag, const std::string& caption,
    const std::string& kind, const std::string& dflt, const std::string& extra1,
    const std::string& extra2)
{
    QSqlDatabase& db = connection();
    if (!db.isOpen())
        return dflt;
    // In a batch each variable is read once: its value, or that it is not
    // set (then every caller gets its own default).
    thread_local std::map<std::string, std::optional<std::string>> kept;
    thread_local uint64_t keptUnder = 0;
    if (keptUnder != keptRowsGeneration()) {
        kept.clear();
        keptUnder = keptRowsGeneration();
    }
    const std::string key = platform::clip(name);
    const bool keep = keepingReferenceRows();
    if (keep) {
        auto it = kept.find(key);
        if (it != kept.end())
            return it->second ? *it->second : dflt;
    }
    QSqlError error;
    QSqlQuery* q = keptStatement("SELECT VALOR FROM VSV WHERE NOMBRE = ?", error);
    if (!q)
        return dflt;
    q->bindValue(0, QString::fromStdString(key));
    std::string value = dflt;
    if (!q->exec()) {
        checkDatabaseFailure(q->lastError()); // a database that is gone is no variable left unset
    } else {
        std::optional<std::string> found;
        if (q->next() && !q->value(0).isNull())
            found = q->value(0).toString().toStdString();
        if (found)
            value = *found;
        if (keep && !q->lastError().isValid())
            kept[key] = found;
    }
    q->finish();
    return value;
}

bool setSystemVariable(const std::string& name, const std::string& value, std::string& error)
{
    const std::string key = platform::clip(name);
    if (key.empty()) {
        error = Host::tr("a system variable needs a name").toStdString();
        return false;
    }
    QSqlDatabase& db = connection();
    if (!db.isOpen()) {
        error = connectionError();
        return false;
    }
    const QString qkey = QString::fromStdString(key);
    const QString qvalue = QString::fromStdString(value);
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("UPDATE VSV SET VALOR = ? WHERE NOMBRE = ?"))) {
        error = Host::tr("cannot set the system variable %1: %2")
                    .arg(QString::fromStdString(key), q.lastError().databaseText())
                    .toStdString();
        return false;
    }
    q.bindValue(0, qvalue);
    q.bindValue(1, qkey);
    if (!q.exec()) {
        error = Host::tr("cannot set the system variable %1: %2")
                    .arg(QString::fromStdString(key), q.lastError().databaseText())
                    .toStdString();
        return false;
    }
    if (q.numRowsAffected() > 0)
        return true;
    QSqlQuery ins(db);
    if (!ins.prepare(QStringLiteral("INSERT INTO VSV (NOMBRE, VALOR) VALUES (?, ?)"))) {
        error = Host::tr("cannot add the system variable %1: %2")
                    .arg(QString::fromStdString(key), ins.lastError().databaseText())
                    .toStdString();
        return false;
    }
    ins.bindValue(0, qkey);
    ins.bindValue(1, qvalue);
    if (!ins.exec()) {
        error = Host::tr("cannot add the system variable %1: %2")
                    .arg(QString::fromStdString(key), ins.lastError().databaseText())
                    .toStdString();
        return false;
    }
    return true;
}

int32_t O_LASTDAY(int32_t serial)
{
    return platform::daysInMonth(serial);
}

void O_GETDEV()
{
    const std::string current = printerProperties().device;

    platform::DestinationChoice choice;
    choice.destination.clear(); // the current printer
    choice.copies = 1;
    choice.printer = current;
    choice.suggestedFile = suggestedStatementFile();
    platform::ui().chooseDestination(choice);

    // The printer current before the call, for the restore after printing.
    SYF.SAVPRINTER = platform::fixedText(current, 30);
    if (!choice.chosen) {
        SYF.PROCESO = std::string(25, ' ');
        return;
    }
    SYF.PROCESO = platform::fixedText("Impresion de Libranzas", 25);
    SYF.DESTINO = platform::fixedText(choice.destination, 9);
    SYF.GENPRINT = platform::utf8Left(choice.genericPrinter, 30);
    // A longer file name is kept by the host; the setting holds its stand-in.
    SYF.TMPFILE = platform::fixedText(fileNameForSetting(choice.file, 60), 60);
    SYF.NCOPIAS = static_cast<int16_t>(std::clamp(choice.copies, 1, 32767));
    SYF.SLCFONT = choice.fontSelected ? 1 : 0;
    SYF.TYPEFACE = platform::fixedText(choice.typeface, 20);
    SYF.FONTSIZE = choice.fontSize;
    SYF.FONTCOLOR = choice.fontColor;
    SYF.FONTSTYLE = choice.fontStyle;
    SYF.LANDSCAPE = choice.landscape ? 1 : 0;
    if (!choice.printer.empty() && choice.printer != "Disco" && choice.printer != "MetaFile")
        setPrinterDevice(choice.printer);
}

} // namespace tavro::host
