// A real-time test stopped inside its first cycle, on the simulated rig: the file it stores prints
// the steps it ran, as a partial cycle.
#include "testrun_rig.h"

#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "platform/dialogs/frmprint.h"
#include "platform/print/pdftools_testing.h"
#include "records/cyclefile.h"
#include "reports/reportdata.h"
#include "reports/reportrun.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace basMorvanel;

// A timer plays the operator while the test waits for the run to end. The number of steps that ran
// is not fixed beforehand: it is read from the stored file, and the printed page must show the
// same number.
TEST(PrintStoredOnTheRig, ARealTimeTestStoppedInItsFirstCyclePrintsItsSteps) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    constexpr int kSteps = 6;
    records::CycleConfiguration& c = rig.Runs().Cycle();
    c.info.NumberOfSteps = kSteps;
    c.info.NumberOfCycles = 2;
    c.info.CycleType = records::RealTime;
    c.info.DelayBeforeRead = 1;
    c.info.NumberToAverage = 1;
    c.info.RampUpTime = 2;
    c.info.RampDownTime = 2;
    c.CycleInitialRamp = 2;
    c.steps.Resize(kSteps);
    // The step arrays are filled from index 1, so the resize has to come first. Speeds run from
    // 500 * 1 = 500 to 500 * 6 = 3000, well inside int16_t.
    for (int i = 1; i <= kSteps; ++i) {
        c.steps.RPM[static_cast<size_t>(i)] = static_cast<int16_t>(500 * i);
        c.steps.CollectData[static_cast<size_t>(i)] = true;
    }
    SavedRegistryInfo.LapTimeBetweenRPMs = 0.5f;
    EnableExtraPauseCycleTest = false;
    rig.Click(QStringLiteral("Cycle"));
    rig.UseStripChartScreen();
    LastCycleDataDirectory = rig.DataPath(QStringLiteral("cycle data"));
    QDir().mkpath(LastCycleDataDirectory);
    rig.AnswerSaveDialog(true);
    // Esc once two steps are stored: the first cycle is cut short.
    QTimer operatorActs;
    bool pressed = false;
    QObject::connect(&operatorActs, &QTimer::timeout, [&] {
        // The timer keeps firing every 50 ms, so pressed limits the run to a single Esc.
        if (pressed || rig.Runs().Cycle().info.NumberStepsComplete < 2) return;
        pressed = true;
        rig.PressEscape();
    });
    operatorActs.start(50);
    rig.Click(QStringLiteral("Start"));
    // Both conditions must hold within 60 s: the test has stopped and its lock is released. The
    // file is looked for only after that.
    ASSERT_TRUE(rig.WaitFor([&] { return TestStopped() && !rig.TestLocked(); }, 60000))
        << rig.Dialogs().MessageTexts().join('|').toStdString();
    operatorActs.stop();
    // Without this check a run that stopped for another reason would pass for one the operator cut
    // short.
    ASSERT_TRUE(pressed);

    const QStringList files = QDir(LastCycleDataDirectory).entryList({QStringLiteral("*.CYC")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << rig.Dialogs().MessageTexts().join('|').toStdString();
    records::CycleFile stored;
    ASSERT_TRUE(records::ReadCycleFile(QDir(LastCycleDataDirectory).filePath(files.first()), stored, &error)) << error.toStdString();
    EXPECT_EQ(stored.info.NumberCyclesComplete, 0);
    const int partial = records::PartialCycleSteps(stored);
    // Esc waits for two completed steps, so fewer than 2 cannot be right; 6 would mean the cycle
    // was not cut short. 2 to 5 are accepted, as more steps may finish before the stop.
    ASSERT_GE(partial, 2);
    ASSERT_LT(partial, kSteps);

    reports::CycleReport report;
    // The report only points at stored, which must therefore outlive the printing.
    report.file = &stored;
    // Queued before PrintCycle, which brings up the dialog. The reference cast throws if some
    // other dialog appears.
    rig.Dialogs().QueueModal([](QDialog& d) {
        auto& f = dynamic_cast<dialogs::frmPrint&>(d);
        f.optStepRange[0]->click();
        f.btnOk->click();
        return f.result();
    });
    print_testing::PdfFilePrinter pdf(QStringLiteral("stored.pdf"));
    ASSERT_TRUE(reports::PrintCycle(pdf.printer, report)) << rig.Dialogs().MessageTexts().join('|').toStdString();
    ASSERT_EQ(print_testing::PdfPages(pdf.path), 1);
    // Runs of white space become single spaces, so line breaks in the extracted text cannot split
    // the phrases searched for.
    const QString page = print_testing::PdfText(pdf.path, 1).simplified();
    EXPECT_TRUE(page.contains(QStringLiteral("Cycle: 1 of 1 (partial)"))) << page.toStdString();
    // With two steps stored the page must read "Steps: 2 of 6".
    EXPECT_TRUE(page.contains(QStringLiteral("Steps: %1 of %2").arg(partial).arg(kSteps))) << page.toStdString();
}
