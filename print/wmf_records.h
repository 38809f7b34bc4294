// The Windows Metafile records the page images use, shared by the writer
// and the player so both speak the same table. All values little-endian;
// coordinates in records go Y before X.
#pragma once

#include <cstdint>

namespace tavro::print::wmf {

inline constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr int kUnitsPerInch = 1440;

enum Function : uint16_t {
    kEof = 0x0000,
    kSaveDc = 0x001E,
    kCreatePalette = 0x00F7,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kRestoreDc = 0x0127,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kDibCreatePatternBrush = 0x0142,
    kDeleteObject = 0x01F0,
    kCreatePatternBrush = 0x01F9,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kCreatePen = 0x02FA,
    kCreateFont = 0x02FB,
    kCreateBrush = 0x02FC,
    kTextOut = 0x0521,
    kCreateRegion = 0x06FF,
    kExtTextOut = 0x0A32,
};

} // namespace tavro::print::wmf
