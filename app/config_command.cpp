// tavro config list: the settings as the configuration's layers and the
// command line give them, and with --show-origin where each comes from.
#include "app/command_line.h"
#include "app/commands.h"
#include "app/configuration.h"
#include "app/options.h"
#include "app/texts.h"

#include <cstdio>

namespace tavro::app {

// Prints one line for each setting that has a value, in the order of settings(). Help and wrong
// usage end in parseCommand, which leaves the status to return in exitCode.
int configCommand(const Words& words)
{
    CommandLine o("config", { "ACTION" }, 1);
    int exitCode = 0;
    if (!parseCommand(o, words,
            Tavro::tr("tavro config list [--show-origin] [settings]\n"
                      "Prints every setting that has a value, as key=value. A setting is read "
                      "from,\n"
                      "each over the one before: the system's file (%1), the user's\n"
                      "file (%2), the variables TAVRO_DB, TAVRO_DESTINATION, ...\n"
                      "and the command line. The files are INI files with the keys at the top: "
                      "db = demo.db.\n"
                      "A password is never printed.\n")
                .arg(q(systemConfigurationPath()), q(userConfigurationPath()))
                .toStdString(),
            exitCode))
        return exitCode;
    if (o.positional()[0] != "list") {
        fail(Tavro::tr("tavro config takes list, not '%1'; see tavro config --help")
                 .arg(q(o.positional()[0]))
                 .toStdString());
        return kExitFailure;
    }
    const bool origins = o.has("show-origin");
    for (const Option* s : settings()) {
        // A setting without a value is left out, so the list never shows an empty default for it.
        if (!o.has(s->name))
            continue;
        // An option that takes no value prints as true. The others pass through shownValue, which
        // takes the password out of a URI before it reaches the output.
        const std::string value = s->value ? shownValue(s->name, o.value(s->name)) : "true";
        // The origin goes before a tab, for example env:TAVRO_DB, then the tab, then db=demo.db.
        if (origins)
            std::printf("%s\t", o.origin(s->name).c_str());
        std::printf("%s=%s\n", s->name, value.c_str());
    }
    return 0;
}

} // namespace tavro::app
