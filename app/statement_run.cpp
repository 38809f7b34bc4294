#include "app/statement_run.h"

#include "app/app_windows.h"
#include "app/module_loader.h"
#include "app/texts.h"
#include "host/globals.h"
#include "host/outcome.h"
#include "host/printer.h"
#include "host/services.h"
#include "host/thread_state.h"
#include "platform/picture.h"
#include "platform/translations.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tavro::app {

namespace {

// Qt wants a private runtime folder; give it one quietly when the session has none.
void ensureRuntimeDir()
{
    if (std::getenv("XDG_RUNTIME_DIR"))
        return;
    const std::string dir = "/tmp/runtime-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st { };
        if (stat(dir.c_str(), &st) == 0 && st.st_uid == getuid() && (st.st_mode & 077) == 0)
            setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
}

// Asked once per process: a batch worker prints many statements for one user.
const std::string& loginName()
{
    static const std::string name = [] {
        if (const char* u = std::getenv("USER"); u && *u)
            return std::string(u);
        if (const char* u = getlogin(); u)
            return std::string(u);
        return std::string();
    }();
    return name;
}

// Loads the loan into the calling thread's MSP buffer and the MAM record.
bool loadLoan(const StatementRequest& r, std::string& error)
{
    host::ThreadState& t = host::threadState();
    t.MSPTable.clearBuffer();
    t.MSP.EMPLEADO = r.employee;
    t.MSP.N_PRESTAMO = r.loan;
    // In a batch on PostgreSQL the employee's row comes in the same round
    // trip, for the procedure's get of EMP.
    if (!host::getLoanWithEmployee(t.MSPTable)) {
        if (t.MSPTable.error().kind == host::TableError::Kind::NotFound)
            error = Tavro::tr("loan %1 of employee %2 is not in the MSP table; check the codes "
                              "(tavro loans lists them)")
                        .arg(q(r.loan), q(r.employee))
                        .toStdString();
        else
            error = Tavro::tr("reading loan %1 failed: %2 %3")
                        .arg(q(r.loan), q(t.MSPTable.error().text),
                            q(t.MSPTable.error().driverMessage))
                        .toStdString();
        return false;
    }
    t.MAMTable.clearBuffer();
    if (r.mam) {
        t.MAM.CODIGO = *r.mam;
        if (!t.MAMTable.get()) {
            error = Tavro::tr("MAM record %1 is not in the MAM table").arg(q(*r.mam)).toStdString();
            return false;
        }
    } else if (t.MAMTable.setSql("SELECT * FROM MAM ORDER BY CODIGO")) {
        // The first record. The others are read too, so that the statement
        // ends here and holds no read lock on a SQLite file while the
        // statement is printed.
        if (!t.MAMTable.next()) {
            t.MAMTable.clearBuffer();
        } else {
            const host::MAMRecord first = t.MAM;
            while (t.MAMTable.next()
                || t.MAMTable.error().kind == host::TableError::Kind::BadValue) { }
            t.MAM = first;
        }
    }
    return true;
}

StatementRequest& current()
{
    thread_local StatementRequest request;
    return request;
}

// The printing library's application (print/print_application.h), found
// where the module's libraries are: on the program's run path. It is the
// library the module links, so loading it here loads nothing more.
std::unique_ptr<QCoreApplication> startPrintApplication(int& argc, char** argv)
{
    void* print = ::dlopen(privateLibraryPath("libtavroprint.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    using Start = QCoreApplication* (*)(int*, char**);
    auto start = print != nullptr
        ? reinterpret_cast<Start>(::dlsym(print, "tavro_print_application"))
        : nullptr;
    if (start == nullptr) {
        std::fprintf(stderr, "tavro: %s\n",
            Tavro::tr("the printing library cannot be loaded (%1); install tavro again")
                .arg(QString::fromLocal8Bit(::dlerror()))
                .toStdString()
                .c_str());
        std::exit(1);
    }
    return std::unique_ptr<QCoreApplication>(start(&argc, argv));
}

} // namespace

std::unique_ptr<QCoreApplication> startApplication(bool windows, int& argc, char** argv,
    const std::function<void(const std::string& why)>& noWindows)
{
    ensureRuntimeDir();
    std::unique_ptr<QCoreApplication> app;
    if (windows) {
        std::string error;
        const AppWindows* w = appWindows(error);
        if (w == nullptr) {
            if (noWindows)
                noWindows(error);
            return nullptr;
        }
        app = w->startWindowApplication(argc, argv, [&noWindows](const std::string& why) {
            if (noWindows)
                noWindows(why);
        });
    } else {
        app = startPrintApplication(argc, argv);
    }
    if (app)
        platform::installTranslations();
    return app;
}

const StatementRequest& currentStatement()
{
    return current();
}

std::string statementUser(const StatementRequest& request)
{
    return request.user ? *request.user : loginName();
}

bool printStatement(const StatementRequest& request, int& response, std::string& error)
{
    // A loan that cannot be loaded is a call too, for its audit record.
    host::beginCallOutcome();
    current() = request;
    if (!loadLoan(request, error))
        return false;
    host::GLO.EMPRESA = platform::utf8Left(request.company
            ? *request.company
            : host::LEERVSV("Empresa", 0, "Empresa", "Texto", "", "", ""),
        100);
    host::GLO.USUARIO = platform::utf8Left(statementUser(request), 30);
    if (request.printer)
        host::setPrinterDevice(*request.printer);
    if (!callModule(error))
        return false;
    response = host::threadState().GLOBALRESPONSE;
    return true;
}

} // namespace tavro::app
