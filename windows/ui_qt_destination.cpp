// The destination dialog of O_GETDEV: the current printer or another printer
// the system knows, "Disco" (a file written through a printer), "MetaFile"
// (page images named after a file stem), copies, one font for the whole
// report and landscape. It opens on the choice it is given (the current
// printer at first, with the host's suggested file ready for "Disco"),
// Return takes the choice it shows, Escape leaves it without a choice.
// Only the system's printers are offered: a printer the choice names that the
// system does not have is said so and left out, and with no printer at all the
// printer choice is disabled. The file of Disco and MetaFile is checked as the
// writing will check it, and the dialog stays open on what is wrong with it.
#include "platform/output_file.h"
#include "platform/text.h"
#include "print/printers.h"
#include "windows/ui_qt_windows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace tavro::windows {

using platform::clip;
using platform::DestinationChoice;
using platform::outputFileProblem;
using print::systemPrinters;

namespace {

// SYF:FONTSTYLE as the report's font override reads it: the weight in the
// low bits, the attributes above.
constexpr int kWeightMask = 0x0FFF;
constexpr int kItalic = 0x1000;
constexpr int kBoldWeight = 700;
constexpr int kRegularWeight = 400;

QString q(const std::string& text)
{
    return QString::fromUtf8(text);
}
std::string s(const QString& text)
{
    return clip(text.toStdString());
}

class DestinationDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(DestinationDialog)

public:
    explicit DestinationDialog(const DestinationChoice& initial)
        : m_initial(initial)
    {
        setObjectName(QStringLiteral("DestinationDialog"));
        setWindowTitle(tr("Print destination"));
        setWindowModality(Qt::ApplicationModal);

        m_printers = knownPrinters();

        auto* where = new QGroupBox(tr("Send the statement to"), this);
        // The hint about the printers heads the choices: a wrapped label
        // spanning columns of the grid would not get the height it needs.
        auto* whereLayout = new QVBoxLayout(where);
        auto* grid = new QGridLayout;
        m_printerOption = radio(tr("P&rinter"), QStringLiteral("printerOption"));
        m_printer = printerBox(q(clip(initial.printer)), QStringLiteral("printer"));
        m_printerHint = new QLabel(this);
        m_printerHint->setObjectName(QStringLiteral("printerHint"));
        m_printerHint->setWordWrap(true);
        showPrinterHint(q(clip(initial.printer)));
        whereLayout->addWidget(m_printerHint);
        whereLayout->addLayout(grid);
        grid->addWidget(m_printerOption, 0, 0);
        grid->addWidget(m_printer, 0, 1, 1, 3);

        m_discoOption = radio(QStringLiteral("&Disco"), QStringLiteral("discoOption"));
        m_discoFile = fileEdit(QStringLiteral("discoFile"), tr("the PDF file to write"));
        m_discoBrowse = browseButton(QStringLiteral("discoBrowse"));
        m_genericPrinter = printerBox(
            q(clip(initial.genericPrinter.empty() ? initial.printer : initial.genericPrinter)),
            QStringLiteral("genericPrinter"));
        m_discoFileLabel = buddyLabel(tr("File:"), m_discoFile);
        m_genericLabel = buddyLabel(tr("Through:"), m_genericPrinter);
        grid->addWidget(m_discoOption, 1, 0);
        grid->addWidget(m_discoFileLabel, 1, 1);
        grid->addWidget(m_discoFile, 1, 2);
        grid->addWidget(m_discoBrowse, 1, 3);
        grid->addWidget(m_genericLabel, 2, 1);
        grid->addWidget(m_genericPrinter, 2, 2, 1, 2);

        m_metaFileOption = radio(QStringLiteral("&MetaFile"), QStringLiteral("metaFileOption"));
        m_metaFileStem
            = fileEdit(QStringLiteral("metaFileStem"), tr("LIBRANZA gives LIBRANZA001.wmf ..."));
        m_metaBrowse = browseButton(QStringLiteral("metaFileBrowse"));
        m_stemLabel = buddyLabel(tr("File stem:"), m_metaFileStem);
        grid->addWidget(m_metaFileOption, 3, 0);
        grid->addWidget(m_stemLabel, 3, 1);
        grid->addWidget(m_metaFileStem, 3, 2);
        grid->addWidget(m_metaBrowse, 3, 3);
        grid->setColumnStretch(2, 1);

        auto* options = new QGroupBox(tr("Options"), this);
        auto* optionGrid = new QGridLayout(options);
        m_copies = new QSpinBox(options);
        m_copies->setObjectName(QStringLiteral("copies"));
        m_copies->setRange(1, 999);
        m_copies->setValue(std::clamp(initial.copies, 1, 999));
        m_landscape = new QCheckBox(tr("&Landscape"), options);
        m_landscape->setObjectName(QStringLiteral("landscape"));
        m_landscape->setChecked(initial.landscape);
        optionGrid->addWidget(buddyLabel(tr("C&opies:"), m_copies), 0, 0);
        optionGrid->addWidget(m_copies, 0, 1);
        optionGrid->addWidget(m_landscape, 0, 2, 1, 2);

        m_fontOption = new QCheckBox(tr("One &font for the whole report:"), options);
        m_fontOption->setObjectName(QStringLiteral("fontOption"));
        m_fontOption->setChecked(initial.fontSelected);
        m_fontFace = new QFontComboBox(options);
        m_fontFace->setObjectName(QStringLiteral("fontFace"));
        m_fontFace->setEditable(true);
        m_fontFace->setCurrentText(q(initial.typeface.empty() ? "Arial" : clip(initial.typeface)));
        m_fontSize = new QSpinBox(options);
        m_fontSize->setObjectName(QStringLiteral("fontSize"));
        m_fontSize->setRange(1, 200);
        m_fontSize->setSuffix(QStringLiteral(" pt"));
        m_fontSize->setValue(initial.fontSize > 0 ? initial.fontSize : 8);
        const int weight = initial.fontStyle & kWeightMask;
        m_bold = new QCheckBox(tr("&Bold"), options);
        m_bold->setObjectName(QStringLiteral("fontBold"));
        m_bold->setChecked(weight >= 600);
        m_italic = new QCheckBox(tr("&Italic"), options);
        m_italic->setObjectName(QStringLiteral("fontItalic"));
        m_italic->setChecked((initial.fontStyle & kItalic) != 0);
        m_fontColor = initial.fontColor > 0 ? initial.fontColor & 0xFFFFFF : 0;
        m_color = new QPushButton(tr("Colo&ur..."), options);
        m_color->setObjectName(QStringLiteral("fontColor"));
        m_color->setAutoDefault(false);
        showColor();
        auto* fontRow = new QHBoxLayout;
        fontRow->addWidget(m_fontFace, 1);
        fontRow->addWidget(m_fontSize);
        fontRow->addWidget(m_bold);
        fontRow->addWidget(m_italic);
        fontRow->addWidget(m_color);
        optionGrid->addWidget(m_fontOption, 1, 0, 1, 4);
        optionGrid->addLayout(fontRow, 2, 0, 1, 4);
        optionGrid->setColumnStretch(3, 1);

        m_problem = new QLabel(this);
        m_problem->setObjectName(QStringLiteral("problem"));
        m_problem->setWordWrap(true);
        m_problem->setStyleSheet(QStringLiteral("color: #b00000"));
        m_problem->hide();

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(tr("&Print"));
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &DestinationDialog::tryAccept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(where);
        layout->addWidget(options);
        layout->addWidget(m_problem);
        layout->addWidget(buttons);

        m_group = new QButtonGroup(this);
        m_group->addButton(m_printerOption);
        m_group->addButton(m_discoOption);
        m_group->addButton(m_metaFileOption);
        connect(m_group, &QButtonGroup::buttonToggled, this, [this] { enableFields(); });
        connect(m_fontOption, &QCheckBox::toggled, this, [this] { enableFields(); });
        connect(m_color, &QPushButton::clicked, this, [this] { chooseColor(); });
        connect(m_discoBrowse, &QPushButton::clicked, this, [this] { browseDisco(); });
        connect(m_metaBrowse, &QPushButton::clicked, this, [this] { browseMetaFile(); });

        // The Disco file is there to take whichever destination is shown:
        // the file named, else the host's suggestion.
        const std::string destination = clip(initial.destination);
        const bool metaFile = QString::fromUtf8(destination)
                                  .compare(QStringLiteral("MetaFile"), Qt::CaseInsensitive)
            == 0;
        m_discoFile->setText(
            q(!metaFile && !initial.file.empty() ? initial.file : initial.suggestedFile));
        if (metaFile)
            m_metaFileStem->setText(q(clip(initial.file)));
        // With no printer on the system, a choice of the printer opens on
        // Disco, which writes the PDF all the same.
        m_printerOption->setEnabled(!m_printers.isEmpty());
        if (destination == "Disco" || (!metaFile && m_printers.isEmpty()))
            m_discoOption->setChecked(true);
        else if (metaFile)
            m_metaFileOption->setChecked(true);
        else
            m_printerOption->setChecked(true);
        enableFields();
        buttons->button(QDialogButtonBox::Ok)->setFocus();
    }

    // The choice the dialog shows, as O_GETDEV takes it.
    DestinationChoice choice() const
    {
        DestinationChoice c = m_initial;
        c.chosen = true;
        c.file.clear();
        c.genericPrinter.clear();
        if (m_discoOption->isChecked()) {
            c.destination = "Disco";
            c.file = s(m_discoFile->text());
            c.genericPrinter = s(m_genericPrinter->currentData().toString());
        } else if (m_metaFileOption->isChecked()) {
            c.destination = "MetaFile";
            c.file = s(m_metaFileStem->text());
        } else {
            c.destination.clear();
            c.printer = s(m_printer->currentData().toString());
        }
        c.copies = m_copies->value();
        c.landscape = m_landscape->isChecked();
        c.fontSelected = m_fontOption->isChecked();
        if (c.fontSelected) {
            c.typeface = s(m_fontFace->currentText());
            c.fontSize = m_fontSize->value();
            const int attributes = m_initial.fontStyle & ~(kWeightMask | kItalic);
            c.fontStyle = attributes | (m_bold->isChecked() ? kBoldWeight : kRegularWeight)
                | (m_italic->isChecked() ? kItalic : 0);
            c.fontColor = m_fontColor;
        }
        return c;
    }

private:
    QRadioButton* radio(const QString& text, const QString& name)
    {
        auto* r = new QRadioButton(text, this);
        r->setObjectName(name);
        return r;
    }
    QLineEdit* fileEdit(const QString& name, const QString& placeholder)
    {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setPlaceholderText(placeholder);
        e->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
        return e;
    }
    QPushButton* browseButton(const QString& name)
    {
        auto* b = new QPushButton(tr("Browse..."), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    }
    QLabel* buddyLabel(const QString& text, QWidget* buddy)
    {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    }
    // A list of the system's printers; each item's data is the name to use.
    // Where the choice names no printer, the system's default stands first
    // (empty data); a printer the system does not have is not offered, and
    // the first of the system's is shown in its place. With no printer at
    // all, the list says so, disabled.
    QComboBox* printerBox(const QString& current, const QString& name)
    {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        if (m_printers.isEmpty()) {
            box->addItem(tr("No printer is set up on this system"), QString());
            return box;
        }
        if (current.isEmpty())
            box->addItem(tr("The system's default printer"), QString());
        for (const QString& p : m_printers)
            box->addItem(p, p);
        const int at = box->findData(current);
        box->setCurrentIndex(at >= 0 ? at : 0);
        return box;
    }
    static QStringList knownPrinters()
    {
        QStringList printers;
        for (const std::string& name : systemPrinters())
            printers.push_back(QString::fromStdString(name));
        return printers;
    }
    // Why the printer choice is not what the host had: no printer on the
    // system, or the current printer is not one of its printers.
    void showPrinterHint(const QString& current)
    {
        QString hint;
        if (m_printers.isEmpty())
            hint = tr("No printer is set up on this system, so the statement cannot be printed: "
                      "choose Disco for a PDF file, or MetaFile for page images. A printer is "
                      "set up with the system's printer settings (or lpadmin).");
        else if (!current.isEmpty() && !m_printers.contains(current))
            hint = tr("The printer '%1' is not set up on this system; choose one of its printers.")
                       .arg(current);
        m_printerHint->setText(hint);
        m_printerHint->setVisible(!hint.isEmpty());
    }

    void enableFields()
    {
        m_printer->setEnabled(m_printerOption->isChecked() && !m_printers.isEmpty());
        using Widgets = std::initializer_list<QWidget*>;
        const bool disco = m_discoOption->isChecked();
        for (QWidget* w : Widgets {
                 m_discoFile, m_discoFileLabel, m_discoBrowse, m_genericPrinter, m_genericLabel })
            w->setEnabled(disco);
        m_genericPrinter->setEnabled(disco && !m_printers.isEmpty());
        const bool meta = m_metaFileOption->isChecked();
        for (QWidget* w : Widgets { m_metaFileStem, m_stemLabel, m_metaBrowse })
            w->setEnabled(meta);
        const bool font = m_fontOption->isChecked();
        for (QWidget* w : Widgets { m_fontFace, m_fontSize, m_bold, m_italic, m_color })
            w->setEnabled(font);
        m_problem->hide();
    }

    // SYF:FONTCOLOR holds the colour as 0x00BBGGRR.
    static QColor toQColor(int bgr)
    {
        return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    }
    static int toBgr(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

    void showColor()
    {
        QPixmap swatch(12, 12);
        swatch.fill(toQColor(m_fontColor));
        m_color->setIcon(QIcon(swatch));
    }
    void chooseColor()
    {
        const QColor chosen
            = QColorDialog::getColor(toQColor(m_fontColor), this, tr("Font colour"));
        if (!chosen.isValid())
            return;
        m_fontColor = toBgr(chosen);
        showColor();
    }

    void browseDisco()
    {
        const QString file = QFileDialog::getSaveFileName(this, tr("Disco: the file"),
            m_discoFile->text(), tr("PDF files (*.pdf);;All files (*)"));
        if (!file.isEmpty())
            m_discoFile->setText(file);
    }
    void browseMetaFile()
    {
        QString file = QFileDialog::getSaveFileName(this,
            tr("MetaFile: the stem of the page files"), m_metaFileStem->text(),
            tr("Page images (*.wmf);;All files (*)"), nullptr, QFileDialog::DontConfirmOverwrite);
        if (file.endsWith(QStringLiteral(".wmf"), Qt::CaseInsensitive))
            file.chop(4);
        if (!file.isEmpty())
            m_metaFileStem->setText(file);
    }

    void tryAccept()
    {
        const DestinationChoice c = choice();
        QString problem;
        if (c.destination == "Disco" && c.file.empty())
            problem = tr("Disco writes the statement into a file: type the file's name, or "
                         "choose another destination.");
        else if (c.destination == "MetaFile" && c.file.empty())
            problem = tr("MetaFile names the page images after a file stem: type the stem "
                         "(LIBRANZA gives LIBRANZA001.wmf ...), or choose another destination.");
        else if (c.fontSelected && c.typeface.empty())
            problem = tr("Type the name of the font for the report, or leave the font of the "
                         "layout.");
        else if (c.destination == "Disco")
            problem = fileProblem(tr("Disco cannot write the PDF file there: %1."), c.file);
        else if (c.destination == "MetaFile")
            problem = fileProblem(
                tr("MetaFile cannot write the page images there: %1."), c.file + ".wsy");
        if (problem.isEmpty()) {
            accept();
            return;
        }
        m_problem->setText(problem);
        m_problem->show();
        if (c.destination == "Disco")
            m_discoFile->setFocus();
        else if (c.destination == "MetaFile")
            m_metaFileStem->setFocus();
        else
            m_fontFace->setFocus();
    }

    // The words of the writing's own check of the file (the index file for
    // MetaFile, which each export writes), put into the sentence; empty when
    // the file can be written.
    static QString fileProblem(const QString& sentence, const std::string& file)
    {
        const std::string problem = outputFileProblem(file);
        return problem.empty() ? QString() : sentence.arg(q(problem));
    }

    const DestinationChoice m_initial;
    QStringList m_printers; // the system's, in its order
    QButtonGroup* m_group = nullptr;
    QRadioButton* m_printerOption = nullptr;
    QRadioButton* m_discoOption = nullptr;
    QRadioButton* m_metaFileOption = nullptr;
    QComboBox* m_printer = nullptr;
    QLabel* m_printerHint = nullptr;
    QLineEdit* m_discoFile = nullptr;
    QLabel* m_discoFileLabel = nullptr;
    QComboBox* m_genericPrinter = nullptr;
    QLabel* m_genericLabel = nullptr;
    QLineEdit* m_metaFileStem = nullptr;
    QLabel* m_stemLabel = nullptr;
    QPushButton* m_discoBrowse = nullptr;
    QPushButton* m_metaBrowse = nullptr;
    QSpinBox* m_copies = nullptr;
    QCheckBox* m_landscape = nullptr;
    QCheckBox* m_fontOption = nullptr;
    QFontComboBox* m_fontFace = nullptr;
    QSpinBox* m_fontSize = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QPushButton* m_color = nullptr;
    int m_fontColor = 0; // 0x00BBGGRR
    QLabel* m_problem = nullptr;
};

} // namespace

void showDestinationDialog(DestinationChoice& choice)
{
    DestinationDialog dialog(choice);
    dialog.adjustSize();
    centreOnScreen(dialog);
    if (execActive(dialog) == QDialog::Accepted) {
        choice = dialog.choice();
        return;
    }
    choice.chosen = false;
}

} // namespace tavro::windows
