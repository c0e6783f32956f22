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

// The least printable width a report page is laid out on, twips: that of A4 with quarter-inch margins.
// A narrower page (A5, wide margins) is laid out on this width and drawn smaller, so that everything
// the page holds on A4 it holds whole.
inline constexpr double kReportLeastWidth = 210 / 25.4 * 1440 - 720;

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
// Prints text at y between left and right, aligned to one side or centred: in the current font, or,
// where it is wider than that, in smaller type down to the least (print::kLeastTextSize), centred on
// the line the current font takes. Text too wide even then is cut to its place and the printer notes
// it as not whole (the job tells it). The font is left as found.
enum class Align { Left, Right, Centre };
void PrintFitted(print::Printer& p, const QString& text, double left, double right, double y, Align align);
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
