// What became of the current statement call, as the host sees it: what was
// delivered, which messages the call showed, and what failed. The module
// starts a new record when a call begins (beginCallOutcome); the delivery
// code, the table layer and the host application add to it and read it.
// One record per thread: a call runs on one thread from its start to its end.
//
// A host application turns the record and GLOBALRESPONSE into the status a
// script reads (runStatus):
//   0  the statement was delivered and nothing went wrong (a preview closed
//      without printing is the user's choice and counts as this)
//   1  the application or the delivery failed: a failure was noted
//   2  the call ended early as specified (GLOBALRESPONSE 2)
//   3  delivered, but the call showed a message about the data on the way:
//      the statement is incomplete
#pragma once

#include "platform/export.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavro::platform {
class Ui;
}

namespace tavro::host {

struct CallFailure {
    std::string text; // says what failed and what to do
    bool shown = false; // already shown to the user in a window or on standard error
};

// One thing that reached its destination, told for the user and for the
// audit record.
struct Delivery {
    std::string text; // "the file '/x/LIBRANZA.pdf'", "a job on the printer 'oficina'"
    std::string target; // the file's path, the printer's queue, the page images' index
    int job = 0; // the printer's job number; 0 when none
    int pages = 0; // pages of one copy; 0 when not known
    std::string sha256; // of the PDF made (lower-case hex); empty when none was
};

struct CallOutcome {
    // What reached its destination, in order.
    std::vector<Delivery> delivered;
    // Every message the call showed (message boxes, stop messages answered
    // "go on"), in order.
    std::vector<std::string> messages;
    // The destination chosen in the call's destination dialog, as the
    // module names it ("Disco", "MetaFile", "Archivo"; "printer" for the
    // current printer); empty while none is chosen. Noted by noteMessagesOf.
    std::string destination;
    // What failed, in order; the first is the cause.
    std::vector<CallFailure> failures;
    // The call's audit record is written (host/audit.h): a later
    // recordStatement of the same call adds none.
    bool audited = false;

    bool failed() const { return !failures.empty(); }
};

enum RunStatus : int {
    kRunDelivered = 0,
    kRunFailed = 1,
    kRunEndedEarly = 2,
    kRunIncomplete = 3,
};

// The calling thread's record.
TAVRO_EXPORT const CallOutcome& callOutcome();
// Starts a new, empty record for a call on the calling thread.
TAVRO_EXPORT void beginCallOutcome();
TAVRO_EXPORT void noteDelivered(const std::string& what);
TAVRO_EXPORT void noteDelivered(Delivery delivery);
TAVRO_EXPORT void noteAudited();
TAVRO_EXPORT void noteMessage(const std::string& text);
// A failure that lost the output or the data of the call. shown: the text was
// already put in front of the user; the host application shows the others.
TAVRO_EXPORT void noteFailure(const std::string& text, bool shown = false);

// The status of a finished call with this record and GLOBALRESPONSE.
TAVRO_EXPORT RunStatus runStatus(const CallOutcome& outcome, int globalResponse);

// A window toolkit that notes every message box and every stop message
// answered "go on" in the calling thread's record, then shows it through ui;
// it notes the destination chosen in the destination dialog too. ending,
// when given, is called with the text of a stop message answered "end",
// before that answer ends the process.
TAVRO_EXPORT std::unique_ptr<platform::Ui> noteMessagesOf(
    std::unique_ptr<platform::Ui> ui, std::function<void(const std::string& text)> ending = {});

} // namespace tavro::host
