// The progress window "P1$PROGRESSWINDOW": a title naming the phase, a
// thermometer 0..100, two text lines and a Cancel button that is shown and
// never acted on (the statement always runs to its end). The layout is in
// dialog units of the system font: a quarter of the average character width
// across, an eighth of the character height down.
//   window      142 x 59, centred
//   thermometer  15, 15, 111, 12
//   USERSTRING    0,  3, 141, 10  centred
//   PCTTEXT       0, 30, 141, 10  centred
//   Cancel       45, 42,  50, 15
// The widget lives on the GUI thread; the calls of the statement's thread are
// queued to it in their order, and its release waits until it is gone.
#include "windows/ui_qt.h"
#include "windows/ui_qt_windows.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace tavro::windows {

using platform::ProgressWindow;

namespace {

// Dialog units to pixels, rounded as the dialog manager rounds (MulDiv).
int mulDiv(int value, int numerator, int denominator)
{
    return (value * numerator + denominator / 2) / denominator;
}

class ProgressWidget : public QWidget {
public:
    explicit ProgressWidget(const QString& title)
        : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QString::fromLatin1(window_names::kProgressWindow));
        setWindowTitle(title);
        // The window only shows progress: it never takes the keyboard from
        // the dialogs the statement brings up while it is open.
        setAttribute(Qt::WA_ShowWithoutActivating);
        const QFontMetrics metrics(font());
        m_baseX = metrics.averageCharWidth();
        m_baseY = metrics.height();

        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QString::fromLatin1(window_names::kThermometer));
        m_bar->setRange(0, 100);
        m_bar->setValue(0);
        m_bar->setTextVisible(false);
        m_bar->setGeometry(dialogRect(15, 15, 111, 12));

        m_userString = textLine(window_names::kUserString, dialogRect(0, 3, 141, 10));
        m_pctText = textLine(window_names::kPctText, dialogRect(0, 30, 141, 10));

        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QString::fromLatin1(window_names::kCancel));
        cancel->setAutoDefault(false);
        cancel->setFocusPolicy(Qt::NoFocus);
        cancel->setGeometry(dialogRect(45, 42, 50, 15));

        setFixedSize(mulDiv(142, m_baseX, 4), mulDiv(59, m_baseY, 8));
    }

    void open()
    {
        if (!isVisible())
            centreOnScreen(*this);
        show();
    }
    void setUserString(const QString& text) { m_userString->setText(text); }
    void redraw(int value)
    {
        value = std::clamp(value, 0, 100);
        if (value == m_bar->value())
            return;
        m_bar->setValue(value);
        m_bar->repaint();
    }

protected:
    // The window belongs to the statement's call, which closes it at its end.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

private:
    QRect dialogRect(int x, int y, int width, int height) const
    {
        return QRect(mulDiv(x, m_baseX, 4), mulDiv(y, m_baseY, 8), mulDiv(width, m_baseX, 4),
            mulDiv(height, m_baseY, 8));
    }
    QLabel* textLine(const char* name, const QRect& geometry)
    {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setGeometry(geometry);
        return label;
    }

    int m_baseX = 0;
    int m_baseY = 0;
    QProgressBar* m_bar = nullptr;
    QLabel* m_userString = nullptr;
    QLabel* m_pctText = nullptr;
};

class WindowProgress : public ProgressWindow {
public:
    explicit WindowProgress(const std::string& title)
    {
        m_widget = runOnGuiThread([&] { return new ProgressWidget(QString::fromUtf8(title)); });
    }
    ~WindowProgress() override
    {
        ProgressWidget* widget = m_widget;
        runOnGuiThread([widget] { delete widget; });
    }

    void open() override
    {
        post([](ProgressWidget& w) { w.open(); });
    }
    void setTitle(const std::string& title) override
    {
        post([t = QString::fromUtf8(title)](ProgressWidget& w) { w.setWindowTitle(t); });
    }
    void setUserString(const std::string& text) override
    {
        post([t = QString::fromUtf8(text)](ProgressWidget& w) { w.setUserString(t); });
    }
    void redraw(int value) override
    {
        post([value](ProgressWidget& w) { w.redraw(value); });
    }

private:
    // On the GUI thread the change is made at once and shown before the
    // statement goes on (no event loop turns while it computes); from
    // another thread it is queued behind the earlier ones.
    template <typename F> void post(F change)
    {
        ProgressWidget* widget = m_widget;
        if (onGuiThread()) {
            change(*widget);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return;
        }
        QMetaObject::invokeMethod(
            widget, [widget, change] { change(*widget); }, Qt::QueuedConnection);
    }

    ProgressWidget* m_widget = nullptr; // owned; deleted on the GUI thread
};

} // namespace

std::unique_ptr<ProgressWindow> makeProgressWindow(const std::string& title)
{
    return std::make_unique<WindowProgress>(title);
}

} // namespace tavro::windows
