// The window toolkit: each call goes to the GUI thread and runs its window
// there. The message box and the stop message live here; the other windows
// have a file each.
#include "windows/ui_qt.h"

#include "windows/ui_qt_windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace tavro::windows {

using platform::DestinationChoice;
using platform::ProgressWindow;
using platform::Ui;

void centreOnScreen(QWidget& window)
{
    QScreen* screen = nullptr;
    if (const QWidget* active = QApplication::activeWindow())
        screen = active->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(0, 0), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

int execActive(QDialog& dialog)
{
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.raise();
        dialog.activateWindow();
    });
    return dialog.exec();
}

void showMessageBox(const std::string& text)
{
    // Empty caption on purpose: the message alone speaks.
    QMessageBox box(QMessageBox::Question, QString(), QString::fromUtf8(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    execActive(box);
}

void showErrorMessage(const std::string& text)
{
    // The application's own error, told apart from the module's messages:
    // the error icon and a title that says whose window it is.
    QMessageBox box(QMessageBox::Critical,
        QCoreApplication::translate("ErrorMessage", "Error in Tavro"), QString::fromUtf8(text),
        QMessageBox::Ok);
    box.setObjectName(QStringLiteral("errorMessage"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    execActive(box);
}

bool showStopMessage(const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QString(), QString::fromUtf8(text));
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* goOn = box.addButton(
        QCoreApplication::translate("StopMessage", "&Go on"), QMessageBox::AcceptRole);
    QPushButton* end
        = box.addButton(QCoreApplication::translate("StopMessage", "&End the application"),
            QMessageBox::DestructiveRole);
    goOn->setObjectName(QStringLiteral("goOn"));
    end->setObjectName(QStringLiteral("endApplication"));
    // Return, Escape and the close button all go on: only a deliberate
    // choice ends the application.
    box.setDefaultButton(goOn);
    box.setEscapeButton(goOn);
    execActive(box);
    return box.clickedButton() != end;
}

namespace {

class WindowUi : public Ui {
public:
    WindowUi() = default;
    explicit WindowUi(const DestinationChoice& initial)
        : m_initial(initial)
    {
    }

    void messageBox(const std::string& text) override
    {
        runOnGuiThread([&] { showMessageBox(text); });
    }
    void errorMessage(const std::string& text) override
    {
        runOnGuiThread([&] { showErrorMessage(text); });
    }
    bool stopMessage(const std::string& text) override
    {
        return runOnGuiThread([&] { return showStopMessage(text); });
    }
    void chooseDestination(DestinationChoice& choice) override
    {
        if (m_initial) {
            // The command line's choices, on the printer and with the file
            // the host offers where they name none.
            DestinationChoice shown = *m_initial;
            shown.chosen = true;
            if (shown.printer.empty())
                shown.printer = choice.printer;
            shown.suggestedFile = choice.suggestedFile;
            choice = shown;
        }
        runOnGuiThread([&] { showDestinationDialog(choice); });
    }
    std::unique_ptr<ProgressWindow> createProgressWindow(const std::string& title) override
    {
        return makeProgressWindow(title);
    }
    bool preview(const std::vector<std::string>& pageFiles) override
    {
        return runOnGuiThread([&] { return showPreview(pageFiles); });
    }

private:
    const std::optional<DestinationChoice> m_initial;
};

} // namespace

std::unique_ptr<Ui> makeWindowUi()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<WindowUi>();
}

std::unique_ptr<Ui> makeWindowUi(const DestinationChoice& initial)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<WindowUi>(initial);
}

} // namespace tavro::windows
