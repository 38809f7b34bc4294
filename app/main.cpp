// tavro: the payroll host application. Creates or opens the host database,
// loads a loan into MSP, loads the statement module and calls TAVRO@F.
//
//   tavro init      --db DB [--demo] [--force]
//   tavro statement --db DB --employee CODE --loan NUMBER [choices]
//   tavro batch     --db DB [--employee CODE] --out DIR [--jobs N] [choices]
//   tavro loans     --db DB [--employee CODE] [--format table|csv|csv-raw|json]
//   tavro trace     --db DB [--clear]
//   tavro var       --db DB NAME [VALUE]
//   tavro audit     --db DB [--since DATE] [--employee CODE] [--format table|csv|json]
//   tavro recipients --db DB import FILE.csv | list
//   tavro window    [--db DB]
//   tavro config    list [--show-origin]
//   tavro           the clerk's window where there is a display, else the usage
#include "app/app_windows.h"
#include "app/batch_worker.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "platform/translations.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kUsage = QT_TRANSLATE_NOOP("Tavro",
    "usage: tavro COMMAND [options]   (tavro COMMAND --help for each)\n"
    "  init      --db DB [--demo] [--force]  create the tables; --demo adds sample data\n"
    "  statement --db DB --employee CODE --loan NUMBER [choices]\n"
    "  batch     --db DB [--employee CODE] --out DIR [--jobs N] [--shard K/N] [--resume]\n"
    "            [--timeout SECONDS] [choices]\n"
    "  loans     --db DB [--employee CODE] [--format table|csv|csv-raw|json]  list the loans\n"
    "  trace     --db DB [--clear]           print (or empty) the RRU rows in order\n"
    "  var       --db DB NAME [VALUE]        read or set a system variable\n"
    "  audit     --db DB [--since DATE] [--employee CODE]   who printed which statement\n"
    "  recipients --db DB import FILE.csv | list   the employees' e-mail addresses\n"
    "  window    [--db DB]                   the clerk's window (also tavro alone, on a "
    "desktop)\n"
    "  config    list [--show-origin]        the settings and where they come from\n"
    "  --version                             the version of tavro\n"
    "DB is a SQLite file, or postgresql://user@host:port/dbname, or\n"
    "'postgresql://user@/dbname?host=/socket/dir' for a server on a local socket.\n"
    "Settings such as --db may come from /etc/tavro/tavro.conf, ~/.config/tavro/tavro.conf\n"
    "and TAVRO_DB, ...: see tavro config --help.\n");

// Overwrites the password of a PostgreSQL URI among the words with 'x', in
// the process's own argument area, so that ps and /proc/PID/cmdline no
// longer show it once the words are copied; the process keeps its copy.
void hidePasswords(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        char* word = argv[i];
        char* scheme = std::strstr(word, "://");
        if (!scheme || !std::strstr(word, "postgres"))
            continue;
        char* authority = scheme + 3;
        const size_t length = std::strcspn(authority, "/?#");
        char* at = nullptr;
        for (char* p = authority; p < authority + length; ++p)
            if (*p == '@')
                at = p;
        char* colon
            = at ? static_cast<char*>(std::memchr(authority, ':', at - authority)) : nullptr;
        if (colon)
            std::memset(colon + 1, 'x', at - colon - 1);
        for (char* p = std::strstr(authority, "password="); p; p = std::strstr(p, "password=")) {
            p += 9;
            while (*p && *p != '&' && *p != '#')
                *p++ = 'x';
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tavro::app;
    // A statement's page buffers (a page's image, its PDF content) of some
    // hundred kilobytes come and go with every page: kept in the heap, not
    // mapped and unmapped each time, they cost no page faults after the
    // first page (half the faults of a long statement, 5 % of its time).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // The application's own texts in the user's language, from the start:
    // also a message that no window can be shown comes in it.
    tavro::platform::loadTranslations();
    const std::string usage = tavro::platform::translate("Tavro", kUsage).toStdString();
    Words words(argv + 1, argv + argc);
    hidePasswords(argc, argv);
    // Started from the desktop, or alone in a terminal of a desktop session;
    // not where windows would be shown to nobody (QT_QPA_PLATFORM=offscreen).
    // The windows library is loaded only here and for the commands that show windows.
    if (words.empty() && windowSystemOffered(argc, argv))
        return runWindowCommand(words, argc, argv, usage.c_str());
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        std::fputs(usage.c_str(), words.empty() ? stderr : stdout);
        return words.empty() ? kExitFailure : 0;
    }
    if (words[0] == "--version") {
        std::printf("tavro %s\n", TAVRO_VERSION);
        return 0;
    }
    const std::string command = words[0];
    words.erase(words.begin());
    if (command == "init")
        return initCommand(words);
    if (command == "statement")
        return statementCommand(words, argc, argv);
    if (command == "batch")
        return batchCommand(words, argc, argv);
    if (command == "loans")
        return loansCommand(words);
    if (command == "trace")
        return traceCommand(words);
    if (command == "var")
        return varCommand(words);
    if (command == "audit")
        return auditCommand(words);
    if (command == "recipients")
        return recipientsCommand(words);
    if (command == "window")
        return runWindowCommand(words, argc, argv);
    if (command == "config")
        return configCommand(words);
    if (command == "batch-worker") // started by tavro batch, not by hand
        return batchWorkerCommand(words, argc, argv);
    fail(tavro::platform::translate("Tavro",
        "unknown command '%1'; the commands are init, statement, batch, loans, trace, var, audit, "
        "recipients, window and config")
             .arg(QString::fromStdString(command))
             .toStdString());
    std::fputs(usage.c_str(), stderr);
    return kExitFailure;
}
