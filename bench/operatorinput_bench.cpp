// How long the operator's Esc, Stop click, close box and SIGTERM take to put the stop command on
// the line: the whole program under a private Xvfb on the simulated rig, real window-system input
// at random moments (half of them inside a read of the motor speed) during a manual test. Each
// iteration is one input; its time is from the input to the stop command at the rig (manual time),
// with least, median and most as counters. The aim is 300 ms. With a second argument of 1, Esc and
// the Stop click come inside reads that the drive leaves unanswered (each would wait out all its
// attempts). Measured so (Debug build, 8 each, least / median / most): input held until the read's end,
// Esc 538 / 545 / 554 ms, Stop 547 / 554 / 561 ms; the gesture seen inside the hold, Esc 53 / 56 /
// 58 ms, Stop 55 / 57 / 74 ms.
#include "operatorsession.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBoundMs = 60000;  // long enough to measure input that waits for some other event

void Report(benchmark::State& state, std::vector<qint64> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["least_ms"] = static_cast<double>(ms.front());
    state.counters["median_ms"] = static_cast<double>(ms[ms.size() / 2]);
    state.counters["most_ms"] = static_cast<double>(ms.back());
}

void BM_OperatorStop(benchmark::State& state) {
    const auto input = static_cast<OperatorSession::Input>(state.range(0));
    const bool silentReads = state.range(1) != 0;
    const bool ends = input == OperatorSession::Input::CloseBox || input == OperatorSession::Input::Terminate;
    QString why;
    if (!OperatorSession::XAvailable(&why)) {
        state.SkipWithError(why.toLocal8Bit().constData());
        return;
    }
    std::mt19937 rng(static_cast<unsigned>(state.range(0)) + 45);
    std::unique_ptr<OperatorSession> session;
    std::vector<qint64> delays;
    int trial = 0;
    for (auto _ : state) {
        if (!session || ends) {
            session.reset();
            session = std::make_unique<OperatorSession>(trial % 2 == 1);
            if (!session->Start(&why)) {
                state.SkipWithError(why.toLocal8Bit().constData());
                return;
            }
            session->SetSilentReads(silentReads);
        }
        if (!session->StartTest(&why)) {
            state.SkipWithError(why.toLocal8Bit().constData());
            return;
        }
        const OperatorSession::Outcome o = session->Trial(input, rng, kBoundMs);
        const qint64 ms = o.stopMs < 0 ? kBoundMs : o.stopMs;
        delays.push_back(ms);
        state.SetIterationTime(static_cast<double>(ms) / 1000.0);
        ++trial;
    }
    state.SetLabel(std::string(OperatorSession::Name(input)) + (silentReads ? ", reads unanswered" : ""));
    Report(state, delays);
}

}  // namespace

constexpr int kEsc = static_cast<int>(OperatorSession::Input::Escape);
constexpr int kStop = static_cast<int>(OperatorSession::Input::StopButton);
constexpr int kClose = static_cast<int>(OperatorSession::Input::CloseBox);
constexpr int kTerm = static_cast<int>(OperatorSession::Input::Terminate);
BENCHMARK(BM_OperatorStop)
    ->Args({kEsc, 0})
    ->Args({kStop, 0})
    ->Args({kEsc, 1})
    ->Args({kStop, 1})
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OperatorStop)
    ->Args({kClose, 0})
    ->Args({kTerm, 0})
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
