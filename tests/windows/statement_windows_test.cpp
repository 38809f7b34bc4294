// A whole statement of the demo company through the windows, as a clerk runs
// it: the destination dialog, the progress window through every phase, the
// preview and its answer, with the statement on the GUI thread (as the host
// application calls it) and on a thread of its own.
#include "host/database.h"
#include "host/globals.h"
#include "host/thread_state.h"
#include "windows/ui_qt.h"
#include "windows/window_driver.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

#include <atomic>
#include <thread>

namespace names = tavro::windows::window_names;
using tavro::test::saveShot;
using tavro::test::topLevel;
using tavro::test::whenModal;

namespace {

using Entry = void (*)();

// What the progress window showed while the statement ran.
class ProgressRecorder : public QObject {
public:
    // Attached from the destination dialog's handler, while the progress window exists but is
    // still hidden, so the titles and values of the whole run that follows are caught. m_window
    // must be set before the first title change arrives, since eventFilter reads the title through
    // it.
    void watch(QWidget* window)
    {
        window->installEventFilter(this);
        m_window = window;
        auto* bar = window->findChild<QProgressBar*>(QString::fromLatin1(names::kThermometer));
        connect(bar, &QProgressBar::valueChanged, this, [this](int v) { values.append(v); });
    }
    QStringList titles; // as they changed, consecutive repeats dropped
    QList<int> values;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The event comes after the title has changed, so windowTitle() gives the new one. Titles
        // A, A, B are kept as A, B, but A, B, A stays whole, which lets checkRun see the opening
        // title return in the print phase.
        if (e->type() == QEvent::WindowTitleChange
            && (titles.isEmpty() || titles.last() != m_window->windowTitle()))
            titles.append(m_window->windowTitle());
        // The recorder only looks on: false lets the window handle the event itself.
        return false;
    }

private:
    QWidget* m_window = nullptr;
};

// Loads the demo loan 1001 of employee 1020304050 into the calling thread's
// buffers, calls TAVRO@F there and returns GLOBALRESPONSE (0: not loaded).
int runStatement(Entry entry)
{
    // The state belongs to the calling thread, so the load, the call and the reading of the
    // response must stay together on one thread.
    tavro::host::ThreadState& t = tavro::host::threadState();
    t.MSPTable.clearBuffer();
    // The key goes in after the clear, which would otherwise wipe it, and before get(), which
    // needs it.
    t.MSP.EMPLEADO = "1020304050";
    t.MSP.N_PRESTAMO = "1001";
    if (!t.MSPTable.get())
        return 0;
    t.MAMTable.clearBuffer();
    // A query that runs but has no row leaves the buffer cleared again, and a query that fails
    // leaves it as cleared above. The statement runs in both cases.
    if (t.MAMTable.setSql("SELECT * FROM MAM ORDER BY CODIGO") && !t.MAMTable.next())
        t.MAMTable.clearBuffer();
    entry();
    return t.GLOBALRESPONSE;
}

} // namespace

class StatementWindowsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<tavro::platform::Ui> m_ui;
    QTemporaryDir m_dir;
    Entry m_entry = nullptr;

    // Filled in by the window handlers while the statement's call is blocked, and read by checkRun
    // afterwards. The defaults fail the checks, so a handler that never ran is noticed: a value of
    // -1 is not the 100 expected.
    struct Seen {
        bool progressClosedAtTheDialog = false;
        bool progressOpenAtThePreview = false;
        QString titleAtThePreview;
        int valueAtThePreview = -1;
        QString pagesAtThePreview;
        bool previewShown = false;
        ProgressRecorder progress;
    };

    // Chooses Disco into file in the dialog, then answers the preview.
    void driveWindows(Seen& seen, const QString& file, bool print, const QString& shotSuffix)
    {
        // whenModal only starts a timer and returns, so this has to come before the call that
        // opens the dialog. By the time the handler runs, driveWindows has returned: the strings
        // and print are therefore copied, while seen is the caller's and must outlive the call.
        whenModal<QDialog>(
            [&seen, file, print, shotSuffix](QDialog* dialog) {
                QWidget* progress = topLevel(names::kProgressWindow);
                // A failure here returns from the handler alone. whenModal then rejects the
                // dialog, which frees the blocked call.
                QVERIFY(progress);
                seen.progressClosedAtTheDialog = !progress->isVisible();
                seen.progress.watch(progress);
                // Choosing Disco enables the file field through the dialog's enableFields. While
                // another destination is chosen the field is disabled and would not take the
                // Return key below.
                dialog->findChild<QRadioButton*>(QStringLiteral("discoOption"))->click();
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("discoFile"));
                edit->setText(file);
                saveShot(dialog, QStringLiteral("statement_destination") + shotSuffix);
                // Return presses the dialog's default button and so runs tryAccept. A file it
                // refuses keeps the dialog open, and whenModal fails the case after five seconds.
                QTest::keyClick(edit, Qt::Key_Return);
                // Armed inside the first handler: the dialog's exec cannot return before this
                // handler does, so the preview cannot come up unawaited. The longer limit leaves
                // time for the phases that run before it.
                whenModal<QDialog>(
                    [&seen, print, shotSuffix](QDialog* viewer) {
                        seen.previewShown = true;
                        QWidget* progress = topLevel(names::kProgressWindow);
                        seen.progressOpenAtThePreview = progress && progress->isVisible();
                        if (progress) {
                            seen.titleAtThePreview = progress->windowTitle();
                            seen.valueAtThePreview
                                = progress
                                      ->findChild<QProgressBar*>(
                                          QString::fromLatin1(names::kThermometer))
                                      ->value();
                            saveShot(progress, QStringLiteral("statement_progress") + shotSuffix);
                        }
                        // A page box at 1 beside a label "of 3" gives "1 of 3".
                        seen.pagesAtThePreview
                            = QStringLiteral("%1 %2")
                                  .arg(viewer->findChild<QSpinBox*>(QStringLiteral("pageBox"))
                                           ->value())
                                  .arg(viewer->findChild<QLabel*>(QStringLiteral("pageCount"))
                                           ->text());
                        saveShot(viewer, QStringLiteral("statement_preview") + shotSuffix);
                        if (print)
                            QTest::keyClick(viewer, Qt::Key_P, Qt::ControlModifier);
                        else
                            QTest::keyClick(viewer, Qt::Key_Escape);
                    },
                    QString::fromLatin1(names::kPreviewViewer), 60000);
            },
            QString::fromLatin1(names::kDestinationDialog), 30000);
    }

    void checkRun(const Seen& seen, int response, const QString& file, bool print)
    {
        QCOMPARE(response, 1);
        QVERIFY(seen.progressClosedAtTheDialog);
        QVERIFY(seen.previewShown);
        QVERIFY(seen.progressOpenAtThePreview); // open until the release sequence
        QCOMPARE(seen.titleAtThePreview, QStringLiteral("Generando Reporte"));
        QCOMPARE(seen.valueAtThePreview, 100);
        QVERIFY2(seen.pagesAtThePreview.startsWith(QLatin1String("1 of ")),
            qPrintable(seen.pagesAtThePreview));
        // Opening, ledger rows, installments, then the lines of the print phase.
        QCOMPARE(seen.progress.titles,
            QStringList({ QStringLiteral("Generando Reporte"), QStringLiteral("Buscando Libranza"),
                QStringLiteral("Generando Compromisos"), QStringLiteral("Generando Reporte") }));
        QVERIFY(!seen.progress.values.isEmpty());
        QCOMPARE(seen.progress.values.last(), 100);
        // topLevel finds hidden windows too, so the window must be gone, not merely closed.
        QVERIFY(!topLevel(names::kProgressWindow)); // released with the call
        // Covers both answers: printing must leave a file, and leaving the preview must not. Each
        // run has a file name of its own, so another run's file cannot decide the result.
        QCOMPARE(QFileInfo::exists(file), print);
        if (print)
            QVERIFY(QFileInfo(file).size() > 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_ui = tavro::windows::makeWindowUi();
        QVERIFY(m_ui);
        QVERIFY(m_dir.isValid());
        const QString bin = QCoreApplication::applicationDirPath();
        const QString module = bin + QStringLiteral("/../lib/libtavro001.so");
        const QString app = bin + QStringLiteral("/tavro");
        // A skip in initTestCase skips the test cases as well.
        if (!QFileInfo::exists(module) || !QFileInfo::exists(app))
            QSKIP("the statement module and the tavro application are not built beside this "
                  "test (ninja tavro001 tavro)");
        const QString db = m_dir.filePath(QStringLiteral("demo.db"));
        QProcess init;
        init.start(
            app, { QStringLiteral("init"), QStringLiteral("--db"), db, QStringLiteral("--demo") });
        QVERIFY(init.waitForFinished(60000));
        QVERIFY2(init.exitCode() == 0, init.readAllStandardError().constData());
        std::string error;
        QVERIFY2(tavro::host::openDatabase(db.toStdString(), error), error.c_str());
        // RTLD_NOW resolves the module's functions at once, so a missing one fails here and not
        // halfway through a statement. The module stays loaded because m_entry points into it.
        void* handle = dlopen(module.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(handle, dlerror());
        // The entry is exported under a symbol version, TAVRO@F, and dlsym has no way to name one.
        m_entry = reinterpret_cast<Entry>(dlvsym(handle, "TAVRO", "F"));
        QVERIFY(m_entry);
        tavro::host::GLO.EMPRESA = "Empresa de demostracion";
        tavro::host::GLO.USUARIO = "nomina";
        tavro::platform::installUi(tavro::windows::makeWindowUi());
    }

    void statementOnTheGuiThread_data()
    {
        QTest::addColumn<bool>("print");
        QTest::newRow("Disco, printed") << true;
        QTest::newRow("Disco, left without printing") << false;
    }
    void statementOnTheGuiThread()
    {
        QFETCH(bool, print);
        const QString file
            = m_dir.filePath(QStringLiteral("gui-%1.pdf")
                                 .arg(print ? QStringLiteral("print") : QStringLiteral("leave")));
        Seen seen;
        driveWindows(seen, file, print, print ? QString() : QStringLiteral("_left"));
        const int response = runStatement(m_entry);
        checkRun(seen, response, file, print);
    }

    void statementOnAThreadOfItsOwn()
    {
        const QString file = m_dir.filePath(QStringLiteral("thread.pdf"));
        Seen seen;
        driveWindows(seen, file, true, QStringLiteral("_thread"));
        // -1 means still running; runStatement itself gives 0 when the loan is not loaded.
        std::atomic<int> response { -1 };
        std::jthread worker([&] { response = runStatement(m_entry); });
        // Waits by running the event loop, which the worker's windows need on this thread. Joining
        // straight away would block the GUI thread while the worker waits for its dialog.
        QTRY_VERIFY_WITH_TIMEOUT(response.load() != -1, 120000);
        worker.join();
        checkRun(seen, response.load(), file, true);
    }

    void escapeInTheDialogEndsTheCallQuietly()
    {
        bool progressShown = false;
        bool otherWindow = false;
        whenModal<QDialog>(
            [&](QDialog* dialog) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                // Nothing else may come up: no message, no preview.
                QTimer::singleShot(
                    0, [&] { otherWindow = QApplication::activeModalWidget() != nullptr; });
            },
            QString::fromLatin1(names::kDestinationDialog), 30000);
        // Polls during the call, from whichever event loop is running, so a window that comes up
        // only briefly can still be noticed.
        auto* watcher = new QTimer;
        QObject::connect(watcher, &QTimer::timeout, [&] {
            // Visibility is what counts, as the hidden progress window already exists while the
            // dialog is up.
            if (QWidget* w = topLevel(names::kProgressWindow); w && w->isVisible())
                progressShown = true;
            if (QApplication::activeModalWidget()
                && QApplication::activeModalWidget()->objectName()
                    != QLatin1String(names::kDestinationDialog))
                otherWindow = true;
        });
        watcher->start(5);
        const int response = runStatement(m_entry);
        // Goes before the checks, since a failed one returns at once and the timer's lambda refers
        // to locals of this case.
        delete watcher;
        // An escaped dialog answers 2, where a completed statement answers 1.
        QCOMPARE(response, 2);
        QVERIFY(!progressShown);
        QVERIFY(!otherWindow);
        QVERIFY(!topLevel(names::kProgressWindow));
    }
};

// Creates the QApplication, without which makeWindowUi returns nullptr, and makes the main thread
// the GUI thread.
QTEST_MAIN(StatementWindowsTest)
#include "statement_windows_test.moc"
