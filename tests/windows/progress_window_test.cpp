// The progress window "P1$PROGRESSWINDOW": its layout in dialog units of the
// system font, the thermometer redrawn only when its value changes, a Cancel
// button that changes nothing, and the calls of a statement thread shown on
// the GUI thread in their order.
#include "windows/ui_qt.h"
#include "windows/window_driver.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace names = tavro::windows::window_names;
using tavro::test::saveShot;
using tavro::test::topLevel;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w)
        : m_widget(w)
    {
        w->installEventFilter(this);
    }
    ~PaintCounter() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};

// Records the window's titles and the thermometer's values as they change.
class Recorder : public QObject {
public:
    explicit Recorder(QWidget* window)
    {
        window->installEventFilter(this);
        m_window = window;
        auto* bar = window->findChild<QProgressBar*>(QString::fromLatin1(names::kThermometer));
        connect(bar, &QProgressBar::valueChanged, this, [this](int v) { values.append(v); });
    }
    QStringList titles;
    QList<int> values;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::WindowTitleChange)
            titles.append(m_window->windowTitle());
        return false;
    }

private:
    QWidget* m_window = nullptr;
};

// Dialog units to pixels: x by a quarter of the average character width,
// y by an eighth of the character height, rounded to the nearest pixel.
int across(int units, const QFontMetrics& m)
{
    return (units * m.averageCharWidth() + 2) / 4;
}
int down(int units, const QFontMetrics& m)
{
    return (units * m.height() + 4) / 8;
}

} // namespace

class ProgressWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<tavro::platform::Ui> m_ui;

    template <typename T> static T* part(QWidget* window, const char* name)
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_ui = tavro::windows::makeWindowUi();
        QVERIFY(m_ui);
    }

    void createdClosedOpenedCentredAndReleased()
    {
        auto progress = m_ui->createProgressWindow("Progress...");
        QWidget* window = topLevel(names::kProgressWindow);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Progress..."));
        QVERIFY(!window->isVisible());
        progress->open();
        QVERIFY(window->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect screen = window->screen()->availableGeometry();
        // Within the few pixels a window frame adds around the placed window.
        const QPoint off = window->frameGeometry().center() - screen.center();
        QVERIFY2(std::abs(off.x()) <= 3 && std::abs(off.y()) <= 3,
            qPrintable(QStringLiteral("window centre off by %1,%2").arg(off.x()).arg(off.y())));
        progress.reset();
        QVERIFY(!topLevel(names::kProgressWindow));
    }

    void layoutIsInDialogUnitsOfTheSystemFont_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("units");
        QTest::newRow("thermometer") << names::kThermometer << QRect(15, 15, 111, 12);
        QTest::newRow("user string") << names::kUserString << QRect(0, 3, 141, 10);
        QTest::newRow("percent text") << names::kPctText << QRect(0, 30, 141, 10);
        QTest::newRow("Cancel") << names::kCancel << QRect(45, 42, 50, 15);
    }
    void layoutIsInDialogUnitsOfTheSystemFont()
    {
        QFETCH(QString, name);
        QFETCH(QRect, units);
        auto progress = m_ui->createProgressWindow("Progress...");
        QWidget* window = topLevel(names::kProgressWindow);
        QVERIFY(window);
        QCOMPARE(window->font(), QApplication::font());
        const QFontMetrics m(QApplication::font());
        QCOMPARE(window->size(), QSize(across(142, m), down(59, m)));
        QWidget* w = window->findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(),
            QRect(across(units.x(), m), down(units.y(), m), across(units.width(), m),
                down(units.height(), m)));
        QVERIFY(w->isVisibleTo(window));
    }

    void thermometerRunsFromZeroToAHundredAndTextsStartEmpty()
    {
        auto progress = m_ui->createProgressWindow("Progress...");
        QWidget* window = topLevel(names::kProgressWindow);
        auto* bar = part<QProgressBar>(window, names::kThermometer);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);
        QVERIFY(part<QLabel>(window, names::kUserString)->text().isEmpty());
        QVERIFY(part<QLabel>(window, names::kPctText)->text().isEmpty());
        QCOMPARE(part<QPushButton>(window, names::kCancel)->text(), QStringLiteral("Cancel"));
        QVERIFY(part<QLabel>(window, names::kUserString)->alignment() & Qt::AlignHCenter);
        QVERIFY(part<QLabel>(window, names::kPctText)->alignment() & Qt::AlignHCenter);
    }

    // Total 4 then a fifth update, as the statement redraws: every new value
    // is painted, a value already shown is not painted again.
    void redrawnOnlyWhenTheValueChanges()
    {
        auto progress = m_ui->createProgressWindow("Progress...");
        QWidget* window = topLevel(names::kProgressWindow);
        auto* bar = part<QProgressBar>(window, names::kThermometer);
        progress->open();
        progress->setTitle("Generando Reporte");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::qWait(20);
        const struct {
            int value;
            bool painted;
        } steps[] = { { 25, true }, { 25, false }, { 50, true }, { 75, true }, { 100, true },
            { 100, false }, { 50, true }, { 0, true }, { 0, false } };
        for (const auto& step : steps) {
            // Whatever the window still had to paint is painted before the
            // count starts, however late the machine delivered it.
            QApplication::sendPostedEvents();
            QApplication::processEvents();
            PaintCounter paints(bar);
            progress->redraw(step.value);
            QApplication::processEvents();
            QCOMPARE(bar->value(), step.value);
            QVERIFY2(step.painted ? paints.count > 0 : paints.count == 0,
                qPrintable(
                    QStringLiteral("value %1: %2 paints").arg(step.value).arg(paints.count)));
        }
        progress->redraw(60);
        saveShot(window, QStringLiteral("progress_window"));
    }

    void outOfRangeValuesStayOnTheBar()
    {
        auto progress = m_ui->createProgressWindow("Progress...");
        auto* bar = part<QProgressBar>(topLevel(names::kProgressWindow), names::kThermometer);
        progress->redraw(250);
        QCOMPARE(bar->value(), 100);
        progress->redraw(-3);
        QCOMPARE(bar->value(), 0);
    }

    void titlesAndUserString()
    {
        auto progress = m_ui->createProgressWindow("Progress...");
        QWidget* window = topLevel(names::kProgressWindow);
        progress->open();
        for (const char* title :
            { "Generando Reporte", "Buscando Libranza", "Generando Compromisos" }) {
            progress->setTitle(title);
            QCOMPARE(window->windowTitle(), QString::fromUtf8(title));
        }
        progress->setUserString("Pr\xC3\xA9stamo 7");
        QCOMPARE(part<QLabel>(window, names::kUserString)->text(), QStringLiteral("Préstamo 7"));
        progress->setUserString("");
        QVERIFY(part<QLabel>(window, names::kUserString)->text().isEmpty());
    }

    // The run always goes to its end: Cancel and the close button change nothing.
    void cancelAndCloseChangeNothing()
    {
        auto progress = m_ui->createProgressWindow("Progress...");
        QWidget* window = topLevel(names::kProgressWindow);
        progress->open();
        progress->setTitle("Generando Compromisos");
        progress->redraw(40);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* cancel = part<QPushButton>(window, names::kCancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->close());
        QApplication::processEvents();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Generando Compromisos"));
        QCOMPARE(part<QProgressBar>(window, names::kThermometer)->value(), 40);
        progress->redraw(41);
        QCOMPARE(part<QProgressBar>(window, names::kThermometer)->value(), 41);
    }

    // A statement on a worker thread: the window is made on the GUI thread,
    // shows every title and value in the order the statement gave them, and
    // is gone when the statement releases it.
    void callsFromAStatementThreadKeepTheirOrder()
    {
        std::atomic<bool> created { false };
        std::atomic<bool> release { false };
        std::atomic<bool> released { false };
        std::jthread worker([&] {
            auto progress = m_ui->createProgressWindow("Progress...");
            created = true;
            while (!release)
                std::this_thread::yield();
            progress->open();
            progress->setTitle("Generando Reporte");
            progress->setUserString("");
            progress->setTitle("Buscando Libranza");
            for (int v : { 25, 50, 75, 100 })
                progress->redraw(v);
            progress->setTitle("Generando Reporte");
            for (int v : { 50, 100 })
                progress->redraw(v);
            progress.reset();
            released = true;
        });
        // Lets the worker finish also when a check below fails.
        struct Release {
            std::atomic<bool>& release;
            ~Release() { release = true; }
        } releaseOnReturn { release };
        QTRY_VERIFY_WITH_TIMEOUT(created.load(), 10000);
        QWidget* window = topLevel(names::kProgressWindow);
        QVERIFY(window);
        QCOMPARE(window->thread(), QCoreApplication::instance()->thread());
        QPointer<QWidget> watched(window);
        Recorder recorder(window);
        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(released.load(), 10000);
        worker.join();
        QVERIFY(!watched);
        QCOMPARE(recorder.titles,
            QStringList({ QStringLiteral("Generando Reporte"), QStringLiteral("Buscando Libranza"),
                QStringLiteral("Generando Reporte") }));
        QCOMPARE(recorder.values, QList<int>({ 25, 50, 75, 100, 50, 100 }));
    }
};

QTEST_MAIN(ProgressWindowTest)
#include "progress_window_test.moc"
