/*
 * Turns the line-based layout text into the report and progress window definitions, and keeps the
 * built-in layout parsed for the whole program. LayoutReader splits each line into a keyword and
 * fields, hands it to the method for that keyword, and stops at the first fault with a message
 * that names the line; finish then checks what only the whole text can show. loaded() runs this
 * once over the embedded text, and reportLayout, progressWindowLayout and layoutError all read
 * that one result. Check layoutError before using the definitions, as registerReportLayout does,
 * because they are empty after a failure.
 */
#include "output/layout.h"

#include "output/fields.h"
#include "platform/codepage.h"
#include "platform/picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

namespace tavro::output {

// Generated at build time from tavro001_layout.txt (cmake/embed_text.cmake).
extern const unsigned char kTavro001Layout[];
extern const std::size_t kTavro001LayoutSize;

namespace {

// One line of the layout text: its keyword and its name=value fields. A
// field without '=' (flag) has no value.
struct Record {
    // Counted from 1, for the error messages.
    int line = 0;
    std::string keyword;
    // A list and not a map, so that a name given twice survives until fieldsOf can reject it. The
    // optional keeps flag (no value) apart from text="" (an empty value).
    std::vector<std::pair<std::string, std::optional<std::string>>> fields;
};

// Serves one text only: the flags, the last control number and the set of shown variables build up
// from record to record and are not reset. It holds references to the caller's module and error
// string, which must outlive it.
class LayoutReader {
public:
    LayoutReader(LayoutModule& out, std::string& error)
        : m_out(out)
        , m_error(error)
    {
    }

    bool read(const std::string& text)
    {
        std::istringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            // Blank and comment lines count too, so the number in a message is the one an editor
            // shows.
            ++number;
            // getline cuts at the line feed only; with CRLF line ends the carriage return would
            // otherwise become part of the last value.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // '#' opens a comment only as the first character that is not blank. Further along the
            // line it is ordinary data.
            const size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '#')
                continue;
            Record record;
            record.line = number;
            if (!split(line, record) || !apply(record))
                return false;
        }
        return finish();
    }

private:
    // The result is false in every case, so that a check can report and leave in one step with
    // return fail(...).
    bool fail(int line, const std::string& what)
    {
        m_error = "layout line " + std::to_string(line) + ": " + what;
        return false;
    }

    // Example: band kind=detail size=area,12 gives the keyword "band" and the fields kind →
    // "detail" and size → "area,12". Names are not judged here; that is left to fieldsOf.
    bool split(const std::string& line, Record& record)
    {
        size_t i = 0;
        const size_t n = line.size();
        auto skipBlanks = [&] {
            while (i < n && (line[i] == ' ' || line[i] == '\t'))
                ++i;
        };
        skipBlanks();
        while (i < n && line[i] != ' ' && line[i] != '\t')
            record.keyword += line[i++];
        while (true) {
            skipBlanks();
            if (i >= n)
                return true;
            std::string key;
            while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t')
                key += line[i++];
            // A name that ends at a blank or at the line's end is a flag. Hence no blanks may
            // stand around '=': "size = 5" reads as the flag size, an empty name with an empty
            // value, and the flag 5, which fieldsOf then rejects.
            if (i >= n || line[i] != '=') {
                record.fields.emplace_back(key, std::nullopt);
                continue;
            }
            ++i; // '='
            std::string value;
            if (i < n && line[i] == '"') {
                // The value runs to the very next quote. There is no escape, so a quoted value can
                // hold blanks and '=' but no quote.
                const size_t close = line.find('"', i + 1);
                if (close == std::string::npos)
                    return fail(
                        record.line, "the quoted value of '" + key + "' has no closing quote");
                value = line.substr(i + 1, close - i - 1);
                i = close + 1;
                // Without this check, text="a"font=... would be taken silently as two fields.
                if (i < n && line[i] != ' ' && line[i] != '\t')
                    return fail(
                        record.line, "a blank must follow the quoted value of '" + key + "'");
            } else {
                while (i < n && line[i] != ' ' && line[i] != '\t')
                    value += line[i++];
            }
            record.fields.emplace_back(key, value);
        }
    }

    // The fields of the record by name, checked against the allowed names.
    bool fieldsOf(const Record& r, const std::set<std::string>& allowed,
        std::map<std::string, std::optional<std::string>>& out)
    {
        // out must come in empty, since a name already in it counts as a duplicate. The check on
        // the allowed names catches a misspelt optional field, which would otherwise just be
        // missing from the result.
        for (const auto& [key, value] : r.fields) {
            if (!allowed.count(key))
                return fail(r.line, "'" + key + "' is not a field of a " + r.keyword + " record");
            if (out.count(key))
                return fail(r.line, "'" + key + "' is given twice");
            out[key] = value;
        }
        return true;
    }

    // Tells a missing field from one written without '='. An empty value (name="") passes, so a
    // caller that cannot take one has to test for it.
    bool need(const Record& r, const std::map<std::string, std::optional<std::string>>& f,
        const std::string& key, std::string& value)
    {
        auto it = f.find(key);
        if (it == f.end())
            return fail(r.line, "the " + r.keyword + " record needs " + key + "=");
        if (!it->second)
            return fail(r.line, "'" + key + "' needs a value (" + key + "=...)");
        value = *it->second;
        return true;
    }

    bool integer(const Record& r, const std::string& what, const std::string& text, int& value)
    {
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 10);
        // strtol leaves end at the first character it cannot use: "12a" stops at 'a' and is
        // refused. The empty text needs its own test, because there end already points at the
        // closing zero. A sign is accepted, which the negative band numbers rely on.
        if (text.empty() || *end != '\0')
            return fail(r.line, what + " '" + text + "' is not a whole number");
        value = static_cast<int>(v);
        return true;
    }

    // Fills the targets in the order they are listed: at=10,20 with { &c.x, &c.y } sets x to 10
    // and y to 20. The count of the targets decides how many numbers the field must have. A fault
    // in a later number leaves the earlier targets already set.
    bool integers(
        const Record& r, const std::string& key, const std::string& text, std::vector<int*> values)
    {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream in(text);
        while (std::getline(in, part, ','))
            parts.push_back(part);
        if (parts.size() != values.size())
            return fail(r.line,
                key + "=" + text + " must hold " + std::to_string(values.size())
                    + " numbers separated by commas");
        for (size_t i = 0; i < parts.size(); ++i)
            if (!integer(r, key, parts[i], *values[i]))
                return false;
        return true;
    }

    bool font(const Record& r, const std::string& text, print::FontSpec& f)
    {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream in(text);
        while (std::getline(in, part, ','))
            parts.push_back(part);
        // The commas divide the value, so a face name cannot contain one. The colour is the one
        // part that may be left out.
        if (parts.size() < 3 || parts.size() > 4 || parts[0].empty())
            return fail(r.line, "font=" + text + " must be face,points,weight[,colour]");
        // Starts from the defaults, so a font without a colour keeps the one FontSpec itself
        // begins with.
        f = print::FontSpec {};
        f.face = parts[0];
        if (!integer(r, "the font size", parts[1], f.points)
            || !integer(r, "the font weight", parts[2], f.weight))
            return false;
        if (parts.size() == 4) {
            if (parts[3] == "black") {
                f.color = 0;
            } else {
                char* end = nullptr;
                const long c = std::strtol(parts[3].c_str(), &end, 16);
                // Base 16 would also take a bare "FF", so the prefix is tested apart, and only in
                // lower case. Red is the lowest byte: 0x0000FF gives 255, pure red. A lone "0x"
                // fails because strtol reads the '0' and stops at the 'x'.
                if (parts[3].rfind("0x", 0) != 0 || *end != '\0' || c < 0 || c > 0xFFFFFF)
                    return fail(
                        r.line, "the font colour '" + parts[3] + "' is neither black nor 0xBBGGRR");
                f.color = static_cast<int32_t>(c);
            }
        }
        return true;
    }

    bool justify(const Record& r, const std::string& text, print::Justify& j)
    {
        if (text == "left")
            j = print::Justify::Left;
        else if (text == "right")
            j = print::Justify::Right;
        else if (text == "center")
            j = print::Justify::Center;
        else
            return fail(r.line, "justify=" + text + " is not left, right or center");
        return true;
    }

    // Report texts are code page 1252; a character outside it is a fault of
    // the layout, not something to print as '?'.
    bool cp1252(const Record& r, const std::string& utf8, std::string& bytes)
    {
        // The way back shows the loss: whatever stands in for a character the code page lacks does
        // not turn into that character again, so the two texts differ. The caller stores the
        // converted bytes, not the UTF-8.
        bytes = platform::utf8ToCp1252(utf8);
        if (platform::cp1252ToUtf8(bytes) != utf8)
            return fail(
                r.line, "the text \"" + utf8 + "\" holds a character that code page 1252 has not");
        return true;
    }

    // The order of records is enforced by the methods called here: report before band, band before
    // control, window before item. The report part and the window part do not depend on each
    // other, so either may come first.
    bool apply(const Record& r)
    {
        if (r.keyword == "report")
            return report(r);
        if (r.keyword == "band")
            return band(r);
        if (r.keyword == "control")
            return control(r);
        if (r.keyword == "window")
            return window(r);
        if (r.keyword == "item")
            return item(r);
        return fail(r.line,
            "'" + r.keyword
                + "' is not a record of a layout "
                  "(report, band, control, window, item)");
    }

    bool report(const Record& r)
    {
        if (m_haveReport)
            return fail(r.line, "a second report record; a layout text holds one report");
        std::map<std::string, std::optional<std::string>> f;
        if (!fieldsOf(r, { "module", "name", "paper", "orientation", "area", "font" }, f))
            return false;
        // Values go straight into the caller's module, so a report record that fails halfway
        // leaves it partly filled.
        print::ReportDef& d = m_out.report;
        std::string paper, orientation, area, fontText;
        if (!need(r, f, "module", d.module) || !need(r, f, "name", d.name)
            || !need(r, f, "paper", paper) || !need(r, f, "orientation", orientation)
            || !need(r, f, "area", area) || !need(r, f, "font", fontText))
            return false;
        if (!integers(r, "paper", paper, { &d.paperKind, &d.paperWidth, &d.paperHeight })
            || !integers(r, "area", area, { &d.areaX, &d.areaY, &d.areaWidth, &d.areaHeight })
            || !font(r, fontText, d.font))
            return false;
        // Tested before landscape is set, since the comparison below would quietly take a misspelt
        // word as portrait.
        if (orientation != "portrait" && orientation != "landscape")
            return fail(r.line, "orientation=" + orientation + " is not portrait or landscape");
        d.landscape = orientation == "landscape";
        m_haveReport = true;
        return true;
    }

    bool band(const Record& r)
    {
        if (!m_haveReport)
            return fail(r.line, "a band before the report record");
        std::map<std::string, std::optional<std::string>> f;
        if (!fieldsOf(r, { "kind", "number", "at", "size", "font" }, f))
            return false;
        print::BandDef b;
        std::string kind, size;
        if (!need(r, f, "kind", kind) || !need(r, f, "size", size))
            return false;
        if (kind == "header")
            b.kind = print::BandDef::Kind::PageHeader;
        else if (kind == "footer")
            b.kind = print::BandDef::Kind::PageFooter;
        else if (kind == "detail")
            b.kind = print::BandDef::Kind::Detail;
        else
            return fail(r.line, "kind=" + kind + " is not header, footer or detail");

        // Detail bands are told apart by their negative number and have no place of their own;
        // page headers and footers have a place but no number. Each branch refuses the fields of
        // the other.
        if (b.kind == print::BandDef::Kind::Detail) {
            std::string number;
            if (!need(r, f, "number", number) || !integer(r, "the band number", number, b.number))
                return false;
            if (b.number >= 0)
                return fail(
                    r.line, "a detail band's number is negative (-1, -2, ...), not " + number);
            for (const auto& other : m_out.report.bands)
                if (other.kind == print::BandDef::Kind::Detail && other.number == b.number)
                    return fail(r.line, "band number " + number + " is used twice");
            if (f.count("at"))
                return fail(r.line, "a detail band takes the next free place: it has no at=");
            const std::string areaPrefix = "area,";
            if (size.rfind(areaPrefix, 0) != 0)
                return fail(r.line, "a detail band is as wide as the page area: size=area,HEIGHT");
            // "area,12" loses its first five characters, leaving "12" as the height.
            if (!integer(r, "the band height", size.substr(areaPrefix.size()), b.height))
                return false;
            // Zero stands for the full width of the page area; a detail record cannot state a
            // width.
            b.width = 0;
        } else {
            if (f.count("number"))
                return fail(r.line, "a page header or footer has no band number");
            std::string at;
            if (!need(r, f, "at", at) || !integers(r, "at", at, { &b.x, &b.y })
                || !integers(r, "size", size, { &b.width, &b.height }))
                return false;
            // At most one header and one footer: comparing the kind is enough, because they have
            // no number to differ by.
            for (const auto& other : m_out.report.bands)
                if (other.kind == b.kind)
                    return fail(r.line, "a second page " + kind);
        }
        if (f.count("font")) {
            std::string fontText;
            print::FontSpec fontSpec;
            if (!need(r, f, "font", fontText) || !font(r, fontText, fontSpec))
                return false;
            b.font = fontSpec;
        }
        // Added only once it has passed every check. From here on it is the last band, the one
        // that the following control records join.
        m_out.report.bands.push_back(std::move(b));
        return true;
    }

    // A control belongs to the band record most recently read, so moving a line in the text can
    // move the control to another band. Its fields may stand in any order, as they are looked up
    // by name.
    bool control(const Record& r)
    {
        if (m_out.report.bands.empty())
            return fail(r.line, "a control before any band");
        std::map<std::string, std::optional<std::string>> f;
        if (!fieldsOf(r,
                { "no", "name", "kind", "at", "size", "justify", "inset", "text", "picture", "font",
                    "flag" },
                f))
            return false;
        print::ControlDef c;
        std::string no, kind, at, size;
        if (!need(r, f, "no", no) || !need(r, f, "kind", kind) || !need(r, f, "at", at)
            || !need(r, f, "size", size))
            return false;

        if (no == "-") {
            // Zero cannot clash with a numbered control, as those start at 1. Unnumbered controls
            // also leave the count alone: 1, 2, -, 3 is a valid run.
            c.number = 0;
            if (f.count("name"))
                return fail(r.line, "a label without a number (no=-) has no name");
        } else {
            if (!integer(r, "the control number", no, c.number))
                return false;
            // The run goes on across bands and does not start again in each. Inserting a numbered
            // control therefore means renumbering all those after it.
            if (c.number != m_lastControlNumber + 1)
                return fail(r.line,
                    "control number " + no + " follows " + std::to_string(m_lastControlNumber)
                        + ": the numbered controls run 1, 2, 3 ... in order");
            m_lastControlNumber = c.number;
            if (!need(r, f, "name", c.name))
                return false;
            if (c.name.empty() || c.name[0] != '?')
                return fail(r.line, "the control name '" + c.name + "' does not begin with '?'");
        }

        if (kind == "text")
            c.kind = print::ControlKind::Text;
        else if (kind == "field")
            c.kind = print::ControlKind::Field;
        else if (kind == "pagenumber")
            c.kind = print::ControlKind::PageNumber;
        else if (kind == "line")
            c.kind = print::ControlKind::Line;
        else
            return fail(r.line, "kind=" + kind + " is not text, field, pagenumber or line");

        if (!integers(r, "at", at, { &c.x, &c.y }))
            return false;
        if (size == "natural") {
            // -1 in both marks the natural size, so code that reads width or height must test for
            // it before calculating.
            c.width = c.height = -1;
            if (c.kind == print::ControlKind::Line)
                return fail(r.line, "a line has no natural size: give size=width,height");
        } else if (!integers(r, "size", size, { &c.width, &c.height })) {
            return false;
        }
        if (f.count("justify")) {
            std::string j;
            if (!need(r, f, "justify", j) || !justify(r, j, c.justify))
                return false;
        }
        if (f.count("inset")) {
            std::string inset;
            if (!need(r, f, "inset", inset) || !integer(r, "the inset", inset, c.inset))
                return false;
            // Relies on justify having been read above; where the two stand on the line makes no
            // difference.
            if (c.justify != print::Justify::Right)
                return fail(r.line, "an inset is given only with justify=right");
        }

        const bool hasText = f.count("text") > 0, hasPicture = f.count("picture") > 0;
        if (c.kind == print::ControlKind::Text) {
            std::string text;
            if (!need(r, f, "text", text) || !cp1252(r, text, c.text))
                return false;
            if (hasPicture)
                return fail(r.line, "a text control has no picture");
        } else if (c.kind == print::ControlKind::Line) {
            if (hasText || hasPicture)
                return fail(r.line, "a line has neither text nor picture");
        } else {
            if (hasText)
                return fail(r.line, "a " + kind + " control shows its picture, it has no text=");
            if (!need(r, f, "picture", c.picture))
                return false;
            // Only field and pagenumber controls get here. The comparison works both ways: a
            // page-number picture on a field is refused, and so is a field picture on a page
            // number.
            const platform::Picture p = platform::Picture::parse(c.picture);
            const bool pageNumber = c.kind == print::ControlKind::PageNumber;
            if (p.kind == platform::Picture::Kind::Invalid
                || (p.kind == platform::Picture::Kind::PageNumber) != pageNumber)
                return fail(r.line,
                    "picture=" + c.picture + " is not a " + (pageNumber ? "page-number" : "field")
                        + " picture");
        }
        // Comes after the name and kind are known, and also records the variable as shown, which
        // finish needs.
        if (c.kind == print::ControlKind::Field && !bindsVariable(r, c))
            return false;
        if (f.count("font")) {
            std::string fontText;
            print::FontSpec fontSpec;
            if (!need(r, f, "font", fontText) || !font(r, fontText, fontSpec))
                return false;
            c.font = fontSpec;
        }
        if (f.count("flag")) {
            // Even "flag=" is refused, because an empty value is still a value. The lookup adds
            // nothing to the map, as the name is known to be there.
            if (f["flag"])
                return fail(r.line, "flag stands alone, without a value");
            c.flag = true;
        }
        // The test at the top of this method guarantees that back() has a band to return.
        m_out.report.bands.back().controls.push_back(std::move(c));
        return true;
    }

    bool window(const Record& r)
    {
        if (m_haveWindow)
            return fail(r.line, "a second window record; a layout text holds one window");
        std::map<std::string, std::optional<std::string>> f;
        if (!fieldsOf(r, { "module", "name", "title", "size", "position" }, f))
            return false;
        ProgressWindowDef& w = m_out.progressWindow;
        std::string size, position;
        // The title, like the text of an item, is stored as it stands in the layout; only report
        // texts go through cp1252.
        if (!need(r, f, "module", w.module) || !need(r, f, "name", w.name)
            || !need(r, f, "title", w.title) || !need(r, f, "size", size)
            || !integers(r, "size", size, { &w.width, &w.height })
            || !need(r, f, "position", position))
            return false;
        // The field is required although it has a single legal value, so a text that asks for
        // another place fails and is not ignored.
        if (position != "centered")
            return fail(r.line,
                "position=" + position
                    + ": the window has no place of its own, "
                      "write position=centered");
        w.centred = true;
        m_haveWindow = true;
        return true;
    }

    bool item(const Record& r)
    {
        if (!m_haveWindow)
            return fail(r.line, "an item before the window record");
        std::map<std::string, std::optional<std::string>> f;
        if (!fieldsOf(r, { "no", "name", "kind", "at", "size", "justify", "text", "range" }, f))
            return false;
        ProgressControlDef c;
        std::string no, kind, at, size;
        if (!need(r, f, "no", no) || !integer(r, "the item number", no, c.number)
            || !need(r, f, "name", c.name) || !need(r, f, "kind", kind) || !need(r, f, "at", at)
            || !need(r, f, "size", size) || !integers(r, "at", at, { &c.x, &c.y })
            || !integers(r, "size", size, { &c.width, &c.height }))
            return false;
        // The number follows from the items already stored: with two in the window the next must
        // be 3. Unlike report controls, items cannot go unnumbered.
        const int expected = static_cast<int>(m_out.progressWindow.controls.size()) + 1;
        if (c.number != expected)
            return fail(
                r.line, "item number " + no + " where " + std::to_string(expected) + " comes next");
        if (kind == "thermometer")
            c.kind = ProgressControlDef::Kind::Thermometer;
        else if (kind == "text")
            c.kind = ProgressControlDef::Kind::Text;
        else if (kind == "button")
            c.kind = ProgressControlDef::Kind::Button;
        else
            return fail(r.line, "kind=" + kind + " is not thermometer, text or button");
        if (f.count("justify")) {
            std::string j;
            if (!need(r, f, "justify", j) || !justify(r, j, c.justify))
                return false;
        }
        // Optional for items of every kind; when given, it needs a value, though that may be
        // empty.
        if (f.count("text") && !need(r, f, "text", c.text))
            return false;
        if (f.count("range")) {
            std::string range;
            // The kind has to be settled before this point. Two numbers are expected, low then
            // high, as in range=0,100.
            if (c.kind != ProgressControlDef::Kind::Thermometer)
                return fail(r.line, "only a thermometer has a range");
            if (!need(r, f, "range", range)
                || !integers(r, "range", range, { &c.rangeLow, &c.rangeHigh }))
                return false;
        }
        m_out.progressWindow.controls.push_back(std::move(c));
        return true;
    }

    // A field control shows the statement's variable of its name.
    bool bindsVariable(const Record& r, const print::ControlDef& c)
    {
        // Only a control with no=- arrives without a name, since a numbered one must begin with
        // '?'.
        if (c.name.empty())
            return fail(
                r.line, "a field without a number (no=-) has no name to show a variable by");
        const std::string variable = variableNameOf(c.name);
        const std::vector<std::string>& known = fieldVariableNames();
        if (std::find(known.begin(), known.end(), variable) == known.end())
            return fail(r.line,
                "the field name=" + c.name
                    + " is no variable of the statement: "
                      "name it after one of the variables output/fields.cpp binds, such as "
                      "?MSP:VALOR");
        // Stored without the instance number, so "?GLO:EMPRESA:2" alone is enough to count
        // "?GLO:EMPRESA" as shown. Further controls of the same variable change nothing in the
        // set.
        m_shownVariables.insert(variable);
        return true;
    }

    // Looks for what is absent, which can be known only after the last line. That is why these
    // messages carry no line number.
    bool finish()
    {
        if (!m_haveReport) {
            m_error = "the layout text has no report record";
            return false;
        }
        if (!m_haveWindow) {
            m_error = "the layout text has no window record";
            return false;
        }
        // Ties the table of output/fields.cpp to the layout text: a variable added there makes the
        // embedded layout fail to load until some field control shows it. Only the first one
        // missing is reported.
        for (const std::string& variable : fieldVariableNames()) {
            if (!m_shownVariables.count(variable)) {
                m_error = "no field of " + m_out.report.name + " is named " + variable
                    + ": the statement shows that variable, give it a field control";
                return false;
            }
        }
        return true;
    }

    LayoutModule& m_out;
    std::string& m_error;
    bool m_haveReport = false;
    bool m_haveWindow = false;
    // Starts at 0 so that the first numbered control has to be 1.
    int m_lastControlNumber = 0;
    std::set<std::string> m_shownVariables;
};

// Holds one of two states: filled layouts with an empty error, or empty layouts with the reason in
// error.
struct Loaded {
    LayoutModule layouts;
    std::string error;
};

const Loaded& loaded()
{
    // Initialised on the first call, with other threads waiting until it is done, and read-only
    // afterwards. A failure is kept as well: the text is not parsed again.
    static const Loaded value = [] {
        Loaded l;
        // Drops whatever was read before the fault, so that no caller works with half a layout.
        if (!parseLayout(embeddedLayoutText(), l.layouts, l.error))
            l.layouts = LayoutModule {};
        return l;
    }();
    return value;
}

} // namespace

bool parseLayout(const std::string& text, LayoutModule& out, std::string& error)
{
    // Empties out first, but error is written only on failure and is not cleared, so go by the
    // return value or pass in an empty string. After a failure out may hold the records that came
    // before the fault.
    out = LayoutModule {};
    LayoutReader reader(out, error);
    return reader.read(text);
}

std::string embeddedLayoutText()
{
    // The length is given explicitly, so the embedded bytes need no closing zero.
    return std::string(reinterpret_cast<const char*>(kTavro001Layout), kTavro001LayoutSize);
}

const print::ReportDef& reportLayout()
{
    // The reference stays valid for the rest of the program. After a failed load it leads to a
    // report without bands.
    return loaded().layouts.report;
}

const ProgressWindowDef& progressWindowLayout()
{
    return loaded().layouts.progressWindow;
}

const std::string& layoutError()
{
    return loaded().error;
}

// Example: area 1,2,30,40, paper 5,60,70 and a detail height of 8 give
// "#REPORT,AT(1,2,30,40),PAPER(5,60,70)#DETAIL,AT(,,,8)".
std::string indexFirstLine(const print::ReportDef& layout)
{
    int detailHeight = 0;
    for (const print::BandDef& band : layout.bands) {
        if (band.kind == print::BandDef::Kind::Detail) {
            // The first detail band decides, whatever its number; a layout with none gives 0.
            detailHeight = band.height;
            break;
        }
    }
    const auto n = [](int value) { return std::to_string(value); };
    return "#REPORT,AT(" + n(layout.areaX) + "," + n(layout.areaY) + "," + n(layout.areaWidth) + ","
        + n(layout.areaHeight) + "),PAPER(" + n(layout.paperKind) + "," + n(layout.paperWidth) + ","
        + n(layout.paperHeight) + ")#DETAIL,AT(,,," + n(detailHeight) + ")";
}

bool registerReportLayout()
{
    // Comes before call_once, so that an empty layout is never registered.
    if (!layoutError().empty())
        return false;
    static std::once_flag once;
    // Later calls skip the registration and still return true, so each user of the report can call
    // this without knowing who came first.
    std::call_once(once, [] { print::registerLayout(reportLayout()); });
    return true;
}

} // namespace tavro::output
