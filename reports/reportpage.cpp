/*
 * Lays out a report page in twips and draws its fixed parts. The positions come from the printable
 * size through one set of derived columns and rules, which the frame drawing and the top text each
 * work out afresh, so the printer must keep the same page setup between the two. Drawing the frame
 * comes first: it sets the least width and returns the geometry that the comments need. The top
 * text then walks a table of sixteen rows, each value being fitted to its cell, and ends with the
 * wrapped comments.
 */
#include "reports/reportpage.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "platform/print/printer.h"
#include "records/checkinfo.h"
#include "reports/textwrap.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace reports {
namespace {

using records::CheckInfo;

constexpr double kLeft = 10;
constexpr double kTop = 460;
constexpr uint32_t kBlack = 0;
const uint32_t kDarkBlue = common::RGB(0, 0, 128);

// The derived quantities of a page of printable size W x H.
struct Frame {
    // The right half is split like the left but ends 30 short of the page. For W = 11520: midX
    // 5760, colA 2880, colB 4320, right 11490, colC 8625, colD 10057.5.
    double W, H, midX, midY, right, rh, colA, colB, colC, colD, strip, lowerTop;
    // Rule 0 is the frame's top edge and rule k the line below k rows, so table row n lies between
    // Rule(n) and Rule(n + 1).
    double Rule(int k) const { return kTop + k * rh; }
};

Frame FrameOf(const print::Printer& p) {
    Frame f{};
    f.W = p.ScaleWidth();
    f.H = p.ScaleHeight();
    f.midX = f.W / 2;
    f.midY = f.H / 2;
    f.right = f.W - 30;
    f.rh = ReportRowHeight(f.H);
    f.colA = f.midX / 2;
    f.colB = (f.midX - f.midX / 2) / 2 + f.midX / 2;
    f.colC = (f.right - f.midX) / 2 + f.midX;
    f.colD = (f.right - f.colC) / 2 + f.colC;
    // What is left under rule 16 is one and a half rows high, since ReportRowHeight divides the
    // frame by 17.5. It holds the wordmark.
    f.strip = (f.midY - 30) - f.Rule(16);
    f.lowerTop = f.midY + 15;
    return f;
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int ToInt(double v) { return static_cast<int>(vb::RoundHalfEven(v)); }

void DrawWordmark(print::Printer& p, const Frame& f) {
    const QString keptName = p.FontName();
    const double keptSize = p.FontSize();
    p.SetFontName(QStringLiteral("Arial"));
    p.SetFontSize(16);
    p.SetFontBold(false);
    p.SetForeColor(kBlack);
    const QString mark = QStringLiteral("MORV  ANEL");
    // Centres the mark in the strip. The sign and both arcs are placed from this y, so the whole
    // wordmark moves together.
    const double y = f.Rule(16) + f.strip / 2 - p.TextHeight(mark) / 2;
    p.SetCurrentX(f.midX - 2300);
    p.SetCurrentY(y);
    p.Print(mark);
    p.SetFontName(keptName);
    p.SetFontSize(6);
    p.SetCurrentX(f.midX - 480);
    p.SetCurrentY(y - 80);
    p.Print(QStringLiteral("TM"));
    // Name and size are put back for the caller, but bold stays off and the colour black.
    p.SetFontSize(keptSize);
    const int keptWidth = p.DrawWidth();
    p.SetDrawWidth(6);
    p.Circle(f.midX - 1400, y + 575, 1100, kBlack, 0.35, 2.79159265, -0.25);
    p.Circle(f.midX - 1800, y + 175, 400, kBlack, 3.89159265, 2.39159265, 2.0 / 3.0);
    p.SetDrawWidth(keptWidth);
}

// What one side of a top-block row holds.
enum class Item { None, Single, Headings, Pair, Comments };
// The item decides which pointers are read: Single needs `first`, Pair needs both, and the others
// read neither. A row whose item and pointers disagree would make PrintSide dereference a null
// member pointer.
struct Side {
    Item item;
    const char* label;
    QString CheckInfo::*first;
    QString CheckInfo::*second;
};
struct TopRow {
    Side left, right;
};

// The row order is tied to the ruling in NewPrintBox: the Pair rows must match its divider spans,
// and the comments heading stands in row 12 because the comments box starts at rule 13. Moving a
// row means changing the spans too.
const TopRow kTopRows[16] = {
    {{Item::Single, "Test Description: ", &CheckInfo::TestNumber, nullptr},
     {Item::Single, "Cylinder Head: ", &CheckInfo::CylinderHead, nullptr}},
    {{Item::Single, "Object Of Test: ", &CheckInfo::ObjectOfTest, nullptr}, {Item::Single, "Retainers: ", &CheckInfo::Retainers, nullptr}},
    {{Item::Single, "Camshaft Number: ", &CheckInfo::CamshaftNumber, nullptr}, {Item::Single, "Locks: ", &CheckInfo::Locks, nullptr}},
    {{Item::Headings, "Camshaft Info: ", nullptr, nullptr}, {Item::Headings, "Cylinder Head Info: ", nullptr, nullptr}},
    {{Item::Pair, "Duration @ Lash", &CheckInfo::DurationLashInt, &CheckInfo::DurationLashExh},
     {Item::Pair, "Valve Diameter", &CheckInfo::ValveDiameterInt, &CheckInfo::ValveDiameterExh}},
    {{Item::Pair, "Duration @ 050", &CheckInfo::Duration050Int, &CheckInfo::Duration050Exh},
     {Item::Pair, "Valve Length", &CheckInfo::ValveLengthInt, &CheckInfo::ValveLengthExh}},
    {{Item::Pair, "Lift", &CheckInfo::LiftInt, &CheckInfo::LiftExh},
     {Item::Pair, "Valve Weight gram(s)", &CheckInfo::ValveWeightInt, &CheckInfo::ValveWeightExh}},
    {{Item::Pair, "Lash", &CheckInfo::LashInt, &CheckInfo::LashExh}, {Item::Single, "Pushrods: ", &CheckInfo::PushRods, nullptr}},
    {{Item::Single, "Valve Spring Number: ", &CheckInfo::ValveSpringNumber, nullptr},
     {Item::Headings, "Pushrods Info: ", nullptr, nullptr}},
    {{Item::Headings, "Valve Spring Info: ", nullptr, nullptr}, {Item::Pair, "Diameter", &CheckInfo::DiameterInt, &CheckInfo::DiameterExh}},
    {{Item::Pair, "Installed Height", &CheckInfo::InstalledHeightInt, &CheckInfo::InstalledHeightExh},
     {Item::Pair, "Length", &CheckInfo::LengthInt, &CheckInfo::LengthExh}},
    {{Item::Pair, "Installed Pressure", &CheckInfo::InstalledPressureInt, &CheckInfo::InstalledPressureExh},
     {Item::Pair, "Weight gram(s)", &CheckInfo::PushRodWeightInt, &CheckInfo::PushRodWeightExh}},
    {{Item::Pair, "Open Pressure", &CheckInfo::OpenPressureInt, &CheckInfo::OpenPressureExh}, {Item::Comments, "COMMENTS:", nullptr, nullptr}},
    {{Item::Single, "Rocker Arms: ", &CheckInfo::RockerArms, nullptr}, {Item::None, nullptr, nullptr, nullptr}},
    {{Item::Headings, "Rocker Arms Info: ", nullptr, nullptr}, {Item::None, nullptr, nullptr, nullptr}},
    {{Item::Pair, "Ratio", &CheckInfo::RatioInt, &CheckInfo::RatioExh}, {Item::None, nullptr, nullptr, nullptr}},
};

// A field's text without its padding and its leading and trailing blanks.
QString Trimmed(const QString& field) {
    QString s = field;
    // trimmed() strips white space but not null characters, so these become blanks first. A field
    // of nulls alone thus ends up empty.
    s.replace(QChar(0), QLatin1Char(' '));
    return s.trimmed();
}

void PrintAt(print::Printer& p, double x, double y, const QString& text) {
    p.SetCurrentX(x);
    p.SetCurrentY(y);
    p.Print(text);
}

// One column of the top block: labels end at `labelEdge`, values run to `end`; a pair's intake
// cell lies left of `pairDivider`, its exhaust cell right of it.
struct Column {
    double labelEdge, pairDivider, end;
};

// Room kept clear on each side of a value within its cell.
constexpr double kCellPadding = 50;

void PrintSide(print::Printer& p, const Side& s, const CheckInfo& ci, const Column& col, double columnLeft, double commentsX, double y) {
    const QString label = s.label ? QString::fromLatin1(s.label) : QString();
    // Labels end at the label edge (a pair's 100 before it) and start no further left than the column.
    const auto label_ = [&](double end) { PrintFitted(p, label, columnLeft, end, y, Align::Right); };
    const auto centred = [&](double from, double to, const QString& text) {
        PrintFitted(p, text, from + kCellPadding, to - kCellPadding, y, Align::Centre);
    };
    switch (s.item) {
        case Item::None: break;
        case Item::Single:
            label_(col.labelEdge);
            // A single value has no divider to respect and runs over both cells. With colA 2880
            // and midX 5760 it may take 2930 to 5710, whereas a pair's intake value gets only 2930
            // to 4270.
            PrintFitted(p, TopBlockValue(ci.*s.first), col.labelEdge + kCellPadding, col.end - kCellPadding, y, Align::Left);
            break;
        case Item::Headings:
            label_(col.labelEdge);
            centred(col.labelEdge, col.pairDivider, QStringLiteral("Intake"));
            centred(col.pairDivider, col.end, QStringLiteral("Exhaust"));
            break;
        case Item::Pair:
            label_(col.labelEdge - 100);
            centred(col.labelEdge, col.pairDivider, Trimmed(ci.*s.first));
            centred(col.pairDivider, col.end, Trimmed(ci.*s.second));
            break;
        case Item::Comments: PrintAt(p, commentsX, y, label); break;
    }
}

}  // namespace

// The 490 is the frame's top at 460 plus the 30 it ends above mid-page. H = 15120 gives (7560 -
// 490) / 17.5 = 404. A change to kTop or to that gap must keep this sum in step, or the rules no
// longer fill the frame.
double ReportRowHeight(double scaleHeight) { return (scaleHeight / 2 - kTop - 30) / 17.5; }

PageGeometry NewPrintBox(print::Printer& p, const QString& title, bool fillBackground, bool valveTrain) {
    PageGeometry g;
    p.SetOrientation(1);
    p.SetLeastWidth(kReportLeastWidth);
    // Measured only after the least width is set, because every column derives from the printable
    // width.
    const Frame f = FrameOf(p);

    p.SetFontName(QStringLiteral("Times New Roman"));
    p.SetFontSize(14);
    p.SetFontBold(true);
    p.SetDrawWidth(6);
    p.SetCurrentX(f.midX - p.TextWidth(title) / 2);
    // Relative to the printer's current position, so anything printed earlier on the page pushes
    // the title down.
    p.SetCurrentY(p.CurrentY() + 100);
    p.SetForeColor(kBlack);
    p.Print(title);

    p.Box(kLeft, kTop, f.right, f.midY - 30, kBlack);
    p.SetFontBold(false);
    if (fillBackground) {
        const int kept = p.DrawWidth();
        p.SetDrawWidth(3);
        for (double y = kTop; y <= f.midY; y += 45)
            for (double x = kLeft; x <= f.right; x += 45) p.Line(x, y, x + 5, y, kDarkBlue);
        p.SetDrawWidth(kept);
    }
    p.Line(f.midX, kTop, f.midX, f.midY - 40, kBlack);
    // The fill's dots begin on the frame's own top and left edges, so the box is drawn once more
    // over them.
    p.Box(kLeft, kTop, f.right, f.midY - 30, kBlack);
    p.Line(f.midX, kTop, f.midX, f.midY - 40, kBlack);

    g.commentsRight = f.right;
    g.commentsLeft = f.midX;
    g.commentsWidth = std::fabs(f.right - f.midX);
    g.topFrameBottom = f.midY - 30;
    for (int k = 1; k <= 16; ++k) {
        // The comments box runs from rule 13 to the frame's bottom, 4.5 rows: with a row of 404,
        // from 5712 to 7530, which is 1818.
        if (k == 13) {
            g.commentsTop = f.Rule(13);
            g.commentsHeight = std::fabs(f.Rule(13) - g.topFrameBottom);
        }
        // From rule 13 on, the lines stop at the centre so that they don't cross the comments box.
        p.Line(kLeft, f.Rule(k), k <= 12 ? f.right : f.midX, f.Rule(k), kBlack);
    }
    struct Span {
        int from, to;
    };
    // Spans are rule numbers, and cover just the rows that hold pairs: {4, 8} divides table rows 4
    // to 7. Heading and single rows stay undivided.
    const Span leftSpans[] = {{4, 8}, {10, 13}, {15, 16}};
    const Span rightSpans[] = {{4, 7}, {9, 12}};
    for (double x : {f.colA, f.colB})
        for (const Span& s : leftSpans) p.Line(x, f.Rule(s.from), x, f.Rule(s.to), kBlack);
    for (double x : {f.colC, f.colD})
        for (const Span& s : rightSpans) p.Line(x, f.Rule(s.from), x, f.Rule(s.to), kBlack);

    DrawWordmark(p, f);

    p.SetDrawWidth(6);
    const double rh2 = f.rh + 30;
    g.bottomRow2Top = ToInt(f.lowerTop + f.rh);
    g.bottomRow1Top = ToInt(f.lowerTop);
    // Built on the already rounded row top, so it can differ from the unrounded gridTop by a
    // fraction. For H = 15134 it is 8420 while gridTop is 8420.8.
    g.bottomRow2Bottom = ToInt(g.bottomRow2Top + rh2);
    g.gridTop = f.lowerTop + f.rh + rh2;
    p.Box(kLeft, f.lowerTop, f.right, f.H - 430, kBlack);
    g.graphLeft = kLeft;
    g.graphRight = f.right;
    g.graphBottom = f.H - 430;
    p.Line(kLeft, f.lowerTop + f.rh, f.right, f.lowerTop + f.rh, kBlack);
    p.Line(kLeft, f.lowerTop + f.rh + rh2, f.right, f.lowerTop + f.rh + rh2, kBlack);
    g.graphTop = f.lowerTop + f.rh + rh2;
    g.graphWidth = std::fabs(g.graphLeft - g.graphRight);
    g.graphHeight = std::fabs(g.graphTop - g.graphBottom);
    // A y position on the page, not a distance within the graph.
    g.graphMiddle = g.graphHeight / 2 + g.graphTop;
    // Ends 15 above the graph's top edge: for H = 15120, 8398 against 8413.
    const double dividerEnd = f.midY + 30 + 2 * f.rh;
    p.Line(f.colA - 150, valveTrain ? f.lowerTop : f.lowerTop + f.rh, f.colA - 150, dividerEnd, kBlack);
    p.Line(f.midX - 600, f.lowerTop, f.midX - 600, dividerEnd, kBlack);
    p.Line(f.colC - 75, f.lowerTop, f.colC - 75, dividerEnd, kBlack);
    return g;
}

QString TopBlockValue(const QString& field) {
    const QString t = Trimmed(field);
    return t.size() > 27 ? t.left(27) + QStringLiteral("...") : t;
}

void PrintFitted(print::Printer& p, const QString& text, double left, double right, double y, Align align) {
    if (text.isEmpty()) return;
    const double size = p.FontSize();
    // Taken before any shrinking, as the reference for centring smaller type on the same line.
    const double lineHeight = p.TextHeight();
    const double room = right - left;
    // Steps down a quarter point at a time. The max() keeps the last step from passing the least
    // size, which also ends the loop for text that never fits.
    while (p.TextWidth(text) > room && p.FontSize() > print::kLeastTextSize)
        p.SetFontSize(std::max(print::kLeastTextSize, p.FontSize() - 0.25));
    QString shown = text;
    if (p.TextWidth(text) > room) {
        shown = CutToWidth(p, text, room);
        // The note carries the full text, not the cut one, and is made even if the cut leaves
        // nothing to print.
        p.NoteNotWhole(text);
    }
    const double w = p.TextWidth(shown);
    const double x = align == Align::Left ? left : align == Align::Right ? right - w : (left + right) / 2 - w / 2;
    // Smaller type moves down by half the height it lost: from 280 to 180 is 50 lower.
    PrintAt(p, x, y + (lineHeight - p.TextHeight()) / 2, shown);
    p.SetFontSize(size);
}

QString CutToWidth(const print::Printer& p, const QString& text, double width) {
    if (p.TextWidth(text) <= width) return text;
    const QString ellipsis = QStringLiteral("...");
    // A value that TopBlockValue has already shortened loses its dots first, so that a second cut
    // doesn't end in six.
    const QString whole = text.endsWith(ellipsis) ? text.chopped(ellipsis.size()) : text;
    for (qsizetype n = whole.size() - 1; n > 0; --n) {
        // Tries the longest cut first and measures it with its dots, so the first one that fits is
        // the longest. Trimming avoids a blank before the dots.
        const QString cut = whole.left(n).trimmed() + ellipsis;
        if (p.TextWidth(cut) <= width) return cut;
    }
    return QString();
}

void NewPrintTopText(print::Printer& p, const PageGeometry& g, const CheckInfo& ci) {
    const Frame f = FrameOf(p);
    p.SetFontName(QStringLiteral("Times New Roman"));
    p.SetFontSize(12);
    p.SetFontBold(false);
    p.SetForeColor(kBlack);
    const double th = p.TextHeight(QStringLiteral("Test Description: "));
    // Centres the text in its row, then lowers it by 9 % of the row. With a row of 404 and a text
    // height of 280, the first line is at 460 + 36.36 + 62 = 558.36.
    const double firstTop = kTop + 0.09 * f.rh + (f.rh - th) / 2;
    for (int n = 0; n < 16; ++n) {
        const double y = firstTop + n * f.rh;
        PrintSide(p, kTopRows[n].left, ci, {f.colA, f.colB, f.midX}, kLeft + 30, f.midX + 30, y);
        PrintSide(p, kTopRows[n].right, ci, {f.colC, f.colD, f.right}, f.midX + 30, f.midX + 30, y);
    }
    // The comments print in whatever font is current, here the 12 point set above, which
    // PrintFitted restores after each value.
    NewPrintComments(p, g, ci.Comments);
}

QStringList WrapComments(const QString& comments, double widthTwips, const std::optional<PrintedWidth>& printed) {
    // The text box measures with the interface font; a line printed wider than its box breaks too.
    const QFontMetricsF fm(print::TwipsFont(QStringLiteral("Arial"), 8, false));
    const std::optional<QFontMetricsF> printedFm = printed ? std::optional<QFontMetricsF>(QFontMetricsF(printed->font)) : std::nullopt;
    // Both limits must hold when a printed width is given. Without one, the breaks depend on the
    // box width alone.
    auto fits = [&](const QString& line) {
        return fm.horizontalAdvance(line) <= widthTwips && (!printedFm || printedFm->horizontalAdvance(line) <= printed->width);
    };
    return WrapText(comments, fits);
}

void NewPrintComments(print::Printer& p, const PageGeometry& g, const QString& comments) {
    // Printed from 30 inside the box's left edge, kept as far from its right edge.
    const QStringList lines =
        WrapComments(comments, g.commentsWidth - 1500, PrintedWidth{print::TwipsFont(p.FontName(), p.FontSize(), p.FontBold()), g.commentsWidth - 60});
    const double pitch = p.TextHeight(QStringLiteral("d"));
    for (int i = 0; i < lines.size(); ++i) {
        // Wrapped lines keep the blanks they broke at, which would show as an indent. An empty
        // line still takes its place, since y follows from the index.
        const QString line = lines.at(i).trimmed();
        p.SetCurrentX(g.commentsLeft + 30);
        p.SetCurrentY(g.commentsTop + i * pitch);
        p.Print(line);
    }
}

}  // namespace reports
