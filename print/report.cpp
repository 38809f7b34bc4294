/*
 * Turns registered layouts and the caller's variables into pages of placed items. Report::create
 * copies the layout, numbers its field controls across the bands and parses their pictures once.
 * After open, printBand composes detail bands at a running cursor, and beginPage and finishPage
 * put the header and footer around them; compose reads the variables at that moment, so a composed
 * item no longer follows them. finishPage also writes the page image when a page list is set, and
 * close hands the pages to the page printer when flushing is on. The per-band tables in Impl share
 * the indexes of def.bands and their controls.
 */
#include "print/report.h"

#include "platform/leftovers.h"

#include "platform/codepage.h"
#include "platform/picture.h"
#include "platform/translations.h"
#include "print/text_metrics.h"
#include "print/wmf.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

namespace tavro::print {

using platform::cp1252ToUtf8;
using platform::deformat;
using platform::deformatNumber;
using platform::formatDate;
using platform::formatNumber;
using platform::formatText;
using platform::formatTime;
using platform::Leftover;
using platform::Picture;
using platform::plainNumber;
using platform::qs;

// ---------------------------------------------------------------------------
// Layout registry: process-wide, filled by the modules that own layouts.

namespace {

struct Platform {
    TAVRO_DECLARE_TR_FUNCTIONS(Platform)
};

// A function-local static, like the registry below, is made at its first use, so a module may
// register a layout even from a static initialiser.
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// std::map keeps the address of a layout stable while others are added.
std::map<std::pair<std::string, std::string>, ReportDef>& registry()
{
    static std::map<std::pair<std::string, std::string>, ReportDef> layouts;
    return layouts;
}

} // namespace

// A layout registered again under the same module and name is assigned over the old one in place.
// Reports already created keep their own copy.
void registerLayout(const ReportDef& layout)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[{ layout.module, layout.name }] = layout;
}

// The pointer stays valid after the lock is released because no entry is ever erased here, but a
// later registerLayout with the same key changes what it points to.
const ReportDef* findLayout(const std::string& module, const std::string& name)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find({ module, name });
    return it == registry().end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Rendering a field through its picture.

namespace {

std::string trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\0'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\0'))
        --end;
    return text.substr(begin, end - begin);
}

// A text variable may be a zero-terminated buffer: it ends at its first NUL.
std::string textOf(const Variable& var)
{
    const auto* s = static_cast<const std::string*>(var.ptr);
    const size_t nul = s->find('\0');
    return nul == std::string::npos ? *s : s->substr(0, nul);
}

// The whole trimmed text must be a decimal number: " 80358 " gives 80358, while "12a" and an empty
// text give 0.
int32_t serialFromText(const std::string& text)
{
    const std::string t = trimmed(text);
    if (t.empty())
        return 0;
    char* end = nullptr;
    const long value = std::strtol(t.c_str(), &end, 10);
    return (end && *end == '\0') ? int32_t(value) : 0;
}

// ownPicture: the variable's own picture parsed (Formatted only).
double numberOf(const Variable& var, const Picture& picture, const Picture& ownPicture)
{
    switch (var.kind) {
    case Variable::Kind::Long:
    case Variable::Kind::Date:
        return *static_cast<const int32_t*>(var.ptr);
    case Variable::Kind::Real:
        return *static_cast<const double*>(var.ptr);
    case Variable::Kind::Formatted:
        return deformat(textOf(var), ownPicture);
    case Variable::Kind::DateText:
        return serialFromText(textOf(var));
    case Variable::Kind::Text: {
        // The text is first read by the field's own picture. When that fails, strtod takes the
        // number it starts with, 12 from "12 kg", or 0 when there is none.
        double value = 0;
        if (!deformatNumber(textOf(var), picture, value))
            value = std::strtod(trimmed(textOf(var)).c_str(), nullptr);
        return value;
    }
    }
    return 0;
}

// A date comes out as the digits of its serial here; only a date picture in renderField makes a
// calendar date of it.
std::string stringOf(const Variable& var)
{
    switch (var.kind) {
    case Variable::Kind::Text:
    case Variable::Kind::Formatted:
    case Variable::Kind::DateText:
        return textOf(var);
    case Variable::Kind::Long:
    case Variable::Kind::Date:
        return std::to_string(*static_cast<const int32_t*>(var.ptr));
    case Variable::Kind::Real:
        return plainNumber(*static_cast<const double*>(var.ptr));
    }
    return {};
}

// The picture decides the conversion, not the variable: a text under a number picture is parsed
// and formatted again, and a number under a string picture becomes plain text first. Without a
// valid picture the value is shown unformatted.
std::string renderField(const Variable& var, const Picture& pic, const Picture& ownPicture)
{
    switch (pic.kind) {
    case Picture::Kind::Number:
    case Picture::Kind::PageNumber:
        return formatNumber(numberOf(var, pic, ownPicture), pic);
    case Picture::Kind::Date:
    case Picture::Kind::Time:
        // Dates and times are whole numbers, so a real or parsed value is rounded first, halves
        // away from zero: 80358.5 becomes 80359.
        return formatNumber(int32_t(std::lround(numberOf(var, pic, ownPicture))), pic);
    case Picture::Kind::String:
        return formatText(stringOf(var), pic);
    case Picture::Kind::Invalid:
        break;
    }
    return stringOf(var);
}

// The widest text a picture renders: what a field of natural size is
// measured by.
std::string fullWidthSample(const std::string& picture)
{
    const Picture pic = Picture::parse(picture);
    switch (pic.kind) {
    case Picture::Kind::Number: {
        // The most nines that still fit the picture's width, positive with
        // or without a sign position: a negative value of as many
        // characters holds a minus, narrower than a digit, in place of one,
        // so a column of "n-14.2b" measured on it ended 1.8 points short of
        // its total in "n14.2b".
        std::string best;
        // Each turn tries one nine more: with two decimals, three digits give 999 / 100 = 9.99.
        // Fifteen is the limit because a double holds any decimal number of that many digits
        // faithfully.
        for (int digits = 1; digits <= 15; ++digits) {
            double value = std::pow(10.0, digits) - 1;
            value /= std::pow(10.0, pic.decimals);
            const std::string text = trimmed(formatNumber(value, picture));
            if (int(text.size()) > pic.width)
                break;
            best = text;
        }
        // When not even a single nine fits the picture, a plain run of nines as long as its width
        // stands in, at least one, so the measured width is not zero.
        return best.empty() ? std::string(size_t(std::max(pic.width, 1)), '9') : best;
    }
    case Picture::Kind::Date:
        return formatDate(80358 + 360, picture); // two-digit day and month
    case Picture::Kind::Time:
        // The last second of the day, counted in hundredths plus one (8639901), so that hours,
        // minutes and seconds all take two digits.
        return formatTime(23 * 360000 + 59 * 6000 + 59 * 100 + 1, picture);
    case Picture::Kind::PageNumber:
        // The prefix uses up part of the width: a width of 6 with a prefix of 3 characters leaves
        // 10^3 - 1 = 999. At least one digit is kept.
        return formatNumber(
            std::pow(10.0, std::max(pic.width - int(pic.prefix.size()), 1)) - 1, picture);
    case Picture::Kind::String:
        return std::string(size_t(std::max(pic.width, 0)), 'X');
    case Picture::Kind::Invalid:
        break;
    }
    return picture;
}

} // namespace

// ---------------------------------------------------------------------------
// The report.

struct Report::Impl {
    // The report's own copy, so a layout registered again later does not disturb the indexes
    // below.
    ReportDef def;
    // These hold pointers only; the values are read anew each time a band is composed.
    std::vector<Variable> variables;
    // binding[band][control]: index into variables, -1 for unbound controls
    std::vector<std::vector<int>> binding;
    std::map<int, FontSpec> controlFonts; // overrides by control number
    bool open = false;
    bool landscape = false;
    bool flushOnClose = false;
    // Not owned: finishPage appends through it, so the list must live until the last page is
    // finished or another list, or null, is set.
    std::vector<std::string>* pageList = nullptr;

    std::vector<Page> pages;
    bool composing = false; // pages.back() is being composed
    int cursor = 0; // next free y in the page area
    // Counts detail bands only. At zero printBand does not break the page, which keeps a band
    // taller than the area from starting new pages without end.
    int bandsOnPage = 0;

    std::unique_ptr<QTemporaryDir> folder;
    Leftover folderLeftover; // the folder goes also when the process is ended early
    // Keeps the latest failure; a later page that is written does not clear it.
    std::string imageError;
    std::vector<std::string> images; // image of pages[i], empty when not written
    // Per band and control, in the layout's order: the text of a text
    // control in UTF-8, the parsed picture, and the natural size with the
    // font it was measured in; per variable its own picture parsed.
    struct NaturalSize {
        bool measured = false;
        FontSpec font;
        int width = 0, height = 0;
    };
    std::vector<std::vector<std::string>> texts;
    std::vector<std::vector<Picture>> pictures;
    std::vector<std::vector<NaturalSize>> naturalSizes;
    std::vector<Picture> ownPictures;

    // The nearest setting wins: the override by number, then the control's font, the band's and
    // the report's. Unnamed controls all share the number 0, so an override can't single one out
    // and is not looked up.
    FontSpec fontOf(const BandDef& band, const ControlDef& control) const
    {
        if (control.number > 0) {
            auto it = controlFonts.find(control.number);
            if (it != controlFonts.end())
                return it->second;
        }
        if (control.font)
            return *control.font;
        if (band.font)
            return *band.font;
        return def.font;
    }

    int pageWidth() const { return landscape ? def.paperHeight : def.paperWidth; }
    int pageHeight() const { return landscape ? def.paperWidth : def.paperHeight; }
    // The page area ends where the layout says, but never below the paper:
    // turned to landscape it keeps the bottom margin of the layout's paper.
    int areaBottom() const
    {
        const int bottom = def.areaY + def.areaHeight;
        if (!landscape)
            return bottom;
        // On 8500 by 11000 paper with an area from 500 to 10500 the foot margin is 500; turned,
        // the page is 8500 high and the area ends at 8000. An area reaching past the paper counts
        // as margin 0.
        const int margin = std::max(def.paperHeight - bottom, 0);
        // The lower bound of areaY + 1 keeps the area at least one unit high when the margin would
        // take up all the turned paper.
        return std::min(bottom, std::max(pageHeight() - margin, def.areaY + 1));
    }

    PageItem compose(const BandDef& band, size_t bandIndex, size_t controlIndex, int originX,
        int originY, int pageNumber);
    void placeBand(const BandDef& band, size_t bandIndex, int originX, int originY);
    const BandDef* bandOf(BandDef::Kind kind, size_t& index) const;
    void beginPage();
    void finishPage();
    bool writeImage(size_t pageIndex, std::string& error);
    QTemporaryDir* imageDir();
};

// The folder is made at the first need and then reused. After a failure the pointer is reset, so
// the next call tries again; null means there is no folder.
QTemporaryDir* Report::Impl::imageDir()
{
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>(
            QDir::tempPath() + QStringLiteral("/tavro-pages-XXXXXX"));
        if (!folder->isValid()) {
            folder.reset();
            return nullptr;
        }
        folderLeftover = Leftover(folder->path().toStdString());
    }
    return folder.get();
}

PageItem Report::Impl::compose(const BandDef& band, size_t bandIndex, size_t controlIndex,
    int originX, int originY, int pageNumber)
{
    const ControlDef& control = band.controls[controlIndex];
    PageItem item;
    item.controlNumber = control.number;
    item.x = originX + control.x;
    item.y = originY + control.y;
    item.width = control.width;
    item.height = control.height;
    item.justify = control.justify;
    item.inset = control.inset;
    item.font = fontOf(band, control);

    switch (control.kind) {
    // A line has no text to measure, so a negative size becomes 0 here and it returns before the
    // natural-size step below.
    case ControlKind::Line:
        item.kind = PageItem::Kind::Line;
        item.width = std::max(control.width, 0);
        item.height = std::max(control.height, 0);
        return item;
    case ControlKind::Text:
        item.text = texts[bandIndex][controlIndex];
        break;
    case ControlKind::PageNumber:
        item.text = formatNumber(pageNumber, pictures[bandIndex][controlIndex]);
        break;
    case ControlKind::Field: {
        const int var = binding[bandIndex][controlIndex];
        item.text = var >= 0 ? renderField(variables[size_t(var)],
                        pictures[bandIndex][controlIndex], ownPictures[size_t(var)])
                             : std::string();
        break;
    }
    }
    if (item.width < 0 || item.height < 0) {
        // A control of natural size is measured once per font: its text, or
        // the widest text of its picture, does not change from band to band.
        NaturalSize& natural = naturalSizes[bandIndex][controlIndex];
        // The font is compared too, because setControlFont can change it between bands and the
        // stored size would then belong to the old one.
        if (!natural.measured || !(natural.font == item.font)) {
            const std::string sample = control.kind == ControlKind::Text
                ? texts[bandIndex][controlIndex]
                : fullWidthSample(control.picture);
            // Rounded up to whole units so the box is not narrower than its text: 812.2 becomes
            // 813.
            natural.width = int(std::ceil(textWidth(sample, item.font)));
            natural.height = int(std::ceil(textHeight(item.font)));
            natural.font = item.font;
            natural.measured = true;
        }
        // Each side is replaced on its own: a control with a fixed width and height -1 keeps its
        // width.
        if (item.width < 0)
            item.width = natural.width;
        if (item.height < 0)
            item.height = natural.height;
    }
    return item;
}

void Report::Impl::placeBand(const BandDef& band, size_t bandIndex, int originX, int originY)
{
    // The reference holds through the loop because compose adds no page. Items keep the order of
    // the layout's controls.
    Page& page = pages.back();
    for (size_t i = 0; i < band.controls.size(); ++i)
        page.items.push_back(compose(band, bandIndex, i, originX, originY, page.number));
}

// Only the first band of a kind is found, so a second header or footer in a layout is not placed.
// When there is none, index is left untouched.
const BandDef* Report::Impl::bandOf(BandDef::Kind kind, size_t& index) const
{
    for (size_t i = 0; i < def.bands.size(); ++i) {
        if (def.bands[i].kind == kind) {
            index = i;
            return &def.bands[i];
        }
    }
    return nullptr;
}

// The page header is composed when the page begins, with the values its
// fields have at that moment.
void Report::Impl::beginPage()
{
    Page page;
    page.number = int(pages.size()) + 1;
    // The size is fixed when the page begins; setLandscape called later does not resize it.
    page.width = pageWidth();
    page.height = pageHeight();
    pages.push_back(std::move(page));
    // One entry per page, added in the same step, since writeImage uses the same index for both
    // vectors.
    images.emplace_back();
    composing = true;
    // The header moves neither the cursor nor the band count: it sits at its own place on the
    // paper, and detail bands start at areaY whatever its height.
    cursor = def.areaY;
    bandsOnPage = 0;
    size_t index = 0;
    if (const BandDef* header = bandOf(BandDef::Kind::PageHeader, index))
        placeBand(*header, index, header->x, header->y);
}

// The footer is composed only now, so its fields show the values reached by the end of the page,
// such as running totals.
void Report::Impl::finishPage()
{
    size_t index = 0;
    if (const BandDef* footer = bandOf(BandDef::Kind::PageFooter, index))
        placeBand(*footer, index, footer->x, footer->y);
    composing = false;
    // A page whose image fails is still kept in pages and can be printed; only the list goes
    // without it, so the two may differ in length.
    if (pageList) {
        std::string error;
        if (writeImage(pages.size() - 1, error))
            pageList->push_back(images.back());
        else
            imageError = error;
    }
}

// Each page is written at most once. Its path is stored only after writeWmf succeeds, so an empty
// entry means there is no finished image.
bool Report::Impl::writeImage(size_t pageIndex, std::string& error)
{
    if (!images[pageIndex].empty())
        return true;
    QTemporaryDir* dir = imageDir();
    if (!dir) {
        error = Platform::tr("Cannot create a temporary folder for the page images under %1; "
                             "check that it exists and is writable")
                    .arg(QDir::tempPath())
                    .toStdString();
        return false;
    }
    char name[32];
    // Four digits are a minimum, not a limit: page 7 is page0007.wmf and page 12345 is
    // page12345.wmf, both well within the buffer.
    std::snprintf(name, sizeof name, "page%04d.wmf", pages[pageIndex].number);
    const std::string path = dir->filePath(QString::fromLatin1(name)).toStdString();
    if (!writeWmf(pages[pageIndex], path, error))
        return false;
    images[pageIndex] = path;
    return true;
}

Report::Report()
    : m_impl(std::make_unique<Impl>())
{
}
// Defined here because destroying m_impl needs the complete Impl, which the header only declares.
// The temporary folder and its images go with it.
Report::~Report() = default;

std::unique_ptr<Report> Report::create(const std::string& module, const std::string& name,
    std::vector<Variable> variables, std::string& error)
{
    const ReportDef* layout = findLayout(module, name);
    if (!layout) {
        error = Platform::tr("The report layout '%1' of module '%2' is not registered; register "
                             "the layout before creating the report")
                    .arg(qs(name), qs(module))
                    .toStdString();
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Report> report(new Report());
    Impl& d = *report->m_impl;
    {
        // Taken again for the copy, as findLayout released it on return and another thread may be
        // registering the same layout.
        std::lock_guard<std::mutex> lock(registryMutex());
        d.def = *layout;
    }
    d.landscape = d.def.landscape;

    size_t fields = 0;
    const size_t bands = d.def.bands.size();
    d.binding.resize(bands);
    d.texts.resize(bands);
    d.pictures.resize(bands);
    d.naturalSizes.resize(bands);
    for (size_t b = 0; b < bands; ++b) {
        const auto& controls = d.def.bands[b].controls;
        // Fields get consecutive numbers across the bands: with two in the header and three in the
        // next band, that band uses variables 2, 3 and 4. Moving a field in a layout therefore
        // changes which variable it shows.
        d.binding[b].assign(controls.size(), -1);
        d.texts[b].resize(controls.size());
        d.pictures[b].resize(controls.size());
        d.naturalSizes[b].resize(controls.size());
        for (size_t c = 0; c < controls.size(); ++c) {
            if (controls[c].kind == ControlKind::Field)
                d.binding[b][c] = int(fields++);
            if (controls[c].kind == ControlKind::Text)
                d.texts[b][c] = cp1252ToUtf8(controls[c].text);
            d.pictures[b][c] = Picture::parse(controls[c].picture);
        }
    }
    // Checked before anything is composed, because compose indexes variables by these numbers
    // without a bounds check.
    if (fields != variables.size()) {
        error = Platform::tr("The report '%1' has %2 field controls but %3 variables were given; "
                             "pass one variable per field control, in the order the layout "
                             "declares them")
                    .arg(qs(name), QString::number(fields), QString::number(variables.size()))
                    .toStdString();
        return nullptr;
    }
    for (size_t i = 0; i < variables.size(); ++i) {
        const bool needsPicture = variables[i].kind == Variable::Kind::Formatted;
        if (!variables[i].ptr || (needsPicture && variables[i].ownPicture.empty())) {
            error = (variables[i].ptr
                    ? Platform::tr("Variable %1 of the report '%2' is formatted but has no "
                                   "picture of its own; bind it to a variable that lives as long "
                                   "as the report")
                    : Platform::tr("Variable %1 of the report '%2' points nowhere; bind it to a "
                                   "variable that lives as long as the report"))
                        .arg(QString::number(i + 1), qs(name))
                        .toStdString();
            return nullptr;
        }
    }
    d.variables = std::move(variables);
    // One entry for every variable, formatted or not, so that both vectors take the same index.
    for (const Variable& var : d.variables)
        d.ownPictures.push_back(Picture::parse(var.ownPicture));
    return report;
}

// Pages composed earlier stay, so printing after a close and a new open adds to them.
bool Report::open()
{
    m_impl->open = true;
    return true;
}

bool Report::isOpen() const
{
    return m_impl->open;
}

bool Report::printBand(int number)
{
    Impl& d = *m_impl;
    if (!d.open)
        return false;
    const BandDef* band = nullptr;
    size_t index = 0;
    for (size_t i = 0; i < d.def.bands.size(); ++i) {
        if (d.def.bands[i].kind == BandDef::Kind::Detail && d.def.bands[i].number == number) {
            band = &d.def.bands[i];
            index = i;
            break;
        }
    }
    // Decided before any page is begun, so an unknown number leaves no empty page behind.
    if (!band)
        return false;
    if (!d.composing)
        d.beginPage();
    // A band that does not fit in what is left of the page area goes whole
    // to the next page; one taller than the whole area still gets a page.
    if (d.bandsOnPage > 0 && d.cursor + band->height > d.areaBottom()) {
        // With the area ending at 10500 and the cursor at 10300, a band 200 high still fits
        // exactly, while one 250 high would reach 10550 and comes here.
        d.finishPage();
        d.beginPage();
    }
    // A detail band starts at the left of the page area and at the cursor; its own x and y are not
    // used.
    d.placeBand(*band, index, d.def.areaX, d.cursor);
    d.cursor += band->height;
    ++d.bandsOnPage;
    return true;
}

void Report::endPage()
{
    Impl& d = *m_impl;
    if (!d.composing) {
        // The last page is already finished, so calling this twice in a row adds no blank page.
        if (!d.pages.empty())
            return;
        d.beginPage(); // a report with nothing printed still has its one page
    }
    d.finishPage();
}

void Report::setLandscape(bool on)
{
    m_impl->landscape = on;
}
bool Report::landscape() const
{
    return m_impl->landscape;
}

// Applies to every control with this number, in whichever band, and only to bands composed
// afterwards; items already on a page keep their font.
bool Report::setControlFont(int number, const FontSpec& font)
{
    if (number <= 0)
        return false;
    for (const BandDef& band : m_impl->def.bands) {
        for (const ControlDef& control : band.controls) {
            if (control.number == number) {
                m_impl->controlFonts[number] = font;
                return true;
            }
        }
    }
    return false;
}

// 0 when the layout has no numbered control.
int Report::highestControlNumber() const
{
    int highest = 0;
    for (const BandDef& band : m_impl->def.bands)
        for (const ControlDef& control : band.controls)
            highest = std::max(highest, control.number);
    return highest;
}

// Null stops the writing of images. Pages finished before the call are not written afterwards.
void Report::setPageList(std::vector<std::string>* pageList)
{
    m_impl->pageList = pageList;
}
void Report::setFlushOnClose(bool on)
{
    m_impl->flushOnClose = on;
}
bool Report::flushOnClose() const
{
    return m_impl->flushOnClose;
}

// The result speaks only for the printing: a failed page image does not make it false and is found
// through imageError.
bool Report::close(const PrintJob& job, std::string& error)
{
    Impl& d = *m_impl;
    // Cleared before the early return below, so a close that prints nothing does not leave the
    // receipt of an earlier job.
    clearPrintReceipt();
    // The page in progress gets its footer and image before the pages are handed over.
    if (d.composing)
        d.finishPage();
    d.open = false;
    if (!d.flushOnClose || d.pages.empty())
        return true;
    PrintJob pageJob = job;
    // Either side can ask for landscape; the caller's job is copied and stays unchanged.
    pageJob.landscape = job.landscape || d.landscape;
    return pagePrinter().print(d.pages, pageJob, error);
}

// A reference to the live vector: it grows as bands are printed, and references to single pages
// may become invalid when a page is added.
const std::vector<Page>& Report::pages() const
{
    return m_impl->pages;
}
int Report::pageCount() const
{
    return int(m_impl->pages.size());
}

const std::string& Report::imageError() const
{
    return m_impl->imageError;
}

std::string Report::imageFolder() const
{
    // Asking creates the folder if no image has needed it yet; the result is empty when that
    // fails.
    QTemporaryDir* dir = m_impl->imageDir();
    return dir ? dir->path().toStdString() : std::string();
}

} // namespace tavro::print
