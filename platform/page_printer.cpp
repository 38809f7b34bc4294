#include "platform/report.h"

#include <mutex>

namespace platform {
namespace {

std::mutex g_printerMutex;
std::unique_ptr<PagePrinter> g_printer;

class NoPrinter : public PagePrinter {
public:
    bool print(const std::vector<std::string>&, const PrintJob&, std::string& error) override
    {
        error = "Printing is not available yet";
        return false;
    }
};

}  // namespace

PagePrinter& pagePrinter()
{
    std::lock_guard<std::mutex> lock(g_printerMutex);
    if (!g_printer)
        g_printer = std::make_unique<NoPrinter>();
    return *g_printer;
}

void installPagePrinter(std::unique_ptr<PagePrinter> printer)
{
    std::lock_guard<std::mutex> lock(g_printerMutex);
    g_printer = std::move(printer);
}

}  // namespace platform
