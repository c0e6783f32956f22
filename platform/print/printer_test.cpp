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

#include <algorithm>
#include <iostream>
#include <locale.h>
#include <optional>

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

// Every sheet takes the set-up's paper and orientation; the printable area (and so every measure of
// the page) follows them, and nothing is drawn past it.
TEST(Printer, EverySheetHasTheSetUpsPaperAndOrientation) {
    struct Case {
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        QSizeF points;  // the sheet as it is seen
    };
    const Case cases[] = {
        {QPageSize::Letter, QPageLayout::Portrait, {612, 792}},
        {QPageSize::Letter, QPageLayout::Landscape, {792, 612}},
        {QPageSize::A4, QPageLayout::Portrait, {595.276, 841.89}},
        {QPageSize::A4, QPageLayout::Landscape, {841.89, 595.276}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QPageSize(c.paper).name().toStdString() + (c.orientation == QPageLayout::Landscape ? " landscape" : " portrait"));
        PdfJob job;
        PageSetup setup = SetupOn(QPageSize(c.paper));
        setup.layout.setOrientation(c.orientation);
        ASSERT_TRUE(job.printer.SetSetup(setup));
        EXPECT_EQ(job.printer.Orientation(), c.orientation == QPageLayout::Landscape ? 2 : 1);
        EXPECT_NEAR(job.printer.Width(), c.points.width() * 20, 1);
        EXPECT_NEAR(job.printer.Height(), c.points.height() * 20, 1);
        EXPECT_NEAR(job.printer.ScaleWidth(), job.printer.Width() - 2 * kMargin, 1);
        EXPECT_NEAR(job.printer.ScaleHeight(), job.printer.Height() - 2 * kMargin, 1);
        job.printer.SetJobTitle(QStringLiteral("Sheet test"));
        job.printer.SetFontSize(20);
        // A word at each corner of the printable area, one running past its right edge.
        const auto corners = [&](const QString& tag) {
            Printer& p = job.printer;
            p.Print(tag + QStringLiteral("TL"));
            p.SetCurrentX(p.ScaleWidth() - p.TextWidth(tag + QStringLiteral("TR")));
            p.SetCurrentY(0);
            p.Print(tag + QStringLiteral("TR"));
            p.SetCurrentY(p.ScaleHeight() - p.TextHeight());
            p.Print(tag + QStringLiteral("BL"));
        };
        corners(QStringLiteral("one"));
        job.printer.NewPage();
        corners(QStringLiteral("two"));
        ASSERT_TRUE(job.printer.EndDoc());
        EXPECT_TRUE(PdfInfo(job.path).contains(QStringLiteral("Sheet test")));
        const QList<QSizeF> sizes = PdfPageSizes(job.path);
        ASSERT_EQ(sizes.size(), 2);
        const double m = kMargin / 20;
        for (int page = 1; page <= 2; ++page) {
            EXPECT_NEAR(sizes.at(page - 1).width(), c.points.width(), 0.5) << page;
            EXPECT_NEAR(sizes.at(page - 1).height(), c.points.height(), 0.5) << page;
            const QList<PdfWord> words = PdfWords(job.path, page);
            ASSERT_EQ(words.size(), 3) << page;
            for (const PdfWord& w : words) {
                EXPECT_TRUE(w.text.startsWith(page == 1 ? QStringLiteral("one") : QStringLiteral("two"))) << w.text.toStdString();
                EXPECT_GE(w.xMin, m - 1) << w.text.toStdString();
                EXPECT_LE(w.xMax, c.points.width() - m + 1) << w.text.toStdString();
                EXPECT_GE(w.yMin, m - 1) << w.text.toStdString();
                EXPECT_LE(w.yMax, c.points.height() - m + 1) << w.text.toStdString();
            }
            // The right and the bottom words reach the far edges of the printable area.
            for (const PdfWord& w : words) {
                if (w.text.endsWith(QStringLiteral("TR"))) {
                    EXPECT_NEAR(w.xMax, c.points.width() - m, 3);
                }
                if (w.text.endsWith(QStringLiteral("BL"))) {
                    EXPECT_NEAR(w.yMax, c.points.height() - m, 6);
                }
            }
        }
    }
}

// The paper a printer starts from: the default printer's, or without one the locale's.
TEST(Printer, DefaultPaperIsThePrintersOrTheLocales) {
    EXPECT_EQ(LocalePaper(QLocale(QLocale::English, QLocale::UnitedStates)).id(), QPageSize::Letter);
    EXPECT_EQ(LocalePaper(QLocale(QLocale::English, QLocale::Canada)).id(), QPageSize::Letter);
    EXPECT_EQ(LocalePaper(QLocale(QLocale::German, QLocale::Germany)).id(), QPageSize::A4);
    EXPECT_EQ(LocalePaper(QLocale(QLocale::English, QLocale::UnitedKingdom)).id(), QPageSize::A4);
    Printer p;
    EXPECT_EQ(p.Setup().layout.pageSize().id(), DefaultPaper().id());
    EXPECT_EQ(p.Setup().layout.orientation(), QPageLayout::Portrait);
    EXPECT_EQ(p.Setup().copies, 1);
    if (DefaultPrinter().pdf && !SystemPaper()) {
        EXPECT_EQ(DefaultPaper().id(), LocalePaper(QLocale::system()).id());
    }
}

namespace {

// Sets environment variables for its lifetime, then puts back what was there.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const QList<QPair<const char*, const char*>>& values) {
        for (const auto& [name, value] : values) {
            kept_.append({name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt});
            if (value) qputenv(name, value);
            else qunsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : kept_) {
            if (value) qputenv(name, *value);
            else qunsetenv(name);
        }
    }

private:
    QList<QPair<const char*, std::optional<QByteArray>>> kept_;
};

bool LocaleInstalled(const char* name) {
    const locale_t l = newlocale(LC_PAPER_MASK, name, locale_t(nullptr));
    if (l) freelocale(l);
    return l != nullptr;
}

}  // namespace

// The paper of the system's paper setting: the size the C library gives for LC_PAPER names the paper,
// and that paper comes before the locale's country (LANG) and before any printer's.
TEST(Printer, DefaultPaperFollowsTheSystemsPaperSetting) {
    struct Size {
        double w, h;
        std::optional<QPageSize::PageSizeId> paper;
    };
    const Size sizes[] = {{210, 297, QPageSize::A4},       {216, 279, QPageSize::Letter}, {279, 216, QPageSize::Letter},
                          {216, 356, QPageSize::Legal},    {148, 210, QPageSize::A5},     {297, 420, QPageSize::A3},
                          {123, 77, std::nullopt},         {0, 0, std::nullopt}};
    for (const Size& s : sizes) {
        const std::optional<QPageSize> paper = PaperOfSize(s.w, s.h);
        ASSERT_EQ(paper.has_value(), s.paper.has_value()) << s.w << " x " << s.h;
        if (paper) {
            EXPECT_EQ(paper->id(), *s.paper) << s.w << " x " << s.h;
        }
    }

    // The rule, with the C library and the print system stood in for: the locales it has and the
    // default printer's paper are the case's, so that it holds on any machine.
    struct Rule {
        const char* lcAll;
        const char* lang;
        const char* lcPaper;
        bool localesInstalled;  // the library has de_DE, en_US and en_GB
        std::optional<QPageSize::PageSizeId> printer;
        QPageSize::PageSizeId expected;
    };
    const Rule rules[] = {
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", true, std::nullopt, QPageSize::A4},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", true, std::nullopt, QPageSize::Letter},
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", true, QPageSize::Legal, QPageSize::A4},  // before the printer's
        {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", true, std::nullopt, QPageSize::Letter},  // LC_ALL first
        {nullptr, "en_US.UTF-8", nullptr, true, QPageSize::A3, QPageSize::Letter},             // then LANG
        {nullptr, "en_US.UTF-8", "", true, std::nullopt, QPageSize::Letter},                   // an empty one is unset
        {nullptr, "en_GB.UTF-8", "xx_XX.UTF-8", true, QPageSize::A3, QPageSize::A3},  // no such locale: the printer's
        // None the library has: the default printer's, then the country of the locale named for the paper.
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", false, QPageSize::Legal, QPageSize::Legal},
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", false, std::nullopt, QPageSize::A4},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", false, std::nullopt, QPageSize::Letter},
        {nullptr, "de_DE.UTF-8", nullptr, false, std::nullopt, QPageSize::A4},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(std::string("LC_ALL=") + (r.lcAll ? r.lcAll : "-") + " LANG=" + (r.lang ? r.lang : "-") +
                     " LC_PAPER=" + (r.lcPaper ? r.lcPaper : "-") + (r.localesInstalled ? " installed" : " not installed") +
                     " printer " + (r.printer ? QPageSize(*r.printer).name().toStdString() : "none"));
        const ScopedEnvironment env({{"LC_ALL", r.lcAll}, {"LANG", r.lang}, {"LC_PAPER", r.lcPaper}});
        PaperSources sources;
        sources.localePaperSize = [&r](const QByteArray& locale) -> std::optional<QSizeF> {
            if (!r.localesInstalled) return std::nullopt;
            if (locale == "de_DE.UTF-8" || locale == "en_GB.UTF-8") return QSizeF(210, 297);
            if (locale == "en_US.UTF-8") return QSizeF(216, 279);
            return std::nullopt;
        };
        sources.printerPaper = [&r]() { return r.printer ? std::optional<QPageSize>(QPageSize(*r.printer)) : std::nullopt; };
        EXPECT_EQ(DefaultPaper(sources).id(), r.expected);
    }
    // Nothing named for the paper, no printer: the country of the system's locale.
    {
        const ScopedEnvironment env({{"LC_ALL", nullptr}, {"LANG", nullptr}, {"LC_PAPER", nullptr}});
        const PaperSources none{[](const QByteArray&) { return std::optional<QSizeF>(QSizeF(216, 279)); },
                                [] { return std::optional<QPageSize>(); }};
        EXPECT_EQ(DefaultPaper(none).id(), LocalePaper(QLocale::system()).id());
    }
    // No locale named, or one the system does not have: no paper setting.
    {
        const ScopedEnvironment env({{"LC_ALL", nullptr}, {"LANG", nullptr}, {"LC_PAPER", nullptr}});
        EXPECT_FALSE(SystemPaper().has_value());
    }
    {
        const ScopedEnvironment env({{"LC_ALL", nullptr}, {"LANG", nullptr}, {"LC_PAPER", "xx_NOWHERE.UTF-8"}});
        EXPECT_FALSE(SystemPaper().has_value());
    }
}

// The same with the system's C library, for the locales this system has (a locale it lacks is told
// as skipped, and the run as a whole then counts as skipped).
TEST(Printer, DefaultPaperFollowsTheCLibrarysPaperOfTheInstalledLocales) {
    struct Setting {
        const char* lang;
        const char* paper;
        QPageSize::PageSizeId expected;
    };
    // C.UTF-8 is on every system: its paper is A4, whatever country LANG names.
    const Setting settings[] = {{"en_US.UTF-8", "C.UTF-8", QPageSize::A4},
                                {"en_US.UTF-8", "de_DE.UTF-8", QPageSize::A4},
                                {"de_DE.UTF-8", "en_US.UTF-8", QPageSize::Letter}};
    for (const Setting& s : settings) {
        SCOPED_TRACE(std::string("LANG=") + s.lang + " LC_PAPER=" + s.paper);
        if (!LocaleInstalled(s.paper)) {
            std::cout << "[  SKIPPED ] LC_PAPER=" << s.paper << ": the locale is not installed on this system\n";
            continue;
        }
        const ScopedEnvironment env({{"LC_ALL", nullptr}, {"LANG", s.lang}, {"LC_PAPER", s.paper}});
        ASSERT_TRUE(SystemPaper().has_value());
        EXPECT_EQ(SystemPaper()->id(), s.expected);
        EXPECT_EQ(DefaultPaper().id(), s.expected);
        EXPECT_EQ(Printer(PdfPrinter()).Setup().layout.pageSize().id(), s.expected);
    }
}

// A job's copies and orientation are the job's: the choices in force are the same after it. A queue
// that is not installed is told as not available.
TEST(Printer, AJobLeavesTheChoicesInForceAndAMissingQueueIsTold) {
    Printer missing(PrinterInfo{QStringLiteral("Nowhere"), QStringLiteral("Nowhere"), false});
    PageSetup setup = SetupOn(QPageSize(QPageSize::A5));
    setup.copies = 2;
    ASSERT_TRUE(missing.SetSetup(setup));
    const dialogs::PrintChoices before = missing.Choices();
    missing.SetCopies(3);
    missing.SetOrientation(2);
    missing.Print(QStringLiteral("x"));
    EXPECT_FALSE(missing.EndDoc());
    EXPECT_EQ(missing.LastError().toStdString(), "The printer \"Nowhere\" is not available.");
    EXPECT_EQ(dialogs::Differences(before, missing.Choices()), QStringList());
    EXPECT_EQ(missing.Copies(), 2);
    EXPECT_EQ(missing.Orientation(), 1);
}

// A page laid out wider than the printable area is drawn smaller, whole; a text that passes the
// printable area is noted as not whole, once.
TEST(Printer, APageLaidOutWiderThanThePaperIsDrawnSmallerAndATextPastItIsNoted) {
    PdfJob job;
    PageSetup setup = SetupOn(QPageSize(QPageSize::A5));
    ASSERT_TRUE(job.printer.SetSetup(setup));
    const double printable = job.printer.ScaleWidth();
    job.printer.SetLeastWidth(2 * printable);
    EXPECT_NEAR(job.printer.ScaleWidth(), 2 * printable, 1);
    EXPECT_NEAR(job.printer.Format().scale, 0.5, 1e-9);
    job.printer.SetCurrentX(job.printer.ScaleWidth() - job.printer.TextWidth(QStringLiteral("EDGE")));
    job.printer.Print(QStringLiteral("EDGE"));
    // Blanks after the last word put nothing past the edge (a wrapped line keeps them).
    job.printer.SetCurrentX(job.printer.ScaleWidth() - job.printer.TextWidth(QStringLiteral("EDGE")));
    job.printer.Print(QStringLiteral("EDGE      "));
    EXPECT_TRUE(job.printer.NotWhole().isEmpty());
    job.printer.SetCurrentX(job.printer.ScaleWidth() - job.printer.TextWidth(QStringLiteral("PAST")) / 2);
    job.printer.Print(QStringLiteral("PAST"));
    job.printer.SetCurrentX(-job.printer.TextWidth(QStringLiteral("PAST")) / 2);
    job.printer.Print(QStringLiteral("PAST"));
    EXPECT_EQ(job.printer.NotWhole(), QStringList{QStringLiteral("PAST")});
    ASSERT_TRUE(job.printer.EndDoc());
    const QList<PdfWord> words = PdfWords(job.path, 1);
    const auto edge = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == QLatin1String("EDGE"); });
    ASSERT_NE(edge, words.end());
    // Its right end at the printable area's right edge on the sheet (the margin's quarter inch in).
    const double sheetWidth = QPageSize(QPageSize::A5).size(QPageSize::Point).width();
    EXPECT_NEAR(edge->xMax, sheetWidth - kMargin / 20, 2);
    // The next job lays out on the sheet again.
    EXPECT_NEAR(job.printer.ScaleWidth(), printable, 1);
}

// Copies: each page n times in a row, or collated the whole job n times. A job's own count, collation
// and orientation serve that job; the next starts from the set-up again, and the set-up stays.
TEST(Printer, CopiesComeOutCollatedAsAskedAndTheSetUpHoldsForEveryJob) {
    struct Case {
        int copies;
        bool collate;
        QStringList order;
    };
    const Case cases[] = {
        {3, false, {"A", "A", "A", "B", "B", "B"}},
        {3, true, {"A", "B", "A", "B", "A", "B"}},
        {1, true, {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.copies) + (c.collate ? " collated" : ""));
        PdfJob job;
        PageSetup setup = SetupOn(QPageSize(QPageSize::A4));
        setup.copies = c.copies;
        setup.collate = c.collate;
        setup.layout.setOrientation(QPageLayout::Landscape);
        ASSERT_TRUE(job.printer.SetSetup(setup));
        for (int round = 0; round < 2; ++round) {  // the set-up serves every job
            job.printer.SetFontSize(26);
            PrintScript(job.printer, {"A", "|", "B"});
            ASSERT_TRUE(job.printer.EndDoc());
            QStringList order;
            for (const QList<PdfWord>& page : PdfWordsOfEveryPage(job.path)) order << (page.isEmpty() ? QString() : page.first().text);
            EXPECT_EQ(order, c.order) << round;
            EXPECT_EQ(job.printer.SheetsOutput(), c.order.size());
            EXPECT_EQ(job.printer.FontSize(), kDefaultFontSize);
        }
        // A job that sets its own: one copy, portrait; the next job is the set-up's again.
        job.printer.SetCopies(1);
        job.printer.SetOrientation(1);
        PrintScript(job.printer, {"C"});
        ASSERT_TRUE(job.printer.EndDoc());
        EXPECT_EQ(PdfPages(job.path), 1);
        EXPECT_LT(PdfPageSizes(job.path).value(0).width(), 600);
        EXPECT_EQ(job.printer.Copies(), c.copies);
        EXPECT_EQ(job.printer.Collate(), c.collate);
        EXPECT_EQ(job.printer.Orientation(), 2);
    }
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
