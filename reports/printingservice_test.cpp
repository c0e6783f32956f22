#include "reports/printingservice.h"

#include "common/modal.h"
#include "common/operation.h"

#include "platform/dialogs/frmprint.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/print/pdftools_testing.h"
#include "platform/print/printer.h"
#include "records/datafolder_fixtures.h"
#include "reports/listings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPrintDialog>
#include <QSpinBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <functional>
#include <utility>
#include <gtest/gtest.h>

using namespace reports;
using namespace print_testing;

namespace {

struct ServiceSetup {
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    print::Printer printer{print::InstalledPrinters().constLast()};
    PrintingService service{printer, QStringLiteral("Morvanel")};
    dialogs::ScopedScriptedDialogs scripted;
    ServiceSetup() {
        printer.SetOutputFile(pdf);
        scripted.QueueModal([](QDialog& d) {
            auto& f = dynamic_cast<dialogs::frmPrint&>(d);
            f.optStepRange[0]->click();
            f.btnOk->click();
            return f.result();
        });
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? path : QString();
    }
};

}  // namespace

TEST(PrintingService, CycleFileOpenedFromDiskPrintsAPagePerCycle) {
    ServiceSetup s;
    records::TestDocument doc;
    QString error;
    ASSERT_TRUE(doc.OpenCycleFile(s.Write("five.CYC", records::fixtures::CycleFile(1, 8, 5)), 3.3f, &error)) << error.toStdString();
    s.service.PrintCycle(doc, ports::CycleView{});
    EXPECT_EQ(PdfPages(s.pdf), 5);
    EXPECT_TRUE(PdfText(s.pdf, 5).contains(QStringLiteral("Cycle: 5 of 5")));
    EXPECT_TRUE(PdfText(s.pdf, 1).contains(QStringLiteral("T-17")));  // the file's own check info
}

TEST(PrintingService, ValveTrainReportLeavesTheDocumentsViewAsItWas) {
    ServiceSetup s;
    const auto cam = [](int column, int degree) {
        return 900 + static_cast<int>(std::max(0.0, std::sin(degree / 720.0 * 6.2831853)) * (1200 + 10 * column));
    };
    records::TestDocument doc;
    QString error;
    ASSERT_TRUE(doc.OpenValveTrainFile(s.Write("head.VLT", records::fixtures::ValveTrainFile(3, 3, 720, false, cam)), 0, &error))
        << error.toStdString();
    doc.SetCurrentStep(2);
    const records::ZeroLevels before = doc.UpdateZeroLevels(5);
    ports::ValveTrainView view;
    view.numberDegreesAverageLowest = 1;  // other levels than the view's
    view.graphType = 2;
    s.service.PrintValveTrain(doc, view);
    EXPECT_EQ(PdfPages(s.pdf), doc.LastColumn() + 1);  // the baseline and every step
    EXPECT_TRUE(PdfText(s.pdf, 1).contains(QStringLiteral("Morvanel Valve Train Analysis")));
    EXPECT_EQ(doc.Zero().baselineMinCount, before.baselineMinCount);
    EXPECT_EQ(doc.Zero().stepMinCount, before.stepMinCount);
    EXPECT_EQ(doc.CurrentStep(), 2);
    EXPECT_FALSE(doc.Changed());
}

TEST(PrintingService, ReportsNeedAnOpenFileOfTheirKind) {
    ServiceSetup s;
    records::TestDocument none, cycle, valveTrain;
    QString error;
    ASSERT_TRUE(cycle.OpenCycleFile(s.Write("one.CYC", records::fixtures::CycleFile(1, 4, 2)), 3.3f, &error)) << error.toStdString();
    ASSERT_TRUE(valveTrain.OpenValveTrainFile(s.Write("one.VLT", records::fixtures::ValveTrainFile(2, 2, 720, false,
                                                                                                   [](int, int d) { return d; })),
                                              0, &error))
        << error.toStdString();
    // A document without the report's kind of file still holds that kind's (empty) records.
    for (const records::TestDocument* doc : {&none, &valveTrain}) s.service.PrintCycle(*doc, {});
    for (const records::TestDocument* doc : {&none, &cycle}) s.service.PrintValveTrain(*doc, {});
    EXPECT_TRUE(s.scripted.Records().isEmpty());  // no dialog shown
    EXPECT_FALSE(QFile::exists(s.pdf));
}

TEST(PrintingService, ValveTrainRawDataPrintsADegreePerLineAfterThePrinterDialog) {
    ServiceSetup s;
    ports::ValveTrainRawData d;
    d.description = QStringLiteral("Head 7 intake");
    for (int degree = 0; degree < 720; ++degree) d.samples.push_back(1000 + 3 * degree);
    const QString dateBefore = RawDataDateText(QDateTime::currentDateTime()).simplified();
    s.service.PrintValveTrainRawData(d);
    const QString dateAfter = RawDataDateText(QDateTime::currentDateTime()).simplified();
    ASSERT_EQ(s.scripted.Records().size(), 1);
    EXPECT_EQ(s.scripted.Records().first().kind, QStringLiteral("print"));
    const int pages = PdfPages(s.pdf);
    ASSERT_GT(pages, 1);  // the lines run on to further sheets
    const QStringList first = PdfLines(s.pdf, 1);
    ASSERT_GE(first.size(), 4);
    EXPECT_EQ(first.at(0).trimmed(), QStringLiteral("Morvanel"));
    EXPECT_EQ(first.at(1).trimmed(), QStringLiteral("Head 7 intake"));
    // The print's own time: a minute may turn while it runs.
    const QString printed = first.at(2).simplified();
    EXPECT_TRUE(printed == dateBefore || printed == dateAfter) << printed.toStdString();
    EXPECT_EQ(first.at(3).simplified(), QStringLiteral("Degree: DATA"));
    // Every degree once, in order, with its sample.
    static const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)$"));
    int next = 0;
    for (int page = 1; page <= pages; ++page)
        for (const QString& line : PdfLines(s.pdf, page)) {
            const QRegularExpressionMatch m = row.match(line);
            if (!m.hasMatch()) continue;
            EXPECT_EQ(m.captured(1).toInt(), next) << line.toStdString();
            EXPECT_EQ(m.captured(2).toInt(), 1000 + 3 * next) << line.toStdString();
            ++next;
        }
    EXPECT_EQ(next, 720);
    // A cancelled printer dialog prints nothing.
    ASSERT_TRUE(QFile::remove(s.pdf));
    s.scripted.QueueAnswer(dialogs::vbCancel);
    s.service.PrintValveTrainRawData(d);
    EXPECT_FALSE(QFile::exists(s.pdf));
}

namespace {

// The report dialog's answer: every item, the given copies, collated.
void AnswerReportDialog(dialogs::ScriptedDialogs& scripted, int copies) {
    scripted.QueueModal([copies](QDialog& d) {
        auto& f = dynamic_cast<dialogs::frmPrint&>(d);
        f.optStepRange[0]->click();
        f.cmbNumCopies->setCurrentIndex(copies - 1);
        f.btnOk->click();
        return f.result();
    });
}

QString FileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// Each page's first line of text that names a title of the given ones, in page order.
QStringList PageTitles(const QString& pdf, const QStringList& titles) {
    QStringList out;
    for (int page = 1; page <= PdfPages(pdf); ++page) {
        QString found;
        for (const QString& line : PdfLines(pdf, page))
            if (found.isEmpty() && titles.contains(line.trimmed())) found = line.trimmed();
        out << found;
    }
    return out;
}

// The sheets of a PDF: how many, each of the size given (points, as seen), no word past the
// printable area (a quarter inch in from each edge).
void ExpectSheets(const QString& pdf, int pages, QSizeF size) {
    const QList<QSizeF> sizes = PdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), pages);
    const QList<QList<PdfWord>> words = PdfWordsOfEveryPage(pdf);
    ASSERT_EQ(words.size(), pages);
    const double m = print::kMargin / 20;
    for (int i = 0; i < pages; ++i) {
        EXPECT_NEAR(sizes.at(i).width(), size.width(), 0.5) << "page " << i + 1;
        EXPECT_NEAR(sizes.at(i).height(), size.height(), 0.5) << "page " << i + 1;
        EXPECT_FALSE(words.at(i).isEmpty()) << "page " << i + 1;
        for (const PdfWord& w : words.at(i)) {
            const bool inside = w.xMin >= m - 1 && w.xMax <= size.width() - m + 1 && w.yMin >= m - 1 && w.yMax <= size.height() - m + 1;
            EXPECT_TRUE(inside) << "page " << i + 1 << ": \"" << w.text.toStdString() << "\" at " << w.xMin << ", " << w.yMin
                                << " - " << w.xMax << ", " << w.yMax;
        }
    }
}

constexpr QSizeF kA4(595.276, 841.89);
constexpr QSizeF kLetter(612, 792);
QSizeF Turned(QSizeF s) { return s.transposed(); }

const QStringList kGroupTitles{"Group 0 Operation & Display", "Group 1 Load & Motor"};
const ports::ListRows kDriveRows{{"001 Language", "English"}, {"002 Local/Remote", "Remote"}, {"101 Configuration", "Speed"}};
const QStringList kDriveNodes{"Danfoss VLT 5000", kGroupTitles.at(0), kGroupTitles.at(1)};

}  // namespace

// Print Setup's choices (PDF file, A4, landscape, two copies collated) serve every later print until
// the program ends: the listings on them, a report on its own portrait pages and copies, the next
// Print Setup opening on them, and each print going to the chosen file without a question.
TEST(PrintingService, PrintSetupsChoicesServeEveryLaterPrintAndReopenIt) {
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("chosen.pdf"));
    ChoosePdfInPrintSetup scripted(chosen);
    print::Printer printer;
    PrintingService service{printer, QStringLiteral("Morvanel")};
    scripted.QueueChoices([](QPrinter& p) {
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setPageOrientation(QPageLayout::Landscape);
        p.setCopyCount(2);
        p.setCollateCopies(true);
    });
    service.PrintSetup();
    EXPECT_TRUE(printer.Device().pdf);

    service.PrintParameters(kDriveRows, kDriveNodes.first(), kDriveNodes);
    ExpectSheets(chosen, 4, Turned(kA4));
    EXPECT_EQ(PageTitles(chosen, kGroupTitles), (QStringList{kGroupTitles[0], kGroupTitles[1], kGroupTitles[0], kGroupTitles[1]}));
    EXPECT_TRUE(scripted.MessageTexts().isEmpty());

    // Reopened, Print Setup shows what was chosen (cancelled here: it all stays).
    scripted.QueueAnswer(dialogs::vbCancel);
    service.PrintSetup();
    ASSERT_EQ(scripted.Shown().size(), 2);
    const SetupShown& shown = scripted.Shown().last();
    EXPECT_TRUE(shown.pdf);
    EXPECT_EQ(shown.file, chosen);
    EXPECT_EQ(shown.paper.id(), QPageSize::A4);
    EXPECT_EQ(shown.orientation, QPageLayout::Landscape);
    EXPECT_EQ(shown.copies, 2);
    EXPECT_TRUE(shown.collate);

    // A report: portrait as it asks, with its own dialog's copies, on the chosen paper and file.
    QFile cyc(dir.filePath(QStringLiteral("two.CYC")));
    ASSERT_TRUE(cyc.open(QIODevice::WriteOnly));
    cyc.write(records::fixtures::CycleFile(1, 8, 2));
    cyc.close();
    records::TestDocument doc;
    QString error;
    ASSERT_TRUE(doc.OpenCycleFile(cyc.fileName(), 3.3f, &error)) << error.toStdString();
    AnswerReportDialog(scripted, 3);
    service.PrintCycle(doc, ports::CycleView{});
    ExpectSheets(chosen, 6, kA4);

    // And the listings after it are on the set-up again, into the same file, still without a question.
    service.PrintRegFileInfo({{"MaxRPM", "10000"}});
    ExpectSheets(chosen, 2, Turned(kA4));
    EXPECT_TRUE(PdfText(chosen, 2).contains(QStringLiteral("Morvanel Registry Information")));
    for (const dialogs::Record& r : scripted.Records()) EXPECT_NE(r.kind, QStringLiteral("save"));
    EXPECT_TRUE(scripted.MessageTexts().isEmpty());
}

// The platform's own Print Setup dialog opens on what the printer keeps (its copies, collation and
// file shown) and, accepted as it stands, hands the same choices back.
TEST(PrintingService, ThePlatformsPrintSetupOpensOnTheKeptChoicesAndGivesThemBack) {
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("kept.pdf"));
    print::Printer printer{print::InstalledPrinters().constLast()};
    printer.ChooseOutputFile(chosen);
    print::PageSetup setup = print::SetupOn(QPageSize(QPageSize::A4));
    setup.layout.setOrientation(QPageLayout::Landscape);
    setup.copies = 2;
    setup.collate = true;
    ASSERT_TRUE(printer.SetSetup(setup));
    PrintingService service{printer, QStringLiteral("Morvanel")};
    // The platform's dialog, answered here.
    dialogs::Provider* scripted = &dialogs::InstalledProvider();
    const common::ModalRunner runner = common::SetModalRunner({});
    dialogs::SetProvider(nullptr);
    qApp->setProperty("realModalWindows", true);
    int copiesShown = 0;
    bool collateShown = false, seen = false;
    QString fileShown;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dlg) {
            if (waited.elapsed() > 20000)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            return;
        }
        seen = true;
        if (auto* copies = dlg->findChild<QSpinBox*>(QStringLiteral("copies"))) copiesShown = copies->value();
        if (auto* collate = dlg->findChild<QCheckBox*>(QStringLiteral("collate"))) collateShown = collate->isChecked();
        if (auto* file = dlg->findChild<QLineEdit*>(QStringLiteral("filename"))) fileShown = file->text();
        dlg->accept();
    });
    poll.start(50);
    service.PrintSetup();
    poll.stop();
    qApp->setProperty("realModalWindows", false);
    dialogs::SetProvider(scripted);
    common::SetModalRunner(runner);
    ASSERT_TRUE(seen);
    EXPECT_EQ(copiesShown, 2);
    EXPECT_TRUE(collateShown);
    EXPECT_EQ(QDir::fromNativeSeparators(fileShown), chosen);
    EXPECT_TRUE(printer.Device().pdf);
    EXPECT_EQ(printer.ChosenOutputFile(), chosen);
    EXPECT_EQ(printer.Setup().layout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.Setup().layout.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.Setup().copies, 2);
    EXPECT_TRUE(printer.Setup().collate);
}

// A file that exists when Print Setup chooses it is replaced only after a Yes, asked by the first
// print into it (No keeps the file, and the next print asks again); later prints replace what the
// program printed there without a question.
TEST(PrintingService, AChosenFileThatExistsIsReplacedOnlyAfterAYes) {
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("chosen.pdf"));
    QFile kept(chosen);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    ChoosePdfInPrintSetup scripted(chosen);
    print::Printer printer;
    PrintingService service{printer, QStringLiteral("Morvanel")};
    const ports::ListRows checkRows{{"Test Number", "T-17"}};
    const QStringList checkNodes{"Check Information", "General Information"};
    service.PrintSetup();

    scripted.QueueAnswer(dialogs::vbNo);
    service.PrintCheckInfo(checkRows, checkNodes.first(), checkNodes);
    ASSERT_EQ(scripted.MessageBoxes().size(), 1);
    const dialogs::Record asked = scripted.MessageBoxes().first();
    EXPECT_TRUE(asked.text.contains(QDir::toNativeSeparators(chosen) + QStringLiteral("\r\nalready exists."))) << asked.text.toStdString();
    EXPECT_EQ(asked.style, dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2);
    EXPECT_EQ(FileText(chosen), QStringLiteral("kept"));  // and the job cancelled so is not reported: one message

    scripted.QueueAnswer(dialogs::vbYes);
    service.PrintCheckInfo(checkRows, checkNodes.first(), checkNodes);
    EXPECT_EQ(scripted.MessageBoxes().size(), 2);
    EXPECT_TRUE(PdfText(chosen, 1).contains(QStringLiteral("T-17")));

    service.PrintRegFileInfo({{"MaxRPM", "10000"}});
    EXPECT_EQ(scripted.MessageBoxes().size(), 2);
    EXPECT_TRUE(PdfText(chosen, 1).contains(QStringLiteral("Morvanel Registry Information")));
    EXPECT_EQ(printer.ChosenOutputFile(), chosen);
}

// A choice of Print Setup the program cannot use is told as it is made, each on a line of its own;
// the choices it can use are kept all the same, and a listing then prints whole.
TEST(PrintingService, PrintSetupTellsTheChoicesItCannotUse) {
    struct Case {
        const char* what;
        std::function<void(QPrinter&)> choose;
        QStringList told;
    };
    const Case cases[] = {
        {"nothing it cannot use", [](QPrinter&) {}, {}},
        {"a page range",
         [](QPrinter& p) {
             p.setPrintRange(QPrinter::PageRange);
             p.setFromTo(2, 2);
         },
         {kRangeNotKeptText}},
        {"the current page", [](QPrinter& p) { p.setPrintRange(QPrinter::CurrentPage); }, {kRangeNotKeptText}},
        {"reverse order", [](QPrinter& p) { p.setPageOrder(QPrinter::LastPageFirst); }, {kReverseNotKeptText}},
        {"grayscale into a PDF", [](QPrinter& p) { p.setColorMode(QPrinter::GrayScale); }, {kGrayNotKeptText}},
        {"a range and reverse order",
         [](QPrinter& p) {
             p.setPrintRange(QPrinter::PageRange);
             p.setPageOrder(QPrinter::LastPageFirst);
         },
         {kRangeNotKeptText, kReverseNotKeptText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("chosen.pdf"));
        ChoosePdfInPrintSetup scripted(chosen);
        print::Printer printer;
        PrintingService service{printer, QStringLiteral("Morvanel")};
        scripted.QueueChoices([&c](QPrinter& p) {
            p.setCopyCount(2);
            c.choose(p);
        });
        service.PrintSetup();
        if (c.told.isEmpty()) {
            EXPECT_TRUE(scripted.MessageBoxes().isEmpty());
        } else {
            ASSERT_EQ(scripted.MessageBoxes().size(), 1);
            const dialogs::Record box = scripted.MessageBoxes().first();
            EXPECT_EQ(box.text, QString::fromLatin1(kChoicesNotKeptText) + QStringLiteral("\r\n") + c.told.join(QStringLiteral("\r\n")))
                << box.text.toStdString();
            EXPECT_EQ(box.icon, QStringLiteral("information"));
        }
        EXPECT_EQ(printer.Setup().copies, 2);
        EXPECT_EQ(printer.Setup().duplex, QPrinter::DuplexNone);
        // Held as chosen, so that Print Setup reopens on it, though a PDF file keeps its colours.
        EXPECT_EQ(printer.Setup().colorMode, c.told.contains(QLatin1String(kGrayNotKeptText)) ? QPrinter::GrayScale : QPrinter::Color);
        service.PrintParameters(kDriveRows, kDriveNodes.first(), kDriveNodes);
        EXPECT_EQ(PageTitles(chosen, kGroupTitles), (QStringList{kGroupTitles[0], kGroupTitles[0], kGroupTitles[1], kGroupTitles[1]}));
    }
}

// Every way to print, on Letter and A4, portrait and landscape, two copies: each page's Print (the
// listings, on the set-up's orientation), the report dialog (the reports, portrait, with its own
// copies) and Print to File (the file asked as the print starts). Each PDF read back: its sheets,
// each one's size, and no word past the printable area.
TEST(PrintingService, EveryWayToPrintLaysItsPagesOnTheChosenPaper) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? f.fileName() : QString();
    };
    records::TestDocument cycles, valveTrain;
    QString error;
    ASSERT_TRUE(cycles.OpenCycleFile(write("two.CYC", records::fixtures::CycleFile(1, 8, 2)), 3.3f, &error)) << error.toStdString();
    ASSERT_TRUE(valveTrain.OpenValveTrainFile(
        write("two.VLT", records::fixtures::ValveTrainFile(2, 2, 720, false, [](int c, int d) { return 900 + (d % 360) * (2 + c); })), 0,
        &error))
        << error.toStdString();
    ports::CycleConfigurationListing cycleOptions;
    cycleOptions.description = QStringLiteral("Run-in");
    for (int i = 1; i <= 70; ++i) cycleOptions.steps << qMakePair(QString::number(i), QString::number(i * 100));
    ports::ValveTrainConfigurationListing vtOptions;
    vtOptions.description = QStringLiteral("Sweep");
    vtOptions.sweep = true;
    for (int i = 1; i <= 60; ++i) vtOptions.steps << qMakePair(QString::number(i), QString::number(i * 100));

    struct Way {
        const char* what;
        int pagesPerCopy;
        bool portrait;  // the reports ask for portrait
        std::function<void(PrintingService&, dialogs::ScriptedDialogs&)> print;
    };
    const Way ways[] = {
        {"settings listing", 1, false, [](PrintingService& s, dialogs::ScriptedDialogs&) { s.PrintRegFileInfo({{"MaxRPM", "10000"}}); }},
        {"check info listing", 1, false,
         [](PrintingService& s, dialogs::ScriptedDialogs&) {
             s.PrintCheckInfo({{"Test Number", "T-17"}}, QStringLiteral("Check Information"), {QStringLiteral("Check Information")});
         }},
        {"drive listing", 2, false,
         [](PrintingService& s, dialogs::ScriptedDialogs&) { s.PrintParameters(kDriveRows, kDriveNodes.first(), kDriveNodes); }},
        {"cycle options listing", 1, false,
         [&](PrintingService& s, dialogs::ScriptedDialogs&) { s.PrintCycleConfigurations(cycleOptions); }},
        {"valve-train options listing", 1, false,
         [&](PrintingService& s, dialogs::ScriptedDialogs&) { s.PrintValveTrainConfigurations(vtOptions); }},
        {"cycle report", 2, true,
         [&](PrintingService& s, dialogs::ScriptedDialogs& d) {
             AnswerReportDialog(d, 2);
             s.PrintCycle(cycles, ports::CycleView{});
         }},
        {"valve-train report", 3, true,
         [&](PrintingService& s, dialogs::ScriptedDialogs& d) {
             AnswerReportDialog(d, 2);
             s.PrintValveTrain(valveTrain, ports::ValveTrainView{});
         }},
    };
    const std::pair<QPageSize::PageSizeId, QSizeF> papers[] = {{QPageSize::Letter, kLetter}, {QPageSize::A4, kA4}};
    for (const auto& [paper, size] : papers) {
        for (const QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
            const bool landscape = orientation == QPageLayout::Landscape;
            const QString chosen = dir.filePath(QStringLiteral("chosen.pdf"));
            ChoosePdfInPrintSetup scripted(chosen);
            print::Printer printer;
            PrintingService service{printer, QStringLiteral("Morvanel")};
            scripted.QueueChoices([paper, orientation](QPrinter& p) {
                p.setPageSize(QPageSize(paper));
                p.setPageOrientation(orientation);
                p.setCopyCount(2);
            });
            service.PrintSetup();
            for (const Way& way : ways) {
                SCOPED_TRACE(std::string(way.what) + " on " + QPageSize(paper).name().toStdString() + (landscape ? " landscape" : " portrait"));
                QFile::remove(chosen);
                way.print(service, scripted);
                ExpectSheets(chosen, 2 * way.pagesPerCopy, landscape && !way.portrait ? Turned(size) : size);
            }
            // Print to File with no file chosen: the file asked as the print starts takes the same sheets.
            SCOPED_TRACE(std::string("Print to File on ") + QPageSize(paper).name().toStdString() + (landscape ? " landscape" : " portrait"));
            printer.ChooseOutputFile(QString());
            const QString asked = dir.filePath(QStringLiteral("asked.pdf"));
            scripted.QueueText(asked);
            service.PrintRegFileInfo({{"MaxRPM", "10000"}});
            EXPECT_EQ(scripted.Records().last().kind, QStringLiteral("save"));
            ExpectSheets(asked, 2, landscape ? Turned(size) : size);
            EXPECT_TRUE(scripted.MessageTexts().isEmpty());
        }
    }
}

// Every print is an operation of its own, from its first question to its last page: the owner knows
// it (the bar shows locked, the input gate keeps the pages away) while the report lets events run.
TEST(PrintingService, EveryPrintIsAnOperationInHandWhileItRuns) {
    ServiceSetup s;
    records::TestDocument doc;
    QString error;
    ASSERT_TRUE(doc.OpenCycleFile(s.Write("two.CYC", records::fixtures::CycleFile(1, 8, 2)), 3.3f, &error)) << error.toStdString();
    QList<common::OperationKind> told;
    common::SetOperationWatcher([&] { told << common::OperationInHand(); });
    const auto unwatch = qScopeGuard([] { common::SetOperationWatcher({}); });
    QList<common::OperationKind> whilePumping;
    QTimer pumps;
    QObject::connect(&pumps, &QTimer::timeout, [&] { whilePumping << common::OperationInHand(); });
    pumps.start(0);
    const QList<common::OperationKind> once{common::OperationKind::Print, common::OperationKind::None};
    const ports::ListRows rows{{QStringLiteral("001 Language"), QStringLiteral("English")}};
    const std::pair<const char*, std::function<void()>> prints[] = {
        {"cycle report", [&] { s.service.PrintCycle(doc, ports::CycleView{}); }},
        {"parameters", [&] { s.service.PrintParameters(rows, QStringLiteral("Group 0"), {QStringLiteral("Group 0")}); }},
        {"check info", [&] { s.service.PrintCheckInfo(rows, QStringLiteral("Check"), {QStringLiteral("Check")}); }},
        {"registry", [&] { s.service.PrintRegFileInfo(rows); }},
        {"cycle options", [&] { s.service.PrintCycleConfigurations(ports::CycleConfigurationListing{}); }},
        {"valve-train options", [&] { s.service.PrintValveTrainConfigurations(ports::ValveTrainConfigurationListing{}); }},
    };
    for (const auto& [name, print] : prints) {
        SCOPED_TRACE(name);
        told.clear();
        print();
        EXPECT_EQ(told, once);
    }
    pumps.stop();
    ASSERT_FALSE(whilePumping.isEmpty()) << "the report let no events run";
    EXPECT_EQ(whilePumping.count(common::OperationKind::Print), whilePumping.size()) << "pages drawn with no print in hand";
}

// Margins are part of the printable area: a listing's header is centred on it (not on the sheet),
// so no word of it passes the area however the margins lie; margins that leave less than half the
// sheet to print on, in the chosen orientation or on a report's portrait sheet, are told when Print
// Setup closes and a quarter inch serves instead.
TEST(PrintingService, ListingsKeepInsideTheChosenMargins) {
    struct Case {
        const char* what;
        QMarginsF margins;  // points
        bool kept;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        QPageSize::PageSizeId paper = QPageSize::Letter;
    };
    const Case cases[] = {
        {"an inch all round", {72, 72, 72, 72}, true},
        {"a wide left margin", {252, 18, 18, 18}, true},
        {"a wide right margin", {18, 18, 252, 18}, true},
        {"a wide top and bottom", {18, 180, 18, 180}, true},
        {"margins past the middle of the sheet", {400, 500, 400, 500}, false},
        {"margins that leave a sliver", {18, 18, 300, 18}, false},
        {"margins that leave a report's portrait sheet a sliver", {18, 18, 300, 18}, false, QPageLayout::Landscape, QPageSize::A4},
        {"landscape margins a report's portrait sheet has room for", {120, 18, 120, 18}, true, QPageLayout::Landscape, QPageSize::A4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("chosen.pdf"));
        ChoosePdfInPrintSetup scripted(chosen);
        print::Printer printer;
        PrintingService service{printer, QStringLiteral("Morvanel")};
        scripted.QueueChoices([&c](QPrinter& p) {
            p.setPageSize(QPageSize(c.paper));
            p.setPageOrientation(c.orientation);
            ASSERT_TRUE(p.setPageMargins(c.margins, QPageLayout::Point));
        });
        service.PrintSetup();
        const double q = print::kMargin / 20;
        const QMarginsF used = c.kept ? c.margins : QMarginsF(q, q, q, q);
        const QMarginsF kept = printer.Setup().layout.margins(QPageLayout::Point);
        EXPECT_NEAR(kept.left(), used.left(), 0.01);
        EXPECT_NEAR(kept.top(), used.top(), 0.01);
        EXPECT_NEAR(kept.right(), used.right(), 0.01);
        EXPECT_NEAR(kept.bottom(), used.bottom(), 0.01);
        if (c.kept) {
            EXPECT_TRUE(scripted.MessageBoxes().isEmpty());
        } else {
            ASSERT_EQ(scripted.MessageBoxes().size(), 1);
            EXPECT_EQ(scripted.MessageBoxes().first().text,
                      QString::fromLatin1(kChoicesNotKeptText) + QStringLiteral("\r\n") + QString::fromLatin1(kMarginsNotKeptText));
        }
        service.PrintParameters(kDriveRows, kDriveNodes.first(), kDriveNodes);
        const QSizeF sheet = c.paper == QPageSize::A4 ? kA4 : kLetter;
        const QRectF area = QRectF(QPointF(0, 0), c.orientation == QPageLayout::Landscape ? Turned(sheet) : sheet) - used;
        const QList<QList<PdfWord>> pages = PdfWordsOfEveryPage(chosen);
        ASSERT_EQ(pages.size(), 2);
        for (const QList<PdfWord>& words : pages) {
            EXPECT_FALSE(words.isEmpty());
            for (const PdfWord& w : words)
                EXPECT_TRUE(w.xMin >= area.left() - 1 && w.xMax <= area.right() + 1 && w.yMin >= area.top() - 1 && w.yMax <= area.bottom() + 1)
                    << "\"" << w.text.toStdString() << "\" at " << w.xMin << ", " << w.yMin << " - " << w.xMax << ", " << w.yMax;
        }
    }
}

// A second existing file chosen in Print Setup is asked about too, once, at the first print into it:
// a Yes for the first file is no Yes for the next.
TEST(PrintingService, EveryNewlyChosenFileThatExistsIsAskedAboutOnce) {
    QTemporaryDir dir;
    const QStringList files{dir.filePath(QStringLiteral("first.pdf")), dir.filePath(QStringLiteral("second.pdf"))};
    for (const QString& path : files) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    print::Printer printer;
    PrintingService service{printer, QStringLiteral("Morvanel")};
    const ports::ListRows rows{{"Test Number", "T-17"}};
    const QStringList nodes{"Check Information", "General Information"};
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files.at(i).toStdString());
        ChoosePdfInPrintSetup scripted(files.at(i));
        service.PrintSetup();
        scripted.QueueAnswer(dialogs::vbYes);
        service.PrintCheckInfo(rows, nodes.first(), nodes);
        ASSERT_EQ(scripted.MessageBoxes().size(), 1);
        EXPECT_TRUE(scripted.MessageBoxes().first().text.contains(QDir::toNativeSeparators(files.at(i))));
        EXPECT_TRUE(PdfText(files.at(i), 1).contains(QStringLiteral("T-17")));
        service.PrintCheckInfo(rows, nodes.first(), nodes);  // what the program wrote is replaced unasked
        EXPECT_EQ(scripted.MessageBoxes().size(), 1);
    }
}

// Print Setup opens on the choices in force, with all it set before (a page range told as not used
// included), so every choice it offers is either kept for the jobs or told.
TEST(PrintingService, PrintSetupReopensOnThePrinterItFilledIn) {
    QTemporaryDir dir;
    ChoosePdfInPrintSetup scripted(dir.filePath(QStringLiteral("out.pdf")));
    print::Printer printer;
    PrintingService service{printer, QStringLiteral("Morvanel")};
    QList<QString> ranges;
    for (int i = 0; i < 2; ++i)
        scripted.QueueChoices([&, i](QPrinter& p) {
            ranges << p.pageRanges().toString();
            if (i == 0) {
                p.setPrintRange(QPrinter::PageRange);
                p.setPageRanges(QPageRanges::fromString(QStringLiteral("2-4")));
                p.setPageOrder(QPrinter::LastPageFirst);
            }
        });
    service.PrintSetup();
    service.PrintSetup();
    ASSERT_EQ(ranges.size(), 2);
    EXPECT_EQ(ranges.at(1), QStringLiteral("2-4"));
    EXPECT_EQ(scripted.Shown().size(), 2);
    // Told both times, as they still stand.
    ASSERT_EQ(scripted.MessageBoxes().size(), 2);
    for (const dialogs::Record& box : scripted.MessageBoxes())
        EXPECT_EQ(box.text, QString::fromLatin1(kChoicesNotKeptText) + QStringLiteral("\r\n") + QString::fromLatin1(kRangeNotKeptText) +
                                QStringLiteral("\r\n") + QString::fromLatin1(kReverseNotKeptText));
}

// A file chosen in Print Setup without an extension is a PDF file named with ".pdf", as the save
// dialog of Print to File names it; one with an extension keeps its name.
TEST(PrintingService, AFileChosenWithoutAnExtensionGetsDotPdf) {
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {{"report", "report.pdf"}, {"report.pdf", "report.pdf"}, {"report.v2", "report.v2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        QTemporaryDir dir;
        ChoosePdfInPrintSetup scripted(dir.filePath(QLatin1String(c.chosen)));
        print::Printer printer;
        PrintingService service{printer, QStringLiteral("Morvanel")};
        service.PrintSetup();
        EXPECT_EQ(printer.ChosenOutputFile(), dir.filePath(QLatin1String(c.written)));
        service.PrintRegFileInfo({{"MaxRPM", "10000"}});
        EXPECT_EQ(PdfPages(dir.filePath(QLatin1String(c.written))), 1);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QLatin1String(c.written)});
    }
}
