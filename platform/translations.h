// The language of the application's own texts: the catalogue of those texts
// (tavro_LANG.qm, built from translations/tavro_LANG.ts into
// BIN/../share/tavro/translations, BIN the folder of the running executable,
// and installed there under the prefix) and Qt's own texts (qtbase_LANG.qm of Qt's translations
// folder), for the language of the user's locale. The system's texts (the statement, the module's
// messages, "Disco", "MetaFile") are not in any catalogue: they stay as they are in every language.
// Texts without a translation, and every text under the C locale, stay in English, the language
// they are written in. Load and install from the main thread, before the first text is shown;
// translate is then safe from any thread.
//
// A text of the application's own is written in English and marked for
// lupdate: tr() of a QObject, or of a class that declares
// TAVRO_DECLARE_TR_FUNCTIONS(Context) (below) where there is no QObject,
// or platform::translate("Context", "text") where there is no class.
#pragma once

#include "platform/export.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace tavro::platform {

// The languages asked for, best first ("es_CO", "es"), as gettext reads the
// environment: the messages locale is LC_ALL, else LC_MESSAGES, else LANG;
// under C or POSIX (or none) the texts stay in English and LANGUAGE does not
// count; otherwise LANGUAGE, a list separated by ':', when it is set, else
// the messages locale. Codesets and modifiers go ("es_CO.UTF-8@x" is es_CO).
// env looks a variable up (nullptr when it is not set).
TAVRO_EXPORT std::vector<std::string> messagesLanguages(
    const std::function<const char*(const char*)>& env);

// Loads the catalogues of the first of languages that has one (a language
// beginning with "en" stops the search: English is the texts' own). Works
// without an application; a second call replaces what the first loaded.
// The language loaded, or "" for English.
TAVRO_EXPORT std::string loadTranslations(const std::vector<std::string>& languages);
// The same for the process's environment (messagesLanguages).
TAVRO_EXPORT std::string loadTranslations();

// Hands the loaded catalogues to the running QCoreApplication, so that tr()
// and QCoreApplication::translate find them. Call once the application is
// made.
TAVRO_EXPORT void installTranslations();

// A text of the application's own in the loaded language, also before there
// is an application (for a message that says why none can start).
// The arguments of QCoreApplication::translate.
TAVRO_EXPORT QString translate(
    const char* context, const char* text, const char* disambiguation = nullptr, int n = -1);

// A code, a path or a message held as UTF-8 bytes, for QString::arg() of a
// translated text: Platform::tr("cannot write '%1'").arg(qs(path)).
inline QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// Where the catalogues of the application's own texts are looked for:
// BIN/../share/tavro/translations.
TAVRO_EXPORT QString translationsFolder();

} // namespace tavro::platform

// In the body of a class that is not a QObject: a static tr() whose texts
// belong to the catalogue context Context and are translated with
// platform::translate (lupdate reads the macro as Q_DECLARE_TR_FUNCTIONS).
// Name the class after its context: where lupdate cannot tell the class of a
// tr() call, it takes the class's name for the context.
#define TAVRO_DECLARE_TR_FUNCTIONS(Context)                                                        \
public:                                                                                            \
    static QString tr(const char* sourceText, const char* disambiguation = nullptr, int n = -1)    \
    {                                                                                              \
        return ::tavro::platform::translate(#Context, sourceText, disambiguation, n);              \
    }                                                                                              \
                                                                                                   \
private:
