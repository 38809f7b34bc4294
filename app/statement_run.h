// One statement printed in this process: the Qt application that fonts and
// printing need, the loan loaded into the calling thread's MSP buffer, the
// globals set, and the statement module called. The window toolkit is the
// caller's to install. One statement at a time per process: the print
// settings are process-wide.
#pragma once

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavro::app {

// The process's Qt application: real windows (from the windows library,
// app_windows.h), or, when every answer comes from the command line, the one
// the printing library makes (print/print_application.h), so that no window
// system is loaded for files. argc and argv must outlive it.
// When windows are asked for and none can be shown, noWindows is called with
// the reason and the result is nullptr (or, when Qt's window system fails
// as it starts, the process ends with status 1 after noWindows returns).
std::unique_ptr<QCoreApplication> startApplication(bool windows, int& argc, char** argv,
    const std::function<void(const std::string& why)>& noWindows = {});

struct StatementRequest {
    std::string employee;
    std::string loan;
    std::optional<std::string> mam; // default: the first MAM record
    std::optional<std::string> company; // default: the system variable Empresa
    std::optional<std::string> user; // default: the login name
    std::optional<std::string> printer; // the current printer before the call
};

// The application user the statement is printed for: request.user, or the
// login name.
std::string statementUser(const StatementRequest& request);

// The request of the statement printStatement prints, or printed last, on
// the calling thread.
const StatementRequest& currentStatement();

// Loads the loan and calls TAVRO@F; response is GLOBALRESPONSE. False with
// error, the module not called, when the loan cannot be loaded.
bool printStatement(const StatementRequest& request, int& response, std::string& error);

} // namespace tavro::app
