/*
 * Builds one map from setting names to values and origins out of the system's file, the user's
 * file and the environment, read in that order so that a later layer replaces an earlier entry.
 * loadConfiguration fills the shared Loaded once, and configuredValue only looks into it, so it
 * finds nothing before a successful load. Values from files and variables alike pass through
 * setValue, which normalises switches and expands home paths. The first error ends the reading and
 * empties the map, so a half-read configuration is not used.
 */
#include "app/configuration.h"

#include "app/options.h"
#include "app/texts.h"
#include "host/database.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace tavro::app {

namespace {

// The key under which the clerk's window keeps the database it opened last.
constexpr const char* kWindowDatabaseKey = "database";

// The outcome of the one load: done is set after a failure too, and values stays empty unless ok
// is true.
struct Loaded {
    bool done = false;
    bool ok = false;
    std::string error;
    std::map<std::string, ConfiguredValue> values;
};

// Built at the first call and kept until the process ends. The contents have no lock, so they rely
// on being used from one thread.
Loaded& loaded()
{
    static Loaded l;
    return l;
}

// Keeps the permission bits and drops the file type: 0100664 becomes "0664".
std::string mode(const struct stat& st)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

// Expands only a leading "~/": with HOME=/home/u, "~/demo.db" becomes "/home/u/demo.db". A form
// such as "~other/x" stays as it is, and so does every value when HOME is unset or empty.
std::string home(const std::string& value)
{
    if (value.rfind("~/", 0) != 0)
        return value;
    const char* h = std::getenv("HOME");
    return h && *h ? std::string(h) + value.substr(1) : value;
}

// A password is found by difference: a value that withoutPassword leaves unchanged holds none.
bool holdsPassword(const std::string& value)
{
    return host::withoutPassword(value) != value;
}

// "true" or "false" for the words a file or a variable may use; empty for another.
std::string flagValue(const std::string& word)
{
    const QString w = q(word).trimmed().toLower();
    if (w == QLatin1String("true") || w == QLatin1String("yes") || w == QLatin1String("on")
        || w == QLatin1String("1"))
        return "true";
    if (w == QLatin1String("false") || w == QLatin1String("no") || w == QLatin1String("off")
        || w == QLatin1String("0"))
        return "false";
    return {};
}

// The value of a setting as read from origin; false with error for a flag
// that is neither true nor false.
bool setValue(const Option& o, std::string value, const std::string& origin,
    std::map<std::string, ConfiguredValue>& values, std::string& error)
{
    // A switch is stored only as "true" or "false", whatever the spelling: " Yes " is trimmed,
    // lowered and kept as "true".
    if (!o.value) {
        const std::string flag = flagValue(value);
        if (flag.empty()) {
            error = Tavro::tr("%1 sets %2 to '%3'; a switch is true or false")
                        .arg(q(origin), q(o.name), q(value))
                        .toStdString();
            return false;
        }
        value = flag;
    } else if (o.setting == Setting::Path || o.setting == Setting::SecretFile
        || o.setting == Setting::Uri) {
        value = home(value);
    }
    // Replaces the whole entry, so value and origin always belong to the same layer.
    values[o.name] = ConfiguredValue { o.name, value, origin };
    return true;
}

std::string knownKeys()
{
    std::string keys;
    for (const Option* o : settings())
        keys += (keys.empty() ? "" : ", ") + std::string(o->name);
    return keys;
}

// One file's settings over values. A file that is not there sets nothing.
bool readFile(
    const std::string& path, std::map<std::string, ConfiguredValue>& values, std::string& error)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        // ENOTDIR means that a part of the path is not a directory, so the file cannot exist
        // either.
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        error = Tavro::tr("cannot read the configuration %1: %2")
                    .arg(q(path), QString::fromLocal8Bit(std::strerror(errno)))
                    .toStdString();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = Tavro::tr("the configuration %1 is not a plain file; remove it or make it one")
                    .arg(q(path))
                    .toStdString();
        return false;
    }
    // Whoever may change the file may choose the database and the printer.
    if ((st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & 022) != 0) {
        // Mode 0664 ends here, since 0664 & 022 is 020; 0644 gives 0 and passes if the owner is
        // the user or root.
        error = Tavro::tr("the configuration %1 may be changed by others than its owner (mode %2); "
                          "tavro refuses it: chmod go-w %1, owned by you or root")
                    .arg(q(path), q(mode(st)))
                    .toStdString();
        return false;
    }
    // stat succeeds without read permission on the file itself, so that is asked separately, and
    // errno gives the message its reason.
    if (::access(path.c_str(), R_OK) != 0) {
        error = Tavro::tr("cannot read the configuration %1: %2")
                    .arg(q(path), QString::fromLocal8Bit(std::strerror(errno)))
                    .toStdString();
        return false;
    }
    QSettings file(q(path), QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        error = Tavro::tr("the configuration %1 is not an INI file that can be read; lines are "
                          "key = value")
                    .arg(q(path))
                    .toStdString();
        return false;
    }
    const std::string origin = "file:" + path;
    for (const QString& key : file.allKeys()) {
        const std::string name = key.toStdString();
        // The window's key is no setting and would otherwise be refused below as unknown.
        if (name == kWindowDatabaseKey)
            continue;
        // A key inside a section arrives as section/key: db under [x] is x/db, which does not
        // match db and is refused.
        const Option* o = nullptr;
        for (const Option* s : settings())
            if (name == s->name)
                o = s;
        if (!o) {
            error = Tavro::tr("the configuration %1 has the unknown key '%2'; the keys are %3, at "
                              "the top of the file")
                        .arg(q(path), key, q(knownKeys()))
                        .toStdString();
            return false;
        }
        // An unquoted value with commas ("Arial,9") reads as a list.
        const QVariant v = file.value(key);
        const std::string value
            = (v.userType() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(','))
                                                      : v.toString())
                  .toStdString();
        // Checked here because setValue does not see the file's mode. With a password in the URI,
        // 0640 is refused (0640 & 077 is 040) and 0600 passes; a URI without one may be readable
        // by others.
        if (o->setting == Setting::Uri && holdsPassword(value) && (st.st_mode & 077) != 0) {
            error = Tavro::tr("the configuration %1 holds a password in %2 and others may read it "
                              "(mode %3); tavro refuses it: keep the password in a file of its own "
                              "(db-password-file) or chmod 600 %1")
                        .arg(q(path), key, q(mode(st)))
                        .toStdString();
            return false;
        }
        if (!setValue(*o, value, origin, values, error))
            return false;
    }
    return true;
}

bool readLayers(std::map<std::string, ConfiguredValue>& values, std::string& error)
{
    // The user's file is not read once the system's file has failed.
    if (!readFile(systemConfigurationPath(), values, error)
        || !readFile(userConfigurationPath(), values, error))
        return false;
    for (const Option* o : settings()) {
        const std::string env = environmentName(o->name);
        const char* value = std::getenv(env.c_str());
        // An empty variable counts as unset, so it cannot blank a value from a file.
        if (value && *value && !setValue(*o, value, "env:" + env, values, error))
            return false;
    }
    return true;
}

} // namespace

std::string systemConfigurationPath()
{
    const char* path = std::getenv("TAVRO_SYSTEM_CONFIG");
    return path && *path ? path : "/etc/tavro/tavro.conf";
}

std::string userConfigurationPath()
{
    // Where QSettings("tavro", "tavro") keeps the clerk's window's settings.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString()
        + "/tavro/tavro.conf";
}

bool loadConfiguration(std::string& error)
{
    Loaded& l = loaded();
    if (!l.done) {
        // Set before the reading, so a failure is also kept and the files are not read again.
        l.done = true;
        l.ok = readLayers(l.values, l.error);
        if (!l.ok)
            l.values.clear();
    }
    error = l.error;
    return l.ok;
}

// The pointer leads into the shared map, which does not change after the load, so it stays valid.
// After a failed load every name gives nullptr.
const ConfiguredValue* configuredValue(const std::string& name)
{
    const Loaded& l = loaded();
    const auto it = l.values.find(name);
    return it == l.values.end() ? nullptr : &it->second;
}

// A name that is not a URI setting, known or not, gets its value back unchanged.
std::string shownValue(const std::string& name, const std::string& value)
{
    for (const Option* o : settings())
        if (name == o->name && o->setting == Setting::Uri)
            return host::withoutPassword(value);
    return value;
}

} // namespace tavro::app
