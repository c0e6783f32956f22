#pragma once
// The header of every listing page: the wordmark, today's date and time, the page title and the
// column header between two rules. It leaves the printer in "Courier New", not bold, at the size the
// font had when it was called, pen width 3, at the top left of the first row.
#include <QDateTime>
#include <QString>

namespace print {
class Printer;
}

namespace reports {

// The wordmark near the top of the page; font name, size and pen width are left as found.
void PrintMorvanelLogo(print::Printer& p);

// Without the logo only the blank line, the title and the column header are printed.
void PrintHeader(print::Printer& p, const QString& title, const QString& columnHeader, bool printLogo,
                 const QDateTime& now = QDateTime::currentDateTime());

// "Monday, December 14, 2026" (names in the system's language) and "9:05 am".
QString HeaderDateText(const QDate& date);
QString HeaderTimeText(const QTime& time);

// x at which a line of the given width is centred on the printable area, 140 twips left of its
// middle (500 left of the sheet's middle when the margins are a quarter inch).
double HeaderCentreX(const print::Printer& p, double textWidth);

}  // namespace reports
