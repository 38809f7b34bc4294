// The configuration of the tavro application: the settings of the option
// table (app/options.h) read, each layer over the one before, from
//   1. the system's file, /etc/tavro/tavro.conf (TAVRO_SYSTEM_CONFIG names another),
//   2. the user's file, ~/.config/tavro/tavro.conf ($XDG_CONFIG_HOME/tavro/tavro.conf),
//   3. the environment, TAVRO_DB, TAVRO_DESTINATION, ... (app::environmentName),
// and then the command line over all of them (CommandLine::value). The
// files are INI files read through QSettings, keys named as the long options
// (db = demo.db), at the top of the file, before any [section]; the user's
// file also keeps the database the clerk's window opened last (key
// "database"), which only the window reads.
//
// A file that someone other than its owner may change is refused (as ssh
// refuses its configuration); so is a file others may read that holds a
// password in a URI, and a secret file (db-password-file, ...) that others
// may read (as libpq refuses ~/.pgpass).
//
// Read once per process, on the thread that runs the command.
#pragma once

#include <string>
#include <vector>

namespace tavro::app {

// A setting's value and where it comes from: "file:/etc/tavro/tavro.conf",
// "env:TAVRO_DB" (the command line is CommandLine's to tell).
struct ConfiguredValue {
    std::string name;
    std::string value; // a flag's is "true" or "false"
    std::string origin;
};

// Reads the three layers (once; later calls give the first answer). False,
// with error naming the file or variable and what to do, for a file that is
// refused or cannot be read, an unknown key, or a flag whose value is not
// true or false.
bool loadConfiguration(std::string& error);
// The value the layers give the setting name; nullptr when none sets it.
const ConfiguredValue* configuredValue(const std::string& name);

std::string systemConfigurationPath();
std::string userConfigurationPath();

// A value as it may be shown: a URI without its password.
std::string shownValue(const std::string& name, const std::string& value);

} // namespace tavro::app
