#include "app/choices.h"

#include "platform/picture.h"

#include <cctype>
#include <climits>

namespace tavro::app {

const char* const kChoiceHelp
    = "choices (they answer the destination dialog and the preview in batch form):\n"
      "  --destination WORD     Disco (a PDF file), MetaFile (page images and their index),\n"
      "                         Archivo, or printer (the current printer, the default)\n"
      "  --file TEXT            Disco: the output file; MetaFile: the file stem\n"
      "  --generic-printer NAME printer used for Disco\n"
      "  --printer NAME         the current printer before the call\n"
      "  --copies N             number of copies (1 to 999)\n"
      "  --font FACE,SIZE[,COLOR[,STYLE]]  one font for the whole report\n"
      "  --landscape            print in landscape\n"
      "  --no-choice            leave the destination dialog without a choice\n"
      "  --preview print|close  the answer of the preview (default: print)\n"
      "  --on-stop continue|exit  the answer of a stop message (default: continue)\n"
      "  --company TEXT         company name (default: system variable Empresa)\n"
      "  --user TEXT            user name (default: the login name)\n"
      "  --mam CODE             the MAM record printed in the page header (default: the first)\n"
      "  --ui batch|window      answers from these options, or real windows (default: batch)\n";

const std::vector<std::string>& choiceOptions()
{
    static const std::vector<std::string> names = { "destination", "file", "generic-printer",
        "printer", "copies", "font", "preview", "on-stop", "company", "user", "mam", "ui" };
    return names;
}

const std::vector<std::string>& choiceFlags()
{
    static const std::vector<std::string> names = { "landscape", "no-choice" };
    return names;
}

namespace {

std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return parts;
}

std::string upper(std::string text)
{
    for (char& ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// The module's own words: "Disco" with its letter case, "MetaFile" and
// "Archivo" in any; "printer" (or nothing) is the current printer.
bool knownDestination(const std::string& word)
{
    const std::string w = upper(word);
    return word.empty() || word == "printer" || word == "Disco" || w == "METAFILE"
        || w == "ARCHIVO";
}

} // namespace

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
    error = "--destination takes Disco, MetaFile, Archivo or printer, not '" + word + "'";
    if (upper(word) == "DISCO")
        error += ": Disco is written with a capital D and small letters";
    return false;
}

bool readChoices(const CommandLine& o, platform::BatchAnswers& answers, std::string& error)
{
    return readChoices(o, o.value("file"), answers, error);
}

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
    c.file = file;
    c.genericPrinter = o.value("generic-printer");
    c.printer = o.value("printer");
    c.copies = 1;
    if (o.has("copies") && !parseInt(o.value("copies"), 1, 999, c.copies)) {
        error = "--copies takes a whole number from 1 to 999, not '" + o.value("copies") + "'";
        return false;
    }
    if (o.has("font")) {
        const auto parts = split(o.value("font"), ',');
        if (parts.size() < 2 || parts.size() > 4 || parts[0].empty()
            || !parseInt(parts[1], 1, 200, c.fontSize)
            || (parts.size() > 2 && !parseInt(parts[2], 0, 0xFFFFFF, c.fontColor))
            || (parts.size() > 3 && !parseInt(parts[3], 0, INT_MAX, c.fontStyle))) {
            error = "--font takes FACE,SIZE[,COLOR[,STYLE]], for example 'Arial,9' or "
                    "'Liberation Serif,8,0,700', not '"
                + o.value("font") + "'";
            return false;
        }
        c.fontSelected = true;
        c.typeface = parts[0];
        if (parts.size() < 4)
            c.fontStyle = 400;
    }
    c.landscape = o.has("landscape");
    const std::string& destination = c.destination;
    if ((destination == "Disco" || upper(destination) == "METAFILE") && c.file.empty()) {
        error = "--destination " + destination + " needs --file ("
            + (destination == "Disco" ? "the PDF file to write" : "the stem of the page files")
            + ")";
        return false;
    }
    if (platform::utf8Length(c.genericPrinter) > platform::DestinationChoice::kPrinterLength) {
        error = "--generic-printer names a printer of more than "
            + std::to_string(platform::DestinationChoice::kPrinterLength)
            + " characters; give the printer a shorter name";
        return false;
    }
    const std::string preview = o.value("preview", "print");
    if (preview != "print" && preview != "close") {
        error = "--preview takes print or close, not '" + preview + "'";
        return false;
    }
    answers.previewPrints = preview == "print";
    const std::string onStop = o.value("on-stop", "continue");
    if (onStop != "continue" && onStop != "exit") {
        error = "--on-stop takes continue or exit, not '" + onStop + "'";
        return false;
    }
    answers.stopEnds = onStop == "exit";
    const std::string ui = o.value("ui", "batch");
    if (ui != "batch" && ui != "window") {
        error = "--ui takes batch or window, not '" + ui + "'";
        return false;
    }
    return true;
}

} // namespace tavro::app
