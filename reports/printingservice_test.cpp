#include "reports/printingservice.h"

#include "common/operation.h"

#include "platform/dialogs/frmprint.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/print/pdftools_testing.h"
#include "platform/print/printer.h"
#include "records/datafolder_fixtures.h"
#include "reports/listings.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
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

// Print Setup to a PDF file: the file serves the next print only, and a print to a file that exists
// asks before it replaces it (No keeps the file and prints nothing).
TEST(PrintingService, APdfFileChosenInPrintSetupServesTheNextPrintOnly) {
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("chosen.pdf"));
    ChoosePdfInPrintSetup scripted(chosen);
    print::Printer printer;
    PrintingService service{printer, QStringLiteral("Morvanel")};
    const auto bytes = [&] {
        QFile f(chosen);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const ports::ListRows checkRows{{"Test Number", "T-17"}};
    const QStringList checkNodes{"Check Information", "General Information"};

    service.PrintSetup();
    EXPECT_TRUE(printer.Device().pdf);
    service.PrintRegFileInfo({{"MaxRPM", "10000"}});
    const QByteArray first = bytes();
    EXPECT_TRUE(PdfText(chosen, 1).contains(QStringLiteral("Morvanel Registry Information")));
    EXPECT_TRUE(scripted.MessageTexts().isEmpty());  // a new file: nothing to ask

    // The second print asks for its own file (cancelled here): the first stays as it was.
    service.PrintCheckInfo(checkRows, checkNodes.first(), checkNodes);
    EXPECT_EQ(scripted.Records().last().kind, QStringLiteral("save"));
    EXPECT_EQ(bytes(), first);

    // The same file chosen again: the print asks first.
    service.PrintSetup();
    scripted.QueueAnswer(dialogs::vbNo);
    service.PrintCheckInfo(checkRows, checkNodes.first(), checkNodes);
    ASSERT_EQ(scripted.MessageBoxes().size(), 1);
    const dialogs::Record asked = scripted.MessageBoxes().first();
    EXPECT_TRUE(asked.text.contains(QDir::toNativeSeparators(chosen) + QStringLiteral("\r\nalready exists."))) << asked.text.toStdString();
    EXPECT_EQ(asked.style, dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2);
    EXPECT_EQ(bytes(), first);  // and the job cancelled so is not reported: one message

    service.PrintSetup();
    scripted.QueueAnswer(dialogs::vbYes);
    service.PrintCheckInfo(checkRows, checkNodes.first(), checkNodes);
    EXPECT_EQ(scripted.MessageBoxes().size(), 2);
    EXPECT_TRUE(PdfText(chosen, 1).contains(QStringLiteral("T-17")));
    EXPECT_TRUE(printer.ChosenOutputFile().isEmpty());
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
    common::SetOperationWatcher({});
    ASSERT_FALSE(whilePumping.isEmpty()) << "the report let no events run";
    EXPECT_EQ(whilePumping.count(common::OperationKind::Print), whilePumping.size()) << "pages drawn with no print in hand";
}
