// The page images' player: draws a placeable Windows Metafile written by
// print/wmf.h back onto a QPainter, for the preview. It lives with the
// windows because it draws with Qt's painter and fonts, which a statement
// to a file never loads. Safe from any thread (one painter per thread).
#pragma once

#include "platform/export.h"

#include <string>

class QPainter;
class QRectF;

namespace tavro::windows {

// Draws a metafile into target (in the painter's coordinates), scaled to fit.
TAVRO_EXPORT bool playWmf(
    const std::string& path, QPainter& painter, const QRectF& target, std::string& error);

} // namespace tavro::windows
