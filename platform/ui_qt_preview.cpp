// The preview viewer: the page images of the statement, one page at a time,
// drawn by the WMF player, so that what the user sees is what the printer
// gets. Page navigation (buttons, PageUp/PageDown, Home/End), zoom in, out
// and to the whole page. Print answers yes; the Close button, the window's
// close button and Escape answer no.
#include "platform/ui_qt_windows.h"

#include "platform/ui_qt.h"
#include "platform/wmf.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace platform::windows {

namespace {

constexpr double kScreenInch = 96.0; // pixels per inch at 100 %
// Bounds of the scale, 1.0 being 100 %: fitting the whole page may go down to 5 %, while zooming
// by hand stops at 25 %, or where it stands when a fit has already gone lower.
constexpr double kMinScale = 0.25;
constexpr double kFitMinScale = 0.05;
constexpr double kMaxScale = 4.0;
// A factor, not an amount, so that a step in and a step out cancel between the limits: 1.0, 1.25,
// 1.0.
constexpr double kZoomStep = 1.25;
constexpr int kLetterWidth = 8500; // thousandths of an inch, when a page gives none
constexpr int kLetterHeight = 11000;

// One page, drawn from its file at the current scale. The widget is the
// paper: its size is the page's size at that scale.
class PageView : public QWidget {
public:
    explicit PageView(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("pageView"));
        // Qt does not clear the background under this attribute, so paintEvent must cover the area
        // itself; it fills it with white first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Sizes come in thousandths of an inch: 8500 by 11000 makes 8.5 by 11 inches, 816 by 1056
    // pixels at scale 1. A page without a usable size is laid out as Letter, so that the paper
    // keeps a shape to show a text or an error on.
    void setPage(const QString& file)
    {
        m_file = file;
        m_error.clear();
        int width = 0;
        int height = 0;
        if (file.isEmpty() || !wmfPageSize(file.toStdString(), width, height) || width <= 0
            || height <= 0) {
            width = kLetterWidth;
            height = kLetterHeight;
        }
        m_inches = QSizeF(width / 1000.0, height / 1000.0);
        // These properties can be read from outside the class. pageError is emptied here and
        // filled when painting fails, so it says nothing about a page not yet painted.
        setProperty("pageFile", file);
        setProperty("pageError", QString());
        resizeToScale();
        // Two pages of one size cause no resize, so the repaint is asked for explicitly.
        update();
    }
    // The whole page may need less than the smallest zoom step.
    void setScale(double scale, double smallest = kMinScale)
    {
        // The inner min lets a caller lower the bound but not raise it: 0.1 alone becomes 0.25,
        // and 0.1 with a smallest of 0.05 stays 0.1. Zero or a negative scale ends at the lower
        // bound.
        m_scale = std::clamp(scale, std::min(smallest, kMinScale), kMaxScale);
        resizeToScale();
        update();
    }
    double scale() const { return m_scale; }
    QSizeF inches() const { return m_inches; }
    void setEmptyText(const QString& text) { m_emptyText = text; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setClipRect(event->rect());
        painter.fillRect(rect(), Qt::white);
        if (m_file.isEmpty()) {
            painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        std::string error;
        // The target is the whole widget, whose size already carries the zoom, so the player is
        // given no scale of its own.
        if (!playWmf(m_file.toStdString(), painter, QRectF(rect()), error)) {
            m_error = QString::fromUtf8(error);
            setProperty("pageError", m_error);
            painter.setClipping(false);
            // White covers whatever was drawn before the failure, so that the message does not
            // stand on half a page.
            painter.fillRect(rect(), Qt::white);
            painter.setPen(QColor(0xb0, 0, 0));
            painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                QStringLiteral("This page cannot be shown: %1").arg(m_error));
        }
    }

private:
    void resizeToScale()
    {
        const double ppi = kScreenInch * m_scale;
        // The scroll area leaves its widget's size alone by default, so this fixed size is what
        // brings up scroll bars when the page outgrows the room.
        setFixedSize(std::lround(m_inches.width() * ppi), std::lround(m_inches.height() * ppi));
    }

    QString m_file;
    QString m_error;
    QString m_emptyText;
    QSizeF m_inches { kLetterWidth / 1000.0, kLetterHeight / 1000.0 };
    double m_scale = 1.0;
};

// While m_fitting is true the scale follows the window and the page; zoomTo clears it and the
// Whole page action sets it again. Page changes, zooming and fitting all end in showScale, which
// keeps the zoom label in step.
class PreviewDialog : public QDialog {
public:
    explicit PreviewDialog(const std::vector<std::string>& pageFiles)
    {
        setObjectName(QString::fromLatin1(window_names::kPreviewViewer));
        setWindowTitle(QStringLiteral("Print preview"));
        setWindowModality(Qt::ApplicationModal);
        setWindowFlag(Qt::WindowMaximizeButtonHint);
        for (const std::string& f : pageFiles)
            m_pages.push_back(QString::fromUtf8(f));

        auto* tools = new QToolBar(this);
        tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_print = action(
            tools, QStringLiteral("print"), QStringLiteral("&Print"), { QKeySequence::Print });
        // Print just closes the dialog with Accepted; the printing is left to the caller of
        // showPreview.
        connect(m_print, &QAction::triggered, this, &QDialog::accept);
        QAction* close = action(tools, QStringLiteral("close"), QStringLiteral("&Close"), {});
        connect(close, &QAction::triggered, this, &QDialog::reject);
        tools->addSeparator();
        m_first = action(tools, QStringLiteral("firstPage"), QStringLiteral("First"),
            { QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_Home) });
        m_previous = action(tools, QStringLiteral("previousPage"), QStringLiteral("Previous"),
            { QKeySequence(Qt::Key_PageUp) });
        m_pageLabel = new QLabel(tools);
        m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
        m_pageLabel->setAlignment(Qt::AlignCenter);
        // Room for three-digit page numbers, so that the buttons to the right stay put as the text
        // grows.
        m_pageLabel->setMinimumWidth(
            fontMetrics().horizontalAdvance(QStringLiteral("Page 000 of 000")) + 16);
        tools->addWidget(m_pageLabel);
        m_next = action(tools, QStringLiteral("nextPage"), QStringLiteral("Next"),
            { QKeySequence(Qt::Key_PageDown) });
        m_last = action(tools, QStringLiteral("lastPage"), QStringLiteral("Last"),
            { QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_End) });
        tools->addSeparator();
        QAction* zoomOut = action(tools, QStringLiteral("zoomOut"), QStringLiteral("Zoom out"),
            { QKeySequence::ZoomOut, QKeySequence(Qt::Key_Minus) });
        m_zoomLabel = new QLabel(tools);
        m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
        m_zoomLabel->setAlignment(Qt::AlignCenter);
        m_zoomLabel->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("400 %")) + 16);
        tools->addWidget(m_zoomLabel);
        QAction* zoomIn = action(tools, QStringLiteral("zoomIn"), QStringLiteral("Zoom in"),
            { QKeySequence::ZoomIn, QKeySequence(Qt::Key_Plus) });
        QAction* fit = action(tools, QStringLiteral("zoomFit"), QStringLiteral("Whole page"),
            { QKeySequence(Qt::CTRL | Qt::Key_0) });

        // The page steps do no range check of their own: showPage brings -1 or a number past the
        // end back to a page that exists.
        connect(m_first, &QAction::triggered, this, [this] { showPage(0); });
        connect(m_previous, &QAction::triggered, this, [this] { showPage(m_index - 1); });
        connect(m_next, &QAction::triggered, this, [this] { showPage(m_index + 1); });
        connect(m_last, &QAction::triggered, this, [this] { showPage(int(m_pages.size()) - 1); });
        connect(zoomIn, &QAction::triggered, this, [this] { zoomTo(m_view->scale() * kZoomStep); });
        connect(
            zoomOut, &QAction::triggered, this, [this] { zoomTo(m_view->scale() / kZoomStep); });
        connect(fit, &QAction::triggered, this, [this] {
            m_fitting = true;
            fitPage();
        });

        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("pageArea"));
        m_scroll->setAlignment(Qt::AlignCenter);
        m_scroll->setBackgroundRole(QPalette::Dark);
        m_view = new PageView(m_scroll);
        m_view->setEmptyText(QStringLiteral("The statement has no pages to show."));
        m_scroll->setWidget(m_view);
        // The filter goes on after m_view and the zoom label exist: m_fitting starts true, so the
        // first resize already leads to fitPage, which uses both.
        m_scroll->viewport()->installEventFilter(this);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(tools);
        layout->addWidget(m_scroll, 1);

        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize room = screen->availableGeometry().size();
            // At most nine tenths of the free screen: 1280 by 800 gives 860 by 720.
            resize(std::min(860, room.width() * 9 / 10), std::min(1000, room.height() * 9 / 10));
        } else {
            resize(860, 1000);
        }
        // The layout has not settled yet, so this fit is provisional; the viewport's resize fits
        // the page again through eventFilter.
        showPage(0);
        // With the focus on the page area, the arrow keys scroll the page.
        m_scroll->setFocus();
    }

protected:
    // The whole page follows the room the page area has, however it changes.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The viewport is watched, not the dialog, because scroll bars coming or going change its
        // size too. The event is passed on, since the scroll area needs it as well.
        if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_fitting)
            fitPage();
        return QDialog::eventFilter(watched, event);
    }

private:
    QAction* action(
        QToolBar* tools, const QString& name, const QString& text, const QList<QKeySequence>& keys)
    {
        QAction* a = tools->addAction(text);
        a->setObjectName(name);
        a->setShortcuts(keys);
        // The keys work wherever the focus is within the dialog.
        a->setShortcutContext(Qt::WindowShortcut);
        // The tip names the first key and drops the mnemonic mark, as in "Print (Ctrl+P)". An
        // empty list must skip this, as first() needs an element.
        if (!keys.isEmpty())
            a->setToolTip(QStringLiteral("%1 (%2)").arg(QString(text).remove(QLatin1Char('&')),
                keys.first().toString(QKeySequence::NativeText)));
        return a;
    }

    void showPage(int index)
    {
        const int count = int(m_pages.size());
        // With no pages the upper bound is held at 0, since clamp needs low <= high; the view then
        // gets an empty name and shows its empty text.
        m_index = std::clamp(index, 0, std::max(0, count - 1));
        m_view->setPage(count > 0 ? m_pages[size_t(m_index)] : QString());
        m_pageLabel->setText(count > 0 ? QStringLiteral("Page %1 of %2").arg(m_index + 1).arg(count)
                                       : QStringLiteral("No pages"));
        // With no pages all four buttons go grey: 0 > 0 and 1 < 0 are both false.
        m_first->setEnabled(m_index > 0);
        m_previous->setEnabled(m_index > 0);
        m_next->setEnabled(m_index + 1 < count);
        m_last->setEnabled(m_index + 1 < count);
        m_scroll->verticalScrollBar()->setValue(0);
        // Pages may differ in size, so a fitted view is fitted anew; a scale chosen by hand is
        // kept from page to page.
        if (m_fitting)
            fitPage();
        else
            showScale();
    }
    void zoomTo(double scale)
    {
        m_fitting = false;
        // After a fit at 10 %, zooming in gives 12.5 % rather than a jump to 25 %, and zooming out
        // stays at 10 %.
        m_view->setScale(scale, std::min(kMinScale, m_view->scale()));
        showScale();
    }
    void fitPage()
    {
        // The 16 pixels keep the page short of the edges, so that fitting does not itself call up
        // scroll bars. The tighter direction decides: a viewport of 1216 by 544 leaves 1200 by
        // 528, and a Letter page gets min(1.47, 0.5) = 0.5.
        const QSize room = m_scroll->viewport()->size() - QSize(16, 16);
        const QSizeF inches = m_view->inches();
        const double scale = std::min(room.width() / (inches.width() * kScreenInch),
            room.height() / (inches.height() * kScreenInch));
        m_view->setScale(scale, kFitMinScale);
        showScale();
    }
    void showScale()
    {
        m_zoomLabel->setText(QStringLiteral("%1 %").arg(std::lround(m_view->scale() * 100)));
    }

    std::vector<QString> m_pages;
    int m_index = 0;
    bool m_fitting = true;
    QAction* m_print = nullptr;
    QAction* m_first = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QScrollArea* m_scroll = nullptr;
    PageView* m_view = nullptr;
};

} // namespace

// Blocks until the dialog closes. An empty list still opens it, and Print can answer true there
// too.
bool showPreview(const std::vector<std::string>& pageFiles)
{
    PreviewDialog dialog(pageFiles);
    centreOnScreen(dialog);
    return execActive(dialog) == QDialog::Accepted;
}

} // namespace platform::windows
