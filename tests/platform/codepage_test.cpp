// Code page 1252, the layout's and the page images' text encoding.
#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace tavro::platform;

// Table tests for the conversion between UTF-8 and code page 1252 bytes. The first test runs each
// pair in both directions, so its table holds only text that survives the round trip; the second
// goes one way, because a question mark no longer tells what it replaced.
TEST(CodePage1252, BytesAndCharactersBothWays)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string utf8;
    };
    // The literal is split after \xE9 because a hex escape takes in every hex digit that follows
    // it, and the d of "dito" is one.
    const Case cases[] = {
        { "ascii", "Valor a Pagar :", "Valor a Pagar :" },
        { "e acute and n tilde",
            "cr\xE9"
            "dito Se\xF1ores",
            "cr\xC3\xA9"
            "dito Se\xC3\xB1ores" },
        { "latin-1 range ends", "\xA0\xFF", "\xC2\xA0\xC3\xBF" },
        { "euro sign", "\x80", "\xE2\x82\xAC" },
        { "quotes and dashes of 80..9F", "\x91\x92\x93\x94\x96\x97",
            "\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x93\xE2\x80\x94" },
        { "last of 80..9F", "\x9F", "\xC5\xB8" },
        { "bytes 1252 leaves undefined", "\x81\x8D\x8F\x90\x9D",
            "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D" },
        { "empty", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp1252ToUtf8(c.bytes), c.utf8);
        EXPECT_EQ(utf8ToCp1252(c.utf8), c.bytes);
    }
}

TEST(CodePage1252, WhatItCannotHoldBecomesAQuestionMark)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::string bytes;
    };
    // A whole character outside the page costs one question mark, but a broken sequence costs one
    // for each byte: E2 82 before z gives two.
    const Case cases[] = {
        { "greek omega", "a\xCE\xA9z", "a?z" },
        { "emoji (four bytes)", "a\xF0\x9F\x98\x80z", "a?z" },
        { "lone continuation byte", "a\x80z", "a?z" },
        { "sequence cut at the end", "ab\xC3", "ab?" },
        { "sequence cut by an ascii byte", "a\xE2\x82z", "a??z" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8ToCp1252(c.utf8), c.bytes);
    }
}
