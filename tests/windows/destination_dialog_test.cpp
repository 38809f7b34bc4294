// The destination dialog of O_GETDEV, driven as a user would: the keys
// Return and Escape, each destination with its fields, the options, the
// dialog holding back a destination whose file is missing or cannot be
// written, and the window form opening on the command line's choices with the
// host's suggested file. The printers are those of a private CUPS server
// (tests/support/cups_server.sh) with the queues the cases name; the cases of
// a system without printers point the CUPS client at no server at all.
#include "support/cups_server.h"
#include "windows/ui_qt.h"
#include "windows/window_driver.h"

#include <cups/cups.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

using tavro::platform::DestinationChoice;
using tavro::test::saveShot;
using tavro::test::whenModal;

// A case that needs the system's printers; skipped when the machine cannot
// start the private server.
#define NEED_PRINTERS()                                                                            \
    do {                                                                                           \
        if (!havePrinters())                                                                       \
            QSKIP(qPrintable(m_cupsReason));                                                       \
    } while (false)

namespace {

// Looks a widget up by type and object name, at any depth below the dialog. A miss ends the whole
// test program through qFatal, so callers use the pointer without a null check. QVERIFY could not
// do this job here, because its bare return does not compile in a function that returns a value.
template <typename T> T* part(QDialog* dialog, const char* name)
{
    T* w = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("the destination dialog has no %s", name);
    return w;
}

// Clicks a check box or radio button on its indicator, as a user aims.
void tick(QAbstractButton* button)
{
    // QTest aims at the centre of a widget by default. A check box stretched by its layout can be
    // much wider than its text, and a click beyond the text is ignored, so the aim is 8 pixels
    // from the left edge, halfway down.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// Where the dialog's keyboard input goes.
QWidget* focused(QDialog* dialog)
{
    // focusWidget() gives the child that last took the focus within this window, even while the
    // window is not the active one. It is null when no child has had the focus, and the key then
    // goes to the dialog itself.
    return dialog->focusWidget() ? dialog->focusWidget() : dialog;
}

// Finds the button by its standard role and not by its label, so the words or the language on it
// do not matter.
void pressOk(QDialog* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Selects the entry of that name in a printer list with the keyboard.
void choosePrinter(QComboBox* box, const QString& name)
{
    // The box must be enabled and hold the focus: the loops below end only because the keys move
    // the current index.
    box->setFocus();
    // Searches the item data, which holds the bare queue name, and not the text shown. findData
    // gives -1 for an unknown name. The failing check then leaves this helper alone; the caller's
    // function goes on.
    const int target = box->findData(name);
    QVERIFY2(target >= 0, qPrintable(name));
    // At most one of the two loops does any work. From index 0 to target 2, Down is pressed twice
    // and the Up loop is skipped; when the entry is already current, no key is pressed.
    while (box->currentIndex() < target)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target)
        QTest::keyClick(box, Qt::Key_Up);
}

// The starting choice shared by the cases: an empty destination stands for the current printer,
// here Oficina, with one copy and no printer for Disco. Cases copy it and change just the fields
// they are about. Fields not set here keep the defaults of DestinationChoice.
DestinationChoice atFirst()
{
    DestinationChoice c;
    c.destination.clear();
    c.printer = "Oficina";
    c.genericPrinter.clear();
    c.copies = 1;
    return c;
}

} // namespace

// QtTest calls the private slots by name: initTestCase once, init before each case and each of its
// data rows, cleanupTestCase at the end. A slot ending in _data fills the table for the case of
// the same name. Cases share the Ui, the CUPS server and the temporary folder, so what one case
// leaves in that folder is there for the next.
class DestinationDialogTest : public QObject {
    Q_OBJECT

private:
    // The printers the cases name, as queues of the private server.
    static constexpr const char* kQueues[] = { "Oficina", "Contabilidad", "PDF" };

    // Two states mean no printers: the server object was never made, because the tests do not run
    // as root, or it was made but could not start.
    bool havePrinters() const { return m_cups && m_cups->available(); }
    // The CUPS client of the GUI thread, where the dialog asks, on the
    // private server (or on a socket where none listens: no printer at all).
    void askCupsAt(const std::string& socket) { cupsSetServer(socket.c_str()); }

    // Shows the dialog on the choice given, lets act drive it, returns the answer.
    DestinationChoice run(DestinationChoice choice, std::function<void(QDialog*)> act)
    {
        // Stays false when no dialog comes up, in which case the checks in act would never run and
        // the case could pass without testing a thing.
        bool shown = false;
        // Has to be armed before chooseDestination, which returns only once the dialog is
        // answered. A QVERIFY that fails inside the callback or inside act returns from that
        // lambda alone, not from the case.
        whenModal<QDialog>([&](QDialog* dialog) {
            shown = true;
            QCOMPARE(dialog->objectName(), QStringLiteral("DestinationDialog"));
            act(dialog);
        });
        // Writes the answer into choice, which is this function's own copy, so the caller's
        // starting values stay as they were for later comparison.
        m_ui->chooseDestination(choice);
        // QVERIFY cannot be used in a function returning a value, so the failure is recorded by
        // hand. The choice is still returned and the caller's checks go on.
        if (!shown)
            QTest::qFail("the destination dialog was not shown", __FILE__, __LINE__);
        return choice;
    }

    // Made once without command line choices and used by the cases that do not build a Ui of their
    // own.
    std::unique_ptr<tavro::platform::Ui> m_ui;
    std::unique_ptr<tavro::test::CupsServer> m_cups;
    // Why there are no printers, filled in by initTestCase and shown as the reason of each skipped
    // case.
    QString m_cupsReason;
    QTemporaryDir m_files; // the folders the files of Disco and MetaFile go to
    // Built from m_files, so it must stay declared after it: members are initialised in the order
    // of their declaration. The path lies in a fresh folder and no case creates it, so no server
    // can be listening there.
    const std::string m_noServer = m_files.filePath(QStringLiteral("no-cups.sock")).toStdString();

private Q_SLOTS:
    void initTestCase()
    {
        m_ui = tavro::windows::makeWindowUi();
        QVERIFY(m_ui);
        QVERIFY(m_files.isValid());
        // Returning early, instead of skipping, matters here: QSKIP in initTestCase would skip the
        // whole class, while the cases without NEED_PRINTERS can still run.
        if (::geteuid() != 0) {
            m_cupsReason = QStringLiteral("the private CUPS server needs root");
            return;
        }
        m_cups = std::make_unique<tavro::test::CupsServer>();
        if (!m_cups->available()) {
            m_cupsReason = QString::fromStdString(m_cups->reason());
            return;
        }
        // Each queue prints as the server's own does, through its device.
        const std::string device = m_cups->command("lpstat -v tavro-pdf");
        // Cuts the device address out of the line lpstat prints. For "device for tavro-pdf:
        // cups-pdf:/" and a newline, at is 22 and the newline is at 32, which leaves the 10
        // characters "cups-pdf:/". With no blank or newline after it, the count becomes huge and
        // substr stops at the end of the text.
        const size_t at = device.find("cups-pdf:/");
        QVERIFY2(at != std::string::npos, device.c_str());
        const std::string uri = device.substr(at, device.find_first_of(" \n", at) - at);
        for (const char* queue : kQueues) {
            // The place of -E counts: after -p it enables the queue and lets it accept jobs, while
            // before -p it would ask for an encrypted connection. The address is quoted because
            // the command goes through a shell.
            m_cups->command(std::string("lpadmin -p ") + queue + " -E -v "
                + tavro::test::shellQuote(uri) + " -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
            // The output of lpadmin is not looked at, so the queue is asked for again and must
            // show the same device. A failure here fails initTestCase, and QtTest then runs none
            // of the cases.
            const std::string added = m_cups->command(std::string("lpstat -v ") + queue);
            QVERIFY2(added.find(uri) != std::string::npos, added.c_str());
        }
    }
    // Sets the server anew before each case and data row, which undoes the change
    // noPrinterDisablesThePrinterChoice makes. Without it the cases after that one would find no
    // printer.
    void init() { askCupsAt(havePrinters() ? m_cups->socket() : m_noServer); }
    void cleanupTestCase() { m_cups.reset(); }

    void returnTakesTheCurrentPrinter()
    {
        NEED_PRINTERS();
        const DestinationChoice c = run(atFirst(), [](QDialog* d) {
            QVERIFY(part<QRadioButton>(d, "printerOption")->isChecked());
            QCOMPARE(
                part<QComboBox>(d, "printer")->currentData().toString(), QStringLiteral("Oficina"));
            saveShot(d, QStringLiteral("destination_dialog"));
            QTest::keyClick(focused(d), Qt::Key_Return);
        });
        QVERIFY(c.chosen);
        // An empty destination is the answer for a printer of the system; which one it is stands
        // in printer alone, and no file goes with it.
        QCOMPARE(c.destination, std::string());
        QCOMPARE(c.printer, std::string("Oficina"));
        QCOMPARE(c.file, std::string());
        QCOMPARE(c.copies, 1);
        QVERIFY(!c.fontSelected);
        QVERIFY(!c.landscape);
    }

    // Return takes the choice shown wherever the keyboard is in the dialog.
    void returnAcceptsFromEveryField_data()
    {
        QTest::addColumn<QString>("field");
        // A mix of widget kinds on purpose: lists, spin boxes, check boxes and a radio button each
        // see the Return key before the dialog does and could keep it for themselves. The field
        // name also serves as the row name.
        for (const char* f : { "printer", "copies", "landscape", "fontOption", "fontFace",
                 "fontSize", "printerOption" })
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void returnAcceptsFromEveryField()
    {
        NEED_PRINTERS();
        QFETCH(QString, field);
        DestinationChoice first = atFirst();
        // The font fields are disabled until a font is selected, and a disabled widget cannot take
        // the focus, so the rows fontFace and fontSize depend on this.
        first.fontSelected = true; // so that the font fields take the keyboard
        first.typeface = "Arial";
        first.fontSize = 8;
        const DestinationChoice c = run(first, [&](QDialog* d) {
            // The fields have different types, so the search is for a plain QWidget and the result
            // is checked here instead of through part().
            QWidget* w = d->findChild<QWidget*>(field);
            QVERIFY(w);
            w->setFocus();
            // Compares the window and not the widget, so the check also holds where a field passes
            // its focus on to a part of itself.
            QCOMPARE(d->focusWidget()->window(), static_cast<QWidget*>(d));
            QTest::keyClick(focused(d), Qt::Key_Return);
        });
        QVERIFY(c.chosen);
        QCOMPARE(c.printer, std::string("Oficina"));
        QVERIFY(c.fontSelected);
        QCOMPARE(c.typeface, std::string("Arial"));
    }

    // The rows are four ways out of the dialog, by key, button and window. None needs a printer,
    // so they run on machines without the private server too.
    void escapeLeavesWithoutAChoice_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape at once") << QStringLiteral("escape");
        QTest::newRow("Escape after choosing Disco") << QStringLiteral("disco");
        QTest::newRow("Cancel clicked") << QStringLiteral("cancel");
        QTest::newRow("window closed") << QStringLiteral("close");
    }
    void escapeLeavesWithoutAChoice()
    {
        QFETCH(QString, how);
        const DestinationChoice c = run(atFirst(), [&](QDialog* d) {
            if (how == QLatin1String("cancel")) {
                auto* buttons = d->findChild<QDialogButtonBox*>();
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            } else if (how == QLatin1String("close")) {
                d->close();
            } else {
                // Both remaining rows end on the Escape key. The Disco row first fills in an
                // option and a file that Return could have taken, so that Escape has something to
                // throw away.
                if (how == QLatin1String("disco")) {
                    tick(part<QRadioButton>(d, "discoOption"));
                    QTest::keyClicks(part<QLineEdit>(d, "discoFile"), QStringLiteral("/tmp/x.pdf"));
                }
                QTest::keyClick(focused(d), Qt::Key_Escape);
            }
        });
        // The flag alone tells a dialog left from one answered, so the other fields are not looked
        // at.
        QVERIFY(!c.chosen);
    }

    void discoTakesTheFileAndThePrinterItGoesThrough()
    {
        NEED_PRINTERS();
        DestinationChoice first = atFirst();
        // Puts PDF forward as the printer Disco goes through, before choosePrinter below settles
        // on it.
        first.genericPrinter = "PDF";
        const DestinationChoice c = run(first, [](QDialog* d) {
            // The fields follow the options: the Disco file is closed while the printer is chosen,
            // and ticking Disco opens it and closes the printer list.
            QVERIFY(!part<QLineEdit>(d, "discoFile")->isEnabled());
            tick(part<QRadioButton>(d, "discoOption"));
            auto* file = part<QLineEdit>(d, "discoFile");
            QVERIFY(file->isEnabled());
            QVERIFY(!part<QComboBox>(d, "printer")->isEnabled());
            // The blanks in the name are part of the test: the file must come back whole and not
            // end at the first one.
            QTest::keyClicks(file, QStringLiteral("/tmp/estado de cuenta.pdf"));
            choosePrinter(part<QComboBox>(d, "genericPrinter"), QStringLiteral("PDF"));
            saveShot(d, QStringLiteral("destination_dialog_disco"));
            QTest::keyClick(file, Qt::Key_Return);
        });
        QVERIFY(c.chosen);
        QCOMPARE(c.destination, std::string("Disco"));
        QCOMPARE(c.file, std::string("/tmp/estado de cuenta.pdf"));
        QCOMPARE(c.genericPrinter, std::string("PDF"));
        QCOMPARE(c.printer, std::string("Oficina")); // the current printer is left alone
    }

    // Keys alone: Alt+D picks Disco, Tab reaches its file, Return takes it.
    void discoByKeyboardAlone()
    {
        const DestinationChoice c = run(atFirst(), [](QDialog* d) {
            QTest::keyClick(focused(d), Qt::Key_D, Qt::AltModifier);
            // A mnemonic clicks the button as an animated click, a moment later.
            QTRY_VERIFY(part<QRadioButton>(d, "discoOption")->isChecked());
            // Tab has to lead straight from the option to its file field. If another widget came
            // between them, the path typed below would go to the wrong place.
            QTest::keyClick(focused(d), Qt::Key_Tab);
            QCOMPARE(d->focusWidget(), part<QLineEdit>(d, "discoFile"));
            QTest::keyClicks(focused(d), QStringLiteral("/tmp/libranza.pdf"));
            QTest::keyClick(focused(d), Qt::Key_Return);
        });
        QVERIFY(c.chosen);
        QCOMPARE(c.destination, std::string("Disco"));
        QCOMPARE(c.file, std::string("/tmp/libranza.pdf"));
    }

    // What is typed is a stem, and it must come back exactly so, with no extension added. The
    // printer for Disco stays empty, since this destination goes through none.
    void metaFileTakesTheStem()
    {
        const DestinationChoice c = run(atFirst(), [](QDialog* d) {
            tick(part<QRadioButton>(d, "metaFileOption"));
            QTest::keyClicks(part<QLineEdit>(d, "metaFileStem"), QStringLiteral("/tmp/LIBRANZA"));
            pressOk(d);
        });
        QVERIFY(c.chosen);
        QCOMPARE(c.destination, std::string("MetaFile"));
        QCOMPARE(c.file, std::string("/tmp/LIBRANZA"));
        QCOMPARE(c.genericPrinter, std::string());
    }

    void anotherPrinterOfTheSystemIsTaken()
    {
        NEED_PRINTERS();
        DestinationChoice first = atFirst();
        first.genericPrinter = "Contabilidad"; // known to the list, as a host printer would be
        const DestinationChoice c = run(first, [](QDialog* d) {
            choosePrinter(part<QComboBox>(d, "printer"), QStringLiteral("Contabilidad"));
            pressOk(d);
        });
        QVERIFY(c.chosen);
        // Picking another printer does not become a destination of its own: destination stays
        // empty and only printer changes.
        QCOMPARE(c.destination, std::string());
        QCOMPARE(c.printer, std::string("Contabilidad"));
    }

    // A destination that writes files cannot go without its file name: the
    // dialog says so and stays open until the name is given.
    void missingFileHoldsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("destination");
        // The destination column serves three times: as the word the message must contain, as the
        // value answered and as the end of the screenshot's name.
        QTest::newRow("Disco") << "discoOption"
                               << "discoFile"
                               << "Disco";
        QTest::newRow("MetaFile") << "metaFileOption"
                                  << "metaFileStem"
                                  << "MetaFile";
    }
    void missingFileHoldsTheDialogOpen()
    {
        QFETCH(QString, option);
        QFETCH(QString, field);
        QFETCH(QString, destination);
        // heldOpen and problem are filled while the dialog is open and checked after run returns.
        // Checked inside the lambda, a failure would leave it before the dialog is answered.
        bool heldOpen = false;
        QString problem;
        const DestinationChoice c = run(atFirst(), [&](QDialog* d) {
            tick(d->findChild<QRadioButton*>(option));
            QTest::keyClick(focused(d), Qt::Key_Return);
            // keyClick delivers the key before it returns, so a dialog that had accepted the empty
            // file would already be hidden here.
            heldOpen = d->isVisible();
            auto* label = part<QLabel>(d, "problem");
            // A hidden label counts as no message at all, so text that is set but not shown makes
            // the check below fail.
            problem = label->isVisible() ? label->text() : QString();
            saveShot(d, QStringLiteral("destination_dialog_problem_") + destination);
            auto* edit = d->findChild<QLineEdit*>(field);
            // The refusal must also put the keyboard in the field that is missing, so the user can
            // type the name at once.
            QCOMPARE(d->focusWidget(), edit);
            QTest::keyClicks(edit, QStringLiteral("/tmp/out"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QVERIFY(heldOpen);
        QVERIFY2(problem.contains(destination), qPrintable(problem));
        QVERIFY(c.chosen);
        QCOMPARE(QString::fromStdString(c.destination), destination);
        QCOMPARE(c.file, std::string("/tmp/out"));
    }

    // A file that cannot be written where it is named holds the dialog open
    // with the words the writing would give, and nothing is written; a file
    // in a folder that takes it is then accepted.
    void unwritableFolderHoldsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed"); // under the test's folder, unless absolute
        QTest::addColumn<QString>("says");
        // The expected words start in the middle of the path, because the temporary folder is
        // named differently on each run. The closing quote pins the end of the path: "/no/such'"
        // cannot match a message that names "/no/such/estado.pdf".
        QTest::newRow("Disco, missing folder") << "discoOption"
                                               << "discoFile"
                                               << "no/such/estado.pdf"
                                               << "/no/such' does not exist";
        QTest::newRow("Disco, a file for the folder") << "discoOption"
                                                      << "discoFile"
                                                      << "plain/estado.pdf"
                                                      << "/plain' is not a folder";
        QTest::newRow("Disco, a folder for the file") << "discoOption"
                                                      << "discoFile"
                                                      << "taken.pdf"
                                                      << "/taken.pdf' is a folder";
        // The private server needs root, and root passes ordinary permission checks, so a folder
        // without write permission would not be refused. /proc takes no new files from root
        // either.
        QTest::newRow("Disco, a view of the system") << "discoOption"
                                                     << "discoFile"
                                                     << "/proc/estado.pdf"
                                                     << "the folder '/proc' takes no new files";
        QTest::newRow("MetaFile, missing folder") << "metaFileOption"
                                                  << "metaFileStem"
                                                  << "no/such/LIBRANZA"
                                                  << "/no/such' does not exist";
    }
    void unwritableFolderHoldsTheDialogOpen()
    {
        QFETCH(QString, option);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, says);
        // Sets the traps for the rows: plain is a file where a folder is expected, and taken.pdf
        // is a folder where a file is expected. The rows share one temporary folder, so these
        // steps must also succeed when an earlier row has already made them.
        QFile plain(m_files.filePath(QStringLiteral("plain")));
        QVERIFY(plain.exists() || plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir().mkpath(m_files.filePath(QStringLiteral("taken.pdf"))));
        const QString good = m_files.filePath(QStringLiteral("good"));
        QVERIFY(QDir().mkpath(good));
        // Relative entries go below the temporary folder, so "no/such/estado.pdf" becomes a path
        // in there, while "/proc/estado.pdf" is used as it is.
        const QString bad = typed.startsWith(QLatin1Char('/')) ? typed : m_files.filePath(typed);
        const QString goodFile = good + QStringLiteral("/LIBRANZA");
        bool heldOpen = false;
        QString problem;
        const DestinationChoice c = run(atFirst(), [&](QDialog* d) {
            tick(d->findChild<QRadioButton*>(option));
            auto* edit = d->findChild<QLineEdit*>(field);
            // setText replaces the content in one step. That matters at the second call, where
            // typed keys would be added to the bad name instead of taking its place.
            edit->setText(bad);
            QTest::keyClick(edit, Qt::Key_Return);
            heldOpen = d->isVisible();
            auto* label = part<QLabel>(d, "problem");
            problem = label->isVisible() ? label->text() : QString();
            // Turns the row name into a file name: "Disco, missing folder" becomes
            // "Disco_missing_folder".
            saveShot(d,
                QStringLiteral("destination_dialog_folder_")
                    + QString::fromLatin1(QTest::currentDataTag())
                          .replace(QLatin1Char(' '), QLatin1Char('_'))
                          .remove(QLatin1Char(',')));
            QCOMPARE(d->focusWidget(), static_cast<QWidget*>(edit));
            edit->setText(goodFile);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QVERIFY(heldOpen);
        QVERIFY2(problem.contains(says), qPrintable(problem));
        // Besides the reason, the message has to name the destination it is about.
        QVERIFY2(
            problem.contains(option == QLatin1String("discoOption") ? QStringLiteral("Disco")
                                                                    : QStringLiteral("MetaFile")),
            qPrintable(problem));
        QVERIFY(c.chosen);
        QCOMPARE(QString::fromStdString(c.file), goodFile);
        // Hidden entries are listed as well, so a trial file with a leading dot would show up. The
        // accepted file is absent too: the dialog only answers with a name.
        QCOMPARE(QDir(good).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList()); // the check leaves nothing behind
        // The dialog must not create the missing folders while it looks at them.
        QVERIFY(!QFile::exists(m_files.filePath(QStringLiteral("no"))));
    }

    // A system without printers: the printer choice is disabled and says
    // why, and the dialog opens on Disco, which still writes the PDF.
    void noPrinterDisablesThePrinterChoice()
    {
        // Replaces what init set, so the case behaves alike on machines with and without the
        // private server.
        askCupsAt(m_noServer);
        const QString file = m_files.filePath(QStringLiteral("sin-impresora.pdf"));
        QString hint;
        const DestinationChoice c = run(atFirst(), [&](QDialog* d) {
            QVERIFY(!part<QRadioButton>(d, "printerOption")->isEnabled());
            QVERIFY(!part<QComboBox>(d, "printer")->isEnabled());
            // The one entry is a notice and not a queue, which its empty item data tells: code
            // that reads the data gets no printer name.
            QCOMPARE(part<QComboBox>(d, "printer")->count(), 1);
            QCOMPARE(part<QComboBox>(d, "printer")->currentData().toString(), QString());
            QVERIFY(part<QRadioButton>(d, "discoOption")->isChecked());
            QVERIFY(!part<QComboBox>(d, "genericPrinter")->isEnabled());
            auto* label = part<QLabel>(d, "printerHint");
            hint = label->isVisible() ? label->text() : QString();
            saveShot(d, QStringLiteral("destination_dialog_no_printer"));
            // Alt+R, the printer's mnemonic, does not reach a disabled choice.
            QTest::keyClick(focused(d), Qt::Key_R, Qt::AltModifier);
            QVERIFY(part<QRadioButton>(d, "discoOption")->isChecked());
            QTest::keyClicks(part<QLineEdit>(d, "discoFile"), file);
            QTest::keyClick(part<QLineEdit>(d, "discoFile"), Qt::Key_Return);
        });
        QVERIFY2(
            hint.contains(QStringLiteral("No printer is set up on this system")), qPrintable(hint));
        QVERIFY(c.chosen);
        QCOMPARE(c.destination, std::string("Disco"));
        QCOMPARE(QString::fromStdString(c.file), file);
        // Disco goes on without a printer to go through, and the answer says so with an empty name
        // rather than with the notice's text.
        QCOMPARE(c.genericPrinter, std::string());
    }

    // The host's printer that the system does not have is not offered: the
    // list is the system's, the hint names the one left out.
    void aPrinterTheSystemDoesNotHaveIsNotOffered()
    {
        NEED_PRINTERS();
        DestinationChoice first = atFirst();
        // Neither name is a queue of the private server, so both lists are tested with a printer
        // they must leave out.
        first.printer = "Almacen";
        first.genericPrinter = "Bodega";
        QStringList offered, offeredGeneric;
        QString hint;
        const DestinationChoice c = run(first, [&](QDialog* d) {
            for (const char* name : { "printer", "genericPrinter" }) {
                auto* box = part<QComboBox>(d, name);
                // Comparing with a std::string compares the letters; two plain const char pointers
                // would be compared by address.
                QStringList& list = name == std::string("printer") ? offered : offeredGeneric;
                for (int i = 0; i < box->count(); ++i)
                    list << box->itemData(i).toString();
            }
            QVERIFY(part<QRadioButton>(d, "printerOption")->isChecked());
            auto* label = part<QLabel>(d, "printerHint");
            hint = label->isVisible() ? label->text() : QString();
            saveShot(d, QStringLiteral("destination_dialog_unknown_printer"));
            QTest::keyClick(focused(d), Qt::Key_Return);
        });
        QStringList system;
        for (const char* queue : kQueues)
            system << QString::fromLatin1(queue);
        // The server's own queue stands beside the three added in initTestCase, so four names are
        // expected.
        system << QStringLiteral("tavro-pdf");
        // All three lists are sorted, so the order in which the dialog offers printers is left
        // open. The comparison still fails on a missing, extra or repeated name.
        system.sort();
        offered.sort();
        offeredGeneric.sort();
        QCOMPARE(offered, system);
        QCOMPARE(offeredGeneric, system);
        QVERIFY2(hint.contains(QStringLiteral("'Almacen' is not set up on this system")),
            qPrintable(hint));
        QVERIFY(c.chosen);
        // The case asks only that the answer is one of the system's printers, not which one takes
        // the place of Almacen.
        QVERIFY2(system.contains(QString::fromStdString(c.printer)), c.printer.c_str());
    }

    // A file name longer than the host's 60-character setting is taken
    // whole: the host keeps it and hands the module a stand-in.
    void longFileIsTakenWhole()
    {
        // The folder must exist, or the dialog would hold back the file for that reason and not
        // for its length.
        const QString folder = m_files.filePath(QStringLiteral("Libranzas/2026/diciembre/"));
        QVERIFY(QDir().mkpath(folder));
        // The last part alone has 124 characters, 120 times x and ".pdf". That is well over 60 but
        // under the 255 that common Linux file systems allow for one name.
        const QString longName = folder + QString(120, QLatin1Char('x')) + QStringLiteral(".pdf");
        bool closed = false;
        const DestinationChoice c = run(atFirst(), [&](QDialog* d) {
            tick(d->findChild<QRadioButton*>(QStringLiteral("discoOption")));
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("discoFile"));
            edit->setText(longName);
            QTest::keyClick(edit, Qt::Key_Return);
            closed = !d->isVisible();
        });
        QVERIFY(closed);
        QVERIFY(c.chosen);
        QCOMPARE(QString::fromStdString(c.file), longName);
    }

    void copiesFontAndLandscapeAreTaken()
    {
        NEED_PRINTERS();
        const DestinationChoice c = run(atFirst(), [](QDialog* d) {
            auto* copies = part<QSpinBox>(d, "copies");
            copies->setFocus();
            // Selects the 1 that is there so the 3 replaces it. Without this the digit would be
            // added to the old one, as in 13 or 31. The size and typeface fields below are handled
            // the same way.
            copies->selectAll();
            QTest::keyClicks(copies, QStringLiteral("3"));
            tick(part<QCheckBox>(d, "landscape"));
            auto* face = part<QComboBox>(d, "fontFace");
            // The typeface is closed until the font option is ticked, so the order of these steps
            // matters: keys typed earlier would be lost.
            QVERIFY(!face->isEnabled());
            tick(part<QCheckBox>(d, "fontOption"));
            QVERIFY(face->isEnabled());
            face->lineEdit()->selectAll();
            QTest::keyClicks(face->lineEdit(), QStringLiteral("Liberation Serif"));
            auto* size = part<QSpinBox>(d, "fontSize");
            size->setFocus();
            size->selectAll();
            QTest::keyClicks(size, QStringLiteral("10"));
            tick(part<QCheckBox>(d, "fontBold"));
            tick(part<QCheckBox>(d, "fontItalic"));
            // Armed before the click, since the click opens the colour dialog as a second modal
            // window and comes back only after that one is closed.
            whenModal<QColorDialog>([](QColorDialog* colors) {
                colors->setCurrentColor(QColor(0x12, 0x34, 0x56));
                colors->accept();
            });
            QTest::mouseClick(part<QPushButton>(d, "fontColor"), Qt::LeftButton);
            saveShot(d, QStringLiteral("destination_dialog_options"));
            pressOk(d);
        });
        QVERIFY(c.chosen);
        QCOMPARE(c.copies, 3);
        QVERIFY(c.landscape);
        QVERIFY(c.fontSelected);
        QCOMPARE(c.typeface, std::string("Liberation Serif"));
        QCOMPARE(c.fontSize, 10);
        // The weight sits in the low bits and the style flags above them, so neither disturbs the
        // other: 700 is 0x2BC, and with 0x1000 it becomes 0x12BC.
        QCOMPARE(c.fontStyle, 700 | 0x1000); // bold weight, italic bit
        // The colour picked has red 0x12, green 0x34 and blue 0x56. Red goes to the lowest byte,
        // which turns the order of the digits round.
        QCOMPARE(c.fontColor, 0x563412); // 0x00BBGGRR
    }

    // The dialog opens on the choice it is given; Return hands it back as it was.
    void opensOnTheChoiceItIsGiven_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("option");
        QTest::newRow("Disco") << "Disco"
                               << "discoOption";
        // The name of the destination is recognised without regard to case. The answer may come
        // back in either spelling, so the case compares both in capitals.
        QTest::newRow("MetaFile in capitals") << "METAFILE"
                                              << "metaFileOption";
    }
    void opensOnTheChoiceItIsGiven()
    {
        NEED_PRINTERS();
        QFETCH(QString, destination);
        QFETCH(QString, option);
        DestinationChoice first = atFirst();
        first.destination = destination.toStdString();
        first.file = "/tmp/LIBRANZA";
        first.genericPrinter = "PDF";
        first.copies = 2;
        first.fontSelected = true;
        first.typeface = "Arial";
        first.fontSize = 9;
        // The underline bit must come through the dialog unchanged along with the weight: 400 is
        // 0x190, so the whole value is 0x2190.
        first.fontStyle = 400 | 0x2000; // regular, underlined
        first.landscape = true;
        const DestinationChoice c = run(first, [&](QDialog* d) {
            QVERIFY(d->findChild<QRadioButton*>(option)->isChecked());
            QTest::keyClick(focused(d), Qt::Key_Return);
        });
        QVERIFY(c.chosen);
        QCOMPARE(QString::fromStdString(c.destination).toUpper(), destination.toUpper());
        QCOMPARE(c.file, std::string("/tmp/LIBRANZA"));
        QCOMPARE(c.copies, 2);
        QVERIFY(c.fontSelected);
        QCOMPARE(c.typeface, std::string("Arial"));
        QCOMPARE(c.fontSize, 9);
        QCOMPARE(c.fontStyle, 400 | 0x2000);
        QVERIFY(c.landscape);
        // The printer to go through is checked for Disco alone; the MetaFile row makes no demand
        // on it.
        if (destination == QLatin1String("Disco"))
            QCOMPARE(c.genericPrinter, std::string("PDF"));
    }

    // The window form opens on the command line's choices. Where they name
    // no printer the one current at the dialog stands; where they name no
    // file for Disco the host's suggestion waits in its field.
    void opensOnTheCommandLinesChoices_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("option"); // checked when the dialog opens
        QTest::addColumn<QString>("discoFile"); // shown in the Disco field
        QTest::addColumn<QString>("answered"); // SYF:TMPFILE after Disco and Return
        QTest::addColumn<QString>("printerAnswered");
        const QString suggested = m_files.filePath(QStringLiteral("1020304050-1001.pdf"));
        QTest::newRow("nothing given") << ""
                                       << ""
                                       << ""
                                       << "printerOption" << suggested << suggested << "Oficina";
        QTest::newRow("Disco and its file") << "Disco"
                                            << "/tmp/given.pdf"
                                            << ""
                                            << "discoOption"
                                            << "/tmp/given.pdf"
                                            << "/tmp/given.pdf"
                                            << "Oficina";
        // A file given without a destination does not select Disco. It waits in the Disco field
        // while the dialog opens on the printer, and is used once the user ticks Disco.
        QTest::newRow("a file without a destination") << ""
                                                      << "/tmp/given.pdf"
                                                      << ""
                                                      << "printerOption"
                                                      << "/tmp/given.pdf"
                                                      << "/tmp/given.pdf"
                                                      << "Oficina";
        // The stem belongs to MetaFile and must not turn up in the Disco field, which shows the
        // host's suggestion. Ticking Disco then answers with the suggestion too.
        QTest::newRow("MetaFile and its stem")
            << "MetaFile"
            << "/tmp/LIBRANZA"
            << ""
            << "metaFileOption" << suggested << suggested << "Oficina";
        QTest::newRow("another printer")
            << ""
            << ""
            << "Contabilidad"
            << "printerOption" << suggested << suggested << "Contabilidad";
    }
    void opensOnTheCommandLinesChoices()
    {
        NEED_PRINTERS();
        QFETCH(QString, destination);
        QFETCH(QString, file);
        QFETCH(QString, printer);
        QFETCH(QString, option);
        QFETCH(QString, discoFile);
        QFETCH(QString, answered);
        QFETCH(QString, printerAnswered);
        // The options set below differ from those of atFirst, for example 2 copies against 1, so
        // the checks can tell that the command line wins over what the host offers.
        DestinationChoice commandLine;
        commandLine.destination = destination.toStdString();
        commandLine.file = file.toStdString();
        commandLine.printer = printer.toStdString();
        commandLine.genericPrinter = "PDF";
        commandLine.copies = 2;
        commandLine.fontSelected = true;
        commandLine.typeface = "Liberation Serif";
        commandLine.fontSize = 9;
        commandLine.fontStyle = 700;
        commandLine.landscape = true;
        // The choices are handed over when the Ui is made, so each row needs its own instead of
        // the shared m_ui.
        std::unique_ptr<tavro::platform::Ui> ui = tavro::windows::makeWindowUi(commandLine);
        QVERIFY(ui);

        // What O_GETDEV hands the dialog: the current printer and its suggestion.
        DestinationChoice offered = atFirst();
        offered.suggestedFile
            = m_files.filePath(QStringLiteral("1020304050-1001.pdf")).toStdString();
        // Repeats what run does, because run drives m_ui and this case has another Ui.
        bool shown = false;
        whenModal<QDialog>([&](QDialog* d) {
            shown = true;
            QVERIFY(part<QRadioButton>(d, option.toLatin1().constData())->isChecked());
            QCOMPARE(part<QLineEdit>(d, "discoFile")->text(), discoFile);
            QCOMPARE(part<QComboBox>(d, "genericPrinter")->currentData().toString(),
                QStringLiteral("PDF"));
            QCOMPARE(part<QComboBox>(d, "printer")->currentData().toString(), printerAnswered);
            QCOMPARE(part<QSpinBox>(d, "copies")->value(), 2);
            QVERIFY(part<QCheckBox>(d, "fontOption")->isChecked());
            QCOMPARE(
                part<QComboBox>(d, "fontFace")->currentText(), QStringLiteral("Liberation Serif"));
            QCOMPARE(part<QSpinBox>(d, "fontSize")->value(), 9);
            QVERIFY(part<QCheckBox>(d, "fontBold")->isChecked());
            QVERIFY(part<QCheckBox>(d, "landscape")->isChecked());
            saveShot(d, QStringLiteral("destination_dialog_command_line_") + option);
            // Ticks Disco in each row, whatever the dialog opened on, so that the answer shows the
            // content of the Disco field. Clicking a radio button that is already checked leaves
            // it checked.
            tick(part<QRadioButton>(d, "discoOption"));
            QTest::keyClick(focused(d), Qt::Key_Return);
        });
        ui->chooseDestination(offered);
        QVERIFY(shown);
        QVERIFY(offered.chosen);
        QCOMPARE(offered.destination, std::string("Disco"));
        QCOMPARE(QString::fromStdString(offered.file), answered);
        QCOMPARE(offered.genericPrinter, std::string("PDF"));
        // The printer is still reported although Disco was answered, so the one named on the
        // command line is not lost.
        QCOMPARE(QString::fromStdString(offered.printer), printerAnswered);
        QCOMPARE(offered.copies, 2);
        QCOMPARE(offered.typeface, std::string("Liberation Serif"));
        QCOMPARE(offered.fontStyle, 700);
        QVERIFY(offered.landscape);
    }

    void dialogFromAWorkerThreadAnswersThatThread()
    {
        // Written by the worker and polled by the GUI thread at the same time, hence atomic.
        std::atomic<bool> done { false };
        DestinationChoice choice = atFirst();
        whenModal<QDialog>([](QDialog* d) {
            // Widgets may live only in the GUI thread, so the dialog has to be shown there
            // although the worker asked for it.
            QCOMPARE(d->thread(), QCoreApplication::instance()->thread());
            QTest::keyClick(focused(d), Qt::Key_Escape);
        });
        // Declared after done and choice, which it uses by reference. A jthread joins when it is
        // destroyed, and locals go in reverse order, so the worker has ended before those two
        // disappear.
        std::jthread worker([&] {
            m_ui->chooseDestination(choice);
            done = true;
        });
        // Keeps the event loop running while it waits, which the dialog needs. Joining at once
        // would block the GUI thread while the worker waits for an answer from it.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 15000);
        // Once the worker has been joined, its writes to choice can be read here without a lock.
        worker.join();
        QVERIFY(!choice.chosen);
    }
};

// Makes the application object and runs the slots. The moc file is included below because the
// class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(DestinationDialogTest)
#include "destination_dialog_test.moc"
