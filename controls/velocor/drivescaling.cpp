/*
 * Looks up the pair of factors that turns a drive parameter's integer into an engineering value
 * and back. A constant table groups parameter numbers by factor pair, and both public functions
 * search it through the same helper, so they agree on which numbers are listed. Nothing here
 * changes after load.
 */
#include "controls/velocor/drivescaling.h"

#include <array>
#include <initializer_list>

namespace basMorvanelSerial {
namespace {

// Both ends are included, so a single number is written twice, as in {8, 8}.
struct Range {
    int first;
    int last;
};

struct ScalingRow {
    ScalingFactors factors;
    // An initializer_list does not own its elements: a row copied out of the table must not
    // outlive it.
    std::initializer_list<Range> numbers;
};

// One row per factor pair, the parameter numbers as ranges.
const std::array<ScalingRow, 8> kScalingTable{{
    {{1, 1}, {{1, 2}, {4, 7}, {9, 17}, {19, 19}, {100, 104}, {106, 107}, {110, 110}, {113, 115}, {117, 118},
              {121, 122}, {124, 125}, {128, 129}, {200, 200}, {203, 203}, {206, 206}, {214, 214}, {229, 229},
              {300, 308}, {311, 311}, {314, 314}, {317, 323}, {326, 329}, {400, 400}, {403, 410}, {412, 413},
              {416, 416}, {433, 433}, {437, 438}, {440, 440}, {443, 443}, {445, 446}, {500, 508}, {512, 514},
              {525, 528}, {534, 534}, {537, 541}, {603, 608}, {614, 625}, {627, 631}}},
    {{0.1, 10}, {{111, 111}, {119, 120}, {123, 123}, {126, 127}, {130, 131}, {201, 202}, {213, 213}, {221, 226},
                 {230, 233}, {309, 310}, {312, 313}, {316, 316}, {401, 402}, {411, 411}, {418, 432}, {439, 439},
                 {509, 510}, {515, 515}, {518, 518}, {521, 522}, {524, 524}, {529, 530}, {532, 533}, {601, 602},
                 {609, 609}, {611, 612}}},
    {{0.01, 100}, {{8, 8}, {105, 105}, {109, 109}, {116, 116}, {207, 212}, {215, 219}, {324, 325}, {519, 520},
                   {523, 523}, {613, 613}, {626, 626}}},
    {{0.001, 1000}, {{3, 3}, {204, 205}, {227, 228}, {414, 415}, {417, 417}, {434, 434}, {516, 517}, {610, 610}}},
    // The process PID times 441, 442 and 444 are kept in ten-thousandths too (their factors were
    // the wrong way round, which sent 0.01 s to the drive as 0).
    {{0.0001, 10000}, {{108, 108}, {315, 315}, {441, 442}, {444, 444}, {531, 531}}},
    {{100, 0.01}, {{535, 536}}},
    {{3.3, 3.3}, {{600, 600}}},
}};

// The first matching row wins, so a number listed twice would take the earlier row's factors. 207
// falls in {207, 212} and gets 0.01 and 100: 5.5 is sent as 550.
const ScalingRow* RowFor(int parameter) {
    for (const ScalingRow& row : kScalingTable)
        for (const Range& r : row.numbers)
            if (parameter >= r.first && parameter <= r.last) return &row;
    return nullptr;
}

}  // namespace

ScalingFactors FactorsFor(int parameter) {
    const ScalingRow* row = RowFor(parameter);
    return row ? row->factors : ScalingFactors{1, 1};
}

// Tells a listed factor of 1 (parameter 100) from the fallback of 1 (parameter 99), which
// FactorsFor returns alike.
bool HasScalingRow(int parameter) { return RowFor(parameter) != nullptr; }

}  // namespace basMorvanelSerial
