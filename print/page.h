// A composed page as the report engine hands it on: the report's fonts and
// the texts and lines on the paper. What the page images, the text metrics
// and the printers draw, kept apart from the engine so that they need
// nothing of it. Plain values, safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::print {

// Positions and sizes are thousandths of an inch; font sizes points.
struct FontSpec {
    std::string face = "Arial";
    int points = 8;
    int weight = 400; // 400 regular, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    int32_t color = -1; // 0x00BBGGRR; -1: the printer's default (black)
    int charset = 0; // 0 ANSI, 1 the platform's default
    bool operator==(const FontSpec&) const = default;
};

enum class Justify { Left, Right, Center };

// One composed page: what the page image holds.
struct PageItem {
    enum class Kind { Text, Line };
    Kind kind = Kind::Text;
    int x = 0, y = 0, width = 0, height = 0; // box on the paper (line: from x,y by width,height)
    std::string text; // UTF-8
    Justify justify = Justify::Left;
    int inset = 0;
    FontSpec font;
    int controlNumber = 0;
};
struct Page {
    int number = 0;
    int width = 0, height = 0; // paper, after orientation
    std::vector<PageItem> items;
};

} // namespace tavro::print
