// The page images: their bytes checked against the metafile layout, read
// back by an independent reader (wmf2svg), and played back onto an image.
#include "print/wmf.h"
#include "windows/wmf_player.h"

#include "platform/codepage.h"
#include "print/font_file.h"
#include "print/text_metrics.h"
#include "support/fixtures.h"
#include "support/run.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

using namespace tavro::print;
using tavro::platform::utf8ToCp1252;
using tavro::test::runShell;
using tavro::test::TempDir;
using tavro::windows::playWmf;

namespace {

PageItem text(int x, int y, int width, const std::string& utf8, Justify justify = Justify::Left,
    int inset = 0, FontSpec font = {})
{
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.x = x;
    item.y = y;
    item.width = width;
    item.height = 177;
    item.text = utf8;
    item.justify = justify;
    item.inset = inset;
    item.font = font;
    return item;
}

PageItem line(int x, int y, int width, int height)
{
    PageItem item;
    item.kind = PageItem::Kind::Line;
    item.x = x;
    item.y = y;
    item.width = width;
    item.height = height;
    return item;
}

// A page like the statement's: a title at the top, labels, right-justified
// amounts with inset, an accented text, a rule, texts in a second font.
Page samplePage(bool landscape = false)
{
    Page page;
    page.number = 1;
    page.width = landscape ? 11000 : 8500;
    page.height = landscape ? 8500 : 11000;
    page.items = {
        text(2094, 198, 3865, "Impresion de Libranzas", Justify::Center),
        text(1000, 1000, 2000, "Se\xC3\xB1ores"),
        text(1958, 2000, 1000, "   1,234.50", Justify::Right, 60),
        text(1000, 3000, 3000,
            "del presente cr\xC3\xA9"
            "dito",
            Justify::Left, 0, FontSpec { "Arial", 12, 700, false, false, false, 0x0000FF }),
        line(1542, 4000, 4917, 0),
        text(1000, 5000, 3000, "Deudor "),
    };
    return page;
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint16_t u16(const std::vector<uint8_t>& d, size_t at)
{
    return uint16_t(d[at] | d[at + 1] << 8);
}
uint32_t u32(const std::vector<uint8_t>& d, size_t at)
{
    return u16(d, at) | uint32_t(u16(d, at + 2)) << 16;
}

struct Record {
    uint32_t words;
    uint16_t function;
    size_t params; // byte offset of the parameters
};

std::vector<Record> records(const std::vector<uint8_t>& d)
{
    std::vector<Record> out;
    size_t at = 22 + 18;
    while (at + 6 <= d.size()) {
        Record r { u32(d, at), u16(d, at + 4), at + 6 };
        out.push_back(r);
        if (r.words < 3)
            break;
        at += size_t(r.words) * 2;
    }
    return out;
}

bool haveWmf2svg()
{
    return std::system("command -v wmf2svg >/dev/null 2>&1") == 0;
}

class WmfTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string write(const Page& page, const std::string& name = "page.wmf")
    {
        const std::string path = dir.file(name);
        std::string error;
        EXPECT_TRUE(writeWmf(page, path, error)) << error;
        return path;
    }
};

} // namespace

TEST_F(WmfTest, HeadersDescribeThePageAndTheFile)
{
    for (bool landscape : { false, true }) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        const auto d = readBytes(write(samplePage(landscape)));
        ASSERT_GT(d.size(), 40u);
        EXPECT_EQ(u32(d, 0), 0x9AC6CDD7u);
        EXPECT_EQ(u16(d, 4), 0);
        EXPECT_EQ(u16(d, 6), 0);
        EXPECT_EQ(u16(d, 8), 0);
        EXPECT_EQ(u16(d, 10), landscape ? 15840 : 12240);
        EXPECT_EQ(u16(d, 12), landscape ? 12240 : 15840);
        EXPECT_EQ(u16(d, 14), 1440);
        EXPECT_EQ(u32(d, 16), 0u);
        uint16_t checksum = 0;
        for (size_t i = 0; i < 20; i += 2)
            checksum ^= u16(d, i);
        EXPECT_EQ(u16(d, 20), checksum);
        EXPECT_EQ(u32(d, 22), 0x00090001u);
        EXPECT_EQ(u16(d, 26), 0x0300);
        EXPECT_EQ(size_t(u32(d, 28)) * 2, d.size() - 22);

        // Walk the records: they end exactly at the EOF record, the largest
        // is the one the header names, and the object table is as large as
        // the most objects alive at once.
        const auto recs = records(d);
        ASSERT_FALSE(recs.empty());
        EXPECT_EQ(recs.back().function, 0x0000);
        EXPECT_EQ(recs.back().words, 3u);
        size_t end = 22 + 18;
        uint32_t largest = 0;
        std::vector<bool> slots;
        size_t mostSlots = 0;
        for (const Record& r : recs) {
            end += size_t(r.words) * 2;
            largest = std::max(largest, r.words);
            if (r.function == 0x02FB || r.function == 0x02FA) {
                size_t s = 0;
                while (s < slots.size() && slots[s])
                    ++s;
                if (s == slots.size())
                    slots.push_back(false);
                slots[s] = true;
                mostSlots = std::max(mostSlots, slots.size());
            } else if (r.function == 0x01F0) {
                const size_t s = u16(d, r.params);
                ASSERT_LT(s, slots.size());
                EXPECT_TRUE(slots[s]) << "deleting a free slot";
                slots[s] = false;
            } else if (r.function == 0x012D) {
                const size_t s = u16(d, r.params);
                ASSERT_LT(s, slots.size());
                EXPECT_TRUE(slots[s]) << "selecting a free slot";
            }
        }
        EXPECT_EQ(end, d.size());
        EXPECT_EQ(u32(d, 34), largest);
        EXPECT_EQ(u16(d, 32), mostSlots);
        EXPECT_EQ(std::count(slots.begin(), slots.end(), true), 0) << "objects left undeleted";
    }
}

TEST_F(WmfTest, FontsTextsAndLinesAreTheirRecords)
{
    const Page page = samplePage();
    const auto d = readBytes(write(page));
    std::vector<std::pair<int, int>> fonts; // height, weight
    std::vector<std::string> texts;
    std::vector<uint32_t> colors;
    int lines = 0;
    for (const Record& r : records(d)) {
        if (r.function == 0x02FB) {
            fonts.push_back({ int16_t(u16(d, r.params)), u16(d, r.params + 8) });
            EXPECT_EQ(u16(d, r.params + 2), 0) << "font width must be 0";
            EXPECT_EQ(d[r.params + 13], 0) << "charset ANSI";
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[r.params + 18])), "Arial");
        } else if (r.function == 0x0A32) {
            const size_t n = u16(d, r.params + 4);
            texts.emplace_back(reinterpret_cast<const char*>(&d[r.params + 8]), n);
            EXPECT_EQ(u16(d, r.params + 6), 0) << "no rectangle";
            // y, x, length, options, the text padded to even, one advance per byte.
            EXPECT_EQ(r.words, 3 + 4 + (n + 1) / 2 + n) << texts.back();
        } else if (r.function == 0x0209) {
            colors.push_back(u32(d, r.params));
        } else if (r.function == 0x0213) {
            ++lines;
        }
    }
    const std::vector<std::pair<int, int>> expectedFonts
        = { { -160, 400 }, { -240, 700 }, { -160, 400 } };
    EXPECT_EQ(fonts, expectedFonts);
    const std::vector<std::string> expectedTexts
        = { "Impresion de Libranzas", "Se\xF1ores", "   1,234.50",
              "del presente cr\xE9"
              "dito",
              "Deudor " };
    EXPECT_EQ(texts, expectedTexts);
    // Each character's advance, added up from the text's start, puts it
    // within half a unit of where it was measured.
    size_t textIndex = 0;
    for (const Record& r : records(d)) {
        if (r.function != 0x0A32)
            continue;
        while (page.items[textIndex].kind != PageItem::Kind::Text)
            ++textIndex;
        const PageItem& item = page.items[textIndex++];
        SCOPED_TRACE(item.text);
        const size_t n = u16(d, r.params + 4);
        const int x = int16_t(u16(d, r.params + 2));
        EXPECT_EQ(x, std::lround(textLeft(item) * 1.44));
        const std::vector<double> at = textPositions(item.text, item.font);
        ASSERT_EQ(at.size(), n + 1);
        const size_t dx = r.params + 8 + (n + 1) / 2 * 2;
        long sum = 0;
        for (size_t i = 0; i < n; ++i) {
            sum += int16_t(u16(d, dx + 2 * i));
            EXPECT_NEAR(sum, at[i + 1] * 1.44, 0.5) << i;
        }
        EXPECT_NEAR(sum, textWidth(item.text, item.font) * 1.44, 0.5);
    }
    const std::vector<uint32_t> expectedColors = { 0x000000, 0x0000FF, 0x000000 };
    EXPECT_EQ(colors, expectedColors);
    EXPECT_EQ(lines, 3); // the rule and the two corners that mark the page
}

namespace {

struct SvgText {
    double x, y;
    std::string text;
};

// The texts libwmf writes, one per character when the record gives each
// character its advance.
std::vector<SvgText> svgTexts(const std::string& svg)
{
    std::vector<SvgText> out;
    static const std::regex re(
        R"re(matrix\([^ ]+ [^ ]+ [^ ]+ [^ ]+ ([0-9.]+) ([0-9.]+)\)"\s*>([^<]*)</text>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator();
         ++it)
        out.push_back({ std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3] });
    return out;
}

// The characters of one record joined again: those that follow each other
// on one baseline, each less than 16 SVG pixels (an em and a half of 8
// points) after the one before.
std::vector<SvgText> svgRuns(const std::vector<SvgText>& characters)
{
    std::vector<SvgText> runs;
    double previousX = 0;
    for (const SvgText& c : characters) {
        if (!runs.empty() && c.y == runs.back().y && c.x > previousX && c.x < previousX + 16)
            runs.back().text += c.text;
        else
            runs.push_back(c);
        previousX = c.x;
    }
    return runs;
}

std::string svgOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream svg;
    svg << in.rdbuf();
    return svg.str();
}

} // namespace

// An independent reader finds every text, at its place on the whole page
// (816 x 1056 is the letter page at 96 per inch), the rule where it belongs.
TEST_F(WmfTest, Wmf2svgReadsThePage)
{
    if (!haveWmf2svg())
        GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    const Page page = samplePage();
    const std::string wmf = write(page);
    const std::string svgPath = dir.file("page.svg");
    const std::string log = runShell(
        "wmf2svg --maxwidth=816 --maxheight=1056 -o '" + svgPath + "' '" + wmf + "' 2>&1")
                                .out;
    std::ifstream in(svgPath, std::ios::binary);
    std::stringstream svg;
    svg << in.rdbuf();
    ASSERT_FALSE(svg.str().empty()) << log;
    EXPECT_NE(svg.str().find(R"(<svg width="816" height="1056")"), std::string::npos);

    const auto texts = svgRuns(svgTexts(svg.str()));
    ASSERT_EQ(texts.size(), 5u) << svg.str();
    const std::vector<std::string> expected
        = { "Impresion de Libranzas", "Se\xF1ores", "   1,234.50",
              "del presente cr\xE9"
              "dito",
              "Deudor " };
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(texts[i].text, expected[i]);
    }
    // libwmf keeps the page's scale: x in SVG pixels = thousandths * 0.096.
    size_t textIndex = 0;
    for (const PageItem& item : page.items) {
        if (item.kind != PageItem::Kind::Text)
            continue;
        SCOPED_TRACE(item.text);
        EXPECT_NEAR(texts[textIndex].x, textLeft(item) * 0.096, 0.5);
        EXPECT_GT(texts[textIndex].y, item.y * 0.096);
        EXPECT_LT(texts[textIndex].y, (item.y + 300) * 0.096);
        ++textIndex;
    }
    std::smatch m;
    const std::string s = svg.str();
    ASSERT_TRUE(std::regex_search(s, m,
        std::regex(R"re(<line x1="([0-9.]+)" y1="([0-9.]+)" x2="([0-9.]+)" y2="([0-9.]+)")re")));
    EXPECT_NEAR(std::stod(m[1]), 1542 * 0.096, 0.5);
    EXPECT_NEAR(std::stod(m[2]), 4000 * 0.096, 0.5);
    EXPECT_NEAR(std::stod(m[3]), (1542 + 4917) * 0.096, 0.5);
}

TEST_F(WmfTest, PageSizeReadsBack)
{
    int width = 0, height = 0;
    ASSERT_TRUE(wmfPageSize(write(samplePage()), width, height));
    EXPECT_EQ(width, 8500);
    EXPECT_EQ(height, 11000);
    ASSERT_TRUE(wmfPageSize(write(samplePage(true), "l.wmf"), width, height));
    EXPECT_EQ(width, 11000);
    EXPECT_EQ(height, 8500);
    EXPECT_FALSE(wmfPageSize(dir.file("missing.wmf"), width, height));
    std::ofstream(dir.file("text.wmf")) << "not a metafile at all, just some text";
    EXPECT_FALSE(wmfPageSize(dir.file("text.wmf"), width, height));
}

namespace {

// A letter page at 100 dots per inch: a thousandth of an inch is 0.1 dot.
QImage playedPage(const std::string& path, std::string* error = nullptr)
{
    QImage image(850, 1100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    std::string e;
    const bool ok = playWmf(path, painter, QRectF(0, 0, 850, 1100), e);
    painter.end();
    if (error)
        *error = e;
    EXPECT_TRUE(ok || error) << e;
    return image;
}

// The dark pixels inside a box given in thousandths; their horizontal extent.
int inkIn(const QImage& image, int x, int y, int width, int height, int* left = nullptr,
    int* right = nullptr, int darkerThan = 128)
{
    int count = 0;
    int minX = 1 << 30, maxX = -1;
    for (int py = y / 10; py < (y + height) / 10 && py < image.height(); ++py) {
        for (int px = std::max(x / 10, 0); px < (x + width) / 10 && px < image.width(); ++px) {
            if (qGray(image.pixel(px, py)) < darkerThan) {
                ++count;
                minX = std::min(minX, px);
                maxX = std::max(maxX, px);
            }
        }
    }
    if (left)
        *left = minX;
    if (right)
        *right = maxX;
    return count;
}

} // namespace

TEST_F(WmfTest, PlayerDrawsTheTextsAndLinesWhereTheyAre)
{
    const QImage image = playedPage(write(samplePage()));
    for (const PageItem& item : samplePage().items) {
        SCOPED_TRACE(item.text);
        if (item.kind == PageItem::Kind::Line)
            // A rule one dot wide, shared by two rows of dots when it falls between them.
            EXPECT_GT(
                inkIn(image, item.x, item.y - 20, item.width, 40, nullptr, nullptr, 224), 480);
        else
            EXPECT_GT(inkIn(image, item.x - 20, item.y, item.width + 40, 177), 20);
    }
    // Nothing where the page holds nothing.
    EXPECT_EQ(inkIn(image, 0, 6000, 8500, 5000), 0);
    EXPECT_EQ(inkIn(image, 6500, 1000, 2000, 4000), 0);
    // The amount ends 60 in from its box's right edge (2958 - 60 = 2898).
    int left = 0, right = 0;
    ASSERT_GT(inkIn(image, 1958, 2000, 1100, 177, &left, &right), 0);
    EXPECT_NEAR(right, 289.8, 2.0);
    // The title is centred in its box.
    ASSERT_GT(inkIn(image, 2094, 198, 3865, 177, &left, &right), 0);
    EXPECT_NEAR((left + right) / 2.0, (2094 + 3865 / 2.0) / 10.0, 2.0);
    // The red font is red.
    bool red = false;
    for (int y = 300; y < 318 && !red; ++y)
        for (int x = 100; x < 300 && !red; ++x)
            red = qRed(image.pixel(x, y)) > 200 && qBlue(image.pixel(x, y)) < 60
                && qGreen(image.pixel(x, y)) < 60;
    EXPECT_TRUE(red);
}

// Played into a smaller target of another shape, the page is fitted whole.
TEST_F(WmfTest, PlayerFitsThePageIntoTheTarget)
{
    const std::string path = write(samplePage());
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    std::string error;
    ASSERT_TRUE(playWmf(path, painter, QRectF(100, 0, 400, 400), error)) << error;
    painter.end();
    // 400 high: 0.0364 per thousandth, centred: x from 100 + (400 - 309) / 2.
    const double scale = 400.0 / 11000.0;
    const double left = 100 + (400 - 8500 * scale) / 2;
    int ink = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                ++ink;
                EXPECT_GE(x, int(left) - 1);
                EXPECT_LE(x, int(left + 8500 * scale) + 1);
            }
    EXPECT_GT(ink, 50);
}

TEST_F(WmfTest, PlayerErrorsNameTheFile)
{
    std::string error;
    playedPage(dir.file("missing.wmf"), &error);
    EXPECT_NE(error.find("missing.wmf"), std::string::npos) << error;

    std::ofstream(dir.file("text.wmf")) << "not a metafile at all, just some text";
    playedPage(dir.file("text.wmf"), &error);
    EXPECT_NE(error.find("is not a placeable Windows Metafile"), std::string::npos) << error;

    // Cut inside a record.
    auto d = readBytes(write(samplePage()));
    d.resize(d.size() - 40);
    {
        std::ofstream out(dir.file("cut.wmf"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
    }
    playedPage(dir.file("cut.wmf"), &error);
    EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
}

// Records the player does not draw are stepped over, and creates it does not
// draw still take their slot in the object table.
TEST_F(WmfTest, PlayerStepsOverOtherRecords)
{
    Page page;
    page.width = 8500;
    page.height = 11000;
    page.items = { text(1000, 1000, 3000, "Totales ..") };
    auto d = readBytes(write(page));
    // After the META_HEADER: SETROP2, a brush (slot 0) and a polygon the
    // player ignores; our font then lands in slot 1 and is still selected.
    const std::vector<uint8_t> extra = {
        0x04, 0, 0, 0, 0x04, 0x01, 0x0D, 0, // SETROP2
        0x07, 0, 0, 0, 0xFC, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, // CREATEBRUSHINDIRECT
        0x06, 0, 0, 0, 0x24, 0x03, 1, 0, 0x10, 0, 0x10, 0, // POLYGON, one point
    };
    d.insert(d.begin() + 40, extra.begin(), extra.end());
    const uint32_t words = u32(d, 28) + uint32_t(extra.size() / 2);
    d[28] = uint8_t(words);
    d[29] = uint8_t(words >> 8);
    d[30] = uint8_t(words >> 16);
    d[31] = uint8_t(words >> 24);
    d[32] = uint8_t(u16(d, 32) + 1);
    {
        std::ofstream out(dir.file("other.wmf"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
    }
    std::string error;
    const QImage image = playedPage(dir.file("other.wmf"), &error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_GT(inkIn(image, 980, 1000, 1200, 177), 20);
}

TEST_F(WmfTest, UnwritablePathIsAClearError)
{
    std::string error;
    EXPECT_FALSE(writeWmf(samplePage(), dir.file("no/such/folder/page.wmf"), error));
    EXPECT_NE(error.find("no/such/folder/page.wmf"), std::string::npos) << error;
}

// The report's Arial is measured, drawn and embedded as its metric twin.
TEST(TextMetrics, ArialIsLiberationSans)
{
    std::string error;
    FontFile* file = FontFile::of(FontSpec {}, error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->postScriptName(), "LiberationSans");
    QFont font;
    for (const std::string& family : fontFamilies("Arial"))
        font.setFamilies(font.families() << QString::fromStdString(family));
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
}

// A line of text is one record, however long, and every character carries
// its advance: libwmf then draws each character where it was measured (its
// SVG writer garbles a whole text of more than 127 bytes, printing a stray
// digit instead), so the row of 133 bytes reads whole with no seam.
TEST_F(WmfTest, LongTextsAreOneRecordWhoseCharactersSitWhereMeasured)
{
    if (!haveWmf2svg())
        GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    const std::string row = "Los Autorizo para descontar de mi salario el valor del presente "
                            "cr\xC3\xA9"
                            "dito que se me ha concedido. En caso de retiro o cuando el "
                            "cr\xC3\xA9"
                            "dito";
    struct Case {
        const char* name;
        std::string text;
        int points;
    } cases[] = {
        { "authorisation row 1, 133 bytes", row, 8 },
        { "126 bytes", std::string(126, 'x'), 8 },
        { "127 bytes", std::string(127, 'x'), 8 },
        { "300 bytes without a blank", std::string(300, 'W'), 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.width = 8500;
        page.height = 11000;
        page.items = { text(260, 1188, 7438, c.text) };
        page.items[0].font.points = c.points;
        const std::string wmf = write(page);
        int textRecords = 0;
        for (const Record& r : records(readBytes(wmf)))
            textRecords += r.function == 0x0A32;
        EXPECT_EQ(textRecords, 1);

        const std::string svgPath = dir.file("long.svg");
        runShell("wmf2svg --maxwidth=816 --maxheight=1056 -o '" + svgPath + "' '" + wmf + "' 2>&1")
            .out;
        const auto characters = svgTexts(svgOf(svgPath));
        const std::string bytes = utf8ToCp1252(c.text);
        ASSERT_EQ(characters.size(), bytes.size());
        const std::vector<double> at = textPositions(c.text, page.items[0].font);
        for (size_t i = 0; i < bytes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(characters[i].text, bytes.substr(i, 1));
            // An SVG pixel is 10.4 thousandths; the advances are whole
            // 1440ths (0.7 thousandths), each position rounded on its own,
            // and libwmf adds them up in single precision.
            EXPECT_NEAR(characters[i].x, (260 + at[i]) * 0.096, 0.15);
            EXPECT_EQ(characters[i].y, characters[0].y);
        }
    }
}

// What the engine measures is what the player draws: a long row ends where
// its measured width says (off by some dots when the measuring font's size
// was rounded).
TEST_F(WmfTest, PlayerDrawsTextsAsWideAsMeasured)
{
    const std::string row = "Los Autorizo para descontar de mi salario el valor del presente "
                            "cr\xC3\xA9"
                            "dito que se me ha concedido. En caso de retiro o cuando el "
                            "cr\xC3\xA9"
                            "dito";
    for (const std::string& content : { row, row.substr(0, 120) }) {
        SCOPED_TRACE(content.size());
        Page page;
        page.width = 8500;
        page.height = 11000;
        page.items = { text(260, 1188, 7438, content) };
        const std::string path = write(page);
        // 200 dots per inch: a thousandth is 0.2 dot.
        QImage image(1700, 2200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        std::string error;
        ASSERT_TRUE(playWmf(path, painter, QRectF(0, 0, 1700, 2200), error)) << error;
        painter.end();
        int right = -1;
        for (int y = 237; y < 237 + 40; ++y)
            for (int x = 0; x < 1700; ++x)
                if (qGray(image.pixel(x, y)) < 160)
                    right = std::max(right, x);
        // The ink ends one dot past its last column, less the last letter's
        // side bearing ('o', 'a': under one dot).
        EXPECT_NEAR(right + 1, (260 + textWidth(content, FontSpec {})) * 0.2, 1.5);
    }
    // Sizes scale exactly with the points.
    EXPECT_NEAR(textWidth(row, FontSpec { "Arial", 16 }), 2 * textWidth(row, FontSpec {}), 0.05);
}

// The player draws a text of printable Latin-1 glyph by glyph at the font's
// advances instead of laying it out: the pixels must be those of the same
// text laid out and drawn by the painter, for every kind of text a
// statement prints, a soft hyphen and a character outside Latin-1 (which
// are laid out) among them, in the report's fonts.
TEST_F(WmfTest, PlayerDrawsTextsWhereTheLaidOutTextGoes)
{
    struct Case {
        const char* name;
        std::string text;
        FontSpec font;
    };
    const Case cases[] = {
        { "amount", "1,234,567.89", FontSpec {} },
        { "date", "31.12.2026", FontSpec {} },
        { "accents",
            "Se\xC3\xB1ores, cr\xC3\xA9"
            "dito",
            FontSpec {} },
        { "bold label", "Valor a Pagar :", FontSpec { "Arial", 8, 700 } },
        { "ligature pairs", "office fluffy affine", FontSpec { "Times New Roman", 12 } },
        { "soft hyphen",
            "Liqui\xC2\xAD"
            "dacion",
            FontSpec {} },
        { "euro sign", "\xE2\x82\xAC 1,000.00", FontSpec {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.width = 8500;
        page.height = 11000;
        page.items = { text(1000, 2000, 5000, c.text, Justify::Left, 0, c.font) };
        const std::string path = write(page);
        QImage played(1700, 2200, QImage::Format_RGB32);
        played.fill(Qt::white);
        {
            QPainter painter(&played);
            std::string error;
            ASSERT_TRUE(playWmf(path, painter, QRectF(0, 0, 1700, 2200), error)) << error;
        }
        // The same text laid out by the painter, in the player's font and
        // page units (1440 to the inch) at the record's place.
        QImage laidOut(1700, 2200, QImage::Format_RGB32);
        laidOut.fill(Qt::white);
        {
            QPainter painter(&laidOut);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.scale(1700.0 / 12240.0, 2200.0 / 15840.0);
            QFont font;
            for (const std::string& family : fontFamilies(c.font.face))
                font.setFamilies(font.families() << QString::fromStdString(family));
            font.setKerning(false);
            font.setHintingPreference(QFont::PreferNoHinting);
            font.setWeight(QFont::Weight(c.font.weight));
            font.setPixelSize(c.font.points * 20);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(
                QPointF(1440, 2880 + QFontMetricsF(font).ascent()), QString::fromStdString(c.text));
        }
        EXPECT_TRUE(played == laidOut);
    }
}
