/*
 * Plays a list of page image files into one PDF, a PDF page to each file in the order given. A
 * single painter stays open on the writer from the first page to the last. The first file alone
 * settles the orientation of the whole document.
 */
#include "support/player_pdf.h"

#include "print/wmf.h"
#include "windows/wmf_player.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace tavro::test {

bool playerPdf(const std::vector<std::string>& pageFiles, const std::string& pdf,
    const std::string& title, std::string& error)
{
    if (pageFiles.empty()) {
        error = "no pages";
        return false;
    }
    constexpr int kResolution = 1200;
    int width = 0, height = 0;
    // An 11 by 8.5 page gives landscape; a square one, or one whose size cannot be read, leaves
    // portrait.
    const bool landscape = print::wmfPageSize(pageFiles.front(), width, height) && width > height;
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(kResolution);
    writer.setTitle(QString::fromStdString(title));
    writer.setCreator(QStringLiteral("Tavro"));
    writer.setPageLayout(
        QPageLayout(QPageSize(QSizeF(8.5, 11.0), QPageSize::Inch, QString(), QPageSize::FuzzyMatch),
            landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer)) {
        error = "cannot write " + pdf;
        return false;
    }
    const QRectF page(QPointF(0, 0), writer.pageLayout().fullRectPixels(kResolution).size());
    bool first = true;
    for (const std::string& file : pageFiles) {
        // The writer starts on an open page, so newPage() before the first file would leave a
        // blank sheet in front.
        if (!first)
            writer.newPage();
        first = false;
        if (!windows::playWmf(file, painter, page, error)) {
            painter.end();
            return false;
        }
    }
    painter.end();
    return true;
}

} // namespace tavro::test
