// A batch worker: the hidden command "tavro batch-worker" that the batch
// runner starts N times. A worker sets up once what every statement needs
// (the Qt application with its fonts and plugins, the database connection,
// the statement module with its layout) and then prints loan after loan,
// one at a time, as the runner asks. It talks with the runner over pipes:
//
//   standard input   first the database to open and the runner's PID, then
//                    one request a line, from the runner (batch_manifest.h)
//   descriptor 3     {"ready":true} once set up, then one result a line
//   standard error   the statements' messages, which the runner files
//                    under the loan of the result that follows them
//
// It works in --out, so each statement names its files there, and ends at
// the end of its input.
#pragma once

#include "app/commands.h"
#include "batch/batch_runner.h"

namespace tavro::app {

int batchWorkerCommand(const Words& words, int& argc, char** argv);

// The descriptor of the results and the exit status of a lost database
// (batch/batch_runner.h).
using batch::kWorkerLostDatabase;
using batch::kWorkerResultFd;

} // namespace tavro::app
