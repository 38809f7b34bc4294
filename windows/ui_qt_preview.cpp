// The preview viewer: the page images of the statement, one page at a time,
// drawn by the WMF player, so that what the user sees is what the printer
// gets. Page navigation (buttons, PageUp/PageDown, Home/End, a page number
// typed in the page box), zoom in, out (also Ctrl and the mouse wheel) and
// to the whole page. Print (Ctrl+P, Alt+P) answers yes; the Close button,
// the window's close button and Escape answer no. The tool bar is drawn
// with small icons so that it fits a window on a screen of 640 points
// (a 1280-pixel screen at a scale of 2) and never needs an overflow button.
#include "windows/ui_qt_windows.h"

#include "print/wmf.h"
#include "windows/ui_qt.h"
#include "windows/wmf_player.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QIconEngine>
#include <QKeySequence>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tavro::windows {

using print::wmfPageSize;

namespace {

// Page sizes are held in inches, and this constant with the scale turns them into pixels: 8.5 by
// 11 inches gives 816 by 1056 at scale 1.
constexpr double kScreenInch = 96.0; // pixels per inch at 100 %
// The lower limit for zooming. Fitting the whole page may go down to kFitMinScale instead, so a
// large page still fits a small window.
constexpr double kMinScale = 0.25;
constexpr double kFitMinScale = 0.05;
constexpr double kMaxScale = 4.0;
// Zooming out multiplies by 1 / 1.25 = 0.8, so a step in and a step out cancel unless a limit cut
// one of them short.
constexpr double kZoomStep = 1.25;
constexpr int kLetterWidth = 8500; // thousandths of an inch, when a page gives none
constexpr int kLetterHeight = 11000;
constexpr int kWheelNotch = 120; // angleDelta of one notch of a mouse wheel

// The tool bar's icons, drawn as lines and shapes at whatever size and pixel
// ratio they are asked for, so that they stay sharp at every scale.
class DrawnIcon : public QIconEngine {
public:
    enum class Glyph { First, Previous, Next, Last, ZoomOut, ZoomIn, WholePage };

    explicit DrawnIcon(Glyph glyph)
        : m_glyph(glyph)
    {
    }
    // QIcon calls this when it needs its own copy of the engine, and the caller owns the result.
    // The glyph is the whole state, so nothing else has to be copied.
    QIconEngine* clone() const override { return new DrawnIcon(m_glyph); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The colour is looked up at each paint and not stored in the engine, so a redrawn icon
        // takes the palette of that moment. Modes other than Disabled share the active text
        // colour.
        const QPalette palette = QGuiApplication::palette();
        const QColor ink = mode == QIcon::Disabled
            ? palette.color(QPalette::Disabled, QPalette::WindowText)
            : palette.color(QPalette::Active, QPalette::WindowText);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Drawn on a 16 by 16 grid.
        const double side = std::min(rect.width(), rect.height());
        // Centres the largest square that fits in the rectangle, then makes 16 units span it. A 24
        // by 16 rectangle gives a side of 16 and a shift of 4 to the right. Pen widths are scaled
        // as well, so the translation must come before the scaling to stay in the units of the
        // rectangle.
        painter->translate(
            rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 16.0, side / 16.0);
        QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        switch (m_glyph) {
        case Glyph::First:
            painter->drawLine(QPointF(4, 3.5), QPointF(4, 12.5));
            // The tip is at the second number, so 12 to 4.5 points left, and 4 to 11.5 in the Last
            // glyph points right.
            triangle(*painter, ink, 12, 4.5);
            break;
        case Glyph::Previous:
            triangle(*painter, ink, 11, 4.5);
            break;
        case Glyph::Next:
            triangle(*painter, ink, 5, 11.5);
            break;
        case Glyph::Last:
            painter->drawLine(QPointF(12, 3.5), QPointF(12, 12.5));
            triangle(*painter, ink, 4, 11.5);
            break;
        case Glyph::ZoomOut:
        case Glyph::ZoomIn:
            painter->drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
            // The handle of the magnifier gets a thicker pen. The thin pen must be set again
            // before the sign in the lens is drawn.
            painter->setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(10, 10), QPointF(14, 14));
            painter->setPen(pen);
            painter->drawLine(QPointF(4.3, 6.5), QPointF(8.7, 6.5));
            // Both zoom glyphs share the lens and the horizontal stroke; this vertical stroke
            // turns the minus into a plus.
            if (m_glyph == Glyph::ZoomIn)
                painter->drawLine(QPointF(6.5, 4.3), QPointF(6.5, 8.7));
            break;
        case Glyph::WholePage:
            painter->drawRect(QRectF(5, 3, 6, 10));
            for (const QPointF& corner : { QPointF(1.5, 1.5), QPointF(14.5, 1.5),
                     QPointF(1.5, 14.5), QPointF(14.5, 14.5) }) {
                // The sign makes both arms run inwards from the corner: from (14.5, 1.5) they go
                // to (12, 1.5) and (14.5, 4).
                const double dx = corner.x() < 8 ? 2.5 : -2.5;
                const double dy = corner.y() < 8 ? 2.5 : -2.5;
                painter->drawLine(corner, corner + QPointF(dx, 0));
                painter->drawLine(corner, corner + QPointF(0, dy));
            }
            break;
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(
        const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The size is taken in logical units and the pixmap gets size times scale pixels: 16 by 16
        // at scale 2 gives 32 by 32. The ratio is set before the painter opens, so paint() can
        // work with the logical rectangle. The fill is needed because a new pixmap has undefined
        // content.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

private:
    // A filled triangle pointing from x "from" to x "to" across the middle.
    static void triangle(QPainter& painter, const QColor& ink, double from, double to)
    {
        // The base stands at "from" between y 3.5 and 12.5, and the tip is at y 8. The outline is
        // drawn over the filling with the painter's current pen, whose round joins soften the
        // corners, so the caller must have set that pen.
        QPainterPath path;
        path.moveTo(from, 3.5);
        path.lineTo(to, 8);
        path.lineTo(from, 12.5);
        path.closeSubpath();
        painter.fillPath(path, ink);
        painter.drawPath(path);
    }

    Glyph m_glyph;
};

QIcon drawnIcon(DrawnIcon::Glyph glyph)
{
    // The QIcon takes ownership of the engine and deletes it.
    return QIcon(new DrawnIcon(glyph));
}

// One page, drawn from its file at the current scale. The widget is the
// paper: its size is the page's size at that scale.
class PageView : public QWidget {
    // Gives the class tr() without Q_OBJECT. PreviewDialog names the same context, so the texts of
    // both are looked up together.
    Q_DECLARE_TR_FUNCTIONS(PreviewViewer)

public:
    explicit PageView(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("pageView"));
        // Tells Qt not to clear the background first, so paintEvent() has to cover every pixel it
        // is asked for. Its white fill does that.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Takes the page's size from the file, in thousandths of an inch, and resizes the widget at
    // the scale already set. An empty name, a failed read or a size that is not positive falls
    // back to Letter without a message here; an error in drawing shows up later in paintEvent().
    // The two properties make the file and its error readable from outside.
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
        setProperty("pageFile", file);
        setProperty("pageError", QString());
        resizeToScale();
        update();
    }
    // The whole page may need less than the smallest zoom step.
    void setScale(double scale, double smallest = kMinScale)
    {
        // "smallest" can lower the limit but not raise it above kMinScale. That also keeps the
        // lower bound below kMaxScale, as std::clamp requires. A zero or negative scale ends at
        // the lower bound.
        m_scale = std::clamp(scale, std::min(smallest, kMinScale), kMaxScale);
        resizeToScale();
        update();
    }
    // This is the scale after clamping, which the next zoom step multiplies.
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
        // The page is played into the whole widget rectangle, not the exposed part, so its scale
        // does not depend on what needs repainting. The clip set above limits the output to that
        // part.
        if (!playWmf(m_file.toStdString(), painter, QRectF(rect()), error)) {
            m_error = QString::fromUtf8(error);
            setProperty("pageError", m_error);
            // Without the clip, the white fill can cover whatever was drawn before the failure,
            // and the message is not cut off.
            painter.setClipping(false);
            painter.fillRect(rect(), Qt::white);
            painter.setPen(QColor(0xb0, 0, 0));
            painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                tr("This page cannot be shown: %1").arg(m_error));
        }
    }

private:
    void resizeToScale()
    {
        // The fixed size keeps the layout from stretching the paper. At scale 0.5 there are 48
        // pixels to the inch, so Letter becomes 408 by 528.
        const double ppi = kScreenInch * m_scale;
        setFixedSize(std::lround(m_inches.width() * ppi), std::lround(m_inches.height() * ppi));
    }

    QString m_file;
    QString m_error;
    QString m_emptyText;
    QSizeF m_inches { kLetterWidth / 1000.0, kLetterHeight / 1000.0 };
    double m_scale = 1.0;
};

// Page changes go through showPage(), and scale changes through fitPage() or zoomBy(). While
// m_fitting is set, the scale follows the page area; a zoom step clears it and "Whole page" sets
// it again. The result of the dialog is its accept or reject.
class PreviewDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(PreviewViewer)

public:
    explicit PreviewDialog(const std::vector<std::string>& pageFiles)
    {
        using Glyph = DrawnIcon::Glyph;
        setObjectName(QString::fromLatin1(window_names::kPreviewViewer));
        setWindowTitle(tr("Print preview"));
        setWindowModality(Qt::ApplicationModal);
        setWindowFlag(Qt::WindowMaximizeButtonHint);
        // The names are kept as QString, and PageView turns them back into UTF-8 for the WMF
        // functions.
        for (const std::string& f : pageFiles)
            m_pages.push_back(QString::fromUtf8(f));

        m_tools = new QToolBar(this);
        m_tools->setObjectName(QStringLiteral("tools"));
        // Icons where there are icons, the text of Print and Close.
        m_tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_print = action(QStringLiteral("print"), tr("&Print"), {}, { QKeySequence::Print });
        // The button's own mnemonic gives Alt+P, underlined in its text.
        m_print->setIconText(tr("&Print"));
        connect(m_print, &QAction::triggered, this, &QDialog::accept);
        // No shortcut is given, since QDialog itself turns Escape into reject().
        QAction* close = action(QStringLiteral("close"), tr("&Close"), {}, {});
        close->setIconText(tr("&Close"));
        connect(close, &QAction::triggered, this, &QDialog::reject);
        m_tools->addSeparator();
        m_first = action(QStringLiteral("firstPage"), tr("First page"), drawnIcon(Glyph::First),
            { QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_Home) });
        m_previous = action(QStringLiteral("previousPage"), tr("Previous page"),
            drawnIcon(Glyph::Previous), { QKeySequence(Qt::Key_PageUp) });

        m_pageBox = new QSpinBox(m_tools);
        m_pageBox->setObjectName(QStringLiteral("pageBox"));
        m_pageBox->setAlignment(Qt::AlignRight);
        m_pageBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // The page changes when the number is complete: on Return, or when
        // the box loses the keyboard.
        m_pageBox->setKeyboardTracking(false);
        // With no pages the upper end is still 1, so the range is never reversed.
        m_pageBox->setRange(1, std::max<int>(1, int(m_pages.size())));
        m_pageBox->setToolTip(tr("Type a page number and press Return (Alt+G)"));
        m_pageLabel = new QLabel(tr("Pa&ge"), m_tools);
        m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
        m_pageLabel->setBuddy(m_pageBox);
        m_pageLabel->setContentsMargins(6, 0, 4, 0);
        m_pageCount = new QLabel(m_tools);
        m_pageCount->setObjectName(QStringLiteral("pageCount"));
        m_pageCount->setContentsMargins(4, 0, 6, 0);
        // A widget in a tool bar is shown or hidden through the action that addWidget() returns,
        // so showPage() needs these two actions, not the widgets.
        m_pageLabelAction = m_tools->addWidget(m_pageLabel);
        m_pageBoxAction = m_tools->addWidget(m_pageBox);
        m_tools->addWidget(m_pageCount);

        m_next = action(QStringLiteral("nextPage"), tr("Next page"), drawnIcon(Glyph::Next),
            { QKeySequence(Qt::Key_PageDown) });
        m_last = action(QStringLiteral("lastPage"), tr("Last page"), drawnIcon(Glyph::Last),
            { QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_End) });
        m_tools->addSeparator();
        QAction* zoomOut = action(QStringLiteral("zoomOut"), tr("Zoom out"),
            drawnIcon(Glyph::ZoomOut), { QKeySequence::ZoomOut, QKeySequence(Qt::Key_Minus) });
        m_zoomLabel = new QLabel(m_tools);
        m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
        m_zoomLabel->setAlignment(Qt::AlignCenter);
        // Room for the widest text, as kMaxScale is 400 %, so the tools to the right do not shift
        // while zooming.
        m_zoomLabel->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("400 %")) + 8);
        m_tools->addWidget(m_zoomLabel);
        QAction* zoomIn = action(QStringLiteral("zoomIn"), tr("Zoom in"), drawnIcon(Glyph::ZoomIn),
            { QKeySequence::ZoomIn, QKeySequence(Qt::Key_Plus) });
        QAction* fit = action(QStringLiteral("zoomFit"), tr("Whole page"),
            drawnIcon(Glyph::WholePage), { QKeySequence(Qt::CTRL | Qt::Key_0) });

        connect(m_first, &QAction::triggered, this, [this] { showPage(0); });
        // The index may step outside the list here and in the next connection; showPage() clamps
        // it.
        connect(m_previous, &QAction::triggered, this, [this] { showPage(m_index - 1); });
        connect(m_next, &QAction::triggered, this, [this] { showPage(m_index + 1); });
        connect(m_last, &QAction::triggered, this, [this] { showPage(int(m_pages.size()) - 1); });
        // The box counts pages from 1, the list from 0.
        connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { showPage(page - 1); });
        connect(zoomIn, &QAction::triggered, this, [this] { zoomBy(kZoomStep); });
        connect(zoomOut, &QAction::triggered, this, [this] { zoomBy(1.0 / kZoomStep); });
        connect(fit, &QAction::triggered, this, [this] {
            m_fitting = true;
            fitPage();
        });

        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("pageArea"));
        m_scroll->setAlignment(Qt::AlignCenter);
        m_scroll->setBackgroundRole(QPalette::Dark);
        m_view = new PageView(m_scroll);
        m_view->setEmptyText(tr("The statement has no pages to show."));
        m_scroll->setWidget(m_view);
        // The filter comes after m_view is created, because a resize of the viewport calls
        // fitPage(), which uses the view.
        m_scroll->viewport()->installEventFilter(this);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_tools);
        layout->addWidget(m_scroll, 1);

        // This must precede the measuring of the tool bar: it fills in the page count and the zoom
        // text and shows or hides the page box, all of which change the width.
        showPage(0);
        // The window is never narrower than its tool bar: every tool stays
        // in view, none goes behind an overflow button.
        m_tools->setMinimumWidth(m_tools->sizeHint().width());
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // At most nine tenths of the free screen: 1280 by 640 gives 860 by 576.
            const QSize room = screen->availableGeometry().size();
            resize(std::min(860, room.width() * 9 / 10), std::min(1000, room.height() * 9 / 10));
        } else {
            resize(860, 1000);
        }
        // The page area starts with the keyboard, so keys do not land in the page box.
        m_scroll->setFocus();
    }

protected:
    // A resize is passed on after fitting, so the scroll area still handles it. A wheel turn with
    // Ctrl is consumed, as it would otherwise scroll the page too; without Ctrl it scrolls as
    // usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_scroll->viewport()) {
            // The whole page follows the room the page area has, however it changes.
            if (event->type() == QEvent::Resize && m_fitting)
                fitPage();
            if (event->type() == QEvent::Wheel) {
                auto* wheel = static_cast<QWheelEvent*>(event);
                if (wheel->modifiers() & Qt::ControlModifier) {
                    zoomWithWheel(*wheel);
                    return true;
                }
            }
        }
        return QDialog::eventFilter(watched, event);
    }

private:
    QAction* action(const QString& name, const QString& text, const QIcon& icon,
        const QList<QKeySequence>& keys)
    {
        // The tool tip drops the mnemonic's ampersand and names the first key of the list, so the
        // key to advertise goes first. The window context lets the shortcuts work whichever child
        // has the keyboard.
        QAction* a = m_tools->addAction(icon, text);
        a->setObjectName(name);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        QString tip = QString(text).remove(QLatin1Char('&'));
        if (!keys.isEmpty())
            tip = tr("%1 (%2)").arg(tip, keys.first().toString(QKeySequence::NativeText));
        a->setToolTip(tip);
        return a;
    }

    void showPage(int index)
    {
        const int count = int(m_pages.size());
        // An index beyond either end gives the nearest page: with 5 pages, 7 becomes 4. With no
        // pages the index stays 0 and an empty name is passed on, which makes the view show its
        // empty text.
        m_index = std::clamp(index, 0, std::max(0, count - 1));
        m_view->setPage(count > 0 ? m_pages[size_t(m_index)] : QString());
        {
            // Setting the number would otherwise emit valueChanged, which calls showPage() again.
            const QSignalBlocker quiet(m_pageBox);
            m_pageBox->setValue(m_index + 1);
        }
        m_pageLabelAction->setVisible(count > 0);
        m_pageBoxAction->setVisible(count > 0);
        m_pageCount->setText(count > 0 ? tr("of %1").arg(count) : tr("No pages"));
        // With no pages the index is 0 and the count is 0, so all four buttons are disabled.
        m_first->setEnabled(m_index > 0);
        m_previous->setEnabled(m_index > 0);
        m_next->setEnabled(m_index + 1 < count);
        m_last->setEnabled(m_index + 1 < count);
        m_scroll->verticalScrollBar()->setValue(0);
        // Pages may differ in size, so a fitted view needs a new scale for each page. A scale
        // chosen by zooming is kept.
        if (m_fitting)
            fitPage();
        else
            showScale();
    }
    void zoomBy(double factor)
    {
        m_fitting = false;
        // A fitted page may be below kMinScale, and its own scale is then the lower limit. From
        // 0.12, a step in gives 0.15 instead of jumping to 0.25, and a step out stays at 0.12.
        m_view->setScale(m_view->scale() * factor, std::min(kMinScale, m_view->scale()));
        showScale();
    }
    // One step per notch; the spot of the page under the mouse stays there.
    void zoomWithWheel(const QWheelEvent& wheel)
    {
        // Fine wheels and touch pads send parts of a notch, which add up here: three turns of 40
        // make one step. The division truncates towards zero and the remainder keeps its sign, so
        // -150 gives one step out and leaves -30.
        m_wheelTurn += wheel.angleDelta().y();
        const int notches = m_wheelTurn / kWheelNotch;
        if (notches == 0)
            return;
        m_wheelTurn -= notches * kWheelNotch;
        const QPoint mouse = wheel.position().toPoint();
        // The point must be taken in page coordinates before zooming, while the old size and
        // scroll position still hold.
        const QPointF spot = QPointF(m_view->mapFrom(m_scroll->viewport(), mouse));
        const QSizeF before = m_view->size();
        zoomBy(std::pow(kZoomStep, notches));
        const QSizeF after = m_view->size();
        // How far the spot moves as the page grows: at x 400, a width going from 816 to 1020 moves
        // it to 500, so the bar must advance by 100. Using the real sizes gives no movement when a
        // limit stopped the zoom.
        const QPointF moved(spot.x() * after.width() / before.width() - spot.x(),
            spot.y() * after.height() / before.height() - spot.y());
        // The scroll range follows the new size once the layout has run.
        m_scroll->widget()->updateGeometry();
        // A scroll bar clamps its value to its current range, so after zooming in, the old range
        // could cut the moves below short.
        QCoreApplication::sendPostedEvents(m_scroll, QEvent::LayoutRequest);
        m_scroll->horizontalScrollBar()->setValue(
            m_scroll->horizontalScrollBar()->value() + int(std::lround(moved.x())));
        m_scroll->verticalScrollBar()->setValue(
            m_scroll->verticalScrollBar()->value() + int(std::lround(moved.y())));
    }
    void fitPage()
    {
        // The margin of 16 pixels keeps rounding from making the page larger than the viewport,
        // which would bring up scroll bars and shrink the room again. A viewport of 860 by 900
        // leaves 844 by 884; for Letter the height decides, with 884 / 1056, about 0.84. If the
        // margin leaves no room, the scale ends at kFitMinScale.
        const QSize room = m_scroll->viewport()->size() - QSize(16, 16);
        const QSizeF inches = m_view->inches();
        const double scale = std::min(room.width() / (inches.width() * kScreenInch),
            room.height() / (inches.height() * kScreenInch));
        m_view->setScale(scale, kFitMinScale);
        showScale();
    }
    void showScale() { m_zoomLabel->setText(tr("%1 %").arg(std::lround(m_view->scale() * 100))); }

    std::vector<QString> m_pages;
    // Counted from 0; it is also 0 when there are no pages.
    int m_index = 0;
    // Set from the start, so the preview opens with the whole page in view.
    bool m_fitting = true;
    int m_wheelTurn = 0; // angleDelta not yet turned into zoom steps
    // The widgets and actions below belong to their Qt parents and go with the dialog, so the
    // pointers are not deleted here.
    QToolBar* m_tools = nullptr;
    QAction* m_print = nullptr;
    QAction* m_first = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    QLabel* m_pageLabel = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QAction* m_pageLabelAction = nullptr;
    QAction* m_pageBoxAction = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QScrollArea* m_scroll = nullptr;
    PageView* m_view = nullptr;
};

} // namespace

// Blocks until the dialog is closed. The files must stay in place until then, because each repaint
// plays the page from its file name again. Centring comes after construction, which sets the size.
bool showPreview(const std::vector<std::string>& pageFiles)
{
    PreviewDialog dialog(pageFiles);
    centreOnScreen(dialog);
    return execActive(dialog) == QDialog::Accepted;
}

} // namespace tavro::windows
