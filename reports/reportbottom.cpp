#include "reports/reportbottom.h"

#include "platform/print/printer.h"
#include "reports/reportdata.h"
#include "reports/reportpage.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <algorithm>

namespace reports {
namespace {

QString Clean(const QString& field) {
    QString s = field;
    s.replace(QChar(0), QLatin1Char(' '));
    return s.trimmed();
}

// Element i of the RPM list as text; blank when there is none.
QString RpmText(const std::vector<int>& rpm, int i) {
    return (i >= 0 && i < static_cast<int>(rpm.size())) ? QString::number(rpm[static_cast<size_t>(i)]) : QString();
}

// "3 of 12"; a cycle the test was stopped in is marked "(partial)".
QString CycleText(const records::CycleFile& f, int cycle) {
    const QString text = QStringLiteral("%1 of %2").arg(cycle).arg(records::StoredCycles(f));
    return cycle > f.info.NumberCyclesComplete ? text + QStringLiteral(" (partial)") : text;
}

// The steps of a cycle: "10", or "4 of 10" for a partial one.
QString StepsText(const records::CycleFile& f, int cycle) {
    const QString steps = QString::number(f.info.NumberOfSteps);
    return cycle > f.info.NumberCyclesComplete ? QStringLiteral("%1 of %2").arg(records::StoredSteps(f, cycle)).arg(steps) : steps;
}

}  // namespace

QString ReportDate(const QString& stored) {
    const QString s = Clean(stored);
    QDate d;
    for (const char* f : {"M-d-yyyy", "M/d/yyyy", "yyyy-M-d"}) {
        d = QDate::fromString(s, QString::fromLatin1(f));
        if (d.isValid()) break;
    }
    if (!d.isValid()) return QString();
    const QLocale loc = QLocale::system();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(loc.dayName(d.dayOfWeek(), QLocale::ShortFormat), loc.monthName(d.month(), QLocale::ShortFormat))
        .arg(d.day())
        .arg(d.year());
}

QString ReportTime(const QString& stored) {
    const QString s = Clean(stored);
    QTime t = QTime::fromString(s, QStringLiteral("H:m:s"));
    if (!t.isValid()) t = QTime::fromString(s, QStringLiteral("H:m"));
    if (!t.isValid()) return QString();
    const int h = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2 %3").arg(h).arg(t.minute(), 2, 10, QLatin1Char('0')).arg(t.hour() < 12 ? "am" : "pm");
}

QList<BottomCell> ValveTrainBottomCells(const ValveTrainReport& r, int step) {
    const int last = r.info.NumberStepsComplete;
    return {
        {1, 1, "RPM: ", RpmText(r.rpm, step)},
        {1, 2, "Date: ", ReportDate(r.info.Date)},
        {2, 1, "BaseLine: ", RpmText(r.rpm, 0)},
        {2, 2, "Time: ", ReportTime(r.info.Time)},
        // The last step has no next one.
        {3, 1, "Next RPM: ", step >= last ? QString() : RpmText(r.rpm, step + 1)},
        {3, 2, "Prev RPM: ", step < 2 ? QStringLiteral("0") : RpmText(r.rpm, step - 1)},
        {4, 1, "First RPM: ", RpmText(r.rpm, 1)},
        {4, 2, "Last RPM: ", RpmText(r.rpm, last)},
    };
}

QList<BottomCell> CycleBottomCells(const CycleReport& r, int cycle) {
    if (!r.file) return {};
    const records::CycleInfo& info = r.file->info;
    QString description;
    const int item = r.stripChartIndex - 1;
    if (item >= 0 && item < static_cast<int>(r.file->controls.size()) && r.stripChartChannel >= 1 &&
        r.stripChartChannel <= records::kDataSets)
        description = r.file->controls[static_cast<size_t>(item)].DataSetDescription(r.stripChartChannel).Trimmed().trimmed();
    return {
        {1, 1, "Track: ", Clean(info.Description)},
        {1, 2, "Date: ", ReportDate(info.Date)},
        {2, 2, "Time: ", ReportTime(info.Time)},
        {3, 1, "   Cycle: ", CycleText(*r.file, cycle)},
        {3, 2, "   Steps: ", StepsText(*r.file, cycle)},
        {4, 1, "    Range: ", r.signalRange ? Clean(r.signalRange(cycle)) : QString()},
        {4, 2, QString(), description, true},
    };
}

void NewPrintBottomText(print::Printer& p, const PageGeometry& g, const QList<BottomCell>& cells) {
    p.SetFontName(QStringLiteral("Times New Roman"));
    p.SetFontSize(12);
    p.SetFontBold(false);
    p.SetForeColor(0);
    const double W = p.ScaleWidth();
    const double midX = W / 2, right = W - 30, colC = (right - midX) / 2 + midX;
    const double d1 = W / 4 - 150, d2 = midX - 600, d3 = colC - 75;
    const double xs[] = {0, 710, (d2 - d1) / 2 + d1, (d3 - d2) / 2 + d2 + 100, (right - d3) / 2 + d3};
    // The divider right of each column.
    const double ends[] = {0, d1, d2, d3, right};
    constexpr double kPadding = 50;
    auto occupied = [&](int column, int row) {
        return std::any_of(cells.begin(), cells.end(), [&](const BottomCell& c) { return c.column == column && c.row == row; });
    };
    const double th = p.TextHeight(QStringLiteral("D"));
    const double y1 = g.bottomRow1Top + (g.bottomRow2Top - g.bottomRow1Top) / 2.0 - th / 2;
    const double y2 = g.bottomRow2Top + (g.bottomRow2Bottom - g.bottomRow2Top) / 2.0 - th / 2;
    for (const BottomCell& c : cells) {
        const double x = xs[c.column];
        const double y = c.row == 1 ? y1 : y2;
        // A cell lies between the divider left of its column (the frame's edge for the first) and its own.
        const double from = c.column == 1 ? 10 : ends[c.column - 1];
        if (c.centred) {
            PrintFitted(p, c.value, from + kPadding, ends[c.column] - kPadding, y, Align::Centre);
            continue;
        }
        // The first column's labels reach to the frame's edge (the value column starts 710 in).
        PrintFitted(p, c.label, c.column == 1 ? from : from + kPadding, x, y, Align::Right);
        // A value runs to its column's divider, or on to the next one where the next cell of its row is empty.
        const int last = c.column < 4 && !occupied(c.column + 1, c.row) ? c.column + 1 : c.column;
        PrintFitted(p, c.value, x + kPadding, ends[last] - kPadding, y, Align::Left);
    }
}

}  // namespace reports
