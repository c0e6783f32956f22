#include "platform/print/printer.h"

#include "platform/dialogs/scripteddialogs.h"
#include "platform/print/pdftools_testing.h"

#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace print;
using namespace print_testing;

namespace {

PrinterInfo PdfPrinter() { return InstalledPrinters().constLast(); }

struct PdfJob {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("out.pdf"));
    Printer printer{PdfPrinter()};
    PdfJob() { printer.SetOutputFile(path); }
};

// Prints one text line per entry; "|" ends the page.
void PrintScript(Printer& p, const QStringList& script) {
    for (const QString& s : script) {
        if (s == QLatin1String("|")) p.NewPage();
        else p.Print(s);
    }
}

}  // namespace

TEST(Printer, CollectionEndsWithThePdfPrinter) {
    const QList<PrinterInfo> all = InstalledPrinters();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_TRUE(all.constLast().pdf);
    EXPECT_EQ(all.constLast().deviceName, QLatin1String(kPdfPrinterName));
}

// The PDF printer has one name: Print (the collection) and Print Setup (the platform's printer
// dialog) call it alike.
TEST(Printer, ThePdfPrinterHasTheNamePrintSetupGivesIt) {
    QPrinter printer;
    QPrintDialog setup(&printer);
    setup.show();  // the dialog lists the printers as it shows
    QStringList names;
    for (const QComboBox* list : setup.findChildren<QComboBox*>())
        for (int i = 0; i < list->count(); ++i) names << list->itemText(i);
    EXPECT_TRUE(names.contains(QLatin1String(kPdfPrinterName))) << names.join(QStringLiteral(", ")).toStdString();
}

TEST(Printer, FontsResolveToTheInstalledFacesWithFixedMeasures) {
    EXPECT_EQ(QFontInfo(TwipsFont(QStringLiteral("Times New Roman"), 12, false)).family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(QFontInfo(TwipsFont(QStringLiteral("Arial"), 16, false)).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(QFontInfo(TwipsFont(QStringLiteral("Courier New"), 10, false)).family(), QStringLiteral("Liberation Mono"));

    Printer p(PdfPrinter());
    p.SetFontName(QStringLiteral("Courier New"));
    p.SetFontSize(10);
    // A fixed pitch of 0.6 em: 120 twips a character at 10 points.
    EXPECT_NEAR(p.TextWidth(QString(62, QLatin1Char('x'))), 62 * 120, 2);
    const double h10 = p.TextHeight();
    p.SetFontSize(20);
    EXPECT_NEAR(p.TextHeight(), 2 * h10, 2);
    // Print moves to the start of the next line.
    p.SetCurrentX(500);
    p.SetCurrentY(1000);
    p.Print(QStringLiteral("abc"));
    EXPECT_EQ(p.CurrentX(), 0);
    EXPECT_NEAR(p.CurrentY(), 1000 + p.TextHeight(), 0.01);
    p.KillDoc();
}

TEST(Printer, PagesAreOutputOnlyWhenSomethingWasDrawnOnThem) {
    struct Case {
        QStringList script;
        int pages;
    };
    const Case cases[] = {
        {{"one"}, 1},
        {{"one", "|"}, 1},               // no blank sheet after the last NewPage
        {{"one", "|", "|", "two"}, 2},   // nor between two NewPages
        {{"|", "one", "|", "two", "|", "three"}, 3},
    };
    for (const Case& c : cases) {
        PdfJob job;
        PrintScript(job.printer, c.script);
        ASSERT_TRUE(job.printer.EndDoc()) << c.script.join(',').toStdString();
        EXPECT_EQ(PdfPages(job.path), c.pages) << c.script.join(',').toStdString();
    }
}

TEST(Printer, LetterSheetAndTextInPageOrder) {
    PdfJob job;
    job.printer.SetJobTitle(QStringLiteral("Sheet test"));
    PrintScript(job.printer, {"first page", "|", "second page"});
    ASSERT_TRUE(job.printer.EndDoc());
    const QString info = PdfInfo(job.path);
    EXPECT_TRUE(info.contains(QStringLiteral("612 x 792 pts"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Sheet test")));
    EXPECT_TRUE(PdfText(job.path, 1).contains(QStringLiteral("first page")));
    EXPECT_TRUE(PdfText(job.path, 2).contains(QStringLiteral("second page")));
}

TEST(Printer, CopiesRepeatEachPageAndStartAfreshWithTheNextJob) {
    PdfJob job;
    job.printer.SetCopies(3);
    job.printer.SetFontSize(26);
    PrintScript(job.printer, {"A", "|", "B"});
    ASSERT_TRUE(job.printer.EndDoc());
    ASSERT_EQ(PdfPages(job.path), 6);
    QStringList order;
    for (int i = 1; i <= 6; ++i) order << PdfText(job.path, i).trimmed();
    EXPECT_EQ(order, QStringList({"A", "A", "A", "B", "B", "B"}));

    // The next job starts from the defaults: one copy, the default font.
    EXPECT_EQ(job.printer.Copies(), 1);
    EXPECT_EQ(job.printer.FontSize(), kDefaultFontSize);
    PrintScript(job.printer, {"C"});
    ASSERT_TRUE(job.printer.EndDoc());
    EXPECT_EQ(PdfPages(job.path), 1);
}

TEST(Printer, JobWithoutDrawingWritesNothingAndAsksNothing) {
    dialogs::ScopedScriptedDialogs scripted;
    QTemporaryDir dir;
    Printer p(PdfPrinter());
    p.SetCopies(4);
    p.NewPage();
    EXPECT_TRUE(p.EndDoc());
    EXPECT_TRUE(scripted.Records().isEmpty());
    EXPECT_EQ(p.SheetsOutput(), 0);
}

TEST(Printer, PdfFileIsAskedAtTheFirstDrawingAndACancelEndsTheJob) {
    dialogs::ScopedScriptedDialogs scripted;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("asked.pdf"));
    {
        Printer p(PdfPrinter());
        scripted.QueueText(path);
        p.Print(QStringLiteral("hello"));
        p.Print(QStringLiteral("again"));
        EXPECT_TRUE(p.EndDoc());
        ASSERT_EQ(scripted.Records().size(), 1);
        EXPECT_EQ(scripted.Records().at(0).kind, QStringLiteral("save"));
        EXPECT_EQ(PdfPages(path), 1);
    }
    {
        QFile::remove(path);
        Printer p(PdfPrinter());
        p.Line(0, 0, 100, 100);  // cancelled: nothing queued
        p.NewPage();
        p.Line(0, 0, 100, 100);
        EXPECT_FALSE(p.EndDoc());
        EXPECT_TRUE(p.JobCancelled());
        EXPECT_TRUE(p.LastError().isEmpty());
        EXPECT_FALSE(QFile::exists(path));
    }
}

// A printer made without a device takes the system's default when it is first asked for it or first
// prints: with no printer installed, the PDF file printer, whose first drawing asks for the file.
TEST(Printer, WithoutADeviceTheSystemsDefaultIsTakenWhenFirstUsed) {
    EXPECT_EQ(Printer().Device(), DefaultPrinter());
    EXPECT_EQ(Printer().DeviceName(), DefaultPrinter().deviceName);
    if (!DefaultPrinter().pdf) GTEST_SKIP() << "a printer is installed: its jobs are not printed here";
    dialogs::ScopedScriptedDialogs scripted;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.pdf"));
    Printer p;
    scripted.QueueText(path);
    p.Print(QStringLiteral("hello"));
    EXPECT_TRUE(p.EndDoc());
    ASSERT_EQ(scripted.Records().size(), 1);
    EXPECT_EQ(scripted.Records().at(0).kind, QStringLiteral("save"));
    EXPECT_EQ(PdfPages(path), 1);
}

TEST(Printer, LinesLandWhereTheirTwipsSay) {
    PdfJob job;
    job.printer.SetDrawWidth(6);
    job.printer.Box(1440, 1440, 2880, 2880);
    job.printer.SetDrawStyle(4);
    job.printer.SetDrawWidth(1);
    job.printer.Line(0, 4320, job.printer.ScaleWidth(), 4320);
    ASSERT_TRUE(job.printer.EndDoc());
    // 144 dpi: ten twips a pixel, the printable area 36 pixels in.
    const QImage img = RenderPage(job.path, 1, 144);
    ASSERT_FALSE(img.isNull());
    auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    EXPECT_TRUE(dark(36 + 144, 36 + 200));   // left side of the box
    EXPECT_TRUE(dark(36 + 288, 36 + 200));   // right side
    EXPECT_TRUE(dark(36 + 200, 36 + 144));   // top
    EXPECT_FALSE(dark(36 + 200, 36 + 200));  // inside
    EXPECT_FALSE(dark(36 + 200, 36 + 300));  // outside
    int inked = 0;
    for (int x = 36; x < 36 + 1152; ++x) inked += qGray(img.pixel(x, 36 + 432)) < 250 ? 1 : 0;
    EXPECT_GT(inked, 200);   // the dash-dot-dot line is drawn...
    EXPECT_LT(inked, 1100);  // ...with gaps
}
