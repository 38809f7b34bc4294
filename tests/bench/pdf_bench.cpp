// The PDF writer alone on pages shaped like the 3,600-line statement's (72
// pages of a header and 50 lines of six figures), at zlib levels 1, 6 and 9:
// the time a document takes and its bytes, for choosing the pages' level.
#include "print/pdf_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Builds the pages in memory first, then times only their conversion to a PDF string by writePdf,
// with the zlib level taken from the benchmark's argument. The contents are computed from a
// running line number, so each level compresses identical pages. Each page holds five header
// texts, 50 lines of six texts and one rule, 306 items in all.
std::vector<tavro::print::Page> statementShapedPages()
{
    using namespace tavro::print;
    std::vector<Page> pages;
    int line = 0;
    for (int n = 1; n <= 72; ++n) {
        Page page;
        page.number = n;
        page.width = 8500;
        page.height = 11000;
        auto text = [&](int x, int y, int width, std::string s, Justify j, int weight = 400) {
            PageItem item;
            item.x = x;
            item.y = y;
            item.width = width;
            item.height = 177;
            item.text = std::move(s);
            item.justify = j;
            item.font.weight = weight;
            page.items.push_back(item);
        };
        text(2236, 1456, 3000, "Industrias Andinas S.A.S.", Justify::Left, 700);
        text(9706, 1456, 1031, "Pagina " + std::to_string(n), Justify::Right);
        text(570, 1711, 3000, "Sistema - Ostravik", Justify::Left);
        text(5492, 1711, 3000, "Impresion de Libranzas", Justify::Center, 700);
        text(9696, 1711, 2000, "Fecha : 25.12.2026", Justify::Left);
        for (int i = 0; i < 50; ++i, ++line) {
            const int y = 3200 + i * 177;
            char date[16], capital[24], interes[24], seguro[24];
            std::snprintf(date, sizeof date, "%02d.%02d.%04d", 1 + line % 28, 1 + line % 12,
                1950 + line / 52);
            std::snprintf(capital, sizeof capital, "%d,%03d.00", 100 + line % 900, line % 1000);
            std::snprintf(
                interes, sizeof interes, "%d,%03d.%02d", 200 - line % 100, line % 997, line % 100);
            std::snprintf(seguro, sizeof seguro, "1,%03d.00", line % 1000);
            text(1420, y, 1200, date, Justify::Left);
            text(2900, y, 1700, capital, Justify::Right);
            text(4300, y, 1700, interes, Justify::Right);
            text(5900, y, 1500, seguro, Justify::Right);
            // Six lines in seven add the last two items with empty text, so the item count stays
            // the same on each page.
            text(7400, y, 800, line % 7 ? "" : "INT1", Justify::Left);
            text(8200, y, 2500, line % 7 ? "" : "Intereses libranza", Justify::Left);
        }
        PageItem rule;
        rule.kind = PageItem::Kind::Line;
        rule.x = 570;
        rule.y = 3100;
        rule.width = 9700;
        page.items.push_back(rule);
        pages.push_back(page);
    }
    return pages;
}

void BM_PdfWriter3600Lines(benchmark::State& state)
{
    const auto pages = statementShapedPages();
    tavro::print::PdfDocument document;
    document.title = "Libranza L3600 - PRUEBA LARGA DE RENDIMIENTO (BENCH1)";
    document.author = document.creator = "Tavro";
    document.created = 0;
    // The only field that differs between the runs, so their times and bytes can be compared.
    document.compression = int(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string pdf, error;
        if (!tavro::print::writePdf(pages, document, pdf, error)) {
            // The return leaves the timing loop, as SkipWithError does not end it by itself.
            state.SkipWithError(error.c_str());
            return;
        }
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PdfWriter3600Lines)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

} // namespace
