// The preview viewer, driven as a user would: Print answers yes, Close,
// the close button and Escape answer no; the pages are drawn from their
// image files one at a time, with page keys, buttons, a typed page number
// and zoom (also Ctrl and the wheel); every tool stays in view, at a scale
// of 1 and of 2.
#include "print/report.h"
#include "print/wmf.h"
#include "windows/ui_qt.h"
#include "windows/window_driver.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <cmath>
#include <thread>

using tavro::test::saveShot;
using tavro::test::whenModal;

namespace {

// A letter page with a large page title at a place of its own, and a rule.
tavro::print::Page samplePage(int number, bool landscape = false)
{
    tavro::print::Page page;
    page.number = number;
    page.width = landscape ? 11000 : 8500;
    page.height = landscape ? 8500 : 11000;
    tavro::print::PageItem title;
    title.kind = tavro::print::PageItem::Kind::Text;
    title.x = 500;
    title.y = 500 + number * 2000;
    title.width = 7000;
    title.height = 600;
    title.text = "P\xC3\xA1gina " + std::to_string(number) + " de la libranza";
    title.font.points = 28;
    title.font.weight = 700;
    page.items.push_back(title);
    tavro::print::PageItem body = title;
    body.y += 800;
    body.text = "Saldo 1,234,567.89   Cuota 45,000.00";
    body.font.points = 12;
    body.font.weight = 400;
    page.items.push_back(body);
    tavro::print::PageItem rule;
    rule.kind = tavro::print::PageItem::Kind::Line;
    rule.x = 500;
    rule.y = title.y + 700;
    rule.width = 7000;
    rule.height = 0;
    page.items.push_back(rule);
    return page;
}

QAction* action(QDialog* viewer, const char* name)
{
    auto* a = viewer->findChild<QAction*>(QString::fromLatin1(name));
    if (!a)
        qFatal("the preview viewer has no action %s", name);
    return a;
}

void clickAction(QDialog* viewer, const char* name)
{
    auto* tools = viewer->findChild<QToolBar*>();
    QWidget* button = tools->widgetForAction(action(viewer, name));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

QWidget* pageView(QDialog* viewer)
{
    return viewer->findChild<QWidget*>(QStringLiteral("pageView"));
}

QString pageShown(QDialog* viewer)
{
    return pageView(viewer)->property("pageFile").toString();
}

QSpinBox* pageBox(QDialog* viewer)
{
    return viewer->findChild<QSpinBox*>(QStringLiteral("pageBox"));
}

// Where the viewer says it is, as "2 of 3", or "No pages".
QString pageLabel(QDialog* viewer)
{
    const QString count = viewer->findChild<QLabel*>(QStringLiteral("pageCount"))->text();
    QSpinBox* box = pageBox(viewer);
    return box->isVisible() ? QStringLiteral("%1 %2").arg(box->value()).arg(count) : count;
}

// Turns the mouse wheel over the page area by notches (120 each, up is
// positive), with the modifiers held, at a point of the page area.
void turnWheel(QDialog* viewer, int notches, Qt::KeyboardModifiers modifiers, QPoint at = {})
{
    QWidget* viewport = viewer->findChild<QScrollArea*>()->viewport();
    if (at.isNull())
        at = viewport->rect().center();
    QWheelEvent wheel(QPointF(at), QPointF(viewport->mapToGlobal(at)), QPoint(),
        QPoint(0, 120 * notches), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QApplication::processEvents();
}

// Where the viewer's keys go.
QWidget* focused(QDialog* viewer)
{
    return viewer->focusWidget() ? viewer->focusWidget() : viewer;
}

// The share of pixels of the page view that are not white: a drawn page
// has ink on it, a blank one has none.
double ink(QWidget* view)
{
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    qint64 dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    return double(dark) / (double(image.width()) * image.height());
}

} // namespace

class PreviewViewerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<tavro::platform::Ui> m_ui;
    QTemporaryDir m_dir;
    std::vector<std::string> m_pages;

    // Shows the preview of pages, lets act drive it, returns the answer.
    bool run(const std::vector<std::string>& pages, std::function<void(QDialog*)> act)
    {
        bool shown = false;
        whenModal<QDialog>([&](QDialog* viewer) {
            shown = true;
            QCOMPARE(viewer->objectName(), QStringLiteral("PreviewViewer"));
            QVERIFY(viewer->isModal());
            act(viewer);
        });
        const bool answer = m_ui->preview(pages);
        if (!shown)
            QTest::qFail("the preview viewer was not shown", __FILE__, __LINE__);
        return answer;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_ui = tavro::windows::makeWindowUi();
        QVERIFY(m_ui);
        QVERIFY(m_dir.isValid());
        for (int n = 1; n <= 3; ++n) {
            const std::string path
                = m_dir.filePath(QStringLiteral("page%1.wmf").arg(n)).toStdString();
            std::string error;
            QVERIFY2(tavro::print::writeWmf(samplePage(n), path, error), error.c_str());
            m_pages.push_back(path);
        }
    }

    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("prints");
        QTest::newRow("Print clicked") << QStringLiteral("print") << true;
        QTest::newRow("Ctrl+P") << QStringLiteral("ctrl+p") << true;
        QTest::newRow("Alt+P") << QStringLiteral("alt+p") << true;
        QTest::newRow("Alt+P in the page box") << QStringLiteral("box+alt+p") << true;
        QTest::newRow("Close clicked") << QStringLiteral("close") << false;
        QTest::newRow("Alt+C") << QStringLiteral("alt+c") << false;
        QTest::newRow("Escape") << QStringLiteral("escape") << false;
        QTest::newRow("window closed") << QStringLiteral("window") << false;
        QTest::newRow("Escape after turning pages") << QStringLiteral("pages+escape") << false;
    }
    void answers()
    {
        QFETCH(QString, how);
        QFETCH(bool, prints);
        const bool answer = run(m_pages, [&](QDialog* viewer) {
            if (how == QLatin1String("print") || how == QLatin1String("close"))
                clickAction(viewer, how.toLatin1().constData());
            else if (how == QLatin1String("ctrl+p"))
                QTest::keyClick(focused(viewer), Qt::Key_P, Qt::ControlModifier);
            else if (how == QLatin1String("alt+p"))
                QTest::keyClick(focused(viewer), Qt::Key_P, Qt::AltModifier);
            else if (how == QLatin1String("box+alt+p")) {
                pageBox(viewer)->setFocus();
                QTest::keyClick(focused(viewer), Qt::Key_P, Qt::AltModifier);
            } else if (how == QLatin1String("alt+c"))
                QTest::keyClick(focused(viewer), Qt::Key_C, Qt::AltModifier);
            else if (how == QLatin1String("window"))
                viewer->close();
            else {
                if (how.startsWith(QLatin1String("pages")))
                    QTest::keyClick(focused(viewer), Qt::Key_PageDown);
                QTest::keyClick(focused(viewer), Qt::Key_Escape);
            }
        });
        QCOMPARE(answer, prints);
    }

    void pagesAreTurnedByKeysAndButtons()
    {
        QStringList shown;
        QStringList labels;
        QList<bool> differs;
        run(m_pages, [&](QDialog* viewer) {
            QImage before = pageView(viewer)->grab().toImage();
            auto step = [&](auto turn) {
                turn();
                QApplication::processEvents();
                shown << pageShown(viewer);
                labels << pageLabel(viewer);
                const QImage now = pageView(viewer)->grab().toImage();
                differs << (now != before);
                before = now;
            };
            shown << pageShown(viewer);
            labels << pageLabel(viewer);
            saveShot(viewer, QStringLiteral("preview_viewer"));
            step([&] { QTest::keyClick(focused(viewer), Qt::Key_PageDown); });
            step([&] { clickAction(viewer, "nextPage"); });
            step([&] { QTest::keyClick(focused(viewer), Qt::Key_PageDown); }); // at the last
            step([&] { QTest::keyClick(focused(viewer), Qt::Key_PageUp); });
            step([&] { clickAction(viewer, "firstPage"); });
            step([&] { QTest::keyClick(focused(viewer), Qt::Key_End); });
            QVERIFY(!action(viewer, "nextPage")->isEnabled());
            QVERIFY(action(viewer, "previousPage")->isEnabled());
            clickAction(viewer, "close");
        });
        const auto p = [&](int i) { return QString::fromStdString(m_pages[size_t(i)]); };
        QCOMPARE(shown, QStringList({ p(0), p(1), p(2), p(2), p(1), p(0), p(2) }));
        QCOMPARE(labels,
            QStringList({ QStringLiteral("1 of 3"), QStringLiteral("2 of 3"),
                QStringLiteral("3 of 3"), QStringLiteral("3 of 3"), QStringLiteral("2 of 3"),
                QStringLiteral("1 of 3"), QStringLiteral("3 of 3") }));
        // What is drawn follows the page: a new page looks different, staying
        // on the last page changes nothing.
        QCOMPARE(differs, QList<bool>({ true, true, false, true, true, true }));
    }

    void pagesAreDrawnFromTheirFiles()
    {
        run(m_pages, [&](QDialog* viewer) {
            const double drawn = ink(pageView(viewer));
            QVERIFY2(drawn > 0.002, qPrintable(QString::number(drawn)));
            QVERIFY(pageView(viewer)->property("pageError").toString().isEmpty());
            viewer->reject();
        });
        // A page file that cannot be read says so in the page, and the
        // viewer goes on.
        const std::string missing = m_dir.filePath(QStringLiteral("missing.wmf")).toStdString();
        const bool answer = run({ missing, m_pages[0] }, [&](QDialog* viewer) {
            QWidget* view = pageView(viewer);
            view->grab();
            QVERIFY(!view->property("pageError").toString().isEmpty());
            saveShot(viewer, QStringLiteral("preview_viewer_unreadable_page"));
            QTest::keyClick(focused(viewer), Qt::Key_PageDown);
            view->grab();
            QVERIFY(view->property("pageError").toString().isEmpty());
            QCOMPARE(pageLabel(viewer), QStringLiteral("2 of 2"));
            clickAction(viewer, "print");
        });
        QVERIFY(answer);
    }

    void zoomInOutAndWholePage()
    {
        run(m_pages, [&](QDialog* viewer) {
            QWidget* view = pageView(viewer);
            auto* area = viewer->findChild<QScrollArea*>();
            const QSize fitted = view->size();
            // The whole page shows at first, in the proportions of a letter page.
            QVERIFY(fitted.width() <= area->viewport()->width());
            QVERIFY(fitted.height() <= area->viewport()->height());
            QVERIFY(std::abs(double(fitted.height()) / fitted.width() - 11.0 / 8.5) < 0.01);
            clickAction(viewer, "zoomIn");
            const QSize larger = view->size();
            QVERIFY(std::abs(larger.width() - fitted.width() * 1.25) <= 1.5);
            QTest::keyClick(focused(viewer), Qt::Key_Minus, Qt::ControlModifier);
            QTest::keyClick(focused(viewer), Qt::Key_Minus);
            QVERIFY(view->width() < fitted.width());
            for (int i = 0; i < 20; ++i)
                clickAction(viewer, "zoomIn");
            QCOMPARE(view->width(), int(std::lround(8.5 * 96 * 4))); // 400 % at most
            saveShot(viewer, QStringLiteral("preview_viewer_zoomed"));
            clickAction(viewer, "zoomFit");
            QTRY_COMPARE(view->size(), fitted);
            viewer->reject();
        });
    }

    // A page number typed in the page box turns to that page once it is
    // complete; a number the statement has no page for is not taken.
    void typedPageNumberTurnsToThatPage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("end"); // Qt::Key_Return or Qt::Key_Tab
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("page"); // 1-based
        QTest::newRow("3 and Return") << "3" << int(Qt::Key_Return) << "3 of 3" << 3;
        QTest::newRow("2 and Tab") << "2" << int(Qt::Key_Tab) << "2 of 3" << 2;
        QTest::newRow("9, past the last page") << "9" << int(Qt::Key_Return) << "1 of 3" << 1;
        QTest::newRow("0, before the first") << "0" << int(Qt::Key_Return) << "1 of 3" << 1;
    }
    void typedPageNumberTurnsToThatPage()
    {
        QFETCH(QString, typed);
        QFETCH(int, end);
        QFETCH(QString, shown);
        QFETCH(int, page);
        QString beforeTheEnd;
        QString after;
        QString file;
        bool firstEnabled = false;
        run(m_pages, [&](QDialog* viewer) {
            // Alt+G takes the keyboard to the box, the number shown selected.
            QTest::keyClick(focused(viewer), Qt::Key_G, Qt::AltModifier);
            QCOMPARE(viewer->focusWidget(), static_cast<QWidget*>(pageBox(viewer)));
            QTest::keyClicks(focused(viewer), typed);
            beforeTheEnd = pageShown(viewer);
            QTest::keyClick(focused(viewer), Qt::Key(end));
            after = pageLabel(viewer);
            file = pageShown(viewer);
            firstEnabled = action(viewer, "firstPage")->isEnabled();
            saveShot(viewer, QStringLiteral("preview_viewer_page_box"));
            QTest::keyClick(focused(viewer), Qt::Key_Escape);
        });
        QCOMPARE(beforeTheEnd, QString::fromStdString(m_pages[0])); // not while typing
        QCOMPARE(after, shown);
        QCOMPARE(file, QString::fromStdString(m_pages[size_t(page - 1)]));
        QCOMPARE(firstEnabled, page > 1);
    }

    // Ctrl and the wheel zoom by one step a notch, keeping the spot of the
    // page under the mouse; the wheel alone scrolls the page.
    void ctrlWheelZoomsAtTheMouse()
    {
        run(m_pages, [&](QDialog* viewer) {
            QWidget* view = pageView(viewer);
            auto* area = viewer->findChild<QScrollArea*>();
            const int fitted = view->width();
            turnWheel(viewer, 1, Qt::ControlModifier);
            QVERIFY(std::abs(view->width() - fitted * 1.25) <= 1.5);
            turnWheel(viewer, 2, Qt::ControlModifier);
            QVERIFY(std::abs(view->width() - fitted * std::pow(1.25, 3)) <= 3);
            turnWheel(viewer, -1, Qt::ControlModifier);
            QVERIFY(std::abs(view->width() - fitted * 1.25 * 1.25) <= 3);

            // With the page larger than the area, a point of the page under
            // the mouse stays under it as the page grows.
            while (view->width() < 2 * area->viewport()->width())
                turnWheel(viewer, 1, Qt::ControlModifier);
            const QPoint mouse(area->viewport()->width() / 3, area->viewport()->height() / 3);
            const QPointF spot = QPointF(view->mapFrom(area->viewport(), mouse)) / view->width();
            turnWheel(viewer, 1, Qt::ControlModifier, mouse);
            const QPointF now = QPointF(view->mapFrom(area->viewport(), mouse)) / view->width();
            QVERIFY2((now - spot).manhattanLength() * view->width() <= 3,
                qPrintable(QStringLiteral("%1,%2 became %3,%4")
                               .arg(spot.x())
                               .arg(spot.y())
                               .arg(now.x())
                               .arg(now.y())));

            const int width = view->width();
            const int scrolled = area->verticalScrollBar()->value();
            turnWheel(viewer, -1, Qt::NoModifier);
            QCOMPARE(view->width(), width);
            QVERIFY(area->verticalScrollBar()->value() > scrolled);
            viewer->reject();
        });
    }

    // Every tool of the tool bar is in view and none went behind an overflow
    // button, on the screen the test runs on (also 640 by 512 points, a
    // 1280 by 1024 screen at a scale of 2).
    void everyToolIsInView()
    {
        run(m_pages, [&](QDialog* viewer) {
            auto* tools = viewer->findChild<QToolBar*>();
            const QRect screen = viewer->screen()->availableGeometry();
            QVERIFY2(viewer->frameGeometry().width() <= screen.width(),
                qPrintable(QStringLiteral("%1 wide on a screen of %2")
                               .arg(viewer->frameGeometry().width())
                               .arg(screen.width())));
            auto* overflow
                = tools->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
            QVERIFY(!overflow || !overflow->isVisible());
            int shown = 0;
            for (QAction* a : tools->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                QWidget* w = tools->widgetForAction(a);
                QVERIFY2(w && w->isVisible(), qPrintable(a->objectName() + a->text()));
                QVERIFY2(tools->rect().contains(w->geometry()), qPrintable(a->text()));
                ++shown;
            }
            QCOMPARE(shown, 13); // 9 tools; the page's label, box and count; the zoom
            saveShot(
                viewer, QStringLiteral("preview_viewer_scale_%1").arg(viewer->devicePixelRatioF()));
            viewer->reject();
        });
    }

    void landscapePageKeepsItsShape()
    {
        const std::string path = m_dir.filePath(QStringLiteral("wide.wmf")).toStdString();
        std::string error;
        QVERIFY2(tavro::print::writeWmf(samplePage(1, true), path, error), error.c_str());
        run({ path }, [&](QDialog* viewer) {
            const QSize s = pageView(viewer)->size();
            QVERIFY(std::abs(double(s.width()) / s.height() - 11.0 / 8.5) < 0.01);
            saveShot(viewer, QStringLiteral("preview_viewer_landscape"));
            viewer->reject();
        });
    }

    void noPagesStillAnswers()
    {
        const bool answer = run({}, [&](QDialog* viewer) {
            QCOMPARE(pageLabel(viewer), QStringLiteral("No pages"));
            QVERIFY(!action(viewer, "nextPage")->isEnabled());
            clickAction(viewer, "print");
        });
        QVERIFY(answer);
    }

    void previewFromAWorkerThreadAnswersThatThread()
    {
        std::atomic<int> answer { -1 };
        whenModal<QDialog>([](QDialog* viewer) {
            QCOMPARE(viewer->thread(), QCoreApplication::instance()->thread());
            clickAction(viewer, "print");
        });
        std::jthread worker([&] { answer = m_ui->preview(m_pages) ? 1 : 0; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.load() != -1, 15000);
        worker.join();
        QCOMPARE(answer.load(), 1);
    }
};

QTEST_MAIN(PreviewViewerTest)
#include "preview_viewer_test.moc"
