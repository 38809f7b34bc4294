// The placeable header of the page images, read back: the page's size for
// the export's index and the preview, the window the player maps.
#include "print/wmf.h"
#include "print/wmf_records.h"

#include <cmath>
#include <cstdint>
#include <fstream>

namespace tavro::print {
namespace {

// Low byte first: D7 CD reads as 0xCDD7. The caller keeps offset + 1 inside the data.
uint16_t u16(const char* data, size_t offset)
{
    return uint16_t(uint8_t(data[offset]) | uint8_t(data[offset + 1]) << 8);
}

} // namespace

bool readWmfHeader(const char* data, size_t size, WmfHeader& header)
{
    // The size test comes first, so no read here or below passes byte 21.
    if (size < 22 || (u16(data, 0) | uint32_t(u16(data, 2)) << 16) != wmf::kPlaceableKey)
        return false;
    // Corners are signed: 0xFFFF is -1. The header is filled before the checks below, so it may be
    // changed even on false.
    header.left = int16_t(u16(data, 6));
    header.top = int16_t(u16(data, 8));
    header.right = int16_t(u16(data, 10));
    header.bottom = int16_t(u16(data, 12));
    header.unitsPerInch = u16(data, 14);
    // XOR of the ten words before the stored checksum.
    uint16_t checksum = 0;
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= u16(data, i);
    // A positive unitsPerInch lets wmfPageSize divide by it.
    return checksum == u16(data, 20) && header.unitsPerInch > 0 && header.right > header.left
        && header.bottom > header.top;
}

bool wmfPageSize(const std::string& path, int& width, int& height)
{
    std::ifstream in(path, std::ios::binary);
    char bytes[22];
    if (!in.read(bytes, sizeof bytes))
        return false;
    WmfHeader header;
    if (!readWmfHeader(bytes, sizeof bytes, header))
        return false;
    // 12240 units at 1440 per inch give 8500 thousandths.
    width = int(std::lround((header.right - header.left) * 1000.0 / header.unitsPerInch));
    height = int(std::lround((header.bottom - header.top) * 1000.0 / header.unitsPerInch));
    return true;
}

} // namespace tavro::print
