// Time of printing a 100-page cycle report (one page per cycle: frame, check info, bottom rows, grid,
// labels and traces) to a PDF file, per page; and of a six-page drive-parameter listing.
#include "platform/print/printer.h"
#include "reports/listings.h"
#include "reports/reportdata.h"
#include "reports/reportrun.h"
#include "records/datafolder_fixtures.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Goes to the fixture, bounds the print loop and scales `per_page`, so the three stay in step.
constexpr int kPages = 100;

void BM_CycleReportToPdf(benchmark::State& state) {
    records::CycleFile file;
    QString error;
    if (!records::DecodeCycleFile(records::fixtures::CycleFile(1, 60, kPages), file, &error)) {
        state.SkipWithError("fixture");
        return;
    }
    // A reference, so the settings below land in `file` itself, which the report then points to.
    records::ControlInfo& chart = file.controls.at(0);
    chart.NumSignals = 4;
    for (int v = 1; v <= 4; ++v) {
        chart.DataSetSignal(v) = static_cast<int16_t>(7 + v);  // drive readings
        chart.DataSetHigh(v) = 200000;
        // Shifts the colour four bits further for each trace: 0x000FF0, 0x00FF00, 0x0FF000,
        // 0xFF0000.
        chart.DataSetColor(v) = 0x0000FF << (4 * v);
        chart.DataSetLineWidth(v) = 1;
    }
    for (size_t s = 0; s < file.collectData.size(); ++s) file.collectData[s] = true;
    reports::CycleReport report;
    // The report holds a pointer, so `file` has to outlive the printing.
    report.file = &file;
    report.scaleLabels = {"0", "1", "2", "3", "4", "5"};
    QTemporaryDir dir;
    // `constLast` needs at least one entry in the list. The printer is declared after `dir`, so it
    // is destroyed before the folder is removed.
    print::Printer printer(print::InstalledPrinters().constLast());
    printer.SetOutputFile(dir.filePath(QStringLiteral("report.pdf")));
    for (auto _ : state) {
        // Cycles count from 1. The pages go into one document, which `EndDoc` closes inside the
        // timed loop, so its cost is part of the time per page.
        for (int cycle = 1; cycle <= kPages; ++cycle) reports::PrintCycleLap(printer, report, cycle);
        if (!printer.EndDoc()) state.SkipWithError("print");
    }
    // The invariant rate multiplies the pages by the iterations, and the inversion turns pages per
    // second into seconds per page: 3 iterations in 6 s are 300 pages, so 0.02 s each.
    state.counters["per_page"] =
        benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CycleReportToPdf)->Unit(benchmark::kMillisecond);

void BM_DriveListingToPdf(benchmark::State& state) {
    // Row counts of the six groups, 176 in all. Names join the group and a two-digit number, from
    // "001 Parameter" to "514 Parameter".
    const int groups[] = {19, 31, 33, 30, 49, 14};
    reports::ListingRows rows;
    for (int g = 0; g < 6; ++g)
        for (int i = 1; i <= groups[g]; ++i)
            rows << reports::ListingRow{QStringLiteral("%1%2 Parameter").arg(g).arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("10 s")};
    const reports::ListingTree tree{QStringLiteral("Danfoss VLT 5000"), {QStringLiteral("Danfoss VLT 5000"), QStringLiteral("Group 0")}};
    QTemporaryDir dir;
    print::Printer printer(print::InstalledPrinters().constLast());
    printer.SetOutputFile(dir.filePath(QStringLiteral("listing.pdf")));
    for (auto _ : state)
        if (!reports::PrintParameters(printer, rows, tree)) state.SkipWithError("print");
}
BENCHMARK(BM_DriveListingToPdf)->Unit(benchmark::kMillisecond);

}  // namespace
