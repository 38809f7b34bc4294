// The windows in the clerk's language: with the Spanish catalogues loaded
// (as tavro does under es_CO.UTF-8), the application's own texts and Qt's
// own texts are Spanish, while the system's texts ("Disco", "MetaFile", the
// progress window's layout, the module's messages) stay exactly as they are.
#include "platform/translations.h"
#include "windows/ui_qt.h"
#include "windows/window_driver.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

namespace names = tavro::windows::window_names;
using tavro::test::saveShot;
using tavro::test::whenModal;

// Each test opens one window through the shared m_ui and compares the texts it shows with literal
// Spanish strings. The destination, preview and message calls block while their window is open, so
// each test first hands whenModal a callback that reads the window, saves a picture and closes it.
// The readings go into locals of the test and are compared once the blocking call has returned.
// The progress window does not block and is inspected directly.
class SpanishWindowsTest : public QObject {
    Q_OBJECT

private:
    // Made once in initTestCase and used by every test, so no test may reset it.
    std::unique_ptr<tavro::platform::Ui> m_ui;

private Q_SLOTS:
    void initTestCase()
    {
        // Two languages are asked for in order of preference, and the result names the one taken:
        // es_CO comes first, yet the answer expected is "es".
        QCOMPARE(tavro::platform::loadTranslations({ "es_CO", "es" }), std::string("es"));
        // The translations are installed before makeWindowUi, so that no window text is made ahead
        // of them.
        tavro::platform::installTranslations();
        m_ui = tavro::windows::makeWindowUi();
        QVERIFY(m_ui);
    }

    void cleanupTestCase() { tavro::platform::loadTranslations(std::vector<std::string> {}); }

    void theDestinationDialogSpeaksSpanish()
    {
        // Filled inside the callback and checked after it. A failing QCOMPARE returns from the
        // function it stands in, so within the callback it would skip the Escape below and leave
        // the dialog open.
        QStringList texts;
        whenModal<QDialog>(
            [&](QDialog* d) {
                auto* buttons = d->findChild<QDialogButtonBox*>();
                texts << d->windowTitle()
                      << d->findChild<QRadioButton*>(QStringLiteral("printerOption"))->text()
                      << d->findChild<QRadioButton*>(QStringLiteral("discoOption"))->text()
                      << d->findChild<QRadioButton*>(QStringLiteral("metaFileOption"))->text()
                      << buttons->button(QDialogButtonBox::Ok)->text()
                      << buttons->button(QDialogButtonBox::Cancel)->text();
                saveShot(d, QStringLiteral("spanish_destination_dialog"));
                // Escape rejects the dialog, which lets chooseDestination return.
                QTest::keyClick(d, Qt::Key_Escape);
            },
            QString::fromLatin1(names::kDestinationDialog));
        tavro::platform::DestinationChoice choice;
        m_ui->chooseDestination(choice);
        // The ampersands are part of the expected text, since they set the mnemonics: "Imp&resora"
        // answers to Alt+R, "&Disco" to Alt+D.
        QCOMPARE(texts,
            QStringList({ QStringLiteral("Destino de impresión"), QStringLiteral("Imp&resora"),
                QStringLiteral("&Disco"), QStringLiteral("&MetaFile"), QStringLiteral("&Imprimir"),
                QStringLiteral("Cancelar") })); // the last one is Qt's own text
    }

    // The file that cannot be written is said in Spanish, the writing's own
    // words inside the dialog's sentence.
    void theDestinationDialogSaysWhyInSpanish()
    {
        QString problem;
        whenModal<QDialog>(
            [&](QDialog* d) {
                // Disco has to be the chosen option before a file name is entered and accepted.
                d->findChild<QRadioButton*>(QStringLiteral("discoOption"))->click();
                auto* file = d->findChild<QLineEdit*>(QStringLiteral("discoFile"));
                file->setText(QStringLiteral("/no/existe/estado.pdf"));
                // Return tries to accept the dialog. The refusal must leave it open, because its
                // problem label is read next and Escape is sent to it afterwards.
                QTest::keyClick(file, Qt::Key_Return);
                problem = d->findChild<QLabel*>(QStringLiteral("problem"))->text();
                saveShot(d, QStringLiteral("spanish_destination_dialog_folder"));
                QTest::keyClick(d, Qt::Key_Escape);
            },
            QString::fromLatin1(names::kDestinationDialog));
        tavro::platform::DestinationChoice choice;
        m_ui->chooseDestination(choice);
        // The sentence names only the folder: "/no/existe/estado.pdf" gives '/no/existe'.
        QCOMPARE(problem,
            QStringLiteral("Disco no puede escribir ahí el archivo PDF: la carpeta '/no/existe' no "
                           "existe; créela o elija otra carpeta."));
        // A refused file followed by Escape must not count as a choice.
        QVERIFY(!choice.chosen);
    }

    void thePreviewSpeaksSpanish()
    {
        QStringList texts;
        QKeySequence pageKey;
        whenModal<QDialog>(
            [&](QDialog* viewer) {
                auto* tools = viewer->findChild<QToolBar*>();
                // The text is read from the toolbar's button for the action, by property, so the
                // button's class need not be known here.
                texts << viewer->windowTitle()
                      << tools
                             ->widgetForAction(viewer->findChild<QAction*>(QStringLiteral("print")))
                             ->property("text")
                             .toString()
                      << viewer->findChild<QLabel*>(QStringLiteral("pageCount"))->text();
                saveShot(viewer, QStringLiteral("spanish_preview"));
                // The page box's mnemonic follows its Spanish label: Alt+P
                // (the box itself waits for pages, which this preview has none of).
                pageKey = QKeySequence::mnemonic(
                    viewer->findChild<QLabel*>(QStringLiteral("pageLabel"))->text());
                // The print button's mnemonic follows its Spanish text: Alt+I.
                QTest::keyClick(viewer->focusWidget(), Qt::Key_I, Qt::AltModifier);
            },
            QString::fromLatin1(names::kPreviewViewer));
        // Nothing in the callback closes the viewer except Alt+I, so this call returns only if
        // that mnemonic works.
        const bool printed = m_ui->preview({});
        QCOMPARE(pageKey, QKeySequence(Qt::ALT | Qt::Key_P));
        QCOMPARE(texts,
            QStringList({ QStringLiteral("Vista previa de impresión"), QStringLiteral("&Imprimir"),
                QStringLiteral("Sin páginas") }));
        QVERIFY(printed);
    }

    void theApplicationsErrorHasASpanishTitle()
    {
        QString title;
        whenModal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            saveShot(box, QStringLiteral("spanish_error_message"));
            box->button(QMessageBox::Ok)->click();
        });
        m_ui->errorMessage("no se puede escribir el archivo");
        QCOMPARE(title, QStringLiteral("Error en Tavro"));
    }

    void theStopMessageKeepsTheModulesText()
    {
        const std::string text = "Error en la sentencia SQL de LIB";
        QStringList texts;
        whenModal<QMessageBox>([&](QMessageBox* box) {
            // Buttons are found by object name, which stays the same when their texts are
            // translated.
            texts << box->text() << box->findChild<QPushButton*>(QStringLiteral("goOn"))->text()
                  << box->findChild<QPushButton*>(QStringLiteral("endApplication"))->text();
            box->findChild<QPushButton*>(QStringLiteral("goOn"))->click();
        });
        // Continuing must give true. The call stands before the comparison because it is what
        // fills texts.
        QVERIFY(m_ui->stopMessage(text));
        QCOMPARE(texts,
            QStringList({ QString::fromStdString(text), QStringLiteral("&Continuar"),
                QStringLiteral("&Terminar la aplicación") }));
    }

    void theProgressWindowKeepsItsLayout()
    {
        std::unique_ptr<tavro::platform::ProgressWindow> progress
            = m_ui->createProgressWindow("Generando Reporte");
        progress->open();
        QWidget* window = tavro::test::topLevel(names::kProgressWindow);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Generando Reporte"));
        // The same catalogue that turns the destination dialog's button into "Cancelar" must leave
        // this one as "Cancel".
        QCOMPARE(window->findChild<QPushButton*>(QString::fromLatin1(names::kCancel))->text(),
            QStringLiteral("Cancel"));
    }
};

QTEST_MAIN(SpanishWindowsTest)
#include "spanish_windows_test.moc"
