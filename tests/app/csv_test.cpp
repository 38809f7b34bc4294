// The CSV field of tavro loans and tavro audit (app/csv.h): quoting, and the
// guard against a field that a spreadsheet would run as a formula.
#include "app/csv.h"

#include <gtest/gtest.h>

namespace tavro::test {
namespace {

TEST(CsvField, QuotesWhatWouldSplitTheFieldAndGuardsFormulas)
{
    struct Case {
        std::string text;
        bool guarded;
        std::string field;
    };
    const Case cases[] = {
        { "", true, "" },
        { "LIBRANZA 4001", true, "LIBRANZA 4001" },
        { "GARCIA, ANA", true, "\"GARCIA, ANA\"" },
        { "dijo \"no\"", true, "\"dijo \"\"no\"\"\"" },
        { "dos\r\nlineas", true, "\"dos\r\nlineas\"" },
        { "una\nlinea", true, "\"una\nlinea\"" },
        // Each beginning a spreadsheet reads as a formula gets its apostrophe.
        { "=HYPERLINK(\"http://x\")", true, "\"'=HYPERLINK(\"\"http://x\"\")\"" },
        { "+57 300", true, "'+57 300" },
        { "-1", true, "'-1" },
        { "@SUM(A1)", true, "'@SUM(A1)" },
        { "\tx", true, "'\tx" },
        { "\rx", true, "\"'\rx\"" },
        // Elsewhere in the text they are plain characters.
        { "a=b+c-d@e", true, "a=b+c-d@e" },
        // Unguarded (csv-raw): the bytes as they are, quoted where needed.
        { "=1+1", false, "=1+1" },
        { "-1,5", false, "\"-1,5\"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::csvField(c.text, c.guarded), c.field) << c.text;
}

} // namespace
} // namespace tavro::test
