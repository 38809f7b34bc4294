// The catalogues are QTranslator objects held here for the life of the
// process: the application keeps only pointers to the translators it is
// given. The English catalogue holds the plural forms of the English texts
// (lupdate -pluralonly); every other text is its own English.
#include "platform/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace tavro::platform {

namespace {

// The mutex guards all three members. Either pointer may be null when its catalogue did not load;
// installed says that the non-null ones are registered with the application.
struct Catalogues {
    std::mutex mutex;
    std::unique_ptr<QTranslator> own; // tavro_LANG
    std::unique_ptr<QTranslator> qt; // qtbase_LANG
    bool installed = false;
};

Catalogues& catalogues()
{
    static Catalogues c;
    return c;
}

// "es_CO.UTF-8@euro" is es_CO.
std::string bare(const std::string& name)
{
    return name.substr(0, name.find_first_of(".@"));
}

bool isEnglish(const std::string& language)
{
    return language == "en" || language.rfind("en_", 0) == 0;
}

void uninstall(Catalogues& c)
{
    // Without an application object there is nothing to deregister from, but the flag is still
    // cleared.
    if (c.installed && QCoreApplication::instance()) {
        for (QTranslator* t : { c.own.get(), c.qt.get() })
            if (t)
                QCoreApplication::removeTranslator(t);
    }
    c.installed = false;
}

} // namespace

// LC_ALL wins over LC_MESSAGES, and that over LANG; an empty variable counts as unset.
// LANG=es_CO.UTF-8 with LANGUAGE=es_CO:es:en gives es_CO, es, en; without LANGUAGE it gives es_CO
// alone.
std::vector<std::string> messagesLanguages(const std::function<const char*(const char*)>& env)
{
    const auto value = [&env](const char* name) {
        const char* v = env(name);
        return std::string(v ? v : "");
    };
    std::string locale = value("LC_ALL");
    if (locale.empty())
        locale = value("LC_MESSAGES");
    if (locale.empty())
        locale = value("LANG");
    const std::string base = bare(locale);
    // Decided before LANGUAGE is read, so a C or POSIX locale gives no languages even when
    // LANGUAGE is set.
    if (base.empty() || base == "C" || base == "POSIX")
        return {};
    const std::string wanted = value("LANGUAGE").empty() ? locale : value("LANGUAGE");
    std::vector<std::string> languages;
    size_t start = 0;
    while (start <= wanted.size()) {
        // The last name has no colon after it: npos is cut to the size, and the next start lies
        // past the end, which stops the loop.
        const size_t end = std::min(wanted.find(':', start), wanted.size());
        const std::string name = bare(wanted.substr(start, end - start));
        if (!name.empty() && std::find(languages.begin(), languages.end(), name) == languages.end())
            languages.push_back(name);
        start = end + 1;
    }
    return languages;
}

std::string loadTranslations(const std::vector<std::string>& languages)
{
    std::string chosen = "en";
    auto own = std::make_unique<QTranslator>();
    for (const std::string& language : languages) {
        // English needs no catalogue to be found, so the languages listed after it are not tried.
        if (isEnglish(language))
            break;
        // tavro_es_CO.qm, then tavro_es.qm.
        if (own->load(QStringLiteral("tavro_") + QString::fromStdString(language),
                translationsFolder())) {
            chosen = language;
            break;
        }
    }
    std::unique_ptr<QTranslator> qt;
    if (chosen == "en") {
        if (!own->load(QStringLiteral("tavro_en"), translationsFolder()))
            own.reset();
    } else {
        qt = std::make_unique<QTranslator>();
        if (!qt->load(QStringLiteral("qtbase_") + QString::fromStdString(chosen),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            qt.reset();
    }
    Catalogues& c = catalogues();
    std::lock_guard<std::mutex> lock(c.mutex);
    const bool wasInstalled = c.installed;
    // The old catalogues leave the application before the assignments below destroy them.
    uninstall(c);
    c.own = std::move(own);
    c.qt = std::move(qt);
    // Before the first installTranslations() the new catalogues are only held; later calls swap
    // them in the running application.
    if (wasInstalled && QCoreApplication::instance()) {
        for (QTranslator* t : { c.own.get(), c.qt.get() })
            if (t)
                QCoreApplication::installTranslator(t);
        c.installed = true;
    }
    // The load may have fallen back from es_CO to tavro_es.qm, so the language recorded in the
    // catalogue itself is returned. English gives an empty text.
    return chosen == "en" ? std::string() : bare(c.own ? c.own->language().toStdString() : chosen);
}

std::string loadTranslations()
{
    return loadTranslations(messagesLanguages([](const char* name) { return std::getenv(name); }));
}

void installTranslations()
{
    Catalogues& c = catalogues();
    std::lock_guard<std::mutex> lock(c.mutex);
    // A repeated call changes nothing, and a call made before the application exists leaves the
    // flag unset, so a later one can still install.
    if (c.installed || !QCoreApplication::instance())
        return;
    for (QTranslator* t : { c.own.get(), c.qt.get() })
        if (t)
            QCoreApplication::installTranslator(t);
    c.installed = true;
}

QString translationsFolder()
{
    // Resolving the link gives the real binary, so the folder does not depend on the working
    // directory or on a symlink used to start the program.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QDir::cleanPath(
        QFileInfo(executable).absolutePath() + QStringLiteral("/../" TAVRO_TRANSLATIONS_DIR));
}

QString translate(const char* context, const char* text, const char* disambiguation, int n)
{
    Catalogues& c = catalogues();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (!c.installed || !QCoreApplication::instance()) {
            // Until the catalogues are installed, the own one is asked directly. QTranslator
            // leaves %n in place, so it is filled in here: "%n files" with n = 3 becomes "3
            // files", and a negative n leaves the text alone.
            QString t = c.own ? c.own->translate(context, text, disambiguation, n) : QString();
            if (t.isEmpty())
                t = QString::fromUtf8(text);
            if (n >= 0)
                t.replace(QLatin1String("%n"), QString::number(n));
            return t;
        }
    }
    // Reached with the mutex released; Qt searches the installed catalogues and fills in %n
    // itself.
    return QCoreApplication::translate(context, text, disambiguation, n);
}

} // namespace tavro::platform
