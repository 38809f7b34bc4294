// The clerk's window on the demo database, driven as a clerk would: the
// database remembered between runs, an employee found by code or by name
// (any letter case, with or without accents), the employee's loans, and the
// chosen statement printed through the statement's own windows, with the
// Disco file offered in the documents folder. A database that cannot be
// used says why and is not remembered.
#include "app/clerk_window.h"
#include "host/audit.h"
#include "host/database.h"
#include "host/outcome.h"
#include "platform/translations.h"
#include "support/smtp_server.h"
#include "windows/ui_qt.h"
#include "windows/window_driver.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace names = tavro::windows::window_names;
using tavro::app::ClerkWindow;
using tavro::test::saveShot;
using tavro::test::whenModal;

namespace {

// Finds a widget by its object name. A name the window does not have aborts the whole run through
// qFatal, so callers use the result without a null check.
template <typename T> T* part(QWidget* window, const char* name)
{
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("the clerk's window has no %s", name);
    return w;
}

// "a b c" as a list of words.
QStringList words(const char* text)
{
    // Empty parts are skipped so that words("") is an empty list, not a list holding one empty
    // word; the "nobody" row below depends on it.
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The codes of a list's rows (the first column), in order.
QStringList column0(QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0);
    return rows;
}

QString status(QWidget* window)
{
    return part<QLabel>(window, "status")->text();
}

bool statusIsAProblem(QWidget* window)
{
    // A label without the property gives an invalid QVariant, which reads as false: no problem.
    return part<QLabel>(window, "status")->property("problem").toBool();
}

// Types into the search the way a clerk does: the field emptied, then the keys.
void search(QWidget* window, const QString& text)
{
    auto* field = part<QLineEdit>(window, "search");
    // Backspace deletes the selection, so the old search goes in one key. With an empty text
    // nothing more is typed and the search is left empty.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

} // namespace

// Drives the real window with keys and clicks against a demo database made once in initTestCase().
// The slots share that database, the settings file and the installed window toolkit; init() resets
// the settings alone, so audit rows stay from one test to the next. A test that alters tables
// works on a copy or on a database of its own. The statement's dialogs are modal, so a test arms
// its answer with whenModal before the key or click that opens them.
class ClerkWindowTest : public QObject {
    Q_OBJECT

private:
    // Short, so that the Disco file offered fits the host's 60 characters.
    QTemporaryDir m_dir { QDir::tempPath() + QStringLiteral("/cw-XXXXXX") };
    QString m_db;
    QString m_documents;
    // Made in initTestCase() over a file in m_dir. The windows hold on to it by reference, so it
    // has to outlive them.
    std::unique_ptr<QSettings> m_settings;

    // Without a database the window starts on the one in the settings, if there is one; with a
    // database it opens that one. It returns once the window is active, because focus and
    // shortcuts depend on that.
    std::unique_ptr<ClerkWindow> openWindow(const QString& database = QString())
    {
        auto window = std::make_unique<ClerkWindow>(*m_settings, database);
        window->show();
        // Also where no window manager gives it the keyboard (a bare X server).
        window->raise();
        window->activateWindow();
        // qFail records the failure but does not leave the test, so the window is still returned
        // and the caller carries on with it.
        if (!QTest::qWaitForWindowActive(window.get()))
            QTest::qFail("the clerk's window did not come up", __FILE__, __LINE__);
        return window;
    }

private Q_SLOTS:
    // Runs once before the tests. A failed check or a QSKIP here keeps all of them from running,
    // so they can take the database, the folders and the settings for granted.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString app = QCoreApplication::applicationDirPath() + QStringLiteral("/tavro");
        if (!QFileInfo::exists(app))
            QSKIP("the tavro application is not built beside this test (ninja tavro)");
        m_db = m_dir.filePath(QStringLiteral("demo.db"));
        // The demo database is made by the application itself, in a process of its own, so this
        // process has no connection to it yet.
        QProcess init;
        init.start(app,
            { QStringLiteral("init"), QStringLiteral("--db"), m_db, QStringLiteral("--demo") });
        QVERIFY(init.waitForFinished(60000));
        QVERIFY2(init.exitCode() == 0, init.readAllStandardError().constData());
        // The clerk's home, with a documents folder for the Disco file.
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
        // Set before any window exists: the printing tests expect the Disco file to be offered in
        // the Documents folder under this home.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("home/.config")).toLocal8Bit());
        m_documents = m_dir.filePath(QStringLiteral("home/Documents"));
        // mkpath() makes the home folder too, which does not exist yet.
        QVERIFY(QDir().mkpath(m_documents));
        m_settings = std::make_unique<QSettings>(
            m_dir.filePath(QStringLiteral("tavro.conf")), QSettings::IniFormat);
        tavro::platform::installUi(tavro::host::noteMessagesOf(tavro::windows::makeWindowUi()));
    }

    // Runs before each test function and each of its data rows, so what one test left in the
    // settings does not reach the next, and openWindow() without an argument starts on the demo
    // database.
    void init()
    {
        m_settings->clear();
        m_settings->setValue(QStringLiteral("database"), m_db);
    }

    // Runs before the test object, and m_dir with it, is destroyed, so the connection is closed
    // before the folder holding the database is removed.
    void cleanupTestCase() { tavro::host::closeDatabase(); }

    // The first run names the database; the next run opens it by itself.
    void theDatabaseIsRememberedBetweenRuns()
    {
        // Takes away the database init() has just set, to stand for a clerk who never chose one.
        m_settings->clear();
        {
            // The block ends the first window before the settings are read and the next window
            // opens, as between two runs of the application.
            std::unique_ptr<ClerkWindow> first = openWindow();
            QVERIFY(column0(part<QTreeWidget>(first.get(), "employees")).isEmpty());
            QVERIFY(!part<QLineEdit>(first.get(), "search")->isEnabled());
            saveShot(first.get(), QStringLiteral("clerk_window_first_run"));
            auto* database = part<QLineEdit>(first.get(), "database");
            // Alt+D has to bring the keyboard to the database field; the path is then typed there
            // and Return opens it.
            QTest::keyClick(first.get(), Qt::Key_D, Qt::AltModifier);
            QCOMPARE(first->focusWidget(), static_cast<QWidget*>(database));
            QTest::keyClicks(database, m_db);
            QTest::keyClick(database, Qt::Key_Return);
            QVERIFY2(!statusIsAProblem(first.get()), qPrintable(status(first.get())));
            QCOMPARE(column0(part<QTreeWidget>(first.get(), "employees")).size(), 8);
        }
        QCOMPARE(m_settings->value(QStringLiteral("database")).toString(), m_db);
        std::unique_ptr<ClerkWindow> next = openWindow();
        QCOMPARE(part<QLineEdit>(next.get(), "database")->text(), m_db);
        QCOMPARE(column0(part<QTreeWidget>(next.get(), "employees")).size(), 8);
        // Ready for the search at once, on a window the screen holds whole.
        QCOMPARE(next->focusWidget(), static_cast<QWidget*>(part<QLineEdit>(next.get(), "search")));
        // The frame is compared, not just the contents, so the title bar and borders have to fit
        // in the part of the screen left free by panels.
        const QRect screen = next->screen()->availableGeometry();
        QVERIFY2(screen.contains(next->frameGeometry()),
            qPrintable(QStringLiteral("%1x%2 on a screen of %3x%4")
                           .arg(next->frameGeometry().width())
                           .arg(next->frameGeometry().height())
                           .arg(screen.width())
                           .arg(screen.height())));
        saveShot(next.get(), QStringLiteral("clerk_window_next_run"));
        // Ctrl+Q ends it, from wherever the keyboard is.
        QTest::keyClick(next->focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        // Polled with the event loop running, since the window may close only after the key event
        // has been handled.
        QTRY_VERIFY(!next->isVisible());
    }

    void findsAnEmployeeByCodeOrName_data()
    {
        // Each row runs the slot of the same name below once, with a fresh window. The codes found
        // are listed in the order the window must show them.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // The order is that of text, not of numbers: 1098765432 comes before 11111111 because its
        // second character, 0, sorts before 1.
        QTest::newRow("nothing typed")
            << QString()
            << words(
                   "1020304050 1032456789 1098765432 11111111 52789456 71234567 79456123 80123987");
        QTest::newRow("start of a code") << "8012" << words("80123987");
        // A part of a code matches wherever it stands: 456 is in the middle of 1032456789,
        // 71234567 and 79456123 and at the end of 52789456, while 1098765432 holds the same digits
        // only in reverse.
        QTest::newRow("inside codes") << "456" << words("1032456789 52789456 71234567 79456123");
        QTest::newRow("a surname in small letters") << "garcia" << words("1020304050");
        QTest::newRow("with accents and capitals") << "GARCÍA Ana" << words("1020304050");
        QTest::newRow("names in another order") << "carlos perez" << words("79456123");
        QTest::newRow("an employee missing from EMP, by code") << "1111" << words("11111111");
        // The words are matched one by one and all must be found, though not in the same column:
        // the first is in the code, the second in the name.
        QTest::newRow("code and name together") << "52789 luisa" << words("52789456");
        QTest::newRow("nobody") << "zapata" << words("");
    }
    void findsAnEmployeeByCodeOrName()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        std::unique_ptr<ClerkWindow> window = openWindow();
        search(window.get(), typed);
        auto* employees = part<QTreeWidget>(window.get(), "employees");
        QCOMPARE(column0(employees), found);
        auto* loans = part<QTreeWidget>(window.get(), "loans");
        // When nobody matches, the loans of the employee chosen before the search must go as well
        // and the button be disabled, or a statement could be printed for someone no longer
        // listed.
        if (found.isEmpty()) {
            QCOMPARE(part<QLabel>(window.get(), "matchCount")->text(),
                QStringLiteral("no employee matches"));
            QCOMPARE(loans->topLevelItemCount(), 0);
            QVERIFY(!part<QPushButton>(window.get(), "printStatement")->isEnabled());
        } else {
            // The first one found is chosen, with its loans shown.
            QCOMPARE(employees->currentItem()->text(0), found.first());
            QVERIFY(loans->topLevelItemCount() > 0);
            QVERIFY(part<QPushButton>(window.get(), "printStatement")->isEnabled());
        }
        // The comparison heeds the letter case, so of the two surname rows just the one in
        // capitals saves the picture.
        if (typed.startsWith(QLatin1String("GARC")))
            saveShot(window.get(), QStringLiteral("clerk_window_found"));
    }

    void showsTheLoansOfTheChosenEmployee()
    {
        std::unique_ptr<ClerkWindow> window = openWindow();
        auto* employees = part<QTreeWidget>(window.get(), "employees");
        auto* loans = part<QTreeWidget>(window.get(), "loans");
        // Ordered to walk the list both ways. In the order by code the employees stand at rows 4,
        // 7 and 0, so from the first row the loop below presses Down four times, Down three times,
        // then Up seven times.
        const struct {
            const char* employee;
            QStringList loans;
        } cases[] = {
            { "52789456", words("3001 9001") },
            { "80123987", words("4001") },
            { "1020304050", words("1001 1002") },
        };
        for (const auto& c : cases) {
            // An exact match in the code column; the default way of matching is not relied on, and
            // one row has to be found before rows.first() is used.
            const QList<QTreeWidgetItem*> rows
                = employees->findItems(QString::fromLatin1(c.employee), Qt::MatchExactly, 0);
            QCOMPARE(rows.size(), 1);
            employees->setFocus();
            // Chosen with the keys, as a clerk walks the list.
            while (employees->currentItem() != rows.first())
                QTest::keyClick(employees,
                    employees->indexOfTopLevelItem(employees->currentItem())
                            < employees->indexOfTopLevelItem(rows.first())
                        ? Qt::Key_Down
                        : Qt::Key_Up);
            QCOMPARE(column0(loans), c.loans);
            QVERIFY(part<QLabel>(window.get(), "loansTitle")
                        ->text()
                        .contains(QLatin1String(c.employee)));
        }
        // The last case leaves 1020304050 chosen, so row 0 is loan 1001; its column 4 must show
        // the thousands separators and two decimals.
        QCOMPARE(loans->topLevelItem(0)->text(4), QStringLiteral("6,000,000.00"));
    }

    // An office of many employees: a search lists the first few hundred it
    // finds and says so; a whole code finds its one employee.
    void aLargeOfficeListsTheFirstFound()
    {
        // A copy, because 700 more employees in the demo database would break the tests that count
        // eight. The old copy is removed first, as QFile::copy() does not overwrite.
        const QString big = m_dir.filePath(QStringLiteral("big.db"));
        QFile::remove(big);
        QVERIFY(QFile::copy(m_db, big));
        {
            // The connection and its query live in this block so that both are gone when
            // removeDatabase() is called; Qt warns that the connection is still in use otherwise.
            QSqlDatabase db
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("big"));
            db.setDatabaseName(big);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Counts i from 1 to 700. The inserts turn it into codes of eight digits: 1 gives
            // 90000001 and 700 gives 90000700. With the eight demo employees that makes 708.
            const QString employees = QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700) ");
            QVERIFY2(
                q.exec(employees
                    + QStringLiteral("INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, TIPO_NOM, "
                                     "CLASE_NOM) SELECT '9' || printf('%07d', i), 'PRUEBA', "
                                     "'NUMERO ' || i, 'Q', '1' FROM n")),
                qPrintable(q.lastError().text()));
            // One loan numbered 1 for each new employee, which the search by whole code at the end
            // expects to see.
            QVERIFY2(q.exec(employees
                         + QStringLiteral("INSERT INTO MSP (EMPLEADO, N_PRESTAMO, DESCRIPCION, "
                                          "CLASE_PRE, VALOR) SELECT '9' || printf('%07d', i), '1', "
                                          "'Libranza de prueba', 'LIBR', 1000 FROM n")),
                qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("big"));

        std::unique_ptr<ClerkWindow> window = openWindow(big);
        auto* employees = part<QTreeWidget>(window.get(), "employees");
        QCOMPARE(employees->topLevelItemCount(), 300);
        QVERIFY2(part<QLabel>(window.get(), "matchCount")
                     ->text()
                     .startsWith(QLatin1String("the first 300 of 708")),
            qPrintable(part<QLabel>(window.get(), "matchCount")->text()));
        // The surname leaves out the eight demo employees, so the total falls to 700 while the
        // list stays at its limit of 300.
        search(window.get(), QStringLiteral("prueba"));
        QCOMPARE(employees->topLevelItemCount(), 300);
        QVERIFY(part<QLabel>(window.get(), "matchCount")
                    ->text()
                    .startsWith(QLatin1String("the first 300 of 700")));
        // In the order by code this employee would be far beyond the 300 rows listed, so finding
        // it shows that the search goes to all the employees and not just to the rows on show.
        search(window.get(), QStringLiteral("90000699"));
        QCOMPARE(column0(employees), words("90000699"));
        QCOMPARE(column0(part<QTreeWidget>(window.get(), "loans")), words("1"));
        QCOMPARE(part<QLabel>(window.get(), "matchCount")->text(), QStringLiteral("1 of 708"));
    }

    // Found by code, Return to the loans, Return to print: the destination
    // dialog offers the file in the documents folder, the preview prints it.
    void printsTheChosenStatementThroughItsWindows()
    {
        std::unique_ptr<ClerkWindow> window = openWindow();
        search(window.get(), QStringLiteral("80123987"));
        const QString offered = QDir(m_documents).filePath(QStringLiteral("80123987-4001.pdf"));
        // Removed so that the size check further down cannot pass on a file left by an earlier run
        // of the statement.
        QFile::remove(offered);
        // Filled in by the handlers below and checked after the printing: a QVERIFY or QCOMPARE
        // that fails inside a lambda returns from the lambda alone, and the test would go on.
        QString fileShown;
        bool waiting = false;
        QString pages;
        bool previewShown = false;
        whenModal<QDialog>(
            [&](QDialog* dialog) {
                // While the dialog is open the window behind it must be disabled, so that no other
                // loan is chosen and no second statement started; it is checked to be enabled
                // again after the printing.
                waiting = !window->centralWidget()->isEnabled();
                fileShown = dialog->findChild<QLineEdit*>(QStringLiteral("discoFile"))->text();
                QTest::keyClick(dialog, Qt::Key_D, Qt::AltModifier);
                QTRY_VERIFY(
                    dialog->findChild<QRadioButton*>(QStringLiteral("discoOption"))->isChecked());
                saveShot(dialog, QStringLiteral("clerk_window_destination"));
                QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
                // Armed after Return but still in time: the key only ends the dialog, and the
                // preview can open no sooner than this handler has returned.
                whenModal<QDialog>(
                    [&](QDialog* viewer) {
                        previewShown = true;
                        pages = viewer->findChild<QLabel*>(QStringLiteral("pageCount"))->text();
                        QTest::keyClick(viewer->focusWidget(), Qt::Key_P, Qt::AltModifier);
                    },
                    QString::fromLatin1(names::kPreviewViewer), 60000);
            },
            QString::fromLatin1(names::kDestinationDialog), 30000);
        QTest::keyClick(part<QLineEdit>(window.get(), "search"), Qt::Key_Return);
        auto* loans = part<QTreeWidget>(window.get(), "loans");
        QCOMPARE(window->focusWidget(), static_cast<QWidget*>(loans));
        // The statement and its windows run inside this key click. It returns when the printing is
        // over, so the checks below need no waiting.
        QTest::keyClick(loans, Qt::Key_Return);

        QVERIFY(waiting);
        QCOMPARE(fileShown, offered);
        QVERIFY(previewShown);
        // One page is refused, so that the preview has several to count. The whole text is
        // compared, so "of 12" passes although it begins with "of 1".
        QVERIFY2(pages.startsWith(QLatin1String("of ")) && pages != QLatin1String("of 1"),
            qPrintable(pages));
        QVERIFY(QFileInfo(offered).size() > 0);
        QVERIFY(window->centralWidget()->isEnabled());
        QVERIFY2(!statusIsAProblem(window.get()), qPrintable(status(window.get())));
        QVERIFY2(status(window.get()).contains(QStringLiteral("delivered"))
                && status(window.get()).contains(offered),
            qPrintable(status(window.get())));
        saveShot(window.get(), QStringLiteral("clerk_window_after_printing"));

        // Who printed it: the last row of the audit table.
        std::vector<tavro::host::AuditRecord> rows;
        std::string error;
        QVERIFY2(tavro::host::readAudit({}, rows, error), error.c_str());
        QVERIFY(!rows.empty());
        // The last row and not a count of rows, because other tests print on the same demo
        // database and leave rows of their own.
        const tavro::host::AuditRecord& r = rows.back();
        QCOMPARE(QString::fromStdString(r.employee), QStringLiteral("80123987"));
        QCOMPARE(QString::fromStdString(r.loan), QStringLiteral("4001"));
        QCOMPARE(QString::fromStdString(r.destination), QStringLiteral("Disco"));
        QCOMPARE(QString::fromStdString(r.target), offered);
        QCOMPARE(r.status, 0);
        QVERIFY(r.pages > 1);
        // The viewer and the audit must agree on the pages: 3 in the row goes with "of 3" in the
        // preview.
        QCOMPARE(pages, QStringLiteral("of %1").arg(r.pages));
        QFile printed(offered);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        // The digest is taken again from the file on disk, so the audit row has to describe
        // exactly the bytes that were delivered.
        QCOMPARE(QString::fromStdString(r.sha256),
            QString::fromLatin1(
                QCryptographicHash::hash(printed.readAll(), QCryptographicHash::Sha256).toHex()));
    }

    // On a PostgreSQL database of its own on the test server (TAVRO_PG_URI):
    // the statement printed from the window leaves its row in the server's
    // AUDITORIA.
    void printsOnPostgresWithItsAuditRecord()
    {
        const QString server = qEnvironmentVariable("TAVRO_PG_URI");
        if (server.isEmpty())
            QSKIP("no PostgreSQL for this run: TAVRO_PG_URI is not set");
        // The process number in the name keeps two runs at the same time on one server apart.
        const QString name
            = QStringLiteral("clerk_window_%1").arg(QCoreApplication::applicationPid());
        QString uri = server;
        // Puts the new name in place of the database in the URI and keeps the options. The slash
        // is looked for from the @ on, past the two slashes after the scheme. In u@host/base?opt
        // the marks are at 1, 6 and 11, so 11 - 6 - 1 = 4 characters from position 7, "base", are
        // replaced. Without options the name runs to the end.
        const int at = uri.indexOf(QLatin1Char('@'));
        const int path = uri.indexOf(QLatin1Char('/'), at);
        const int query = uri.indexOf(QLatin1Char('?'), path);
        uri.replace(path + 1, (query < 0 ? uri.size() : query) - path - 1, name);
        // Connects to the server's own database, not to the new one, which does not exist yet at
        // first and could not be dropped from within. One statement a call, since PostgreSQL
        // refuses CREATE and DROP DATABASE inside a transaction block.
        auto psql = [&](const QString& sql) {
            QProcess p;
            p.start(QStringLiteral("psql"),
                { server, QStringLiteral("-q"), QStringLiteral("-c"), sql });
            return p.waitForFinished(60000) && p.exitCode() == 0;
        };
        // A run that was cut short may have left a database under the same process number, and
        // CREATE would then fail.
        QVERIFY(psql(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name)));
        QVERIFY(psql(QStringLiteral("CREATE DATABASE %1").arg(name)));
        QProcess init;
        init.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tavro"),
            { QStringLiteral("init"), QStringLiteral("--db"), uri, QStringLiteral("--demo") });
        QVERIFY(init.waitForFinished(60000));
        QVERIFY2(init.exitCode() == 0, init.readAllStandardError().constData());

        std::unique_ptr<ClerkWindow> window = openWindow(uri);
        search(window.get(), QStringLiteral("1020304050"));
        const QString offered = QDir(m_documents).filePath(QStringLiteral("1020304050-1001.pdf"));
        QFile::remove(offered);
        whenModal<QDialog>(
            [&](QDialog* dialog) {
                QTest::keyClick(dialog, Qt::Key_D, Qt::AltModifier);
                QTRY_VERIFY(
                    dialog->findChild<QRadioButton*>(QStringLiteral("discoOption"))->isChecked());
                QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
                whenModal<QDialog>(
                    [&](QDialog* viewer) {
                        QTest::keyClick(viewer->focusWidget(), Qt::Key_P, Qt::AltModifier);
                    },
                    QString::fromLatin1(names::kPreviewViewer), 60000);
            },
            QString::fromLatin1(names::kDestinationDialog), 30000);
        // The button this time, where the SQLite test uses Return in the list. The click too
        // returns when the statement's windows are done.
        QTest::mouseClick(part<QPushButton>(window.get(), "printStatement"), Qt::LeftButton);
        QVERIFY2(status(window.get()).contains(QStringLiteral("delivered")),
            qPrintable(status(window.get())));

        std::vector<tavro::host::AuditRecord> rows;
        std::string error;
        // Read while the database still exists but judged after the drop: a failing check leaves
        // the function at once, and one placed in between would skip the DROP.
        const bool read = tavro::host::readAudit({}, rows, error);
        // The window goes first, then the connection, then the database. FORCE ends sessions that
        // are still connected, which would otherwise make the server refuse the drop.
        window.reset();
        tavro::host::closeDatabase();
        psql(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        QVERIFY2(read, error.c_str());
        // An exact count works here, unlike in the SQLite test, because the database was made for
        // this one statement.
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(QString::fromStdString(rows[0].loan), QStringLiteral("1001"));
        QCOMPARE(QString::fromStdString(rows[0].destination), QStringLiteral("Disco"));
        QCOMPARE(QString::fromStdString(rows[0].target), offered);
        QCOMPARE(rows[0].status, 0);
        // A SHA-256 digest is 32 bytes, written as 64 hexadecimal digits.
        QCOMPARE(rows[0].sha256.size(), size_t(64));
    }

    // A database without the audit table still prints; the clerk is told in a
    // window of its own that the record went to the system journal.
    void aRecordThatTheTableCannotTakeIsSaid()
    {
        // The table is dropped from a copy, since the printing test reads AUDITORIA in the demo
        // database.
        const QString copy = m_dir.filePath(QStringLiteral("no-audit.db"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_db, copy));
        {
            QSqlDatabase db
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("drop"));
            db.setDatabaseName(copy);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY2(
                q.exec(QStringLiteral("DROP TABLE AUDITORIA")), qPrintable(q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("drop"));
        // A path in the test's folder where nothing listens, in force just for this statement.
        qputenv("TAVRO_JOURNAL_SOCKET",
            m_dir.filePath(QStringLiteral("no-journal.sock")).toLocal8Bit());
        std::unique_ptr<ClerkWindow> window = openWindow(copy);
        // This employee's statement stops with a message before any destination is asked for, so
        // the two message boxes are all there is to answer.
        search(window.get(), QStringLiteral("11111111"));
        QString warning;
        // The module's own message, then the audit's.
        whenModal<QMessageBox>([&](QMessageBox* box) {
            // The first box is answered before the second handler is armed, so that the handler
            // meets the audit's box and not this one again.
            box->accept();
            whenModal<QMessageBox>([&](QMessageBox* audit) {
                warning = audit->text();
                audit->accept();
            });
        });
        QTest::mouseClick(part<QPushButton>(window.get(), "printStatement"), Qt::LeftButton);
        // Unset before the first check, as a failing check would leave the function and pass the
        // variable on to the tests that follow.
        qunsetenv("TAVRO_JOURNAL_SOCKET");
        QVERIFY2(warning.contains(QStringLiteral("was not written to the table AUDITORIA")),
            qPrintable(warning));
        // No loan was picked by hand: 9002 is the one chosen along with the employee. The record
        // names it although the statement ended early.
        QVERIFY2(warning.contains(QStringLiteral("loan=\"9002\"")), qPrintable(warning));
        QVERIFY2(status(window.get()).contains(QStringLiteral("ended early")),
            qPrintable(status(window.get())));
    }

    // Send by e-mail beside printing: the chosen statement goes to the
    // employee's address with the mail settings of the environment, and the
    // window says where; without a sender it says what is missing.
    void sendsTheChosenStatementByEmail()
    {
        tavro::test::SmtpServer server;
        QVERIFY2(server.available(), server.reason().c_str());
        // Everything the sending needs comes from the environment: the server, its user, the
        // password file, the certificate to trust and the sender.
        const std::vector<std::pair<const char*, std::string>> settings = {
            { "TAVRO_SMTP_URL", server.url() },
            { "TAVRO_SMTP_USER", tavro::test::SmtpServer::user() },
            { "TAVRO_SMTP_PASSWORD_FILE", server.passwordFile() },
            { "TAVRO_SMTP_CA_FILE", server.caFile() },
            { "TAVRO_MAIL_FROM", "nomina@example.com" },
        };
        for (const auto& [name, value] : settings)
            qputenv(name, QByteArray::fromStdString(value));
        std::unique_ptr<ClerkWindow> window = openWindow();
        search(window.get(), QStringLiteral("80123987"));
        auto* send = part<QPushButton>(window.get(), "sendByMail");
        QTRY_VERIFY(send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        // The end of the click is not taken for the end of the sending; the status is polled for
        // up to a minute with the event loop running.
        QTRY_VERIFY_WITH_TIMEOUT(status(window.get()).contains(QStringLiteral("sent to")), 60000);
        QVERIFY2(!statusIsAProblem(window.get()), qPrintable(status(window.get())));
        QVERIFY2(status(window.get()).contains(QStringLiteral("jorge.hernandez@example.com")),
            qPrintable(status(window.get())));
        const std::vector<QJsonObject> messages = server.messages();
        QCOMPARE(messages.size(), size_t(1));
        // The recipient of the SMTP envelope, which decides where the message goes, rather than
        // the address written in its headers.
        QCOMPARE(messages[0].value(QStringLiteral("rcpt_tos")).toArray().at(0).toString(),
            QStringLiteral("jorge.hernandez@example.com"));
        saveShot(window.get(), QStringLiteral("clerk_window_after_mailing"));

        // The window stays open while the sender is taken away, so the second click shows that the
        // settings are read at the time of sending and not when the window is made.
        qunsetenv("TAVRO_MAIL_FROM");
        QTRY_VERIFY(send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        // The text left by the first sending does not contain "not sent", so the poll cannot end
        // before the new outcome is shown.
        QTRY_VERIFY_WITH_TIMEOUT(status(window.get()).contains(QStringLiteral("not sent")), 60000);
        QVERIFY(statusIsAProblem(window.get()));
        QVERIFY2(status(window.get()).contains(QStringLiteral("--mail-from")),
            qPrintable(status(window.get())));
        // Still the one message from before: a sending without a sender must not reach the server.
        QCOMPARE(server.messages().size(), size_t(1));
        // Cleared for the tests that follow, whose windows would otherwise be given a server that
        // ends with this function.
        for (const auto& [name, value] : settings)
            qunsetenv(name);
    }

    // Ctrl+P prints the chosen loan's statement, as the button does, in
    // every language.
    void controlPPrintsTheChosenLoan()
    {
        std::unique_ptr<ClerkWindow> window = openWindow();
        search(window.get(), QStringLiteral("1020304050"));
        bool shown = false;
        // Escape leaves the dialog without a destination, so this test prints nothing and checks
        // just that the key starts the statement.
        whenModal<QDialog>(
            [&](QDialog* dialog) {
                shown = true;
                QTest::keyClick(dialog, Qt::Key_Escape);
            },
            QString::fromLatin1(names::kDestinationDialog), 30000);
        QTest::keyClick(part<QLineEdit>(window.get(), "search"), Qt::Key_Return);
        // Sent to whichever widget has the keyboard, here the loans list after Return, because the
        // shortcut belongs to the window and not to a field.
        QTest::keyClick(window->focusWidget(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(shown);
        QVERIFY2(status(window.get()).contains(QStringLiteral("left without a choice")),
            qPrintable(status(window.get())));
    }

    // The keys the README names, in Spanish: the buttons' mnemonics follow
    // their texts (Alt+I to print, Alt+C to mail), Ctrl+P stays Ctrl+P.
    void theShortcutsInSpanish()
    {
        // The result is the language that was taken. Loading and installing come before the window
        // is made, so that it is built with the Spanish texts.
        QCOMPARE(tavro::platform::loadTranslations({ "es" }), std::string("es"));
        tavro::platform::installTranslations();
        std::unique_ptr<ClerkWindow> window = openWindow();
        const QString print = part<QPushButton>(window.get(), "printStatement")->text();
        const QString mail = part<QPushButton>(window.get(), "sendByMail")->text();
        const QList<QKeySequence> printKeys
            = window->findChild<QAction*>(QStringLiteral("printByKey"))->shortcuts();
        window.reset();
        // The Spanish texts are put away before the first check, since a failing check would
        // return and leave them to later tests. The button texts and shortcuts were copied out
        // above for that reason.
        tavro::platform::loadTranslations(std::vector<std::string> {});
        QCOMPARE(print, QStringLiteral("&Imprimir estado de cuenta..."));
        // The letter after & is the mnemonic: "&Imprimir" gives Alt+I. A translation that moves
        // the & changes the key.
        QCOMPARE(QKeySequence::mnemonic(print), QKeySequence(Qt::ALT | Qt::Key_I));
        QCOMPARE(QKeySequence::mnemonic(mail), QKeySequence(Qt::ALT | Qt::Key_C));
        QVERIFY(printKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_P)));
    }

    // What the statement said stays in the window's status line.
    void theOutcomeOfAStatementIsShown_data()
    {
        QTest::addColumn<QString>("employee");
        QTest::addColumn<QString>("how"); // what the clerk does in the statement's windows
        QTest::addColumn<QString>("said");
        // Three places where a statement can stop: at the destination dialog, at the preview, and
        // before either of them.
        QTest::newRow("the dialog left with Escape") << "1020304050"
                                                     << "escape"
                                                     << "left without a choice";
        QTest::newRow("the preview closed") << "1020304050"
                                            << "close"
                                            << "without printing";
        QTest::newRow("an employee missing from EMP") << "11111111"
                                                      << "message"
                                                      << "ended early: Empleado no localizado";
    }
    void theOutcomeOfAStatementIsShown()
    {
        QFETCH(QString, employee);
        QFETCH(QString, how);
        QFETCH(QString, said);
        std::unique_ptr<ClerkWindow> window = openWindow();
        search(window.get(), employee);
        QString message;
        // The choice is made before the click because the two endings open different windows: a
        // message box here, the destination dialog otherwise. Arming the wrong one would leave the
        // real window unanswered.
        if (how == QLatin1String("message")) {
            // The module's own message, before any destination is asked for.
            whenModal<QMessageBox>([&](QMessageBox* box) {
                message = box->text();
                // The module's message box as it always was.
                QCOMPARE(box->icon(), QMessageBox::Question);
                QVERIFY(box->windowTitle().isEmpty());
                saveShot(box, QStringLiteral("clerk_window_missing_reference"));
                box->accept();
            });
        } else {
            whenModal<QDialog>(
                [&](QDialog* dialog) {
                    if (how == QLatin1String("escape")) {
                        QTest::keyClick(dialog, Qt::Key_Escape);
                        return;
                    }
                    // Return accepts the destination the dialog opened on; rejecting the viewer
                    // then ends the statement at the preview.
                    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
                    whenModal<QDialog>([](QDialog* viewer) { viewer->reject(); },
                        QString::fromLatin1(names::kPreviewViewer), 60000);
                },
                QString::fromLatin1(names::kDestinationDialog), 30000);
        }
        QTest::mouseClick(part<QPushButton>(window.get(), "printStatement"), Qt::LeftButton);
        QVERIFY2(status(window.get()).contains(said), qPrintable(status(window.get())));
        // Shows that the message box did come up, which the status line alone would not tell.
        if (how == QLatin1String("message"))
            QVERIFY(!message.isEmpty());
    }

    // A database that cannot be used says why, and the one remembered stays.
    void aDatabaseThatCannotBeUsedSaysWhy_data()
    {
        QTest::addColumn<QString>("file");
        // "-" stands for a file that is not made at all, while an empty content makes a file of
        // zero bytes.
        QTest::addColumn<QByteArray>("content"); // written first, unless "-"
        QTest::addColumn<QString>("said");
        QTest::newRow("no such file")
            << "missing.db" << QByteArray("-") << "There is no database file";
        QTest::newRow("not a database")
            << "notes.db" << QByteArray("these are notes, not a database\n")
            << "not a SQLite database";
        // SQLite takes a file of zero bytes for a valid database without tables, so it opens and
        // the complaint is about the missing table, not about the format.
        QTest::newRow("a SQLite file without the host tables")
            << "empty.db" << QByteArray() << "there is no table MSP";
    }
    void aDatabaseThatCannotBeUsedSaysWhy()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        const QString path = m_dir.filePath(file);
        if (content != "-") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        // The window opens on the demo database first, so the checks below also show that its
        // employees are cleared and the search disabled when the change of database fails.
        std::unique_ptr<ClerkWindow> window = openWindow();
        auto* database = part<QLineEdit>(window.get(), "database");
        database->setFocus();
        database->selectAll();
        QTest::keyClicks(database, path);
        QTest::keyClick(database, Qt::Key_Return);
        QVERIFY(statusIsAProblem(window.get()));
        QVERIFY2(status(window.get()).contains(said), qPrintable(status(window.get())));
        QVERIFY(column0(part<QTreeWidget>(window.get(), "employees")).isEmpty());
        QVERIFY(!part<QLineEdit>(window.get(), "search")->isEnabled());
        // Still the database init() set: the path that failed must not take its place for the next
        // run.
        QCOMPARE(m_settings->value(QStringLiteral("database")).toString(), m_db);
        // SQLite by default creates a missing file when it opens one, so a mistyped path could
        // leave a new file behind.
        if (content == "-")
            QVERIFY(!QFileInfo::exists(path)); // no empty database made in its place
        saveShot(window.get(), QStringLiteral("clerk_window_bad_database"));
    }
};

QTEST_MAIN(ClerkWindowTest)
#include "clerk_window_test.moc"
