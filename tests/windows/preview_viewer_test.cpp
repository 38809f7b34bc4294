// The preview viewer, driven as a user would: Print answers yes, Close,
// the close button and Escape answer no; the pages are drawn from their
// image files one at a time, with page keys, buttons and zoom.
#include "platform/report.h"
#include "platform/ui_qt.h"
#include "platform/wmf.h"
#include "windows/window_driver.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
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
platform::Page samplePage(int number, bool landscape = false)
{
    platform::Page page;
    page.number = number;
    page.width = landscape ? 11000 : 8500;
    page.height = landscape ? 8500 : 11000;
    platform::PageItem title;
    title.kind = platform::PageItem::Kind::Text;
    title.x = 500;
    title.y = 500 + number * 2000;
    title.width = 7000;
    title.height = 600;
    title.text = "P\xC3\xA1gina " + std::to_string(number) + " de la libranza";
    title.font.points = 28;
    title.font.weight = 700;
    page.items.push_back(title);
    platform::PageItem body = title;
    body.y += 800;
    body.text = "Saldo 1,234,567.89   Cuota 45,000.00";
    body.font.points = 12;
    body.font.weight = 400;
    page.items.push_back(body);
    platform::PageItem rule;
    rule.kind = platform::PageItem::Kind::Line;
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

QString pageLabel(QDialog* viewer)
{
    return viewer->findChild<QLabel*>(QStringLiteral("pageLabel"))->text();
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
    std::unique_ptr<platform::Ui> m_ui;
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
        m_ui = platform::makeWindowUi();
        QVERIFY(m_ui);
        QVERIFY(m_dir.isValid());
        for (int n = 1; n <= 3; ++n) {
            const std::string path
                = m_dir.filePath(QStringLiteral("page%1.wmf").arg(n)).toStdString();
            std::string error;
            QVERIFY2(platform::writeWmf(samplePage(n), path, error), error.c_str());
            m_pages.push_back(path);
        }
    }

    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("prints");
        QTest::newRow("Print clicked") << QStringLiteral("print") << true;
        QTest::newRow("Ctrl+P") << QStringLiteral("ctrl+p") << true;
        QTest::newRow("Close clicked") << QStringLiteral("close") << false;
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
            QStringList({ QStringLiteral("Page 1 of 3"), QStringLiteral("Page 2 of 3"),
                QStringLiteral("Page 3 of 3"), QStringLiteral("Page 3 of 3"),
                QStringLiteral("Page 2 of 3"), QStringLiteral("Page 1 of 3"),
                QStringLiteral("Page 3 of 3") }));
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
            QCOMPARE(pageLabel(viewer), QStringLiteral("Page 2 of 2"));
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

    void landscapePageKeepsItsShape()
    {
        const std::string path = m_dir.filePath(QStringLiteral("wide.wmf")).toStdString();
        std::string error;
        QVERIFY2(platform::writeWmf(samplePage(1, true), path, error), error.c_str());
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
