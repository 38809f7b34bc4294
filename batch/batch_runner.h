// The batch runner: prints the statements of many loans through N worker
// processes (batch_worker.h), each printing one statement at a time since
// the print settings are process-wide. A worker that dies, or that takes
// longer than the timeout over one statement, is replaced and its loan
// reported failed; the others go on. Each result goes into the manifest as
// it comes (batch_manifest.h), onto standard output, and into the progress
// shown on standard error. A database lost in the middle of the batch is
// waited for, with growing pauses, up to the plan's retry time: the
// statements it cut short go back to the front of the queue and are
// printed again from the start by new workers once it is back. SIGINT, SIGTERM and SIGHUP are
// passed on to the workers; the statements that were finished stay recorded. One runner per
// process.
#pragma once

#include "batch/batch_manifest.h"
#include "host/records.h"

#include <map>
#include <string>
#include <vector>

namespace tavro::batch {

class BatchLock;

struct BatchLoan {
    std::string employee, loan;
    std::string name; // of its files inside out (batch_names.h), prefix included
    std::string refusal; // not empty: the loan fails with this message, unprinted
};

// The pipes between the runner and a worker (the hidden command "tavro
// batch-worker", app/batch_worker.h): the descriptor on which a worker
// writes its results, and the exit status of a worker whose database was
// lost (the server gone, the connection dropped): the statement it printed
// was not finished, and the runner prints it again once the database is back.
constexpr int kWorkerResultFd = 3;
constexpr int kWorkerLostDatabase = 75;

struct BatchPlan {
    std::string program; // the tavro executable whose batch-worker command the workers run
    // Says a message on standard error as the command does (app/command_line.h's
    // fail); null: "tavro: message".
    void (*say)(const std::string& message) = nullptr;
    std::string db; // as the workers open it
    std::string out; // absolute: the workers work there
    std::string manifest; // path of the manifest
    bool freshManifest = true; // false: append to the earlier run's
    int jobs = 1;
    int timeoutSeconds = 600; // for one statement
    // How long a lost database is waited for: the statements it cut short
    // are printed again once it is back; past this the batch ends (0: at once).
    int retrySeconds = 300;
    std::string snapshot; // the batch's exported snapshot (PostgreSQL), empty on SQLite
    int64_t mspRows = -1; // the rows of MSP, counted when the batch began
    std::vector<std::string> workerWords; // choices handed on to every worker
    size_t skipped = 0; // loans left out as done before (--resume)
    Choices choices; // recorded with every statement
    // The files of statements made before with other choices
    // (--redo-changed): removed once the loan is delivered again, those its
    // new statement does not name.
    std::map<LoanKey, std::vector<StatementFile>> replaced;
    BatchLock* lock = nullptr; // held by the caller for the whole run
};

// Runs every loan; the result is the batch's exit status: the worst status
// of its statements (0 < 3 < 2 < 1), 1 when the batch itself could not go
// on, 128 + the signal when a signal stopped it.
int runBatch(const BatchPlan& plan, const std::vector<BatchLoan>& loans);

} // namespace tavro::batch
