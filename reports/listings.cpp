#include "reports/listings.h"

#include "platform/print/printer.h"
#include "reports/listingheader.h"
#include "reports/printjob.h"
#include "reports/textwrap.h"

#include <QLocale>
#include <algorithm>
#include <functional>

namespace reports {
namespace {

constexpr const char* kStepHeading = "   Step    RPM";

// Prints a row from the current position: the label in its field, then the value, which wraps inside
// its column (from where the value starts to `right`), each further line under the value's first
// character. Where the value's widest word does not fit beside the label (a narrow sheet), the label
// takes lines of its own, wrapped as the value is, and the value wraps on the lines under it, indented. beforeLine runs before
// each line is printed.
void PrintRow(print::Printer& p, const ListingRow& row, double right, const std::function<void()>& beforeLine = {}) {
    const double left = p.CurrentX();
    const QString lead = ListingLine(row.first, QString());
    double widest = 0;
    for (const QString& word : row.second.split(QLatin1Char(' '), Qt::SkipEmptyParts)) widest = std::max(widest, p.TextWidth(word));
    const bool beside = left + p.TextWidth(lead) + widest <= right;
    const double valueX = left + p.TextWidth(beside ? lead : QStringLiteral("      "));
    QStringList lines = WrapText(row.second, [&](const QString& line) { return valueX + p.TextWidth(line) <= right; });
    // A sheet that cannot hold the value's lines even so gets it whole on one line, told by the
    // printer as the whole text, not by its pieces.
    if (std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) { return valueX + p.TextWidth(line.trimmed()) > right; }))
        lines = QStringList{row.second.trimmed()};
    if (!beside) {
        // The label wraps as the value does, inside the sheet.
        const QString indent = QStringLiteral("   ");
        const double labelX = left + p.TextWidth(indent);
        QStringList label = WrapText(row.first, [&](const QString& line) { return labelX + p.TextWidth(line) <= right; });
        if (std::any_of(label.cbegin(), label.cend(), [&](const QString& line) { return labelX + p.TextWidth(line.trimmed()) > right; }))
            label = QStringList{row.first.trimmed()};
        if (beforeLine) {
            // The label goes on a new sheet with the value's first line where they do not all fit.
            const double y = p.CurrentY(), below = y + label.size() * p.TextHeight();
            p.SetCurrentY(below);
            beforeLine();
            if (p.CurrentY() == below) p.SetCurrentY(y);
        }
        for (const QString& line : label) {
            p.SetCurrentX(left);
            p.Print(indent + line);
        }
        if (row.second.trimmed().isEmpty()) return;
    }
    for (int i = 0; i < lines.size(); ++i) {
        if (beforeLine) beforeLine();
        if (beside && i == 0) {
            p.SetCurrentX(left);
            p.Print(lead + lines.at(i));
        } else {
            p.SetCurrentX(valueX);
            p.Print(lines.at(i));
        }
    }
}

// The listing's type: the printer's size, or smaller down to the least where the column header line
// would not fit the printable width, so that no listing line is wider than the sheet takes.
void FitListingType(print::Printer& p, const QString& columns) {
    const QString kept = p.FontName();
    p.SetFontName(QStringLiteral("Courier New"));
    const QString line = (QStringLiteral("   ") + columns).trimmed().prepend(QStringLiteral("   "));
    while (p.TextWidth(line) > p.ScaleWidth() && p.FontSize() > print::kLeastTextSize)
        p.SetFontSize(std::max(print::kLeastTextSize, p.FontSize() - 0.25));
    p.SetFontName(kept);
}

// Prints the rows under the listing header, a new page (and header) whenever the group key changes,
// and when a line would pass the sheet's bottom.
bool PrintRows(print::Printer& p, const ListingRows& rows, const QString& firstTitle, const QString& columns,
               const std::function<QString(int node)>& titleAfterBreak) {
    PrintJob job(p, firstTitle);
    if (job.Refused()) return false;
    if (rows.isEmpty()) return job.Finish();  // says that there is nothing to print
    FitListingType(p, columns);
    QString title = firstTitle;
    PrintHeader(p, title, columns, true);
    int previous = GroupKey(rows.first().first);
    int node = 2;
    const auto feed = [&] {
        if (p.CurrentY() + p.TextHeight() <= p.ScaleHeight()) return;
        p.NewPage();
        PrintHeader(p, title, columns, true);
    };
    for (const ListingRow& row : rows) {
        const int key = GroupKey(row.first);
        if (key != previous) {
            p.NewPage();
            ++node;
            title = titleAfterBreak(node);
            PrintHeader(p, title, columns, true);
        }
        PrintRow(p, row, p.ScaleWidth(), feed);
        previous = key;
    }
    return job.Finish();
}

QString TreeNode(const ListingTree& tree, int node) { return tree.nodes.value(node - 1); }

QString StepLine(const ListingRow& step) {
    return QStringLiteral("   ") + step.first.leftJustified(7) + QLatin1Char(' ') + step.second;
}

// The widest step line: a step and an RPM of five digits each.
const QString& WidestStepLine() {
    static const QString line = StepLine({QStringLiteral("00000"), QStringLiteral("00000")});
    return line;
}

// The columns of the step table: six, or as many as the printable width holds whole (at least one).
int StepColumns(const print::Printer& p) {
    const double needed = std::max(p.TextWidth(WidestStepLine()), p.TextWidth(QString::fromLatin1(kStepHeading))) + 100;
    return std::clamp(static_cast<int>(p.ScaleWidth() / needed), 1, 6);
}

// The frame of the step table from the current y down to the sheet's bottom, with its headings;
// returns the y of its first row.
double StepTable(print::Printer& p, int columns) {
    const double y0 = p.CurrentY();
    p.SetDrawWidth(12);
    p.Line(0, y0, p.Width(), y0);
    const double y1 = y0 + 50;
    p.SetDrawWidth(3);
    p.Line(0, y0, 0, p.Height());
    p.Line(p.ScaleWidth(), y0, p.ScaleWidth(), p.Height());
    const double colW = p.ScaleWidth() / columns;
    for (int c = 0; c < columns; ++c) {
        p.SetCurrentY(y1);
        p.SetCurrentX(c * colW);
        p.Print(QString::fromLatin1(kStepHeading));
    }
    const double bottom = p.CurrentY();
    p.Line(0, bottom + 75, p.Width(), bottom + 75);
    const double y2 = bottom + 100;
    for (int c = 1; c < columns; ++c) p.Line(c * colW, y2 - 90, c * colW, p.Height());
    p.Line(0, p.ScaleHeight(), p.ScaleWidth(), p.ScaleHeight());
    p.SetCurrentX(0);
    p.SetCurrentY(y2);
    return y2;
}

// The option rows and the step table under the header: six columns, or fewer on a sheet too narrow
// for six. A column holds perColumn rows, or fewer when the sheet has no room for them; the steps the
// table cannot hold go on in a table of the same kind on the next page, under the header again, until
// every step is printed.
bool PrintConfiguration(print::Printer& p, const QString& title, const QString& columns, const ListingRows& options,
                        const ListingRows& steps, int perColumn) {
    PrintJob job(p, title);
    if (job.Refused()) return false;
    FitListingType(p, columns);
    PrintHeader(p, title, columns, true);
    for (const ListingRow& row : options) PrintRow(p, row, p.ScaleWidth());
    p.Print();
    p.Print();

    const int count = static_cast<int>(steps.size());
    const int tableColumns = StepColumns(p);
    double y2 = StepTable(p, tableColumns);
    const auto rowsThatFit = [&] { return std::max(1, static_cast<int>((p.ScaleHeight() - y2) / p.TextHeight())); };
    int rows = std::min(perColumn, rowsThatFit());
    const double colW = p.ScaleWidth() / tableColumns;
    int first = 1;  // the first step of the page's table
    for (int i = 1; i <= count; ++i) {
        if (i - first == tableColumns * rows) {
            p.NewPage();
            PrintHeader(p, title, columns, true);
            p.Print();
            y2 = StepTable(p, tableColumns);
            rows = std::min(perColumn, rowsThatFit());
            first = i;
        }
        const int c = (i - first) / rows;
        if (c >= 1) {
            p.SetCurrentX(c * colW);
            if (i == first + c * rows) p.SetCurrentY(y2);
        }
        p.Print(StepLine(steps.at(i - 1)));
    }
    return job.Finish();
}

}  // namespace

QString ListingLine(const QString& label, const QString& value) {
    return QStringLiteral("   ") + label.leftJustified(50) + QLatin1Char(' ') + value;
}

int GroupKey(const QString& label) {
    if (label.isEmpty()) return 0;
    const QChar c = label.at(0);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
}

bool PrintRegFileInfo(print::Printer& p, const ListingRows& rows) {
    const QString title = QString::fromLatin1(kRegistryListingTitle);
    return PrintRows(p, rows, title, QString::fromLatin1(kDescriptionColumns), [&](int) { return title; });
}

bool PrintCheckInfo(print::Printer& p, const ListingRows& rows, const ListingTree& tree) {
    return PrintRows(p, rows, tree.selected, QString::fromLatin1(kDescriptionColumns),
                     [&](int node) { return TreeNode(tree, node); });
}

bool PrintParameters(print::Printer& p, const ListingRows& rows, const ListingTree& tree) {
    const QString first = tree.selected.startsWith(QLatin1String("Group")) ? tree.selected : TreeNode(tree, 2);
    return PrintRows(p, rows, first, QString::fromLatin1(kParameterColumns), [&](int node) { return TreeNode(tree, node); });
}

ListingRows OptionRows(const CycleConfigurationListing& c) {
    return {{QStringLiteral("Test Description"), c.description},
            {QStringLiteral("Number Of Steps"), c.numberOfSteps},
            {QStringLiteral("Number Of Cycles"), c.numberOfCycles},
            {QStringLiteral("Delay Before Read"), c.delayBeforeRead},
            {QStringLiteral("Number To Average"), c.numberToAverage}};
}

ListingRows OptionRows(const ValveTrainConfigurationListing& c) {
    ListingRows rows{{QStringLiteral("Test Description"), c.description},
                     {QStringLiteral("Number Of Steps"), c.numberOfSteps},
                     {QStringLiteral("Total Travel"), c.totalTravel},
                     {QStringLiteral("Signal"), c.signal},
                     {QStringLiteral("Type"), c.type},
                     {QStringLiteral("Voltage"), c.voltage},
                     {QStringLiteral("Invert Signal"), c.invertSignal},
                     {QStringLiteral("Revs To Collect"), c.revsToCollect},
                     {QStringLiteral("Dwell At RPM (Sec)"), c.dwellAtRPM},
                     {QStringLiteral("Test Type"), c.sweep ? QStringLiteral("Sweep") : QStringLiteral("Normal")}};
    if (c.sweep) {
        rows << ListingRow{QStringLiteral("Sweep Num Seconds"), c.sweepSeconds}
             << ListingRow{QStringLiteral("Refresh Graph"), c.refreshGraph ? QStringLiteral("True") : QStringLiteral("False")};
    }
    return rows;
}

bool PrintCycleConfigurations(print::Printer& p, const CycleConfigurationListing& c) {
    return PrintConfiguration(p, QString::fromLatin1(kCycleListingTitle), QString::fromLatin1(kCycleListingColumns), OptionRows(c),
                              c.steps, kCycleStepsPerColumn);
}

bool PrintValveTrainConfigurations(print::Printer& p, const ValveTrainConfigurationListing& c) {
    return PrintConfiguration(p, QString::fromLatin1(kValveTrainListingTitle), QString::fromLatin1(kValveTrainListingColumns),
                              OptionRows(c), c.steps, kValveTrainStepsPerColumn);
}

QString RawDataDateText(const QDateTime& now) {
    const QLocale loc = QLocale::system();
    const QDate date = now.date();
    return loc.dayName(date.dayOfWeek(), QLocale::LongFormat) + QLatin1Char(' ') +
           loc.monthName(date.month(), QLocale::LongFormat) + QLatin1Char('-') +
           QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')) + QLatin1Char('-') + QString::number(date.year()) +
           QStringLiteral("     ") + HeaderTimeText(now.time());
}

bool PrintValveTrainRawData(print::Printer& p, const ports::ValveTrainRawData& d, const QString& appTitle,
                            const QDateTime& now) {
    PrintJob job(p, appTitle);
    if (job.Refused()) return false;
    const auto centred = [&p](const QString& text) {
        p.SetCurrentX(p.Width() / 2 - p.TextWidth(text) / 2);
        p.Print(text);
    };
    const double keptSize = p.FontSize();
    p.Print();
    p.Print();
    p.SetFontName(QStringLiteral("Times New Roman"));
    p.SetFontBold(true);
    p.SetFontSize(26);
    centred(appTitle);
    p.SetFontSize(6);
    p.Print();
    p.SetFontSize(12);
    centred(d.description.leftJustified(50));
    p.SetFontSize(6);
    p.Print();
    p.SetFontSize(10);
    centred(RawDataDateText(now));
    p.SetFontSize(keptSize);
    p.SetFontBold(false);
    p.Print();
    p.Print();
    p.Print(QStringLiteral("Degree:    DATA"));
    p.Print();
    // The printer layer does not feed sheets by itself: a line that would pass the bottom starts the next.
    for (size_t degree = 0; degree < d.samples.size(); ++degree) {
        if (p.CurrentY() + p.TextHeight() > p.ScaleHeight()) p.NewPage();
        p.Print(QString::number(degree) + QString(11, QLatin1Char(' ')) + QString::number(d.samples[degree]));
    }
    return job.Finish();
}

}  // namespace reports
