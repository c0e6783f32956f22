#pragma once
// The bottom block of a report page: two rows of labelled values between the lower frame's top edge
// and the graph area, which tell which cycle or RPM step the page shows.
#include <QList>
#include <QString>

namespace print {
class Printer;
}

namespace reports {

struct PageGeometry;
struct CycleReport;
struct ValveTrainReport;

// One cell: the label ends at its column's position, the value starts 50 twips after it; a centred
// cell has no label and its value is centred on the column.
struct BottomCell {
    int column = 1;  // 1 .. 4
    int row = 1;     // 1 or 2
    QString label;
    QString value;
    bool centred = false;
    bool operator==(const BottomCell&) const = default;
};

// The cells of a page, in printing order. A value that cannot be formed is left blank.
QList<BottomCell> CycleBottomCells(const CycleReport& r, int cycle);
QList<BottomCell> ValveTrainBottomCells(const ValveTrainReport& r, int step);

void NewPrintBottomText(print::Printer& p, const PageGeometry& g, const QList<BottomCell>& cells);

// A stored header date ("mm-dd-yyyy") as "ddd mmm d yyyy", a stored time ("hh:mm:ss") as "h:nn am/pm";
// empty when the text does not read as one.
QString ReportDate(const QString& stored);
QString ReportTime(const QString& stored);

}  // namespace reports
