// Fixed-width texts: UTF-8 lengths and cuts, blank fill, trailing blanks.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(Utf8Text, LengthCutFillAndClip)
{
    const std::string word = "ñandú"; // 5 characters, 7 bytes
    EXPECT_EQ(tavro::platform::utf8Length(word), 5);
    EXPECT_EQ(tavro::platform::utf8Length(""), 0);
    EXPECT_EQ(tavro::platform::utf8Length("€"), 1);
    EXPECT_EQ(tavro::platform::utf8Length("😀a"), 2);
    // a byte of another code page is one character, never swallowed
    EXPECT_EQ(tavro::platform::utf8Length("caf\xe9"), 4);
    EXPECT_EQ(tavro::platform::utf8Left("caf\xe9 x", 4), "caf\xe9");
    EXPECT_EQ(tavro::platform::utf8Left("\xc3", 1), "\xc3");

    const std::string mixed = "aé€😀b";
    for (int n = 0; n <= 7; ++n) {
        SCOPED_TRACE(n);
        const std::string left = tavro::platform::utf8Left(mixed, n);
        EXPECT_EQ(tavro::platform::utf8Length(left), std::min(n, 5));
        EXPECT_EQ(mixed.compare(0, left.size(), left), 0);
        // the cut falls on a character boundary
        if (left.size() < mixed.size()) {
            EXPECT_NE(static_cast<unsigned char>(mixed[left.size()]) & 0xC0, 0x80);
        }
    }

    EXPECT_EQ(tavro::platform::fixedText("ñ", 3), "ñ  ");
    EXPECT_EQ(tavro::platform::fixedText("abcdef", 3), "abc");
    EXPECT_EQ(tavro::platform::fixedText("", 2), "  ");
    EXPECT_EQ(tavro::platform::fixedText("ñandú", 4), "ñand");

    EXPECT_EQ(tavro::platform::clip("ab  "), "ab");
    EXPECT_EQ(tavro::platform::clip("   "), "");
    EXPECT_EQ(tavro::platform::clip(" a b "), " a b");
    EXPECT_EQ(tavro::platform::clip(""), "");
    // The view keeps the text's own bytes: a key compares without a copy.
    const std::string key = "80358   ";
    EXPECT_EQ(tavro::platform::clipped(key), "80358");
    EXPECT_EQ(tavro::platform::clipped(key).data(), key.data());
    EXPECT_EQ(tavro::platform::clipped("        "), "");
}

} // namespace
