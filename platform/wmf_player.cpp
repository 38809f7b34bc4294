/*
 * Answers false to both page-image calls, leaving the painter and the size arguments as they were.
 */
#include "platform/wmf.h"

namespace platform {

bool playWmf(const std::string& path, QPainter&, const QRectF&, std::string& error)
{
    error = "Playing page images is not available yet";
    return false;
}

bool wmfPageSize(const std::string&, int&, int&) { return false; }

}  // namespace platform
