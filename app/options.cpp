/*
 * Keeps the program's long options as one constant table and answers questions about it: which row
 * a command means by a name, which options can also be settings, what their environment variables
 * are called, and what the help prints. A name may stand in several rows when commands need
 * different help or values, as format does for loans and audit, so a look-up needs the command as
 * well as the name. The functions that return rows give pointers into the table, which is not
 * changed after it is built. Table order carries through to the lists and the help.
 */
#include "app/options.h"

#include "app/texts.h"
#include "platform/translations.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace tavro::app {

namespace {

// Every command that opens the host database.
#define TAVRO_DB_COMMANDS "init statement batch loans trace var audit recipients window config"

// clang-format off
const std::vector<Option> kOptions = {
    { "db", "DB", TAVRO_DB_COMMANDS,
        QT_TRANSLATE_NOOP("Tavro", "the host database: a SQLite file, or a PostgreSQL URI\n"
                                   "(postgresql://user@host:port/dbname)"),
        Setting::Uri, Completion::File },
    { "db-password-file", "FILE", TAVRO_DB_COMMANDS,
        QT_TRANSLATE_NOOP("Tavro", "a file that holds the PostgreSQL password alone\n"
                                   "(readable by its owner only, as ~/.pgpass)"),
        Setting::SecretFile, Completion::File },
    { "demo", nullptr, "init", QT_TRANSLATE_NOOP("Tavro", "add the demo company") },
    { "force", nullptr, "init",
        QT_TRANSLATE_NOOP("Tavro", "with --demo on a database that holds loans: empty every\n"
                                   "host table first") },
    { "employee", "CODE", "statement batch loans audit",
        QT_TRANSLATE_NOOP("Tavro", "the employee's code (batch, loans, audit: only this employee)"),
        Setting::None, Completion::Employee },
    { "loan", "NUMBER", "statement", QT_TRANSLATE_NOOP("Tavro", "the loan's number"),
        Setting::None, Completion::Loan },
    { "out", "DIR", "batch",
        QT_TRANSLATE_NOOP("Tavro", "the folder that receives the statements (made when missing)"),
        Setting::None, Completion::Folder },
    { "jobs", "N", "batch", QT_TRANSLATE_NOOP("Tavro", "worker processes (1 to 64, default 1)") },
    { "shard", "K/N", "batch",
        QT_TRANSLATE_NOOP("Tavro", "only the loans of share K of N (1 <= K <= N), by a hash of\n"
                                   "the codes: N shards print every loan exactly once") },
    { "resume", nullptr, "batch",
        QT_TRANSLATE_NOOP("Tavro", "leave out the loans that the manifest records as delivered\n"
                                   "with their files unchanged; the choices that shape the files\n"
                                   "must be those the manifest records, else the batch ends (1)") },
    { "redo-changed", nullptr, "batch",
        QT_TRANSLATE_NOOP("Tavro", "with --resume: print again the loans made with other\n"
                                   "choices; once one is delivered again, its old files that the\n"
                                   "new statement does not replace are removed") },
    { "timeout", "SECONDS", "batch",
        QT_TRANSLATE_NOOP("Tavro", "longest time for one statement (1 to 86400, default 600); a\n"
                                   "worker that takes longer is replaced and its loan fails") },
    { "retry-for", "SECONDS", "batch",
        QT_TRANSLATE_NOOP("Tavro", "how long a lost database is waited for (default 300, 0: not\n"
                                   "at all); the statements it cut short are printed again once\n"
                                   "it is back") },
    { "format", "table|csv|csv-raw|json", "loans",
        QT_TRANSLATE_NOOP("Tavro", "table: aligned columns for reading (the default); csv:\n"
                                   "comma-separated, a text that begins with = + - @, a tab or a\n"
                                   "carriage return gets a leading ' so that a spreadsheet shows\n"
                                   "it as text; csv-raw: the same without that guard, the\n"
                                   "database's bytes; json: an array of objects, one per loan"),
        Setting::None, Completion::Words, "table csv csv-raw json" },
    { "since", "DATE", "audit",
        QT_TRANSLATE_NOOP("Tavro", "the statements from that UTC date (2026-12-01) or time\n"
                                   "(2026-12-01T08:30) on") },
    { "format", "table|csv|json", "audit",
        QT_TRANSLATE_NOOP("Tavro", "table: aligned columns for reading (the default); csv:\n"
                                   "every column, comma-separated, a field that a spreadsheet\n"
                                   "would take for a formula begins with '; json: an array of\n"
                                   "objects keyed by the column names"),
        Setting::None, Completion::Words, "table csv json" },
    { "clear", nullptr, "trace", QT_TRANSLATE_NOOP("Tavro", "empty the trace instead of printing it") },
    { "show-origin", nullptr, "config",
        QT_TRANSLATE_NOOP("Tavro", "say before each setting where its value comes from") },

    // The choices: they answer the destination dialog, the preview and the
    // stop message when no window is shown.
    { "destination", "WORD", "statement batch config",
        QT_TRANSLATE_NOOP("Tavro", "Disco (a PDF file), MetaFile (page images and their index),\n"
                                   "Archivo, Correo (e-mail to the employee), or printer (the\n"
                                   "current printer, the default)"),
        Setting::Value, Completion::Words, "Disco MetaFile Archivo Correo printer", Group::Choice },
    { "file", "TEXT", "statement",
        QT_TRANSLATE_NOOP("Tavro", "Disco: the output file (- for standard output); MetaFile:\n"
                                   "the file stem"),
        Setting::None, Completion::File, nullptr, Group::Choice },
    { "file", "PREFIX", "batch",
        QT_TRANSLATE_NOOP("Tavro", "put PREFIX- before every file name (letters, digits, _ and -)"),
        Setting::None, Completion::None, nullptr, Group::Choice },
    { "generic-printer", "NAME", "statement batch config",
        QT_TRANSLATE_NOOP("Tavro", "printer used for Disco"), Setting::Value, Completion::Printer,
        nullptr, Group::Choice },
    { "printer", "NAME", "statement batch config",
        QT_TRANSLATE_NOOP("Tavro", "the current printer before the call"), Setting::Value,
        Completion::Printer, nullptr, Group::Choice },
    { "copies", "N", "statement batch config",
        QT_TRANSLATE_NOOP("Tavro", "number of copies (1 to 999)"), Setting::Value,
        Completion::None, nullptr, Group::Choice },
    { "font", "FACE,SIZE[,COLOR[,STYLE]]", "statement batch config",
        QT_TRANSLATE_NOOP("Tavro", "one font for the whole report"), Setting::Value,
        Completion::None, nullptr, Group::Choice },
    { "landscape", nullptr, "statement batch config",
        QT_TRANSLATE_NOOP("Tavro", "print in landscape"), Setting::Value, Completion::None,
        nullptr, Group::Choice },
    { "no-choice", nullptr, "statement batch",
        QT_TRANSLATE_NOOP("Tavro", "leave the destination dialog without a choice"),
        Setting::None, Completion::None, nullptr, Group::Choice },
    { "preview", "print|close", "statement batch config",
        QT_TRANSLATE_NOOP("Tavro", "the answer of the preview (default: print)"), Setting::Value,
        Completion::Words, "print close", Group::Choice },
    { "on-stop", "continue|exit", "statement batch config",
        QT_TRANSLATE_NOOP("Tavro", "the answer of a stop message (default: continue)"),
        Setting::Value, Completion::Words, "continue exit", Group::Choice },
    { "company", "TEXT", "statement batch config",
        QT_TRANSLATE_NOOP("Tavro", "company name (default: system variable Empresa)"),
        Setting::Value, Completion::None, nullptr, Group::Choice },
    { "user", "TEXT", "statement batch config",
        QT_TRANSLATE_NOOP("Tavro", "user name (default: the login name)"), Setting::Value,
        Completion::None, nullptr, Group::Choice },
    { "mam", "CODE", "statement batch config",
        QT_TRANSLATE_NOOP("Tavro", "the MAM record printed in the page header (default: the\n"
                                   "first)"),
        Setting::Value, Completion::None, nullptr, Group::Choice },
    { "ui", "batch|window", "statement",
        QT_TRANSLATE_NOOP("Tavro", "answers from these options, or real windows (default: batch)"),
        Setting::None, Completion::Words, "batch window", Group::Choice },

    { "out", "DIR", "statement",
        QT_TRANSLATE_NOOP("Tavro", "with --destination Correo --dry-run: the folder of the .eml"),
        Setting::None, Completion::Folder },

    // E-mail (--destination Correo).
#define TAVRO_MAIL_COMMANDS "statement batch config"
    { "smtp-url", "URL", TAVRO_MAIL_COMMANDS,
        QT_TRANSLATE_NOOP("Tavro", "smtp://HOST[:PORT] (STARTTLS required) or\n"
                                   "smtps://HOST[:PORT]"),
        Setting::Uri, Completion::None, nullptr, Group::Mail },
    { "smtp-user", "NAME", TAVRO_MAIL_COMMANDS,
        QT_TRANSLATE_NOOP("Tavro", "the account of the mail server (AUTH)"), Setting::Value,
        Completion::None, nullptr, Group::Mail },
    { "smtp-password-file", "FILE", TAVRO_MAIL_COMMANDS,
        QT_TRANSLATE_NOOP("Tavro", "its password, on the first line of FILE (readable by you\n"
                                   "alone)"),
        Setting::SecretFile, Completion::File, nullptr, Group::Mail },
    { "smtp-ca-file", "FILE", TAVRO_MAIL_COMMANDS,
        QT_TRANSLATE_NOOP("Tavro", "the certificate authorities of the server (default: the\n"
                                   "system's)"),
        Setting::Path, Completion::File, nullptr, Group::Mail },
    { "smtp-timeout", "SECONDS", TAVRO_MAIL_COMMANDS,
        QT_TRANSLATE_NOOP("Tavro", "longest time for one message (default 60)"), Setting::Value,
        Completion::None, nullptr, Group::Mail },
    { "mail-from", "ADDRESS", TAVRO_MAIL_COMMANDS,
        QT_TRANSLATE_NOOP("Tavro", "the sender, 'Name <address>' or an address"), Setting::Value,
        Completion::None, nullptr, Group::Mail },
    { "mail-rate", "N", TAVRO_MAIL_COMMANDS,
        QT_TRANSLATE_NOOP("Tavro", "at most N messages a minute (default: no limit)"),
        Setting::Value, Completion::None, nullptr, Group::Mail },
    { "mail-retries", "N", TAVRO_MAIL_COMMANDS,
        QT_TRANSLATE_NOOP("Tavro", "attempts more after a 4xx answer (0 to 10, default 3)"),
        Setting::Value, Completion::None, nullptr, Group::Mail },
    { "mail-backoff", "SECONDS", TAVRO_MAIL_COMMANDS,
        QT_TRANSLATE_NOOP("Tavro", "wait before the first retry, doubled for each next (default\n"
                                   "5)"),
        Setting::Value, Completion::None, nullptr, Group::Mail },
    { "recipients", "FILE.csv", TAVRO_MAIL_COMMANDS,
        QT_TRANSLATE_NOOP("Tavro", "addresses (EMPLEADO,CORREO[,CLAVE]) in place of\n"
                                   "CORREO_EMPLEADO"),
        Setting::Path, Completion::File, nullptr, Group::Mail },
    { "pdf-password-rule", "employee|recipients", TAVRO_MAIL_COMMANDS,
        QT_TRANSLATE_NOOP("Tavro", "the PDF's password: the employee's code (default) or the\n"
                                   "CLAVE column of the recipients"),
        Setting::Value, Completion::Words, "employee recipients", Group::Mail },
    { "dry-run", nullptr, "statement batch",
        QT_TRANSLATE_NOOP("Tavro", "write each message as an .eml file into --out, send nothing"),
        Setting::None, Completion::None, nullptr, Group::Mail },
    { "resend-unknown", nullptr, "batch",
        QT_TRANSLATE_NOOP("Tavro", "with --resume: send again the messages whose fate is unknown"),
        Setting::None, Completion::None, nullptr, Group::Mail },
#undef TAVRO_MAIL_COMMANDS
};
// clang-format on

#undef TAVRO_DB_COMMANDS

// Tells whether the row's space-separated command list holds this command. Whole words are
// compared, so a part of a name does not match: "batch-worker" is not found in "statement batch",
// nor is "state". An empty command matches no row, because the stream yields no empty words.
bool takes(const Option& o, const std::string& command)
{
    std::istringstream words(o.commands);
    std::string word;
    while (words >> word)
        if (word == command)
            return true;
    return false;
}

} // namespace

// Gives the whole table, repeated names included, so a caller that looks for a name alone may meet
// the row of another command. findOption is the look-up that takes the command into account.
const std::vector<Option>& optionTable()
{
    return kOptions;
}

const std::vector<std::string>& commandNames()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid for
    // callers that keep it. The list is written by hand and is not derived from the command words
    // in the table; a change in one does not reach the other.
    static const std::vector<std::string> names
        = { "init", "statement", "batch", "loans", "trace", "var", "audit", "window", "config" };
    return names;
}

// Finds the row that this command means by a name, given without its leading dashes. For "audit"
// and "format" the loans row has the right name but does not list audit, so the search goes on to
// the row whose value is table|csv|json. Null means that the name is unknown or belongs to other
// commands only, as "jobs" does for statement. The first match wins, so two rows with the same
// name must not share a command: the second would never be found, though the help would print
// both.
const Option* findOption(const std::string& command, const std::string& name)
{
    for (const Option& o : kOptions)
        if (name == o.name && takes(o, command))
            return &o;
    return nullptr;
}

// Collects the rows of one command in table order, which is also the order of the lines within a
// help section; moving a row in the table moves its line in the help. The pointers refer to the
// table itself, so the caller frees nothing. An unknown command gives an empty list, not an error.
std::vector<const Option*> optionsOf(const std::string& command)
{
    std::vector<const Option*> rows;
    for (const Option& o : kOptions)
        if (takes(o, command))
            rows.push_back(&o);
    return rows;
}

// Collects the options that may also be given as settings, one row for each name, in table order.
// Unlike optionsOf it does not look at commands, so the result is the same whichever command is
// running.
std::vector<const Option*> settings()
{
    std::vector<const Option*> rows;
    for (const Option& o : kOptions) {
        // Options marked None, such as employee, loan and dry-run, are left out of the settings
        // and can be told apart by this mark alone.
        if (o.setting == Setting::None)
            continue;
        // A setting is known by its name, so the first row with a name stands for it and the help,
        // value and kind of a later one would not be seen here. The names are C strings; one side
        // is made a std::string so that the characters are compared and not the addresses.
        const bool seen = std::any_of(rows.begin(), rows.end(),
            [&](const Option* r) { return std::string(r->name) == o.name; });
        if (!seen)
            rows.push_back(&o);
    }
    return rows;
}

// Derives the environment variable from an option's name: "mail-rate" becomes TAVRO_MAIL_RATE.
// Dashes turn into underscores because a shell does not accept a dash in a variable's name. Two
// options whose names differ only in letter case, or in a dash against an underscore, would share
// one variable, so such a pair must not enter the table.
std::string environmentName(const std::string& name)
{
    std::string env = "TAVRO_";
    // toupper is defined only for EOF and the values of an unsigned char, so a plain char, which
    // may be negative, is converted first.
    for (char c : name)
        env += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return env;
}

// Builds the option part of a command's help from the table, in up to three sections: the
// command's own options, the choices and the e-mail options. The texts are translated when this
// runs, not when the table is built, so the translations must be loaded before the call.
std::string optionHelp(const std::string& command)
{
    // "  --name VALUE" in a column of 26, the text beside it; a longer
    // name puts the text on the next line.
    constexpr size_t kColumn = 26;
    // Formats the rows of one group and returns an empty string when the command has none, which
    // the code below uses to drop a section. A row whose group is not asked for below would not
    // show in the help, so a new group needs a call of its own.
    auto lines = [&](Group group) {
        std::string out;
        for (const Option* o : optionsOf(command)) {
            if (o->group != group)
                continue;
            std::string head = std::string("  --") + o->name;
            // A flag has a null value, and its head ends with the name.
            if (o->value)
                head += std::string(" ") + o->value;
            // The table holds the source text, only marked for translation; this looks up the
            // user's language. The name and the value word are printed as they stand in the table.
            const std::string text = platform::translate("Tavro", o->help).toStdString();
            // At least two spaces must part the head from its text, so a head of up to 24
            // characters stays on the line. "  --smtp-timeout SECONDS" has exactly 24 and gets two
            // spaces; "  --smtp-password-file FILE" has 27, so its text starts on the next line,
            // after 26 spaces. The test also keeps the subtraction from going below zero, which
            // would wrap round in an unsigned type and ask for a huge string.
            head += head.size() + 2 > kColumn ? "\n" + std::string(kColumn, ' ')
                                              : std::string(kColumn - head.size(), ' ');
            std::string indented;
            // Each line break inside a help text is followed by 26 spaces, so the continued lines
            // stand under the first. The texts carry no break at their end, since the one that
            // closes the entry is added below.
            for (char c : text)
                indented += c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, c);
            out += head + indented + "\n";
        }
        return out;
    };
    // This section is always printed, because the help line belongs to it even when the group is
    // empty. That line is aligned by hand within its text, so a change of kColumn has to be made
    // there too, and in its translations.
    std::string help = Tavro::tr("options:\n").toStdString() + lines(Group::Command)
        + Tavro::tr("  -h, --help              this help\n").toStdString();
    // The section is built before its heading is added, so that no heading stands without options
    // under it. The same goes for the e-mail section.
    const std::string choices = lines(Group::Choice);
    if (!choices.empty())
        help += Tavro::tr("choices (they answer the destination dialog and the preview in batch "
                          "form):\n")
                    .toStdString()
            + choices;
    const std::string mail = lines(Group::Mail);
    if (!mail.empty())
        help += Tavro::tr("e-mail (--destination Correo):\n").toStdString() + mail;
    return help;
}

} // namespace tavro::app
