/*
 * Carries out the tavro commands: run picks one by its word, and each checks its options before it
 * opens the database, then returns the exit status. Printing a statement depends on order: the
 * answers are read, the Qt application is created, the loan is loaded into the thread's record
 * buffers, the globals and the user interface are set, and only then is the module's entry point
 * called. That entry takes no arguments and returns nothing, so the result is read from
 * GLOBALRESPONSE afterwards. A batch starts the same statement command in a child process for each
 * loan and judges it by its exit status.
 */
#include "app/commands.h"

#include "app/demo_data.h"
#include "app/options.h"
#include "host/database.h"
#include "host/globals.h"
#include "host/printer.h"
#include "host/services.h"
#include "host/thread_state.h"
#include "platform/picture.h"
#include "platform/ui.h"
#include "platform/ui_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// POSIX leaves this declaration to the program. batchCommand hands it to every child, so variables
// such as TAVRO_MODULE and QT_QPA_PLATFORM reach the statements too.
extern char** environ;

namespace tavro::app {

namespace {

// Must stay different from 2, which statementCommand returns for a statement that ended early and
// which batchCommand reads back from its children.
constexpr int kExitFailure = 1;

// Shared by the help of statement and batch. It is plain text kept by hand: the names must match
// the two sets below, and limits such as 1 to 999 must match readChoices.
const char* const kChoiceHelp =
    "choices (they answer the destination dialog and the preview in batch form):\n"
    "  --destination TEXT     Disco (PDF file), MetaFile (page images), or a printer destination;\n"
    "                         default: the current printer\n"
    "  --file TEXT            Disco: the output file; MetaFile: the file stem\n"
    "  --generic-printer NAME printer used for Disco\n"
    "  --printer NAME         the current printer before the call\n"
    "  --copies N             number of copies (1 to 999)\n"
    "  --font FACE,SIZE[,COLOR[,STYLE]]  one font for the whole report\n"
    "  --landscape            print in landscape\n"
    "  --no-choice            leave the destination dialog without a choice\n"
    "  --preview print|close  the answer of the preview (default: print)\n"
    "  --on-stop continue|exit  the answer of a stop message (default: continue)\n"
    "  --company TEXT         company name (default: system variable Empresa)\n"
    "  --user TEXT            user name (default: the login name)\n"
    "  --mam CODE             the MAM record printed in the page header (default: the first)\n"
    "  --ui batch|window      answers from these options, or real windows (default: batch)\n";

// Both statement and batch accept these names, and batch loops over them to hand the choices on. A
// name added here is therefore accepted and forwarded at once, but does nothing until readChoices
// or statementCommand reads it.
const std::set<std::string> kChoiceOptions = {
    "destination", "file", "generic-printer", "printer", "copies", "font", "preview",
    "on-stop", "company", "user", "mam", "ui"};
// Kept apart from the options above because batch forwards a flag as a single word, without a
// value after it.
const std::set<std::string> kChoiceFlags = {"landscape", "no-choice"};

// Goes to standard error so that standard output holds only results. In a batch child that stream
// is the loan's log, which the parent prints under the loan.
void fail(const std::string& message)
{
    std::fprintf(stderr, "tavro: %s\n", message.c_str());
}

// Parses a command's words. False when the command is already done: a bad
// option (exitCode 1, with the error) or --help (exitCode 0, with the help).
bool parseCommand(Options& o, const std::vector<std::string>& words, const std::string& help,
                  int& exitCode)
{
    std::string error;
    if (!o.parse(words, error)) {
        fail(error);
        exitCode = kExitFailure;
        return false;
    }
    // Tested before the caller looks for required options, so --help works on its own.
    if (o.has("help")) {
        std::fputs(help.c_str(), stdout);
        exitCode = 0;
        return false;
    }
    return true;
}

bool needDb(const Options& o)
{
    // Tests the value and not the mere presence, so an empty --db is refused as well.
    if (o.value("db").empty()) {
        fail("--db is required: a SQLite file or a postgresql:// URI (see --help)");
        return false;
    }
    return true;
}

bool openDb(const Options& o)
{
    std::string error;
    if (!host::openDatabase(o.value("db"), error)) {
        fail(error);
        return false;
    }
    return true;
}

bool parseInt(const std::string& text, int lo, int hi, int& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol signals overflow only through errno and leaves an old error standing, so it is
    // cleared first.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // "12x" stops at the x and fails the first test; "1000" for copies passes it and fails against
    // hi. out is written only after every test, so a caller's default survives a refusal.
    if (*end != '\0' || errno != 0 || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

// Empty parts are kept: "Arial,,3" gives "Arial", "" and "3", and an empty text gives one empty
// part, so the result always has a first element.
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(sep, start);
        // When no separator is left, at is npos and the length is larger than what remains; substr
        // then stops at the end of the text, which yields the last part.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return parts;
}

// The batch answers of the destination dialog and the preview.
bool readChoices(const Options& o, platform::BatchAnswers& answers, std::string& error)
{
    // Fills answers step by step and stops at the first bad choice, so after false it is only
    // partly set and must not be used.
    platform::DestinationChoice& c = answers.destination;
    c.chosen = !o.has("no-choice");
    c.destination = o.value("destination");
    c.file = o.value("file");
    c.genericPrinter = o.value("generic-printer");
    c.printer = o.value("printer");
    c.copies = 1;
    // Without --copies the 1 set above stands; parseInt overwrites it only with a number in range.
    if (o.has("copies") && !parseInt(o.value("copies"), 1, 999, c.copies)) {
        error = "--copies takes a whole number from 1 to 999, not '" + o.value("copies") + "'";
        return false;
    }
    if (o.has("font")) {
        const auto parts = split(o.value("font"), ',');
        // The count is checked first and the later tests are guarded by it, so no missing part is
        // read. "Liberation Serif,8,0,700" gives size 8, colour 0 and style 700. The colour is
        // read as a decimal number, so its upper limit is typed as 16777215.
        if (parts.size() < 2 || parts.size() > 4 || parts[0].empty() ||
            !parseInt(parts[1], 1, 200, c.fontSize) ||
            (parts.size() > 2 && !parseInt(parts[2], 0, 0xFFFFFF, c.fontColor)) ||
            (parts.size() > 3 && !parseInt(parts[3], 0, INT_MAX, c.fontStyle))) {
            error = "--font takes FACE,SIZE[,COLOR[,STYLE]], for example 'Arial,9' or "
                    "'Liberation Serif,8,0,700', not '" + o.value("font") + "'";
            return false;
        }
        c.fontSelected = true;
        c.typeface = parts[0];
        // With fewer than four parts the style is set here: "Arial,9" gives size 9 and style 400.
        if (parts.size() < 4)
            c.fontStyle = 400;
    }
    c.landscape = o.has("landscape");
    const std::string destination = platform::clip(c.destination);
    // Only these two destinations write files of their own and need a name; any other text is
    // taken as a printer destination and passes without one.
    if ((destination == "Disco" || destination == "MetaFile") && c.file.empty()) {
        error = "--destination " + destination + " needs --file (" +
                (destination == "Disco" ? "the PDF file to write" : "the stem of the page files") + ")";
        return false;
    }
    // Counts characters and not bytes: "año.pdf" has 7 characters in 8 bytes of UTF-8. The host
    // keeps no more than kFileLength, so a longer path would not reach it whole.
    if (platform::utf8Length(c.file) > platform::DestinationChoice::kFileLength) {
        error = "--file has " + std::to_string(platform::utf8Length(c.file)) +
                " characters; the host keeps at most " +
                std::to_string(platform::DestinationChoice::kFileLength) +
                ": use a shorter name or a folder nearer the root";
        return false;
    }
    if (platform::utf8Length(c.genericPrinter) > platform::DestinationChoice::kPrinterLength) {
        error = "--generic-printer names a printer of more than " +
                std::to_string(platform::DestinationChoice::kPrinterLength) +
                " characters; give the printer a shorter name";
        return false;
    }
    // Without the option the preview prints, so an unattended run goes through to its output.
    const std::string preview = o.value("preview", "print");
    if (preview != "print" && preview != "close") {
        error = "--preview takes print or close, not '" + preview + "'";
        return false;
    }
    answers.previewPrints = preview == "print";
    const std::string onStop = o.value("on-stop", "continue");
    if (onStop != "continue" && onStop != "exit") {
        error = "--on-stop takes continue or exit, not '" + onStop + "'";
        return false;
    }
    answers.stopEnds = onStop == "exit";
    // The value is only checked here and not stored in answers; statementCommand reads it again,
    // and the default must be the same in both places.
    const std::string ui = o.value("ui", "batch");
    if (ui != "batch" && ui != "window") {
        error = "--ui takes batch or window, not '" + ui + "'";
        return false;
    }
    return true;
}

// Qt wants a private runtime folder; give it one quietly when the session has none.
void ensureRuntimeDir()
{
    // A folder that the session already names is left alone.
    if (std::getenv("XDG_RUNTIME_DIR"))
        return;
    // The user's number in the name gives each user a folder of their own under the shared /tmp.
    const std::string dir = "/tmp/runtime-" + std::to_string(getuid());
    // A folder left by an earlier run is as good as a new one, so EEXIST goes on to the checks
    // below.
    if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st {};
        // The folder may have existed before, so its owner and mode are checked: 0700 & 077 is 0
        // and passes, while 0755 & 077 leaves 055 and does not. If a check fails the variable
        // stays unset and Qt is left to its own choice.
        if (stat(dir.c_str(), &st) == 0 && st.st_uid == getuid() && (st.st_mode & 077) == 0)
            setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
}

std::string selfDirectory()
{
    char path[PATH_MAX];
    // On Linux this link leads to the running program, whatever the current folder or PATH.
    // readlink adds no terminating zero, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string p(path);
    // /opt/tavro/bin/tavro becomes /opt/tavro/bin, without a slash at the end; callers add their
    // own.
    return p.substr(0, p.rfind('/'));
}

std::string modulePath()
{
    // An empty TAVRO_MODULE counts as not set. Otherwise the module is looked for relative to the
    // program, in the lib folder beside the program's own, so the two can be moved together.
    if (const char* env = std::getenv("TAVRO_MODULE"); env && *env)
        return env;
    return selfDirectory() + "/../lib/libtavro001.so";
}

// Loads the statement module and calls its entry point TAVRO@F.
bool callModule(std::string& error)
{
    const std::string path = modulePath();
    // RTLD_NOW resolves every function the module needs at load time, so a missing one fails here
    // with a message and not in the middle of a statement. RTLD_LOCAL keeps the module's names out
    // of later lookups.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = std::string("cannot load the statement module: ") + dlerror() +
                " (build it, or name it with TAVRO_MODULE)";
        return false;
    }
    using Entry = void (*)();
    // Asks for the symbol TAVRO with the version F; a module that exports the name under another
    // version only is refused below.
    auto entry = reinterpret_cast<Entry>(dlvsym(handle, "TAVRO", "F"));
    if (!entry) {
        error = "the module " + path + " has no entry point TAVRO@F";
        dlclose(handle);
        return false;
    }
    // Takes no arguments, so the loan, the globals and the user interface must all be in place
    // before this call.
    entry();
    // The module stays loaded: its per-thread data lives until the thread ends.
    return true;
}

// Loads the loan into the calling thread's MSP buffer and the MAM record.
bool loadLoan(const Options& o, std::string& error)
{
    host::ThreadState& t = host::threadState();
    // Clearing first keeps fields of an earlier record out of the lookup; then the two key fields
    // are set and get() finds the loan by them.
    t.MSPTable.clearBuffer();
    t.MSP.EMPLEADO = o.value("employee");
    t.MSP.N_PRESTAMO = o.value("loan");
    if (!t.MSPTable.get()) {
        // A loan that is not there is a matter of wrong codes, so the message points to tavro
        // loans; any other failure shows the driver's own words.
        if (t.MSPTable.error().kind == host::TableError::Kind::NotFound)
            error = "loan " + o.value("loan") + " of employee " + o.value("employee") +
                    " is not in the MSP table; check the codes (tavro loans lists them)";
        else
            error = "reading loan " + o.value("loan") + " failed: " + t.MSPTable.error().text + " " +
                    t.MSPTable.error().driverMessage;
        return false;
    }
    // The page header's record: --mam must name an existing one, while without it the first by
    // CODIGO is taken.
    t.MAMTable.clearBuffer();
    if (o.has("mam")) {
        t.MAM.CODIGO = o.value("mam");
        if (!t.MAMTable.get()) {
            error = "MAM record " + o.value("mam") + " is not in the MAM table";
            return false;
        }
    } else if (t.MAMTable.setSql("SELECT * FROM MAM ORDER BY CODIGO")) {
        // An empty MAM table is no error: the buffer is left cleared and the statement goes on
        // without that record.
        if (!t.MAMTable.next())
            t.MAMTable.clearBuffer();
    }
    return true;
}

std::string loginName()
{
    // USER comes first, and an empty one is passed over. getlogin returns null when the process
    // has no login terminal, as under a scheduler, and then the name is empty.
    if (const char* u = std::getenv("USER"); u && *u)
        return u;
    if (const char* u = getlogin(); u)
        return u;
    return "";
}

int statementCommand(const std::vector<std::string>& words, int argc, char** argv)
{
    // Works on a copy, because batchCommand adds other names to the same shared set.
    std::set<std::string> valued = kChoiceOptions;
    valued.insert({"db", "employee", "loan"});
    std::set<std::string> flags = kChoiceFlags;
    flags.insert("help");
    Options o(valued, flags);
    std::string error;
    int exitCode = 0;
    if (!parseCommand(o, words, std::string("tavro statement --db DB --employee CODE --loan NUMBER [choices]\n"
                    "Prints the statement of one loan and ends with GLOBALRESPONSE=1 (exit 0)\n"
                    "or GLOBALRESPONSE=2 when it ended early (exit 2).\n\n") + kChoiceHelp, exitCode))
        return exitCode;
    if (!needDb(o))
        return kExitFailure;
    if (o.value("employee").empty() || o.value("loan").empty()) {
        fail("--employee and --loan are required: the loan to print");
        return kExitFailure;
    }
    // The answers are checked before Qt starts and before the database is opened, so a mistyped
    // choice costs nothing.
    platform::BatchAnswers answers;
    if (!readChoices(o, answers, error)) {
        fail(error);
        return kExitFailure;
    }
    const bool windows = o.value("ui", "batch") == "window";
    // Qt reads the runtime folder and the platform name when the application object is built, so
    // both must be in the environment before that.
    ensureRuntimeDir();
    // The offscreen platform lets a batch statement run without a display. A platform that the
    // user has already chosen is kept.
    if (!windows && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Real windows are widgets and need a QApplication; batch output needs only fonts and
    // painting, for which QGuiApplication is enough. The object is held until the function
    // returns, so it is alive throughout the module's call.
    std::unique_ptr<QGuiApplication> app;
    if (windows)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QGuiApplication>(argc, argv);

    if (!openDb(o))
        return kExitFailure;
    // Needs the open database, and fills the record buffers of this thread, the same one that
    // calls the module below.
    if (!loadLoan(o, error)) {
        fail(error);
        return kExitFailure;
    }
    // --company wins even when its text is empty, because has() is asked and not the value.
    // Without it the system variable Empresa is read, which is why this stands after openDb. The
    // text is cut to 100 characters, and the user name below to 30.
    host::GLO.EMPRESA = platform::utf8Left(
        o.has("company") ? o.value("company")
                         : host::LEERVSV("Empresa", 0, "Empresa", "Texto", "", "", ""),
        100);
    host::GLO.USUARIO = platform::utf8Left(o.has("user") ? o.value("user") : loginName(), 30);
    // Sets the current printer before the call, since that is the one used when no destination is
    // given.
    if (o.has("printer"))
        host::setPrinterDevice(o.value("printer"));

    // With real windows the user answers the dialogs, so the answers read above are checked but
    // not handed over. The user interface must be installed before callModule, which runs the
    // statement to its end.
    if (windows) {
        std::unique_ptr<platform::Ui> ui = platform::makeWindowUi();
        if (!ui) {
            fail("the window form is not available in this build; use --ui batch");
            return kExitFailure;
        }
        platform::installUi(std::move(ui));
    } else {
        platform::installUi(platform::makeBatchUi(answers));
    }

    if (!callModule(error)) {
        fail(error);
        return kExitFailure;
    }
    // Read on the thread that made the call, because GLOBALRESPONSE is part of the thread's state.
    const int response = host::threadState().GLOBALRESPONSE;
    std::printf("GLOBALRESPONSE=%d\n", response);
    std::fflush(stdout);
    // Only a response of 1 counts as printed; any other value gives 2. batchCommand turns these
    // two statuses back into GLOBALRESPONSE texts, so the mapping must stay the same in both.
    return response == 1 ? 0 : 2;
}

int initCommand(const std::vector<std::string>& words)
{
    Options o({"db"}, {"demo", "force", "help"});
    std::string error;
    int exitCode = 0;
    if (!parseCommand(o, words, "tavro init --db DB [--demo] [--force]\n"
                    "Creates the host tables that are missing. --demo adds the demo company;\n"
                    "on a database that already holds loans it refuses unless --force is given,\n"
                    "which first empties every host table.\n", exitCode))
        return exitCode;
    if (!needDb(o) || !openDb(o))
        return kExitFailure;
    // Runs with and without --demo, and before the loans are counted, so that the MSP table is
    // there to be counted.
    if (!host::createSchema(error)) {
        fail(error);
        return kExitFailure;
    }
    if (o.has("demo")) {
        // The number of loans decides what --demo does: with 0 it loads at once, with 5 it
        // refuses, and with 5 and --force it empties the host tables first and then loads.
        const int64_t loans = host::threadState().MSPTable.records();
        if (loans > 0 && !o.has("force")) {
            fail("the database already holds " + std::to_string(loans) +
                 " loans; --demo would mix the demo company into them. Use a new database, or "
                 "--force to empty every host table first");
            return kExitFailure;
        }
        if (loans > 0 && !host::emptyTables(error)) {
            fail(error);
            return kExitFailure;
        }
        if (!loadDemoData(error)) {
            fail(error);
            return kExitFailure;
        }
        std::printf("demo company loaded into %s\n", o.value("db").c_str());
    } else {
        std::printf("host tables ready in %s\n", o.value("db").c_str());
    }
    return 0;
}

int traceCommand(const std::vector<std::string>& words)
{
    Options o({"db"}, {"clear", "help"});
    std::string error;
    int exitCode = 0;
    if (!parseCommand(o, words, "tavro trace --db DB [--clear]\n"
                    "Prints the trace rows (RRU) in the order they were written, or empties them.\n"
                    "The trace is written while the system variable Tavro:Debug is nonzero:\n"
                    "  tavro var --db DB Tavro:Debug 1\n", exitCode))
        return exitCode;
    if (!needDb(o) || !openDb(o))
        return kExitFailure;
    if (o.has("clear")) {
        QSqlQuery q(host::connection());
        if (!q.exec(QStringLiteral("DELETE FROM RRU"))) {
            fail("emptying RRU failed: " + q.lastError().text().toStdString());
            return kExitFailure;
        }
        return 0;
    }
    host::ThreadState& t = host::threadState();
    // The order of ID is the order of writing, without which the trace could not be followed.
    if (!t.RRUTable.setSql("SELECT * FROM RRU ORDER BY ID")) {
        fail("reading RRU failed: " + t.RRUTable.error().text + " " + t.RRUTable.error().driverMessage);
        return kExitFailure;
    }
    while (t.RRUTable.next())
        std::printf("%s\n", platform::clip(t.RRU.LINEA).c_str());
    // next() returns false at the end of the rows as well as on a failure, so only the error tells
    // whether the trace was printed whole.
    if (!t.RRUTable.error().ok()) {
        fail(t.RRUTable.error().text);
        return kExitFailure;
    }
    return 0;
}

int varCommand(const std::vector<std::string>& words)
{
    Options o({"db"}, {"help"});
    std::string error;
    // Calls parse directly and not parseCommand, because the same text answers both --help and a
    // wrong number of words.
    if (!o.parse(words, error)) {
        fail(error);
        return kExitFailure;
    }
    if (o.has("help") || o.positional().empty() || o.positional().size() > 2) {
        std::printf("tavro var --db DB NAME [VALUE]\n"
                    "Prints the system variable NAME, or sets it to VALUE.\n"
                    "  Tavro:Debug  nonzero: the statement writes its trace (see tavro trace)\n"
                    "  Empresa      the company name printed on the statements\n");
        // The text is the same in both cases but the status is not: 0 when help was asked for, 1
        // when the words were wrong, so a script notices the mistake.
        return o.has("help") ? 0 : kExitFailure;
    }
    if (!needDb(o) || !openDb(o))
        return kExitFailure;
    const std::string& name = o.positional()[0];
    // A second word means setting: "Tavro:Debug 1" stores 1 and prints nothing, while
    // "Tavro:Debug" alone goes on to the lookup below.
    if (o.positional().size() == 2) {
        if (!host::setSystemVariable(name, o.positional()[1], error)) {
            fail(error);
            return kExitFailure;
        }
        return 0;
    }
    host::ThreadState& t = host::threadState();
    // The same pattern as in loadLoan: clear the buffer, set the key, and let get() fill in the
    // rest.
    t.VSVTable.clearBuffer();
    t.VSV.NOMBRE = name;
    if (!t.VSVTable.get()) {
        fail("system variable " + name + " is not set; set it with: tavro var --db DB " + name + " VALUE");
        return kExitFailure;
    }
    std::printf("%s\n", t.VSV.VALOR.c_str());
    return 0;
}

// The loans of MSP (of the employee given with --employee), in key order.
bool readLoans(const Options& o, std::vector<host::MSPRecord>& loans)
{
    host::ThreadState& t = host::threadState();
    std::string sql = "SELECT * FROM MSP";
    if (o.has("employee"))
        sql += " WHERE EMPLEADO = " + host::FNSQLFMT(o.value("employee"));
    // Sorting by the key makes the list repeatable and is also the order in which batchCommand
    // starts its statements.
    sql += " ORDER BY EMPLEADO, N_PRESTAMO";
    if (!t.MSPTable.setSql(sql)) {
        fail("reading MSP failed: " + t.MSPTable.error().text + " " + t.MSPTable.error().driverMessage);
        return false;
    }
    // Each next() overwrites the one buffer t.MSP, so every row is copied into the vector before
    // the next is read.
    while (t.MSPTable.next())
        loans.push_back(t.MSP);
    // The loop also ends when a read fails. The rows read until then stay in loans, so a caller
    // must drop the list when this returns false.
    if (!t.MSPTable.error().ok()) {
        fail(t.MSPTable.error().text);
        return false;
    }
    return true;
}

// One child process per loan, at most jobs at once.
int batchCommand(const std::vector<std::string>& words)
{
    // Takes the choices of statement, but has --out and --jobs in place of --loan, since the loans
    // come from the table.
    std::set<std::string> valued = kChoiceOptions;
    valued.insert({"db", "employee", "out", "jobs"});
    std::set<std::string> flags = kChoiceFlags;
    flags.insert("help");
    Options o(valued, flags);
    std::string error;
    int exitCode = 0;
    if (!parseCommand(o, words, std::string("tavro batch --db DB [--employee CODE] --out DIR [--jobs N] [choices]\n"
                    "Prints the statement of every loan (of one employee) into DIR as\n"
                    "EMPLOYEE-LOAN.pdf, N statements at a time, and lists each loan with its\n"
                    "GLOBALRESPONSE. Exit 0 when every statement was produced, 2 otherwise.\n\n") + kChoiceHelp, exitCode))
        return exitCode;
    if (!needDb(o))
        return kExitFailure;
    const std::string out = o.value("out");
    if (out.empty()) {
        fail("--out is required: the folder that receives the statements");
        return kExitFailure;
    }
    int jobs = 1;
    if (o.has("jobs") && !parseInt(o.value("jobs"), 1, 64, jobs)) {
        fail("--jobs takes a whole number from 1 to 64");
        return kExitFailure;
    }
    // Makes only the last folder of the path; the ones above it must exist. A folder that is
    // already there is used as it is.
    if (mkdir(out.c_str(), 0777) != 0 && errno != EEXIST) {
        fail("cannot create the folder " + out + ": " + std::strerror(errno));
        return kExitFailure;
    }
    if (!openDb(o))
        return kExitFailure;
    // The whole list is read before the first child starts, so loans added meanwhile are not
    // printed, and references into the vector stay valid because it no longer grows.
    std::vector<host::MSPRecord> loans;
    if (!readLoans(o, loans))
        return kExitFailure;

    // Every choice is handed on; the destination of each statement is its own PDF.
    std::vector<std::string> passOn;
    // destination and file are left out because each child gets its own, and ui because the
    // children are to run without windows. Each value follows its name as a word of its own, so
    // blanks in it need no quoting.
    for (const std::string& name : kChoiceOptions)
        if (o.has(name) && name != "destination" && name != "file" && name != "ui")
            passOn.insert(passOn.end(), {"--" + name, o.value(name)});
    for (const std::string& name : kChoiceFlags)
        if (o.has(name))
            passOn.push_back("--" + name);

    // Ties a child to its loan: index is the position in both loans and results, which is needed
    // because children end in any order.
    struct Running {
        pid_t pid;
        size_t index;
    };
    std::vector<Running> running;
    // -1 stands for a loan whose child has not been reaped yet; the children's own statuses are
    // never negative.
    std::vector<int> results(loans.size(), -1);
    size_t next = 0;
    // Waits until some child ends, stores and prints its result, and frees its place. Lines
    // therefore come out in the order of finishing, not in the order of the loans.
    auto reap = [&]() {
        int status = 0;
        const pid_t pid = wait(&status);
        for (size_t i = 0; i < running.size(); ++i) {
            if (running[i].pid == pid) {
                // A child ended by a signal has no exit status of its own and is counted as
                // failed.
                results[running[i].index] = WIFEXITED(status) ? WEXITSTATUS(status) : kExitFailure;
                const std::string& e = loans[running[i].index].EMPLEADO;
                const std::string& l = loans[running[i].index].N_PRESTAMO;
                const int code = results[running[i].index];
                std::printf("%s %s %s\n", e.c_str(), l.c_str(),
                            code == 0 ? "GLOBALRESPONSE=1" : code == 2 ? "GLOBALRESPONSE=2" : "failed");
                // What the statement said, indented under its loan; an empty log goes.
                const std::string log = out + "/" + e + "-" + l + ".log";
                // The child has ended, so its log is complete. The name must be built exactly as
                // where the child is started.
                if (FILE* f = std::fopen(log.c_str(), "r")) {
                    char text[1024];
                    bool any = false;
                    while (std::fgets(text, sizeof text, f)) {
                        // Qt's remarks about standard folders say nothing about the loan. They do
                        // not count as content either, so a log that holds nothing else is
                        // removed.
                        if (std::strncmp(text, "QStandardPaths:", 15) == 0)
                            continue;
                        std::printf("    %s", text);
                        any = true;
                    }
                    std::fclose(f);
                    if (!any)
                        std::remove(log.c_str());
                }
                std::fflush(stdout);
                // Erasing shifts the entries behind this one, so the loop is left at once. e and l
                // refer to loans and are not touched by it.
                running.erase(running.begin() + static_cast<long>(i));
                break;
            }
        }
    };
    // The children run the program called tavro in the folder of the running one, so PATH plays no
    // part.
    const std::string self = selfDirectory() + "/tavro";
    while (next < loans.size() || !running.empty()) {
        // Starts a child while a place is free and otherwise waits for one to end. With three
        // loans and two jobs it starts 0 and 1, waits, starts 2, and waits twice more. As jobs is
        // at least 1, the waiting branch is reached only while a child is running.
        if (next < loans.size() && static_cast<int>(running.size()) < jobs) {
            const std::string& e = loans[next].EMPLEADO;
            const std::string& l = loans[next].N_PRESTAMO;
            std::vector<std::string> args = {self, "statement", "--db", o.value("db"), "--employee", e,
                                             "--loan", l, "--destination", "Disco", "--file",
                                             out + "/" + e + "-" + l + ".pdf"};
            args.insert(args.end(), passOn.begin(), passOn.end());
            // cargs points into the strings of args, so args must be complete before this and stay
            // unchanged until the child has started. The null pointer at the end marks the end of
            // the list for posix_spawn.
            std::vector<char*> cargs;
            for (auto& a : args)
                cargs.push_back(a.data());
            cargs.push_back(nullptr);
            // Each statement's messages go to its own log beside its PDF.
            const std::string log = out + "/" + e + "-" + l + ".log";
            posix_spawn_file_actions_t files;
            posix_spawn_file_actions_init(&files);
            // The child's GLOBALRESPONSE line is dropped, because its exit status says the same.
            // Its messages go to the log, which is emptied first so that nothing from an earlier
            // run remains.
            posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&files, STDERR_FILENO, log.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
            pid_t pid = 0;
            const int spawned = posix_spawn(&pid, self.c_str(), &files, nullptr, cargs.data(), environ);
            posix_spawn_file_actions_destroy(&files);
            // posix_spawn returns the error number itself and does not set errno, hence
            // strerror(spawned).
            if (spawned != 0) {
                fail("cannot start " + self + ": " + std::strerror(spawned));
                return kExitFailure;
            }
            running.push_back({pid, next});
            ++next;
        } else {
            reap();
        }
    }
    // One statement that failed or ended early is enough for 2. With no loans at all there is
    // nothing to fail, and the result is 0.
    for (int r : results)
        if (r != 0)
            return 2;
    return 0;
}

int loansCommand(const std::vector<std::string>& words)
{
    Options o({"db", "employee"}, {"help"});
    std::string error;
    int exitCode = 0;
    if (!parseCommand(o, words, "tavro loans --db DB [--employee CODE]\n"
                    "Lists the loans of the MSP table (of one employee): employee, loan, class,\n"
                    "value and description.\n", exitCode))
        return exitCode;
    if (!needDb(o) || !openDb(o))
        return kExitFailure;
    std::vector<host::MSPRecord> loans;
    if (!readLoans(o, loans))
        return kExitFailure;
    // The widths are minimums: a longer code is printed whole and pushes the columns after it to
    // the right.
    for (const host::MSPRecord& m : loans)
        std::printf("%-20s %-12s %-4s %15s  %s\n", m.EMPLEADO.c_str(), m.N_PRESTAMO.c_str(),
                    m.CLASE_PRE.c_str(), platform::formatNumber(m.VALOR, "n15.2").c_str(),
                    m.DESCRIPCION.c_str());
    return 0;
}

}  // namespace

// Kept by hand beside run: a command added there needs its line here too, or nobody will find it.
std::string usage()
{
    return "usage: tavro COMMAND [options]   (tavro COMMAND --help for each)\n"
           "  init      --db DB [--demo]            create the tables; --demo adds sample data\n"
           "  statement --db DB --employee CODE --loan NUMBER [choices]\n"
           "  batch     --db DB [--employee CODE] --out DIR [--jobs N] [choices]\n"
           "  loans     --db DB [--employee CODE]    list the loans\n"
           "  trace     --db DB [--clear]           print (or empty) the RRU rows in order\n"
           "  var       --db DB NAME [VALUE]        read or set a system variable\n"
           "DB is a SQLite file, or postgresql://user@host:port/dbname, or\n"
           "'postgresql://user@/dbname?host=/socket/dir' for a server on a local socket.\n";
}

// argc and argv go to statement alone, because it is the command here that creates a Qt
// application.
int run(const std::string& command, const std::vector<std::string>& words, int argc, char** argv)
{
    if (command == "init")
        return initCommand(words);
    if (command == "statement")
        return statementCommand(words, argc, argv);
    if (command == "batch")
        return batchCommand(words);
    if (command == "trace")
        return traceCommand(words);
    if (command == "loans")
        return loansCommand(words);
    if (command == "var")
        return varCommand(words);
    // The usage goes to standard error as well, so a script that reads standard output does not
    // take it for a result.
    fail("unknown command '" + command + "'");
    std::fputs(usage().c_str(), stderr);
    return kExitFailure;
}

}  // namespace tavro::app
