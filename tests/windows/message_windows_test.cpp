// The message box and the stop message of the window toolkit, driven with
// the keyboard and the mouse, on the GUI thread and from a statement thread.
#include "windows/ui_qt.h"
#include "windows/window_driver.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <thread>

using tavro::test::saveShot;
using tavro::test::whenModal;

// Drives the toolkit's message box, error message and stop message through one shared window
// object and checks what the user sees and what the caller gets back. Each test first hands
// whenModal a handler, then makes the call that opens the box. The handler inspects the box while
// it is up and closes it by key, click or close, which lets the call return. The last two tests
// make the call on a worker thread while the GUI thread keeps handling events.
class MessageWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test runs this slot once before the tests, and a failed check here skips them all, so
        // they can use m_ui without testing it.
        m_ui = tavro::windows::makeWindowUi();
        QVERIFY(m_ui);
    }

    // Each row runs the test of the same name once, with its value fetched as how.
    void messageBoxHasEmptyCaptionQuestionIconAndOneOk_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK clicked") << QStringLiteral("click");
        QTest::newRow("Return") << QStringLiteral("return");
        QTest::newRow("Escape") << QStringLiteral("escape");
    }
    void messageBoxHasEmptyCaptionQuestionIconAndOneOk()
    {
        QFETCH(QString, how);
        // Stays false if no box came up; without the check after the call, a messageBox that
        // showed nothing would pass.
        bool seen = false;
        whenModal<QMessageBox>([&](QMessageBox* box) {
            seen = true;
            QCOMPARE(box->text(), QStringLiteral("Empleado no localizado"));
            QVERIFY(box->windowTitle().isEmpty());
            QCOMPARE(box->icon(), QMessageBox::Question);
            QVERIFY(box->isModal());
            // The count is checked first because first() needs a list that is not empty.
            QCOMPARE(box->buttons().size(), 1);
            QCOMPARE(box->standardButton(box->buttons().first()), QMessageBox::Ok);
            saveShot(box, QStringLiteral("message_box"));
            if (how == QLatin1String("click"))
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            else
                QTest::keyClick(
                    box, how == QLatin1String("return") ? Qt::Key_Return : Qt::Key_Escape);
        });
        m_ui->messageBox("Empleado no localizado");
        QVERIFY(seen);
    }

    // The application's own error is told apart from the module's message:
    // the error icon and the application's title, one OK button.
    void errorMessageHasTheErrorIconAndATitle()
    {
        const std::string text = "The statement was not printed on the printer 'Oficina': the "
                                 "printer refused the job";
        // The start values differ from the expected ones, so the comparisons fail if the handler
        // never runs. The handler copies what it sees because the box is looked at only while it
        // is up.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title, shown;
        int buttons = 0;
        whenModal<QMessageBox>([&](QMessageBox* box) {
            icon = box->icon();
            title = box->windowTitle();
            shown = box->text();
            buttons = int(box->buttons().size());
            QVERIFY(box->isModal());
            saveShot(box, QStringLiteral("error_message"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        m_ui->errorMessage(text);
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(title, QStringLiteral("Error in Tavro"));
        QCOMPARE(shown, QString::fromUtf8(text));
        QCOMPARE(buttons, 1);
    }

    void messageKeepsAccentsAndLines()
    {
        // The two escaped bytes are the UTF-8 form of an accented o. The n after them is no hex
        // digit, so it ends the escape.
        const std::string text = "La proyecci\xC3\xB3n no termina:\nquedan 1,234.50 por pagar";
        QString shown;
        whenModal<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        m_ui->messageBox(text);
        QCOMPARE(shown, QString::fromUtf8(text));
    }

    void stopMessageAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("goesOn");
        // For the two clicked rows, how is also the object name by which the test finds the
        // button.
        QTest::newRow("Go on clicked") << QStringLiteral("goOn") << true;
        QTest::newRow("End the application clicked") << QStringLiteral("endApplication") << false;
        QTest::newRow("Return takes the default, go on") << QStringLiteral("return") << true;
        QTest::newRow("Escape goes on") << QStringLiteral("escape") << true;
        QTest::newRow("window closed goes on") << QStringLiteral("close") << true;
    }
    void stopMessageAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, goesOn);
        const std::string text = "SELECT * FROM LIB WHERE: syntax error";
        whenModal<QMessageBox>([&](QMessageBox* box) {
            QCOMPARE(box->text(), QString::fromUtf8(text));
            QVERIFY(box->isModal());
            QCOMPARE(box->buttons().size(), 2);
            saveShot(box, QStringLiteral("stop_message"));
            if (how == QLatin1String("return"))
                QTest::keyClick(box, Qt::Key_Return);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (how == QLatin1String("close"))
                box->close();
            else
                QTest::mouseClick(box->findChild<QPushButton*>(how), Qt::LeftButton);
        });
        // True means go on: only the endApplication row expects false, and closing the window
        // counts as going on.
        QCOMPARE(m_ui->stopMessage(text), goesOn);
    }

    // A statement run on a worker thread: the box is made and shown on the
    // GUI thread, and the call returns only once OK is pressed.
    void messageBoxFromAWorkerThreadShowsOnTheGuiThread()
    {
        // Atomic because the worker sets it while the GUI thread reads it.
        std::atomic<bool> returned { false };
        // Starts true, so the last check passes only if the handler ran and found the call still
        // waiting.
        bool returnedWhileShown = true;
        QThread* boxThread = nullptr;
        whenModal<QMessageBox>([&](QMessageBox* box) {
            boxThread = box->thread();
            // Gives a call that does not wait for OK 50 ms to return and be noticed.
            QTest::qWait(50);
            returnedWhileShown = returned.load();
            QTest::keyClick(box, Qt::Key_Return);
        });
        std::jthread worker([&] {
            m_ui->messageBox("Tipo de nomina no localizado");
            returned = true;
        });
        // Waits with the event loop running, which the GUI thread needs to show the box. Joining
        // straight away would block that thread while the worker waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 15000);
        worker.join();
        QCOMPARE(boxThread, QCoreApplication::instance()->thread());
        QVERIFY(!returnedWhileShown);
    }

    void stopMessageFromAWorkerThreadAnswers()
    {
        // -1 means no answer yet; the worker stores 1 for go on and 0 for end, so the wait ends on
        // either.
        std::atomic<int> answer { -1 };
        whenModal<QMessageBox>([&](QMessageBox* box) {
            QCOMPARE(box->thread(), QCoreApplication::instance()->thread());
            box->findChild<QPushButton*>(QStringLiteral("endApplication"))->click();
        });
        std::jthread worker([&] { answer = m_ui->stopMessage("CPR: statement rejected") ? 1 : 0; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.load() != -1, 15000);
        worker.join();
        QCOMPARE(answer.load(), 0);
    }

private:
    std::unique_ptr<tavro::platform::Ui> m_ui;
};

QTEST_MAIN(MessageWindowsTest)
#include "message_windows_test.moc"
