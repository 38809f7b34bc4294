/*
 * Passes the page-image names of a list the caller owns to the installed user interface and
 * returns its yes-or-no answer. Call init before display, and keep the list alive until release.
 */
#include "host/preview.h"

#include "platform/text.h"
#include "platform/ui.h"

namespace tavro::host {

void PreviewViewer::init(std::vector<std::string>& pageList)
{
    m_pages = &pageList;
}

void PreviewViewer::setOption(Option option, bool on)
{
    if (option == ZoomToolbar)
        m_zoomToolbar = on;
    else if (option == PrintButton)
        m_printButton = on;
}

bool PreviewViewer::display(
    int16_t windowState, int32_t firstPage, int16_t pagesAcross, int16_t pagesDown)
{
    // Before init and after release the answer is no, and no window opens.
    if (!m_pages)
        return false;
    // Page names may come from fixed-width queue entries.
    std::vector<std::string> pages;
    pages.reserve(m_pages->size());
    for (const std::string& p : *m_pages)
        pages.push_back(platform::clip(p));
    return platform::ui().preview(pages);
}

void PreviewViewer::release()
{
    m_pages = nullptr;
    m_zoomToolbar = false;
    m_printButton = false;
}

} // namespace tavro::host
