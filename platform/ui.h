// The window toolkit: every window the system shows (destination dialog,
// progress window, message box, stop message, preview viewer) behind one
// interface. Two implementations: real Qt windows, and batch form, where the
// answers come from the host application's options, messages go to standard
// error and the progress window is a progress line on a terminal.
// The installed toolkit is process-wide; install it before the first call
// and leave it in place while calls run. Batch form works on any thread; the
// window form brings every window up on the GUI thread and waits there for
// the answer.
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavro::platform {

// What the destination dialog offers and what the user chose. Texts UTF-8.
struct DestinationChoice {
    // The host keeps the generic printer in a setting of 30 characters: a
    // longer name would be cut, and the statement would go to another
    // printer. A file name of any length is kept whole by the host.
    static constexpr int kPrinterLength = 30;

    bool chosen = true; // false: the dialog was left without a choice
    std::string destination; // "Disco", "MetaFile", or a printer destination
    std::string file; // Disco: output file; MetaFile: file stem
    // Disco: the file the dialog offers when the choice names none; the host
    // suggests one after the statement it prints. Batch form ignores it.
    std::string suggestedFile;
    std::string genericPrinter; // printer used for Disco
    std::string printer; // the printer chosen for ordinary printing
    int copies = 1;
    bool fontSelected = false;
    std::string typeface;
    int fontSize = 0;
    int fontColor = 0;
    int fontStyle = 0;
    bool landscape = false;
};

// The small window that shows a phase's title and a thermometer 0..100.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void open() = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setUserString(const std::string& text) = 0;
    // Shows a new thermometer value and redraws the window.
    virtual void redraw(int value) = 0;
};

class TAVRO_EXPORT Ui {
public:
    virtual ~Ui() = default;

    // Modal message: empty caption, question-mark icon, one OK button. The
    // module's own messages (a loan reference missing) take this form.
    virtual void messageBox(const std::string& text) = 0;
    // Modal message of an error the application itself finds (a delivery
    // that failed, the database lost, the module damaged): the error icon,
    // the application's title, one OK button. A toolkit that shows every
    // message alike (the batch form) leaves it to messageBox.
    virtual void errorMessage(const std::string& text) { messageBox(text); }
    // Modal stop message: true when the user goes on, false when the user
    // ends the application (the caller then ends the process).
    virtual bool stopMessage(const std::string& text) = 0;
    // The destination dialog; choice holds the initial values and takes the answer.
    virtual void chooseDestination(DestinationChoice& choice) = 0;
    // The progress window "P1$PROGRESSWINDOW", created closed.
    virtual std::unique_ptr<ProgressWindow> createProgressWindow(const std::string& title) = 0;
    // Modal preview of the page images; true when the user asks to print.
    virtual bool preview(const std::vector<std::string>& pageFiles) = 0;
    // Whether the preview shows the page images (a window does; the batch
    // form answers without looking at them, so none need be written for it).
    virtual bool previewShowsPages() const { return true; }
};

// A toolkit that hands every call on to an inner one: the base of the
// toolkits that note or add something around the real windows or answers
// and override only those calls. The inner toolkit may be set later
// (setInner); a call before that is a broken contract.
class TAVRO_EXPORT ForwardingUi : public Ui {
public:
    ForwardingUi() = default;
    explicit ForwardingUi(std::unique_ptr<Ui> inner);
    void setInner(std::unique_ptr<Ui> inner);

    void messageBox(const std::string& text) override;
    void errorMessage(const std::string& text) override;
    bool stopMessage(const std::string& text) override;
    void chooseDestination(DestinationChoice& choice) override;
    std::unique_ptr<ProgressWindow> createProgressWindow(const std::string& title) override;
    bool preview(const std::vector<std::string>& pageFiles) override;
    bool previewShowsPages() const override;

protected:
    Ui& inner();

private:
    std::unique_ptr<Ui> m_inner;
};

// The process's toolkit. Until one is installed, a batch toolkit with the
// default answers serves.
TAVRO_EXPORT Ui& ui();
TAVRO_EXPORT void installUi(std::unique_ptr<Ui> toolkit);

// Shows the stop message and, when the user ends the application, ends the
// process with exit status 2 (ended early). Returns only when the user goes on.
TAVRO_EXPORT void stopMessage(const std::string& text);

// The batch toolkit's answers.
struct BatchAnswers {
    DestinationChoice destination; // chosen == false: --no-choice
    bool previewPrints = true; // --preview print|close
    bool stopEnds = false; // --on-stop exit|continue
    bool progressLine = true; // draw a progress line when stderr is a terminal
};
TAVRO_EXPORT std::unique_ptr<Ui> makeBatchUi(const BatchAnswers& answers);

} // namespace tavro::platform
