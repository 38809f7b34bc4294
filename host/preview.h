// The host's print-preview component: shows a call's page images through
// the installed window toolkit and answers whether the user asked to print.
// One instance per call.
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::host {

class TAVRO_EXPORT PreviewViewer {
public:
    enum Option { ZoomToolbar = 1, PrintButton = 2 };

    void init(std::vector<std::string>& pageList);
    void setOption(Option option, bool on);
    // Modal; true (yes) when the user asked for the pages to be printed.
    bool display(int16_t windowState, int32_t firstPage, int16_t pagesAcross, int16_t pagesDown);
    void release();
    bool initialised() const { return m_pages != nullptr; }

private:
    std::vector<std::string>* m_pages = nullptr;
    bool m_zoomToolbar = false;
    bool m_printButton = false;
};

} // namespace tavro::host
