// The option table of the application (app/options.h) against everything
// that names options: the parser and --help of each command, the manual
// page's synopsis, the bash completion and the README's command summary. An
// option added to one and not to the others fails here.
#include "app/options.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace tavro::test {
namespace {

using Names = std::set<std::string>;

std::string source(const std::string& path)
{
    return std::string(std::getenv("TAVRO_SOURCE_DIR")) + "/" + path;
}

// The options of command; with only, those of one group.
Names tableNames(const std::string& command, std::optional<app::Group> only = {})
{
    Names names;
    for (const app::Option* o : app::optionsOf(command))
        if (!only || o->group == *only)
            names.insert(o->name);
    return names;
}

Names settingNames(const std::string& command)
{
    Names names;
    for (const app::Option* o : app::optionsOf(command))
        if (o->setting != app::Setting::None)
            names.insert(o->name);
    return names;
}

// Every "--name" (or, in the manual, "\-\-name") in text.
Names optionsIn(const std::string& text)
{
    Names names;
    const std::regex option(R"((?:--|\\-\\-)([a-z]+(?:(?:-|\\-)[a-z]+)*))");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        names.insert(std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
    return names;
}

std::string join(const Names& names)
{
    std::string text;
    for (const std::string& n : names)
        text += " " + n;
    return text;
}

TEST(OptionTableTest, EachCommandsParserAndHelpTakeExactlyItsOptions)
{
    for (const std::string& command : app::commandNames()) {
        SCOPED_TRACE(command);
        const RunResult help = runTavro({ command, "--help" });
        ASSERT_EQ(help.exit, 0) << help.out;
        // The option lines of the help: "  --name ..." after "options:".
        Names listed;
        std::istringstream lines(help.out.substr(help.out.find("options:")));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("  --", 0) == 0)
                listed.insert(line.substr(4, line.find_first_of(" \n", 4) - 4));
        listed.erase("help");
        EXPECT_EQ(join(listed), join(tableNames(command)));
        // The parser takes each one (--help then ends the command at once).
        for (const app::Option* o : app::optionsOf(command)) {
            std::vector<std::string> args = { command, std::string("--") + o->name };
            if (o->value)
                args.push_back("x");
            args.push_back("--help");
            const RunResult r = runTavro(args);
            EXPECT_EQ(r.exit, 0) << o->name << ": " << r.out;
        }
    }
    // A word that no command takes is refused.
    const RunResult r = runTavro({ "statement", "--jobs", "2" });
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.out.find("unknown option --jobs; tavro statement takes --db,"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("(--jobs is an option of tavro batch)"), std::string::npos) << r.out;
}

// The manual's synopsis of each command (.SY "tavro NAME" ... .YS) names
// each of its options; [choices] stands for the choices, [mail] for the
// e-mail settings and [settings] for the settings. Every option the manual names is one of the
// table.
TEST(OptionTableTest, TheManualPagesSynopsisNamesEachCommandsOptions)
{
    const std::string page = readFile(source("app/tavro.1"));
    ASSERT_FALSE(page.empty());
    for (const std::string& command : app::commandNames()) {
        SCOPED_TRACE(command);
        const std::string head = ".SY \"tavro " + command;
        const size_t at = page.find(head);
        ASSERT_NE(at, std::string::npos) << "no synopsis of tavro " << command;
        const std::string synopsis = page.substr(at, page.find(".YS", at) - at);
        Names named = optionsIn(synopsis);
        if (synopsis.find("[ choices ]") != std::string::npos)
            for (const std::string& n : tableNames(command, app::Group::Choice))
                named.insert(n);
        if (synopsis.find("[ mail ]") != std::string::npos)
            for (const std::string& n : tableNames(command, app::Group::Mail))
                named.insert(n);
        if (synopsis.find("[ settings ]") != std::string::npos)
            for (const std::string& n : settingNames(command))
                named.insert(n);
        EXPECT_EQ(join(named), join(tableNames(command)));
    }
    Names known = { "help", "version" };
    for (const app::Option& o : app::optionTable())
        known.insert(o.name);
    for (const std::string& n : optionsIn(page))
        EXPECT_TRUE(known.count(n)) << "the manual names --" << n << ", which no command takes";
}

// What the completion offers after each command, and for the options whose
// values are a list of words, those words.
TEST(OptionTableTest, CompletionOffersEachCommandsOptionsAndTheirWords)
{
    const std::string script = shellQuote(source("app/tavro.bash-completion"));
    for (const std::string& command : app::commandNames()) {
        SCOPED_TRACE(command);
        const RunResult r
            = runShell("bash -c 'source " + script + " && _tavro_options " + command + "'");
        ASSERT_EQ(r.exit, 0);
        Names offered = optionsIn(r.out);
        offered.erase("help");
        EXPECT_EQ(join(offered), join(tableNames(command)));
        for (const app::Option* o : app::optionsOf(command)) {
            if (o->completion != app::Completion::Words)
                continue;
            const RunResult words
                = runShell("bash -c 'source " + script + " && COMP_WORDS=(tavro " + command + " --"
                    + o->name + " \"\") && COMP_CWORD=3 && _tavro && echo \"${COMPREPLY[*]}\"'");
            EXPECT_EQ(words.out, std::string(o->words) + "\n") << o->name;
        }
    }
}

// The README's summary of the commands ("tavro NAME ..." lines of the block
// under "The host application") names only options its command takes.
TEST(OptionTableTest, TheReadmesCommandSummaryNamesOnlyOptionsOfItsCommand)
{
    const std::string readme = readFile(source("README.md"));
    const size_t at = readme.find("## The host application");
    ASSERT_NE(at, std::string::npos);
    const size_t open = readme.find("```\n", at) + 4;
    std::istringstream block(readme.substr(open, readme.find("```", open) - open));
    std::string command;
    int lines = 0;
    for (std::string line; std::getline(block, line);) {
        std::smatch m;
        if (std::regex_search(line, m, std::regex(R"(^tavro (\w+))")))
            command = m[1];
        ASSERT_FALSE(command.empty()) << line;
        for (const std::string& n : optionsIn(line))
            EXPECT_NE(app::findOption(command, n), nullptr) << "tavro " << command << " --" << n;
        ++lines;
    }
    EXPECT_GE(lines, static_cast<int>(app::commandNames().size()));
}

} // namespace
} // namespace tavro::test
