/*
 * Turns the words of a command line into what a statement needs: a StatementRequest, and the
 * BatchAnswers that stand in for the user's answers to the dialogs. The option lists tell a
 * command which choices its parser should accept; readChoices then checks the parsed values and
 * fills the answers, stopping at the first bad one with a message in error. checkPrinter works on
 * answers that readChoices has already filled, because it relies on the destination as rewritten
 * there.
 */
#include "app/choices.h"

#include "app/module_loader.h"
#include "app/options.h"
#include "app/texts.h"
#include "platform/picture.h"
#include "platform/translations.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace tavro::app {

// The choices of the statement command that take a value. The list is built on the first call and
// kept for the life of the process, so the reference stays valid; callers that add options of
// their own copy it first.
const std::vector<std::string>& choiceOptions()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Option* o : optionsOf("statement"))
            if (o->group == Group::Choice && o->value)
                n.push_back(o->name);
        return n;
    }();
    return names;
}

// The counterpart of choiceOptions for choices without a value; an option of the Choice group
// falls in exactly one of the two lists.
const std::vector<std::string>& choiceFlags()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Option* o : optionsOf("statement"))
            if (o->group == Group::Choice && !o->value)
                n.push_back(o->name);
        return n;
    }();
    return names;
}

namespace {

// Keeps empty parts, so "Arial,,8" gives three parts and an empty text gives one empty part. The
// result therefore has at least one element, and parts[0] can be read without a check.
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(sep, start);
        // On the last part, at is npos and the count is huge; substr cuts it to the end of the
        // text.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return parts;
}

std::string upper(std::string text)
{
    // toupper is undefined for negative values, which a plain char can hold for bytes outside
    // ASCII, hence the cast to unsigned char.
    for (char& ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// The module's own words: "Disco" with its letter case, "MetaFile" and
// "Archivo" in any; "printer" (or nothing) is the current printer.
bool knownDestination(const std::string& word)
{
    const std::string w = upper(word);
    return word.empty() || word == "printer" || word == "Disco" || w == "METAFILE" || w == "ARCHIVO"
        || word == "Correo";
}

} // namespace

// Copies an option only when it was given, so the defaults of StatementRequest stand for the
// others. Employee and loan are left for the caller to set.
StatementRequest statementRequest(const CommandLine& o)
{
    StatementRequest request;
    if (o.has("mam"))
        request.mam = o.value("mam");
    if (o.has("company"))
        request.company = o.value("company");
    if (o.has("user"))
        request.user = o.value("user");
    if (o.has("printer"))
        request.printer = o.value("printer");
    return request;
}

// Compares the exact letter case, unlike isMetaFile, in keeping with what knownDestination
// accepts.
bool isDisco(const std::string& destination)
{
    return destination == "Disco";
}

bool isMetaFile(const std::string& destination)
{
    return upper(destination) == "METAFILE";
}

bool checkDestination(const std::string& word, std::string& error)
{
    if (knownDestination(word))
        return true;
    error = Tavro::tr("--destination takes Disco, MetaFile, Archivo, Correo or printer, not '%1'")
                .arg(q(word))
                .toStdString();
    // The correct spellings have returned above, so a match here means that only the letter case
    // is wrong, as in "disco" or "correo".
    if (upper(word) == "DISCO")
        error += Tavro::tr(": Disco is written with a capital D and small letters").toStdString();
    if (upper(word) == "CORREO")
        error += Tavro::tr(": Correo is written with a capital C and small letters").toStdString();
    return false;
}

namespace {

// The system's printers and its default, asked of the printing library
// (print/printers.h), which the module loads in any case; the application
// does not link it. False when the library cannot be loaded.
bool systemPrinters(std::vector<std::string>& names, std::string& byDefault)
{
    // The handle is not closed, so the library stays loaded and the function found in it remains
    // callable.
    void* print = ::dlopen(privateLibraryPath("libtavroprint.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    using Each = void (*)(void (*)(const char*, int, void*), void*);
    const auto each
        = print ? reinterpret_cast<Each>(::dlsym(print, "tavro_each_printer")) : nullptr;
    if (!each)
        return false;
    struct Found {
        std::vector<std::string>& names;
        std::string& byDefault;
    } found { names, byDefault };
    // The callback must be a plain function pointer, so the lambda captures nothing and reaches
    // the two results through the context pointer.
    each(
        [](const char* name, int isDefault, void* context) {
            Found& f = *static_cast<Found*>(context);
            f.names.emplace_back(name);
            if (isDefault)
                f.byDefault = name;
        },
        &found);
    return true;
}

} // namespace

// Expects answers already filled by readChoices: there Correo has become Disco, which prints to a
// file, and "printer" has become an empty destination, which counts as a printer here. MetaFile
// counts too unless --preview close was given.
bool printsOnPrinter(const platform::BatchAnswers& answers)
{
    const platform::DestinationChoice& c = answers.destination;
    return c.chosen && !isDisco(c.destination) && answers.previewPrints;
}

// Succeeds at once when nothing would go to a printer, without loading the printing library.
// Otherwise the named printer, or the system's default when printer is empty, must be among the
// system's printers, compared letter for letter.
bool checkPrinter(
    const platform::BatchAnswers& answers, const std::string& printer, std::string& error)
{
    const platform::DestinationChoice& c = answers.destination;
    if (!printsOnPrinter(answers))
        return true;
    std::vector<std::string> printers;
    std::string byDefault;
    if (!systemPrinters(printers, byDefault)) {
        error = Tavro::tr("the printing library cannot be loaded (%1); install tavro again")
                    .arg(QString::fromLocal8Bit(::dlerror()))
                    .toStdString();
        return false;
    }
    // Still empty when no printer was named and the system has no default; the messages below tell
    // that case apart from an unknown name.
    const std::string name = printer.empty() ? byDefault : printer;
    if (!name.empty() && std::find(printers.begin(), printers.end(), name) != printers.end())
        return true;
    std::string list;
    for (const std::string& p : printers)
        list += (list.empty() ? "" : ", ") + p;
    // The way out offered at the end of the message depends on the destination: page images can be
    // kept without printing, while the others are pointed to a PDF file.
    const QString way = isMetaFile(c.destination)
        ? Tavro::tr("; or keep the page images alone with --preview close")
        : Tavro::tr("; or write a PDF file with --destination Disco --file FILE");
    if (list.empty() && !name.empty())
        error = Tavro::tr("the printer '%1' is not known to the system, which has no printer set "
                          "up; set one up (lpadmin)%2")
                    .arg(q(name), way)
                    .toStdString();
    else if (list.empty())
        error = Tavro::tr("the statement would go to a printer, and no printer is set up on this "
                          "system; set one up (lpadmin)%1")
                    .arg(way)
                    .toStdString();
    else if (name.empty())
        error = Tavro::tr("the statement would go to the default printer, and the system has "
                          "none; name one with --printer (the printers: %1)%2")
                    .arg(q(list), way)
                    .toStdString();
    else
        error = Tavro::tr("the printer '%1' is not known to the system; the printers: %2%3")
                    .arg(q(name), q(list), way)
                    .toStdString();
    return false;
}

// Takes the file from --file; the other form lets a caller that prints many loans name a file for
// each one.
bool readChoices(const CommandLine& o, platform::BatchAnswers& answers, std::string& error)
{
    return readChoices(o, o.value("file"), answers, error);
}

// Checks the choices in order and writes to answers as it goes, so after a false result answers
// may be partly filled and should not be used. The file parameter is taken as given, and --file is
// not read here.
bool readChoices(const CommandLine& o, const std::string& file, platform::BatchAnswers& answers,
    std::string& error)
{
    platform::DestinationChoice& c = answers.destination;
    c.chosen = !o.has("no-choice");
    c.destination = o.value("destination");
    if (!checkDestination(c.destination, error))
        return false;
    if (c.destination == "printer")
        c.destination.clear(); // as the dialog leaves it for the current printer
    // A statement to mail is printed to Disco, into the file the caller names
    // in a private folder, and mailed from there.
    const bool mail = c.destination == "Correo";
    if (mail)
        c.destination = "Disco";
    c.file = file;
    c.genericPrinter = o.value("generic-printer");
    c.printer = o.value("printer");
    c.copies = 1;
    if (o.has("copies") && !parseInt(o.value("copies"), 1, 999, c.copies)) {
        error = Tavro::tr("--copies takes a whole number from 1 to 999, not '%1'")
                    .arg(q(o.value("copies")))
                    .toStdString();
        return false;
    }
    if (o.has("font")) {
        const auto parts = split(o.value("font"), ',');
        // The count is tested first, so parts[1] exists when it is read, and COLOR and STYLE are
        // looked at only when present. 'Arial,9' gives two parts and size 9; 'Arial' alone fails
        // on the count, and ',9' on the empty face.
        if (parts.size() < 2 || parts.size() > 4 || parts[0].empty()
            || !parseInt(parts[1], 1, 200, c.fontSize)
            || (parts.size() > 2 && !parseInt(parts[2], 0, 0xFFFFFF, c.fontColor))
            || (parts.size() > 3 && !parseInt(parts[3], 0, INT_MAX, c.fontStyle))) {
            error = Tavro::tr("--font takes FACE,SIZE[,COLOR[,STYLE]], for example 'Arial,9' or "
                              "'Liberation Serif,8,0,700', not '%1'")
                        .arg(q(o.value("font")))
                        .toStdString();
            return false;
        }
        c.fontSelected = true;
        c.typeface = parts[0];
        // Without a STYLE the weight is 400, so 'Arial,9' gets 400 while 'Liberation
        // Serif,8,0,700' keeps its 700.
        if (parts.size() < 4)
            c.fontStyle = 400;
    }
    c.landscape = o.has("landscape");
    // A reference to the rewritten value, not to the word on the command line: "printer" is empty
    // by now.
    const std::string& destination = c.destination;
    // Mail is exempt because its PDF is named per loan by the caller, which may check the choices
    // with an empty file before any loan is known.
    if (!mail && (destination == "Disco" || upper(destination) == "METAFILE") && c.file.empty()) {
        error = (destination == "Disco"
                ? Tavro::tr("--destination %1 needs --file (the PDF file to write)")
                : Tavro::tr("--destination %1 needs --file (the stem of the page files)"))
                    .arg(q(destination))
                    .toStdString();
        return false;
    }
    if (platform::utf8Length(c.genericPrinter) > platform::DestinationChoice::kPrinterLength) {
        error = Tavro::tr("--generic-printer names a printer of more than %1 characters; give the "
                          "printer a shorter name")
                    .arg(platform::DestinationChoice::kPrinterLength)
                    .toStdString();
        return false;
    }
    const std::string preview = o.value("preview", "print");
    if (preview != "print" && preview != "close") {
        error = Tavro::tr("--preview takes print or close, not '%1'").arg(q(preview)).toStdString();
        return false;
    }
    answers.previewPrints = preview == "print";
    // Mail needs the PDF that printing produces, so this check has to follow the line that sets
    // previewPrints.
    if (mail && !answers.previewPrints) {
        error = Tavro::tr("--destination Correo mails what is printed; --preview close would print "
                          "nothing")
                    .toStdString();
        return false;
    }
    const std::string onStop = o.value("on-stop", "continue");
    if (onStop != "continue" && onStop != "exit") {
        error
            = Tavro::tr("--on-stop takes continue or exit, not '%1'").arg(q(onStop)).toStdString();
        return false;
    }
    answers.stopEnds = onStop == "exit";
    // Only checked here; the value is not stored in answers, so a caller that needs it reads the
    // option itself.
    const std::string ui = o.value("ui", "batch");
    if (ui != "batch" && ui != "window") {
        error = Tavro::tr("--ui takes batch or window, not '%1'").arg(q(ui)).toStdString();
        return false;
    }
    return true;
}

} // namespace tavro::app
