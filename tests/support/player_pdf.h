// The page images drawn by the application's own player into a PDF through
// Qt's PDF engine, at 1200 dots to the inch, as the printing drew them before
// it wrote its PDFs itself: the reference the PDF writer's pages are held to,
// and the player's drawing that other readers of the page images are.
#pragma once

#include <string>
#include <vector>

namespace tavro::test {

// False with an error when a page cannot be played or the file not written.
bool playerPdf(const std::vector<std::string>& pageFiles, const std::string& pdf,
    const std::string& title, std::string& error);

} // namespace tavro::test
