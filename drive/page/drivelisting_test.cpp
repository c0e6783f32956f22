// The drive listing of the page's 176 rows as printed and read back from the PDF.
#include "drive/driveparameters.h"
#include "drive/page/parametertexts.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/print/pdftools_testing.h"
#include "platform/print/printer.h"
#include "reports/listings.h"

#include <QPageLayout>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace print_testing;

namespace {

// Every parameter's row as the page lists it (factory defaults), and the page's tree.
struct DriveList {
    reports::ListingRows rows;
    reports::ListingTree tree;
};
DriveList FactoryList() {
    const DriveParameters params = drive::FactoryDefaults();
    DriveList list;
    list.tree.nodes << QStringLiteral("Danfoss VLT 5000");
    list.tree.selected = list.tree.nodes.first();
    for (int g = 0; g < drive::kDriveGroupCount; ++g) {
        list.tree.nodes << drive::GroupCaption(g);
        for (const drivepage::ParameterRow& r : drivepage::GroupListRows(g, params)) list.rows.append({r.name, r.value});
    }
    return list;
}

struct Sheet {
    const char* what;
    QPageSize::PageSizeId paper;
    double marginMm;  // below 0: the quarter inch of a fresh set-up
    QSizeF customMm = {};  // a paper of no standard size, where not empty
};

print::PageSetup SetupOf(const Sheet& s) {
    print::PageSetup setup = print::SetupOn(s.customMm.isEmpty() ? QPageSize(s.paper)
                                                                 : QPageSize(s.customMm, QPageSize::Millimeter, QStringLiteral("Narrow")));
    if (s.marginMm >= 0) {
        setup.layout.setUnits(QPageLayout::Millimeter);
        setup.layout.setMargins(QMarginsF(s.marginMm, s.marginMm, s.marginMm, s.marginMm));
    }
    return setup;
}

QStringList WordsOf(const QString& text) { return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts); }

// A page's words line by line from the top, each line from the left (pdftotext gives a column of
// labels before the column of values).
QList<PdfWord> InReadingOrder(QList<PdfWord> words) {
    std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) { return a.yMin < b.yMin; });
    // A line: the words whose tops lie within 2 points of its first word's.
    for (auto line = words.begin(); line != words.end();) {
        const double top = line->yMin;
        const auto end = std::find_if(line, words.end(), [top](const PdfWord& w) { return w.yMin > top + 2; });
        std::stable_sort(line, end, [](const PdfWord& a, const PdfWord& b) { return a.xMin < b.xMin; });
        line = end;
    }
    return words;
}

// A page's words under its header (the lines down to the column header's), in reading order.
QStringList RowWords(const QList<PdfWord>& page) {
    const QList<PdfWord> words = InReadingOrder(page);
    const auto columns = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == QLatin1String("Parameter"); });
    QStringList out;
    if (columns == words.end()) return out;
    for (const PdfWord& w : words)
        if (w.yMin > columns->yMin + 2) out << w.text;
    return out;
}

}  // namespace

// The drive listing on A5 portrait, on A4 with 50 mm margins and on a 60 x 200 mm sheet holds every row of the A4 print, its
// number, name and value whole (read back from the PDF, in order), every word on the sheet's printable
// area, and the job tells nothing.
TEST(DriveListing, EveryRowOfTheA4PrintIsWholeOnANarrowSheet) {
    dialogs::ScopedScriptedDialogs scripted;
    const DriveList list = FactoryList();
    ASSERT_EQ(list.rows.size(), drive::kDriveParameterCount);
    const Sheet sheets[] = {{"A4", QPageSize::A4, -1},
                            {"A5", QPageSize::A5, -1},
                            {"A4, 50 mm margins", QPageSize::A4, 50},
                            {"60 x 200 mm", QPageSize::Custom, -1, QSizeF(60, 200)}};
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(s.what);
        PdfFilePrinter out(QStringLiteral("drive.pdf"));
        const print::PageSetup setup = SetupOf(s);
        ASSERT_TRUE(out.printer.SetSetup(setup));
        ASSERT_TRUE(reports::PrintParameters(out.printer, list.rows, list.tree));
        EXPECT_TRUE(out.printer.NotWhole().isEmpty()) << out.printer.NotWhole().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(scripted.MessageBoxes().isEmpty()) << scripted.MessageBoxes().value(0).text.toStdString();
        scripted.Clear();

        const QRectF area = setup.layout.paintRect(QPageLayout::Point);
        const QList<QList<PdfWord>> pages = PdfWordsOfEveryPage(out.path);
        ASSERT_GE(pages.size(), drive::kDriveGroupCount);
        QStringList read;
        for (const QList<PdfWord>& page : pages) {
            read << RowWords(page);
            for (const PdfWord& w : page) {
                EXPECT_GE(w.xMin, area.left() - 1) << w.text.toStdString();
                EXPECT_LE(w.xMax, area.right() + 1) << w.text.toStdString();
                EXPECT_LE(w.yMax, area.bottom() + 1) << w.text.toStdString();
            }
        }
        // Every row's number, name and value, word for word in the order listed, and nothing else.
        qsizetype at = 0;
        for (const reports::ListingRow& row : list.rows) {
            const QStringList words = WordsOf(row.first + QLatin1Char(' ') + row.second);
            ASSERT_EQ(read.mid(at, words.size()).join(QLatin1Char(' ')).toStdString(), words.join(QLatin1Char(' ')).toStdString());
            at += words.size();
        }
        EXPECT_EQ(at, read.size());
    }
}
