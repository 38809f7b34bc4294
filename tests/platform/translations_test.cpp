// The language of the application's own texts: read from the environment
// the way gettext reads it, and the catalogue of the first language that has
// one, with English (the texts' own) where none has.
#include "platform/translations.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Languages = std::vector<std::string>;

// messagesLanguages gets its variables through a lookup function, so these rows never touch the
// real environment of the test process. An empty result means the texts stay in English.
TEST(MessagesLanguages, ReadTheEnvironmentAsGettextDoes)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        Languages languages;
    };
    // Entries lose their codeset and modifier first and are then compared:
    // "es_CO.UTF-8@x::es:es_CO:en" gives es_CO, skips the empty entry, adds es, drops the second
    // es_CO and adds en.
    const Case cases[] = {
        { "nothing set", {}, {} },
        { "LANG", { { "LANG", "es_CO.UTF-8" } }, { "es_CO" } },
        { "LC_MESSAGES before LANG",
            { { "LANG", "en_US.UTF-8" }, { "LC_MESSAGES", "es_CO.UTF-8" } }, { "es_CO" } },
        { "LC_ALL before both",
            { { "LANG", "en_US.UTF-8" }, { "LC_MESSAGES", "en_GB" }, { "LC_ALL", "es_ES.UTF-8" } },
            { "es_ES" } },
        { "an empty LC_ALL does not count", { { "LC_ALL", "" }, { "LANG", "es_CO.UTF-8" } },
            { "es_CO" } },
        { "LANGUAGE before the locale", { { "LANG", "en_US.UTF-8" }, { "LANGUAGE", "es_CO:es" } },
            { "es_CO", "es" } },
        { "LANGUAGE with codesets, modifiers and repeats",
            { { "LANG", "es_CO.UTF-8" }, { "LANGUAGE", "es_CO.UTF-8@x::es:es_CO:en" } },
            { "es_CO", "es", "en" } },
        { "C: English whatever LANGUAGE says", { { "LANG", "C" }, { "LANGUAGE", "es" } }, {} },
        { "C.UTF-8", { { "LC_ALL", "C.UTF-8" }, { "LANGUAGE", "es" } }, {} },
        { "POSIX", { { "LC_MESSAGES", "POSIX" }, { "LANG", "es_CO.UTF-8" } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null stands for an unset variable and "" for one set to nothing, as with getenv. The
        // pointer leads into the row's own map, which outlives the call.
        const auto env = [&c](const char* name) -> const char* {
            const auto v = c.env.find(name);
            return v == c.env.end() ? nullptr : v->second.c_str();
        };
        EXPECT_EQ(tavro::platform::messagesLanguages(env), c.languages);
    }
}

// The loaded catalogue is state that translate reads, so the order of the rows matters: "English
// stops the search" follows three Spanish rows and passes only if the Spanish catalogue is dropped
// again.
TEST(LoadTranslations, TheFirstLanguageWithACatalogueOrEnglish)
{
    struct Case {
        const char* name;
        Languages asked;
        std::string loaded;
        const char* title; // the destination dialog's title in that language
    };
    // For es_CO the result is "es", the name of the catalogue found and not of the language asked
    // for; "" means that none is in use.
    const Case cases[] = {
        { "Spanish of Colombia, by its language", { "es_CO" }, "es", "Destino de impresión" },
        { "Spanish", { "es" }, "es", "Destino de impresión" },
        { "no catalogue, then Spanish", { "fr_FR", "es" }, "es", "Destino de impresión" },
        { "English stops the search", { "en_US", "es" }, "", "Print destination" },
        { "no catalogue at all", { "fr_FR", "de" }, "", "Print destination" },
        { "C", {}, "", "Print destination" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tavro::platform::loadTranslations(c.asked), c.loaded);
        EXPECT_EQ(tavro::platform::translate("DestinationDialog", "Print destination"),
            QString::fromUtf8(c.title));
        // The system's texts are in no catalogue: they stay as they are.
        EXPECT_EQ(
            tavro::platform::translate("DestinationDialog", "&Disco"), QStringLiteral("&Disco"));
    }
    // An empty list goes back to English, so that tests run later in this process do not find a
    // catalogue left loaded.
    tavro::platform::loadTranslations(Languages {});
}

} // namespace
