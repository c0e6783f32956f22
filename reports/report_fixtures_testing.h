#pragma once
// Test fixtures of the report tests: a cycle file read from bytes laid out by the file layout, and a
// valve-train test whose samples follow a cam-like lift curve.
#include "reports/reportdata.h"
#include "records/datafolder_fixtures.h"

#include <cmath>
#include <memory>

namespace reports_testing {

// A cycle file of `cycles` cycles and `steps` steps; its strip chart (item 1) draws signal 10 (RPM,
// data-set signal 8) scaled 0..3000 in red.
inline std::unique_ptr<records::CycleFile> CycleFixture(int steps, int cycles) {
    auto file = std::make_unique<records::CycleFile>();
    QString error;
    if (!records::DecodeCycleFile(records::fixtures::CycleFile(1, steps, cycles), *file, &error)) return nullptr;
    records::ControlInfo& chart = file->controls.at(0);
    chart.NumSignals = 1;
    chart.DataSetSignal(1) = 8;
    chart.DataSetLow(1) = 0;
    chart.DataSetHigh(1) = 3000;
    chart.DataSetColor(1) = 0x0000FF;
    chart.DataSetLineWidth(1) = 1;
    chart.DataSetDescription(1) = QStringLiteral("Actual RPM");
    for (int s = 1; s <= steps; ++s) {
        file->collectData.at(static_cast<size_t>(s - 1)) = true;
        for (int c = 1; c <= cycles; ++c) file->data.Set(10, s, c, 600.0f + 2000.0f * s / steps - 50.0f * c);
    }
    file->checkInfo.TestNumber = QStringLiteral("T-1042");
    file->checkInfo.Comments = QStringLiteral("Spring set B after 40 hours.");
    return file;
}

inline reports::CycleReport CycleReportOf(const records::CycleFile* file) {
    reports::CycleReport r;
    r.file = file;
    r.scaleLabels = {"0", "600", "1200", "1800", "2400", "3000"};
    r.signalRange = [](int cycle) { return QStringLiteral("%1 - %2").arg(cycle).arg(cycle * 100); };
    return r;
}

// A cam-like lift over one revolution; column c lifts a little more than column c - 1.
inline int LiftSample(int column, int degree) {
    const double x = degree / 720.0 * 2 * 3.14159265358979;
    const double lift = std::max(0.0, std::sin(x)) * 1500;
    return 1000 + static_cast<int>(lift * (1 + column * 0.01));
}

inline const records::SampleArray& Samples() {
    static const records::SampleArray samples = [] {
        records::SampleArray a;
        for (int c = 0; c < records::kStepColumns; ++c)
            for (int d = 0; d < 720; ++d) a.Set(c, d, static_cast<int16_t>(LiftSample(c, d)));
        return a;
    }();
    return samples;
}

// Steps 1..n at 1000 RPM apart; the lift of column s rises a little with the step.
inline reports::ValveTrainReport ValveTrainFixture(int steps) {
    reports::ValveTrainReport r;
    r.info.NumberStepsComplete = static_cast<int16_t>(steps);
    r.info.EncoderResolution = 720;
    r.info.TotalTravel = 0.5f;
    r.info.Date = QStringLiteral("12-14-2026");
    r.info.Time = QStringLiteral("13:45:10");
    r.info.BaselineColor = 0xFF0000;
    r.info.DataLineColor = 0x00FF00;
    r.info.DeltaLineColor = 0x0000FF;
    r.info.BaselineWidth = r.info.DataLineWidth = r.info.DeltaLineWidth = 1;
    for (int s = 0; s <= steps; ++s) r.rpm.push_back(s == 0 ? 500 : 1000 * s);
    r.samples = &Samples();
    r.maxLiftCount = 2500;  // 1500 counts above the zero level
    r.scaleLabels = {"0", ".1", ".2", ".3", ".4", ".5", ".6", ".7", ".8", ".9"};
    r.checkInfo.TestNumber = QStringLiteral("VT-7");
    return r;
}

}  // namespace reports_testing
