#include "reports/listings.h"

#include "platform/dialogs/scripteddialogs.h"
#include "platform/print/pdftools_testing.h"
#include "platform/print/printcapture_testing.h"
#include "platform/print/printer.h"
#include "reports/listingheader.h"
#include "reports/printjob.h"

#include <QFile>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;
using namespace print_testing;

namespace {

const int kGroupSizes[] = {19, 31, 33, 30, 49, 14};

ListingTree DriveTree(const QString& selected) {
    return {selected,
            {"Danfoss VLT 5000", "Group 0 Operation & Display", "Group 1 Load & Motor", "Group 2 References & Limits",
             "Group 3 Inputs & Outputs", "Group 4 Special Functions", "Group 5 Serial Communications"}};
}

// Rows as the drive list shows them: three-digit number (group digit first), a name, a value text.
ListingRows DriveRows(int onlyGroup = -1) {
    ListingRows rows;
    for (int g = 0; g < 6; ++g) {
        if (onlyGroup >= 0 && g != onlyGroup) continue;
        for (int i = 1; i <= kGroupSizes[g]; ++i)
            rows << ListingRow{QStringLiteral("%1%2 Parameter %3").arg(g).arg(i, 2, 10, QLatin1Char('0')).arg(i),
                               QStringLiteral("%1 RPM").arg(i * 10)};
    }
    return rows;
}

int RowLines(const QStringList& lines) {
    static const QRegularExpression row(QStringLiteral("^\\s*\\d{3} Parameter \\d+\\s+\\d+ RPM$"));
    int n = 0;
    for (const QString& l : lines) n += row.match(l).hasMatch() ? 1 : 0;
    return n;
}

}  // namespace

TEST(Listings, DriveListingHasAPagePerGroupWithItsHeader) {
    PdfFilePrinter pdf(QStringLiteral("listing.pdf"));
    ASSERT_TRUE(PrintParameters(pdf.printer, DriveRows(), DriveTree("Danfoss VLT 5000")));
    ASSERT_EQ(PdfPages(pdf.path), 6);
    const QStringList titles = DriveTree(QString()).nodes.mid(1);
    const QRegularExpression time(QStringLiteral("^\\s*\\d{1,2}:\\d\\d [ap]m$"));
    for (int page = 1; page <= 6; ++page) {
        const QStringList lines = PdfLines(pdf.path, page);
        EXPECT_EQ(RowLines(lines), kGroupSizes[page - 1]) << "page " << page;
        // The trademark sign, the wordmark, date, time, title, column header, then the rows.
        ASSERT_GE(lines.size(), 7);
        EXPECT_EQ(lines.at(0).trimmed(), QStringLiteral("TM"));
        EXPECT_EQ(lines.at(1).simplified(), QStringLiteral("MORV ANEL"));
        EXPECT_EQ(lines.at(2).trimmed(), HeaderDateText(QDate::currentDate())) << page;
        EXPECT_TRUE(time.match(lines.at(3)).hasMatch()) << lines.at(3).toStdString();
        EXPECT_EQ(lines.at(4).trimmed(), titles.at(page - 1));
        EXPECT_EQ(lines.at(5).simplified(), QStringLiteral("Parameter Description"));
        EXPECT_TRUE(lines.at(6).trimmed().startsWith(QStringLiteral("%1%2 Parameter 1").arg(page - 1).arg(1, 2, 10, QLatin1Char('0'))));
    }
}

TEST(Listings, RowsStayOnTheirPageAndValuesLineUpUnderTheColumnHeader) {
    print::Printer printer;
    CapturedJob job;
    CaptureInto(printer, job);
    ASSERT_TRUE(PrintParameters(printer, DriveRows(4), DriveTree("Group 4 Special Functions")));
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_TRUE(job.FindText(0, "Group 4 Special Functions"));
    const print::PageOp* header = job.FindText(0, QStringLiteral("   ") + kParameterColumns);
    ASSERT_TRUE(header);
    const print::PageOp* last = nullptr;
    for (const print::PageOp& op : job.pages[0])
        if (op.text.startsWith(QStringLiteral("   449 "))) last = &op;
    ASSERT_TRUE(last);
    // Fixed pitch: "Description" stands above the value, and the longest group fits the sheet.
    EXPECT_EQ(QString(last->text).indexOf(QStringLiteral("490 RPM")), QString(header->text).indexOf(QStringLiteral("Description")));
    EXPECT_EQ(last->font.family(), QStringLiteral("Liberation Mono"));
    EXPECT_FALSE(last->font.bold());
    EXPECT_LT(last->y1 + 300, printer.ScaleHeight());
}

TEST(Listings, TitlesComeFromTheChosenNode) {
    struct Case {
        const char* name;
        std::function<bool(print::Printer&)> print;
        QStringList titles;
    };
    const ListingRows checkRows{{"Test Number", "T-17"}, {"Object Of Test", "Springs"}, {"Camshaft Number", "C-9"}};
    const ListingTree checkTree{"Check Information", {"Check Information", "General Information", "Camshaft Information"}};
    const Case cases[] = {
        {"one drive group", [](print::Printer& p) { return PrintParameters(p, DriveRows(2), DriveTree("Group 2 References & Limits")); },
         {"Group 2 References & Limits"}},
        {"drive root", [](print::Printer& p) { return PrintParameters(p, DriveRows(), DriveTree("Danfoss VLT 5000")); },
         {"Group 0 Operation & Display", "Group 1 Load & Motor", "Group 2 References & Limits", "Group 3 Inputs & Outputs",
          "Group 4 Special Functions", "Group 5 Serial Communications"}},
        {"check info root", [&](print::Printer& p) { return PrintCheckInfo(p, checkRows, checkTree); }, {"Check Information"}},
        {"settings", [](print::Printer& p) { return PrintRegFileInfo(p, {{"MaxRPM", "10000"}, {"MinRPM", "0"}}); },
         {"Morvanel Registry Information"}},
    };
    for (const Case& c : cases) {
        print::Printer printer;
        CapturedJob job;
        CaptureInto(printer, job);
        ASSERT_TRUE(c.print(printer)) << c.name;
        ASSERT_EQ(job.pages.size(), static_cast<size_t>(c.titles.size())) << c.name;
        for (size_t i = 0; i < job.pages.size(); ++i) EXPECT_TRUE(job.FindText(i, c.titles.at(int(i)))) << c.name << " page " << i;
    }
}

// An empty list (the check-info listing with the root node selected) asks for no file and says that
// there is nothing to print.
TEST(Listings, EmptyListPrintsNothingAsksNothingAndSaysSo) {
    dialogs::ScopedScriptedDialogs scripted;
    QTemporaryDir dir;
    print::Printer printer(print::InstalledPrinters().constLast());
    EXPECT_FALSE(PrintRegFileInfo(printer, {}));
    EXPECT_FALSE(PrintParameters(printer, {}, DriveTree("Group 1 Load & Motor")));
    EXPECT_FALSE(PrintCheckInfo(printer, {}, {"Check Information", {"Check Information", "General Information"}}));
    EXPECT_FALSE(printer.JobOpen());
    EXPECT_EQ(scripted.MessageTexts(), QStringList(3, kNothingToPrintText));
    EXPECT_EQ(scripted.Records().size(), 3);  // no file was asked for
}

TEST(Listings, RowLineAndGroupKey) {
    EXPECT_EQ(ListingLine("Lift", "0.5"), QStringLiteral("   Lift") + QString(46, QLatin1Char(' ')) + QStringLiteral(" 0.5"));
    const QString longKey(55, QLatin1Char('K'));
    EXPECT_EQ(ListingLine(longKey, "v"), QStringLiteral("   ") + longKey + QStringLiteral(" v"));  // runs on, never cut
    EXPECT_EQ(GroupKey("514 Bus Time Interval Function"), 5);
    EXPECT_EQ(GroupKey("MaxRPM"), 0);
    EXPECT_EQ(GroupKey(""), 0);
    EXPECT_EQ(HeaderTimeText(QTime(0, 5)), QStringLiteral("12:05 am"));
    EXPECT_EQ(HeaderTimeText(QTime(13, 0)), QStringLiteral("1:00 pm"));
}

TEST(Listings, SecondPrintWhileOneRunsIsRefused) {
    dialogs::ScopedScriptedDialogs scripted;
    print::Printer printer;
    CapturedJob job;
    CaptureInto(printer, job);
    {
        PrintJob running(printer, QStringLiteral("first"));
        ASSERT_FALSE(running.Refused());
        EXPECT_FALSE(PrintRegFileInfo(printer, {{"MaxRPM", "10000"}}));
        EXPECT_EQ(scripted.MessageTexts(), QStringList{kPrintBusyText});
        EXPECT_TRUE(job.pages.empty());
    }
    EXPECT_TRUE(PrintRegFileInfo(printer, {{"MaxRPM", "10000"}}));
    EXPECT_EQ(job.pages.size(), 1u);
}

TEST(Listings, FailedJobIsToldToTheOperator) {
    struct OffLine : print::Output {
        bool Begin(const QString&, QString*) override { return true; }
        bool AddPage(const print::Page&, const print::PageFormat&, QString* error) override {
            *error = QStringLiteral("The printer is off line.");
            return false;
        }
        bool End(QString*) override { return true; }
        void Abort() override {}
    };
    dialogs::ScopedScriptedDialogs scripted;
    print::Printer printer;
    printer.SetOutputFactory([] { return std::make_unique<OffLine>(); });
    EXPECT_FALSE(PrintParameters(printer, DriveRows(), DriveTree("Danfoss VLT 5000")));
    EXPECT_EQ(scripted.MessageTexts(), QStringList{"The print was not completed.\r\nThe printer is off line."});
    EXPECT_FALSE(printer.JobOpen());
    EXPECT_FALSE(PrintJob::Running());  // the next print may start
}

namespace {
ListingRows Steps(int n) {
    ListingRows rows;
    for (int i = 1; i <= n; ++i) rows << ListingRow{QString::number(i), QString::number(500 + i)};
    return rows;
}
const print::PageOp* StepOp(const CapturedJob& job, int step) {
    return job.FindText(0, QStringLiteral("   ") + QString::number(step).leftJustified(7) + QLatin1Char(' ') + QString::number(500 + step));
}
}  // namespace

TEST(Listings, ConfigurationStepTableFillsSixColumns) {
    struct Case {
        bool valveTrain;
        int steps;
        QList<int> columnTops;  // steps that open columns 1..5
        int lastPrinted;        // on the first page; the others go on on the next one
    };
    const Case cases[] = {
        {false, 61, {61}, 61},
        {false, 400, {61, 121, 181, 241, 301}, 360},
        {true, 400, {54, 107, 160, 213, 266}, 318},
    };
    for (const Case& c : cases) {
        print::Printer printer;
        CapturedJob job;
        CaptureInto(printer, job);
        if (c.valveTrain) {
            ValveTrainConfigurationListing v;
            v.sweep = true;  // the most option rows
            v.steps = Steps(c.steps);
            ASSERT_TRUE(PrintValveTrainConfigurations(printer, v));
        } else {
            CycleConfigurationListing cy;
            cy.steps = Steps(c.steps);
            ASSERT_TRUE(PrintCycleConfigurations(printer, cy));
        }
        ASSERT_EQ(job.pages.size(), c.steps > c.lastPrinted ? 2u : 1u);
        EXPECT_EQ(job.Texts(0).count(QStringLiteral("   Step    RPM")), 6);
        if (c.steps > c.lastPrinted) {
            // Every step prints: the rest on the next sheet.
            const QStringList rest = job.Texts(1);
            EXPECT_TRUE(rest.contains(QStringLiteral("   ") + QString::number(c.lastPrinted + 1).leftJustified(7) + QLatin1Char(' ') +
                                      QString::number(500 + c.lastPrinted + 1)));
            EXPECT_TRUE(rest.contains(QStringLiteral("   ") + QString::number(c.steps).leftJustified(7) + QLatin1Char(' ') +
                                      QString::number(500 + c.steps)));
        }
        const print::PageOp* first = StepOp(job, 1);
        ASSERT_TRUE(first);
        const double colW = printer.ScaleWidth() / 6;
        for (int k = 0; k < c.columnTops.size(); ++k) {
            const print::PageOp* top = StepOp(job, c.columnTops[k]);
            ASSERT_TRUE(top) << c.columnTops[k];
            EXPECT_DOUBLE_EQ(top->y1, first->y1);
            EXPECT_DOUBLE_EQ(top->x1, (k + 1) * colW);
        }
        const print::PageOp* last = StepOp(job, c.lastPrinted);
        ASSERT_TRUE(last);
        EXPECT_FALSE(StepOp(job, c.lastPrinted + 1));
        // A full column fits the sheet.
        const print::PageOp* bottom = StepOp(job, c.columnTops.size() > 1 ? c.columnTops[1] - 1 : c.lastPrinted);
        EXPECT_LE(bottom->y1 + QFontMetricsF(bottom->font).height(), printer.ScaleHeight());
    }
}

// On a landscape sheet a column holds the rows that fit; the steps the table cannot hold then go on
// in a table on the next page, under the header again, each step once and none past the bottom.
TEST(Listings, AStepTableTooLongForALandscapeSheetGoesOnOnTheNextPage) {
    print::Printer printer;
    print::PageSetup setup = print::SetupOn(QPageSize(QPageSize::Letter));
    setup.layout.setOrientation(QPageLayout::Landscape);
    ASSERT_TRUE(printer.SetSetup(setup));
    CapturedJob job;
    CaptureInto(printer, job);
    CycleConfigurationListing cy;
    cy.steps = Steps(400);
    ASSERT_TRUE(PrintCycleConfigurations(printer, cy));
    ASSERT_GE(job.pages.size(), 2u);
    QStringList seen;
    for (size_t page = 0; page < job.pages.size(); ++page) {
        EXPECT_EQ(job.Texts(page).count(QStringLiteral("   Step    RPM")), 6) << page;
        EXPECT_TRUE(job.FindText(page, QStringLiteral("Cycle Configuration Information"))) << page;
        EXPECT_GT(job.formats.at(page).Width(), job.formats.at(page).Height());
        for (const print::PageOp& op : job.pages.at(page)) {
            if (op.kind != print::PageOp::Text || !op.text.startsWith(QStringLiteral("   ")) || op.text.contains(QStringLiteral("Step")))
                continue;
            const QString step = op.text.trimmed().section(QLatin1Char(' '), 0, 0);
            if (step.toInt() == 0) continue;
            seen << step;
            EXPECT_LE(op.y1 + QFontMetricsF(op.font).height(), printer.ScaleHeight()) << step.toStdString();
        }
    }
    ASSERT_EQ(seen.size(), 400);  // every step
    for (int i = 0; i < seen.size(); ++i) EXPECT_EQ(seen.at(i).toInt(), i + 1);
}

TEST(Listings, ValveTrainOptionRowsFollowTheTestType) {
    ValveTrainConfigurationListing v;
    v.description = "Head 4";
    EXPECT_EQ(OptionRows(v).size(), 10);
    EXPECT_EQ(OptionRows(v).last(), (ListingRow{"Test Type", "Normal"}));
    v.sweep = true;
    v.sweepSeconds = "30";
    v.refreshGraph = true;
    const ListingRows rows = OptionRows(v);
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.at(9), (ListingRow{"Test Type", "Sweep"}));
    EXPECT_EQ(rows.at(10), (ListingRow{"Sweep Num Seconds", "30"}));
    EXPECT_EQ(rows.at(11), (ListingRow{"Refresh Graph", "True"}));

    // The options print above the table, each in its 50-character field; an empty step list still
    // prints the table's headings.
    print::Printer printer;
    CapturedJob job;
    CaptureInto(printer, job);
    ASSERT_TRUE(PrintValveTrainConfigurations(printer, v));
    EXPECT_TRUE(job.FindText(0, ListingLine("Test Description", "Head 4")));
    EXPECT_TRUE(job.FindText(0, "ValveTrain Configuration Information"));
    EXPECT_EQ(job.Texts(0).count(QStringLiteral("   Step    RPM")), 6);
}

namespace {
// n distinct words, so each can be found on the sheet.
QString Words(const char* stem, int n) {
    QStringList words;
    for (int i = 1; i <= n; ++i) words << QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(i, 2, 10, QLatin1Char('0'));
    return words.join(QLatin1Char(' '));
}
}  // namespace

// A value wider than its column wraps inside it, in every listing: each of its words is printed, on
// the sheet and not left of where the value starts, over more than one line.
TEST(Listings, AWideValueWrapsInsideItsColumnInEveryListing) {
    struct Case {
        const char* name;
        QString value;
        std::function<bool(print::Printer&, const QString& value)> print;
    };
    const Case cases[] = {
        {"settings", Words("folder", 30),
         [](print::Printer& p, const QString& v) { return PrintRegFileInfo(p, {{"MaxRPM", "10000"}, {"Last Data Directory", v}}); }},
        {"check info", Words("comment", 27),  // about the 215 characters of a full comment
         [](print::Printer& p, const QString& v) {
             return PrintCheckInfo(p, {{"Comments", v}}, {"Comments", {"Check Information", "Comments"}});
         }},
        {"drive", Words("value", 20),
         [](print::Printer& p, const QString& v) {
             return PrintParameters(p, {{"001 Language", v}, {"002 Operation Site", "Local"}}, DriveTree("Group 0 Operation & Display"));
         }},
        {"cycle options", Words("cycle", 20),
         [](print::Printer& p, const QString& v) {
             CycleConfigurationListing c;
             c.description = v;
             c.steps = Steps(3);
             return PrintCycleConfigurations(p, c);
         }},
        {"valve-train options", Words("valve", 20),
         [](print::Printer& p, const QString& v) {
             ValveTrainConfigurationListing c;
             c.description = v;
             c.steps = Steps(3);
             return PrintValveTrainConfigurations(p, c);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfFilePrinter pdf(QStringLiteral("listing.pdf"));
        ASSERT_TRUE(c.print(pdf.printer, c.value));
        ASSERT_EQ(PdfPages(pdf.path), 1);
        const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x")).match(PdfInfo(pdf.path));
        ASSERT_TRUE(size.hasMatch());
        const double sheetWidth = size.captured(1).toDouble();
        const QList<PdfWord> words = PdfWords(pdf.path, 1);
        const QStringList wanted = c.value.split(QLatin1Char(' '));
        QList<PdfWord> found;
        for (const QString& w : wanted) {
            const auto it = std::find_if(words.begin(), words.end(), [&](const PdfWord& p) { return p.text == w; });
            if (it == words.end()) {
                ADD_FAILURE() << "not printed: " << w.toStdString();
                continue;
            }
            found << *it;
        }
        ASSERT_EQ(found.size(), wanted.size());
        QSet<double> lines;
        for (const PdfWord& w : found) {
            EXPECT_LE(w.xMax, sheetWidth) << w.text.toStdString();
            EXPECT_GE(w.xMin, found.first().xMin - 0.5) << w.text.toStdString() << ": left of the value's column";
            lines.insert(w.yMin);
        }
        EXPECT_GT(lines.size(), 1) << "the value was not wrapped";
    }
}

// A value that wraps past the sheet's bottom goes on on a new sheet under the listing's header, never
// below the printable area.
TEST(Listings, AValueWrappedPastTheBottomGoesOnOnANewSheet) {
    print::Printer printer;
    CapturedJob job;
    CaptureInto(printer, job);
    const QString value = Words("word", 99).repeated(8);
    ASSERT_TRUE(PrintRegFileInfo(printer, {{"Last Data Directory", value}}));
    ASSERT_GE(job.pages.size(), 2u);
    QString printed;
    for (size_t page = 0; page < job.pages.size(); ++page) {
        EXPECT_TRUE(job.FindText(page, QString::fromLatin1(kRegistryListingTitle))) << page;
        for (const print::PageOp& op : job.pages[page]) {
            if (op.kind != print::PageOp::Text || !op.text.startsWith(QStringLiteral("word"))) continue;
            EXPECT_LE(op.y1 + QFontMetricsF(op.font).height(), printer.ScaleHeight()) << page;
            printed += op.text;
        }
    }
    // Every line of the value was printed, in order (the first one after the label).
    const print::PageOp* first = nullptr;
    for (const print::PageOp& op : job.pages[0])
        if (op.text.startsWith(QStringLiteral("   Last Data Directory"))) first = &op;
    ASSERT_TRUE(first);
    const QString whole = first->text.mid(ListingLine("Last Data Directory", QString()).size()) + printed;
    EXPECT_EQ(whole.simplified(), value.simplified());
}

// A long label wraps inside the sheet as a value does, every word printed and nothing told.
TEST(Listings, ALongLabelWrapsAsAValueDoes) {
    dialogs::ScopedScriptedDialogs scripted;
    PdfFilePrinter out(QStringLiteral("label.pdf"));
    ASSERT_TRUE(out.printer.SetSetup(print::SetupOn(QPageSize(QSizeF(60, 200), QPageSize::Millimeter, QStringLiteral("Narrow")))));
    const QString label = QStringLiteral("Speed Controller Compensation Gain Of The Outer Loop");
    ASSERT_TRUE(PrintRegFileInfo(out.printer, {{label, QStringLiteral("1")}}));
    EXPECT_TRUE(out.printer.NotWhole().isEmpty()) << out.printer.NotWhole().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(scripted.MessageBoxes().isEmpty());
    EXPECT_TRUE(PdfText(out.path, 1).simplified().contains(label)) << PdfText(out.path, 1).toStdString();
}

// A listing line too wide for the sheet's printable area is told once the job ends: a label on a
// strip too narrow for a letter of it beside its indent.
TEST(Listings, ALineThatDoesNotFitThePaperIsTold) {
    dialogs::ScopedScriptedDialogs scripted;
    PdfFilePrinter out(QStringLiteral("long.pdf"));
    ASSERT_TRUE(out.printer.SetSetup(print::SetupOn(QPageSize(QSizeF(48, 400), QPageSize::Point, QStringLiteral("Strip")))));
    const QString longName = QStringLiteral("Name").repeated(60);
    ASSERT_TRUE(PrintRegFileInfo(out.printer, {{longName, QStringLiteral("1")}}));
    ASSERT_EQ(scripted.MessageBoxes().size(), 1);
    EXPECT_TRUE(scripted.MessageBoxes().first().text.startsWith(QString::fromLatin1(kNotWholeText))) << scripted.MessageBoxes().first().text.toStdString();
    EXPECT_TRUE(scripted.MessageBoxes().first().text.contains(longName));
}

namespace {

// A printer on a sheet 60 mm wide and 200 mm high, its jobs captured.
struct NarrowSheet {
    print::Printer printer;
    CapturedJob job;
    explicit NarrowSheet(double marginMm = 0) {
        print::PageSetup setup = print::SetupOn(QPageSize(QSizeF(60, 200), QPageSize::Millimeter, QStringLiteral("Narrow")));
        if (marginMm > 0) {
            setup.layout.setUnits(QPageLayout::Millimeter);
            setup.layout.setMargins(QMarginsF(marginMm, 6.35, marginMm, 6.35));
        }
        printer.SetSetup(setup);
        CaptureInto(printer, job);
    }
    // The texts that pass the sheet's printable width (a point of slack).
    QStringList PastTheEdge() const {
        QStringList out;
        for (const print::Page& page : job.pages)
            for (const print::PageOp& op : page)
                if (op.kind == print::PageOp::Text && op.x1 + QFontMetricsF(op.font).horizontalAdvance(op.text.trimmed()) > printer.ScaleWidth() + 20)
                    out << op.text;
        return out;
    }
    QStringList AllTexts() const {
        QStringList out;
        for (size_t page = 0; page < job.pages.size(); ++page) out << job.Texts(page);
        return out;
    }
};

}  // namespace

// On a sheet too narrow for a label and its value side by side, the value goes on the lines under
// its label, every line on the sheet; nothing is told, and a whole group still takes few sheets.
TEST(Listings, ANarrowSheetPutsTheValueUnderItsLabel) {
    NarrowSheet narrow;
    ASSERT_TRUE(PrintParameters(narrow.printer, DriveRows(1), DriveTree("Group 1 Load & Motor")));
    EXPECT_EQ(narrow.PastTheEdge(), QStringList());
    EXPECT_EQ(narrow.printer.NotWhole(), QStringList());
    EXPECT_LE(narrow.job.pages.size(), 3u);
    const QStringList texts = narrow.AllTexts();
    for (int i = 1; i <= kGroupSizes[1]; ++i) {
        const int label = texts.indexOf(QStringLiteral("   1%1 Parameter %2").arg(i, 2, 10, QLatin1Char('0')).arg(i));
        ASSERT_GE(label, 0) << i;
        EXPECT_EQ(texts.value(label + 1), QStringLiteral("%1 RPM").arg(i * 10)) << i;  // on the same sheet
    }
    // A value wider than the sheet wraps there, each word whole.
    NarrowSheet again;
    const QString value = Words("cycle", 12);
    CycleConfigurationListing c;
    c.description = value;
    c.steps = Steps(3);
    ASSERT_TRUE(PrintCycleConfigurations(again.printer, c));
    EXPECT_EQ(again.PastTheEdge(), QStringList());
    const QStringList texts2 = again.AllTexts();
    const int label = texts2.indexOf(QStringLiteral("   Test Description"));
    ASSERT_GE(label, 0);
    QStringList valueLines;
    for (int i = label + 1; i < texts2.size() && texts2.at(i).startsWith(QStringLiteral("cycle")); ++i) valueLines << texts2.at(i);
    EXPECT_GT(valueLines.size(), 1);
    EXPECT_EQ(valueLines.join(QString()).simplified(), value);
}

// Where even the lines under the label cannot hold the value, the "do not fit" box names the whole
// value and the whole label, never pieces of them.
TEST(Listings, ASheetThatCannotHoldAValueNamesItWhole) {
    dialogs::ScopedScriptedDialogs scripted;
    NarrowSheet sliver(27);  // 6 mm to print on
    ASSERT_TRUE(PrintRegFileInfo(sliver.printer, {{"Rig", "Morvanel rig"}}));
    EXPECT_TRUE(sliver.printer.NotWhole().contains(QStringLiteral("Morvanel rig"))) << sliver.printer.NotWhole().join(QStringLiteral(" / ")).toStdString();
    for (const QString& t : sliver.printer.NotWhole())
        EXPECT_TRUE(t == QStringLiteral("Morvanel rig") || !QStringLiteral("Morvanel rig").contains(t)) << t.toStdString();
}

// On a narrow sheet the step table has the columns the width holds whole, and every step prints
// inside the sheet.
TEST(Listings, ANarrowSheetsStepTableHasTheColumnsItHolds) {
    NarrowSheet narrow;
    CycleConfigurationListing c;
    c.steps = Steps(120);
    ASSERT_TRUE(PrintCycleConfigurations(narrow.printer, c));
    const int headings = narrow.job.Texts(0).count(QStringLiteral("   Step    RPM"));
    EXPECT_GE(headings, 1);
    EXPECT_LT(headings, 6);
    EXPECT_EQ(narrow.PastTheEdge(), QStringList());
    const QStringList texts = narrow.AllTexts();
    for (int i = 1; i <= 120; ++i)
        EXPECT_EQ(texts.count(QStringLiteral("   ") + QString::number(i).leftJustified(7) + QLatin1Char(' ') + QString::number(500 + i)), 1) << i;
}
