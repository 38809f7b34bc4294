// The statement module, loaded with dlopen and called through its one entry
// point TAVRO@F, the way a payroll host calls it. The module is loaded once
// per process and stays loaded: its per-thread data lives until the thread
// ends. Call from one thread at a time.
#pragma once

#include <QString>

#include <string>

namespace tavro::app {

// The module's file: $TAVRO_MODULE, or libtavro001.so in lib/tavro beside
// the application's bin folder (installed), or else in lib (the build tree).
std::string modulePath();
// The folder that holds the running executable.
std::string selfDirectory();
// The full path of one of the application's own libraries (name as
// "libtavroprint.so"): in lib/tavro beside bin (installed), or else in lib
// (the build tree); the bare name when neither holds it. A library is
// loaded by its full path, not through the program's run path, which a
// sanitizer's dlopen does not search.
std::string privateLibraryPath(const char* name);
// Opens one of the application's own libraries by that path, with dlopen's
// mode, and finds its entry; nullptr with why when it cannot: cannotLoad
// with the loader's own words for %1, or that the library lacks the entry.
void* privateLibraryEntry(
    const char* name, const char* entry, int mode, const QString& cannotLoad, std::string& why);

// Loads the module now, so that a later call finds it ready; false with error.
bool loadModule(std::string& error);
// Calls TAVRO@F once, loading the module on the first call; false with
// error when the module cannot be loaded or has no such entry point.
bool callModule(std::string& error);

} // namespace tavro::app
