/*
 * Draws the top of a listing page, working downward through the printer's current position: the
 * logo at set offsets, then date, time, title and the column names between their rules. Font,
 * size, pen width and position live in the shared printer, so a setting made for one part carries
 * into the next until it is changed.
 */
#include "reports/listingheader.h"

#include "platform/print/printer.h"

#include <QLocale>
#include <algorithm>

namespace reports {
namespace {

constexpr const char* kWordmark = "MORV  ANEL";

// Centred, in smaller type down to the least where the sheet is narrower than the text, and never
// past the sheet's edges.
void PrintCentred(print::Printer& p, const QString& text) {
    const double size = p.FontSize();
    // The max makes the last step land exactly on the least size, which ends the loop even if the
    // text is still too wide.
    while (p.TextWidth(text) > p.ScaleWidth() && p.FontSize() > print::kLeastTextSize)
        p.SetFontSize(std::max(print::kLeastTextSize, p.FontSize() - 0.25));
    const double w = p.TextWidth(text);
    // The outer max wins, so text too wide for the sheet starts at 0. On a width of 3000, text
    // 2900 wide gives 1500 - 1450 - 140 = -90, which becomes 0.
    p.SetCurrentX(std::max(0.0, std::min(HeaderCentreX(p, w), p.ScaleWidth() - w)));
    p.Print(text);
    p.SetFontSize(size);
}

}  // namespace

// With a quarter inch all round the middle of the printable area is that of the sheet.
double HeaderCentreX(const print::Printer& p, double textWidth) {
    return p.ScaleWidth() / 2 - textWidth / 2 - (500 - print::kMargin);
}

QString HeaderDateText(const QDate& date) {
    const QLocale loc = QLocale::system();
    return loc.dayName(date.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ") +
           loc.monthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ') +
           QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')) + QStringLiteral(", ") +
           QString::number(date.year());
}

QString HeaderTimeText(const QTime& time) {
    // Hours 0 and 12 both show as 12, so 00:05 gives 12:05 am; 13 % 12 gives 1 pm.
    const int h = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

void PrintMorvanelLogo(print::Printer& p) {
    const QString keptName = p.FontName();
    const double keptSize = p.FontSize();
    p.SetFontName(QStringLiteral("Arial"));
    p.SetFontSize(16);
    const QString mark = QString::fromLatin1(kWordmark);
    // Measured while the large Arial is set, because the TM sign and both arcs are placed from
    // these values after the font has changed.
    const double th = p.TextHeight(mark);
    const double x0 = p.ScaleWidth() / 2 + print::kMargin - p.TextWidth(mark) / 2;
    p.SetCurrentX(x0 - 500);
    p.SetCurrentY(th);
    p.Print(mark);
    p.SetFontName(keptName);
    p.SetFontSize(6);
    p.SetCurrentX(x0 + 1300);
    p.SetCurrentY(th - 80);
    p.Print(QStringLiteral("TM"));
    p.SetFontSize(keptSize);
    const int keptWidth = p.DrawWidth();
    p.SetDrawWidth(6);
    p.Circle(x0 + 400, th + 575, 1100, 0, 0.35, 2.79159265, -0.25);
    p.Circle(x0, th + 175, 400, 0, 3.89159265, 2.39159265, 2.0 / 3.0);
    p.SetDrawWidth(keptWidth);
}

void PrintHeader(print::Printer& p, const QString& title, const QString& columnHeader, bool printLogo, const QDateTime& now) {
    // FitListingType may have shrunk the type before this call; the size is held here so that the
    // column names and rows get it back after the heading.
    const double keptSize = p.FontSize();
    if (printLogo) {
        PrintMorvanelLogo(p);
        p.SetFontName(QStringLiteral("Times New Roman"));
        p.SetFontBold(true);
        p.SetFontSize(12);
        p.SetCurrentY(1000);
        PrintCentred(p, HeaderDateText(now.date()));
        PrintCentred(p, HeaderTimeText(now.time()));
    }
    p.Print();
    PrintCentred(p, title);
    p.SetFontName(QStringLiteral("Courier New"));
    p.SetFontBold(false);
    p.SetFontSize(keptSize);
    p.Print();
    p.SetDrawWidth(12);
    const double ruleY = p.CurrentY();
    p.Line(0, ruleY, p.Width(), ruleY);
    p.SetCurrentX(0);
    p.SetCurrentY(ruleY + 50);
    // On a sheet too narrow for the columns' own spacing, their names a blank apart.
    const QString columns = QStringLiteral("   ") + columnHeader;
    p.Print(p.TextWidth(columns) > p.ScaleWidth() ? QStringLiteral("   ") + columnHeader.simplified() : columns);
    const double bottom = p.CurrentY();
    p.SetDrawWidth(3);
    p.Line(0, bottom + 75, p.Width(), bottom + 75);
    // PrintRow takes the current x as its left edge, so the rows rely on this 0.
    p.SetCurrentX(0);
    p.SetCurrentY(bottom + 100);
}

}  // namespace reports
