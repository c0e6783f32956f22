#pragma once
// The page frame and the top block of a report page. The frame draws the title, the upper frame with
// its ruled cells, comments box and wordmark, and the lower frame with its two header rows and the
// graph area, and gives the geometry that the later blocks of the page use.
#include <QFont>
#include <QString>
#include <optional>

namespace print {
class Printer;
}
namespace records {
struct CheckInfo;
}

namespace reports {

// The geometry of one report page, twips.
struct PageGeometry {
    double gridTop = 0;
    double labelSpacing = 0;  // set by the grid lines
    int bottomRow1Top = 0;
    int bottomRow2Top = 0;
    int bottomRow2Bottom = 0;
    double graphLeft = 0, graphRight = 0, graphTop = 0, graphBottom = 0;
    double graphWidth = 0, graphHeight = 0, graphMiddle = 0;
    double commentsLeft = 0, commentsRight = 0, commentsTop = 0, topFrameBottom = 0;
    double commentsWidth = 0, commentsHeight = 0;
};

// Row height of the upper frame for a printable height H: (H / 2 - 490) / 17.5.
double ReportRowHeight(double scaleHeight);

// Draws the frame; a valve-train page's first divider runs through both header rows.
PageGeometry NewPrintBox(print::Printer& p, const QString& title, bool fillBackground, bool valveTrain);

// The check information in the upper frame, then the comments in the comments box. Leaves the font
// "Times New Roman" 12, not bold, black.
void NewPrintTopText(print::Printer& p, const PageGeometry& g, const records::CheckInfo& ci);
void NewPrintComments(print::Printer& p, const PageGeometry& g, const QString& comments);

// A single value as the top block prints it: trimmed, and cut to 27 characters and "..." when longer.
QString TopBlockValue(const QString& field);
// `text` as it fits `width` twips in the printer's current font: whole, or cut and ended by "..."
// (empty when not even that fits).
QString CutToWidth(const print::Printer& p, const QString& text, double width);

// The width (twips) a printed line may take in the font it prints in.
struct PrintedWidth {
    QFont font;
    double width = 0;
};
// The comments split into lines as a text box of the given width (twips) splits them; with `printed`,
// a line that would print wider than that breaks there too.
QStringList WrapComments(const QString& comments, double widthTwips, const std::optional<PrintedWidth>& printed = std::nullopt);

}  // namespace reports
