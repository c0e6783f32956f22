#include "records/valvetrainanalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace records;

namespace {
Trace MakeTrace(int n, const std::function<int(int)>& f)
{
    Trace t{};
    for (int i = 0; i < n; ++i)
        t[i] = static_cast<int16_t>(f(i));
    return t;
}

void FillColumn(SampleArray& a, int column, int n, const std::function<int(int)>& f)
{
    for (int d = 0; d < n; ++d)
        a.Set(column, d, static_cast<int16_t>(f(d)));
}

// One revolution of samples per collection, so each degree's average is its own sample.
std::vector<float> OneRevolution(const Trace& t, int n) { return std::vector<float>(t.begin(), t.begin() + n); }
}  // namespace

TEST(SampleAveraging, DropsHighestAndLowestPerDegreeThenDividesByRoundedRevolutions)
{
    struct Case {
        const char* name;
        std::vector<float> samples;
        int n, drop;
        float revolutions;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"no drop: plain sum / revolutions", {10, 30, 20, 30, 10}, 1, 0, 5, {20}},
        {"first 30 and first 10 dropped: 60 / 3", {10, 30, 20, 30, 10}, 1, 1, 3, {20}},
        {"all equal: two dropped per round", {7, 7, 7, 7}, 1, 1, 2, {7}},
        {"two rounds", {1, 9, 5, 2, 8, 5}, 1, 2, 2, {5}},
        {"degrees interleave by revolution", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 3, 0, 3, {3, 4, 5}},
        {"sum and divisor rounded half to even", {30.5f, 31}, 1, 0, 2.5f, {31}},
        {"integer division drops the remainder", {10, 10, 9}, 1, 0, 2, {14}},
    };
    for (const Case& c : cases) {
        Trace avg{};
        EXPECT_TRUE(AverageSamples(c.samples, static_cast<int>(c.samples.size()), c.n, c.drop, c.revolutions, avg))
            << c.name;
        for (size_t p = 0; p < c.expected.size(); ++p)
            EXPECT_EQ(avg[p], c.expected[p]) << c.name << " degree " << p;
    }
    Trace avg{};
    avg[0] = 99;
    EXPECT_FALSE(AverageSamples({1, 2}, 2, 1, 0, 0.4f, avg)) << "revolutions rounding to 0 are refused";
    EXPECT_EQ(avg[0], 0);
}

TEST(SampleAveraging, RawWordsBecomeTwelveBitCounts)
{
    const std::pair<int16_t, int16_t> cases[] = {
        {(100 << 4) | 3, 100}, {8, 0}, {24, 2}, {40, 2}, {-16, 4095}, {0x7FF0, 2047},
    };
    for (auto [raw, count] : cases)
        EXPECT_EQ(CountFromRawWord(raw), count) << raw;
}

TEST(SampleAveraging, CircularSmoothingTakesRowsRoundTheRevolution)
{
    const Trace ramp = MakeTrace(720, [](int i) { return i; });
    Trace out{};
    SmoothCircular(ramp, 720, 3, out);
    EXPECT_EQ(out[0], 240);  // (719 + 0 + 1) / 3
    EXPECT_EQ(out[5], 5);
    EXPECT_EQ(out[719], 479);  // (718 + 719 + 0) / 3
    SmoothCircular(ramp, 720, 2, out);
    EXPECT_EQ(out[0], 359);  // (719 + 0) / 2 rounded down
    EXPECT_EQ(out[5], 4);    // (4 + 5) / 2 rounded down
    SmoothCircular(ramp, 720, 1, out);
    EXPECT_EQ(out, ramp);
    // Negative sums round down, and a window longer than the revolution stays inside it.
    const Trace negative = MakeTrace(4, [](int i) { return i == 0 ? -3 : 0; });
    SmoothCircular(negative, 4, 2, out);
    EXPECT_EQ(out[0], -2);
    SmoothCircular(negative, 4, 10, out);
    EXPECT_EQ(out[0], -1);
}

namespace {
struct TestRun {
    SampleProcessor proc;
    SampleProcessor::Settings s;
    SampleArray data, velocity;

    void Collect(const Trace& t, int step, bool vel = false)
    {
        ASSERT_TRUE(proc.SetupAverages(OneRevolution(t, s.encoderResolution), s.encoderResolution, s));
        proc.CenterHighPoint(s, step, data, vel ? velocity : data);
    }
};

Trace Peak(int at, int height = 3000, int floor = 100)
{
    return MakeTrace(720, [=](int i) { return i == at ? height : floor + (i % 7); });
}
}  // namespace

TEST(SampleCentring, BaselineHighPointGoesToMidRevolutionAndTurnsEveryLaterCurve)
{
    TestRun r;
    r.s.cyclesToAverage = 1;
    r.proc.StartBaseline();
    const Trace base = Peak(100);
    r.Collect(base, 1);
    EXPECT_EQ(r.proc.HighPointIndex(), 100);
    EXPECT_FALSE(r.proc.HighPointNotFound());
    for (int i = 0; i < 720; ++i)
        ASSERT_EQ(r.data.At(0, (i + 260) % 720), base[i]) << i;
    EXPECT_EQ(r.data.At(0, 360), 3000);

    // Step 2 is turned by the baseline's 260 rows, whatever its own high point.
    const Trace step2 = Peak(150);
    r.Collect(step2, 2);
    EXPECT_EQ(r.data.At(1, 410), 3000);
    EXPECT_EQ(r.data.At(0, 360), 3000) << "the baseline column is untouched";

    // The velocity collection of step 1 is a later collection and lands in velocity column 0.
    r.Collect(Peak(100, 900), 1, true);
    EXPECT_EQ(r.velocity.At(0, 360), 900);
    EXPECT_EQ(r.data.At(0, 360), 3000);
}

TEST(SampleCentring, LaterHighPointFarFromMidRevolutionIsTurnedHalfARevolution)
{
    struct Case {
        int peak, expectedRow;
    };
    const Case cases[] = {{601, 241}, {600, 600}, {119, 479}, {120, 120}};
    for (const Case& c : cases) {
        TestRun r;
        r.proc.StartBaseline();
        r.Collect(Peak(360), 1);  // already centred: curves are copied unchanged
        r.Collect(Peak(c.peak), 2);
        EXPECT_EQ(r.data.At(1, c.expectedRow), 3000) << "peak at " << c.peak;
    }
}

TEST(SampleCentring, UnipolarCountsAreStoredAsTwiceTheirOffsetFromMidScale)
{
    TestRun r;
    r.s.type = 0;
    r.proc.StartBaseline();
    r.Collect(MakeTrace(720, [](int i) { return i == 360 ? 4095 : 2048; }), 1);
    EXPECT_EQ(r.data.At(0, 360), 4094);
    EXPECT_EQ(r.data.At(0, 0), 0);
    EXPECT_EQ(r.proc.BaselineDisplayTrace()[360], 4094);
    r.Collect(MakeTrace(720, [](int i) { return i == 300 ? 4095 : 2048; }), 2);
    EXPECT_EQ(r.data.At(1, 300), 4094);
    EXPECT_EQ(r.data.At(1, 10), 0);
}

TEST(SampleCentring, StepsBeyondTheLastColumnStoreNothing)
{
    TestRun r;
    r.proc.StartBaseline();
    r.Collect(Peak(360), 1);
    EXPECT_TRUE(r.proc.SetupAverages(OneRevolution(Peak(360), 720), 720, r.s));
    EXPECT_FALSE(r.proc.CenterHighPoint(r.s, 82, r.data, r.data));
    EXPECT_TRUE(r.proc.SetupAverages(OneRevolution(Peak(360), 720), 720, r.s));
    EXPECT_TRUE(r.proc.CenterHighPoint(r.s, 81, r.data, r.data));
    EXPECT_EQ(r.data.At(80, 360), 3000);
}

TEST(SampleCentring, LiveRangeCheckAsksBelowFiveHundredCountsUnlessInverted)
{
    struct Case {
        int span;
        bool invert, fails;
    };
    const Case cases[] = {{499, false, true}, {500, false, false}, {100, true, false}};
    for (const Case& c : cases) {
        TestRun r;
        r.s.invertSignal = c.invert;
        r.proc.StartBaseline();
        r.Collect(MakeTrace(720, [&](int i) { return i == 360 ? 1000 + (c.invert ? -c.span : c.span) : 1000; }), 1);
        EXPECT_EQ(r.proc.LiveRangeSearchFails(r.s), c.fails) << c.span;
        EXPECT_EQ(r.proc.BaselineSpan(), c.invert ? -c.span : c.span);
    }
}

TEST(DatabaseAnalysis, RangeSearchAndDataPresence)
{
    SampleArray a;
    FillColumn(a, 0, 720, [](int d) { return d == 10 ? 3000 : (d == 20 ? 200 : 1000); });
    const LiftCountRange plain = FindShiftValue(a, 720, false);
    EXPECT_EQ(plain.maxLiftCount, 3000);
    EXPECT_EQ(plain.liftCountSpan, 2800);
    const LiftCountRange inverted = FindShiftValue(a, 720, true);
    EXPECT_EQ(inverted.maxLiftCount, 200);
    EXPECT_EQ(inverted.liftCountSpan, -2800);

    EXPECT_FALSE(TestDataValid(a, 720)) << "the baseline alone is no step data";
    a.Set(1, 719, 1);
    EXPECT_TRUE(TestDataValid(a, 720));
    EXPECT_FALSE(TestDataValid(a, 719)) << "rows past the resolution are not looked at";
}

TEST(DatabaseAnalysis, SmoothingRebuildsTheWorkingCopyFromTheOriginal)
{
    SampleArray original, working;
    FillColumn(original, 0, 720, [](int d) { return d; });
    FillColumn(original, 2, 720, [](int d) { return 2 * d; });
    SmoothDatabaseData(original, working, 2, 720, 2);
    EXPECT_EQ(working.At(0, 0), 359);
    EXPECT_EQ(working.At(0, 5), 4);
    EXPECT_EQ(working.At(2, 0), 719);
    SmoothDatabaseData(original, working, 2, 720, 0);
    EXPECT_EQ(working, original);
}

TEST(DatabaseAnalysis, ShiftsChangeBothCopiesAndUndoExactly)
{
    SampleArray original, working;
    FillColumn(original, 1, 720, [](int d) { return d + 100; });
    FillColumn(working, 1, 720, [](int d) { return d + 1; });
    const SampleArray o0 = original, w0 = working;
    ShiftDatabaseData(working, original, 1, 720, true);
    EXPECT_EQ(original.At(1, 0), 819);
    EXPECT_EQ(original.At(1, 1), 100);
    EXPECT_EQ(working.At(1, 0), 720);
    ShiftDatabaseData(working, original, 1, 720, false);
    EXPECT_EQ(original, o0);
    EXPECT_EQ(working, w0);

    SampleArray a, b;
    a.Set(1, 0, 100);
    a.Set(1, 1, 101);
    a.Set(1, 719, 32767);
    a.Set(0, 0, 5);
    ShiftDatabaseDataY(a, b, 1, 720, true, 0.5f);
    EXPECT_EQ(a.At(1, 0), 100);  // 100.5 to even
    EXPECT_EQ(a.At(1, 1), 102);  // 101.5 to even
    EXPECT_EQ(a.At(1, 719), 32767) << "held to the 16-bit range";
    EXPECT_EQ(b.At(1, 719), 0);  // 0.5 rounds to 0
    EXPECT_EQ(a.At(0, 0), 5) << "other columns unchanged";
    ShiftDatabaseDataY(a, b, 1, 720, false, 1);
    EXPECT_EQ(a.At(1, 0), 99);
    EXPECT_EQ(b.At(1, 719), -1);
}

TEST(DatabaseAnalysis, LiftValueScalesCountsBetweenZeroAndFullLift)
{
    LiftScaling s{100, 1100, 0.5f, false};
    EXPECT_EQ(LiftValue(100, s), 0.0f);
    EXPECT_EQ(LiftValue(1100, s), 0.5f);
    EXPECT_EQ(LiftValue(600, s), 0.25f);
    EXPECT_EQ(LiftValue(101, s), 0.001f) << "rounded to three decimals";
    s.invertSignal = true;
    EXPECT_EQ(LiftValue(1100, s), -0.5f);
    s.maxLiftCount = 100;
    EXPECT_FALSE(LiftValue(500, s).has_value());
}

TEST(DatabaseAnalysis, ZeroLevelsAreMinimaOrTheLowerEndAverage)
{
    SampleArray a;
    FillColumn(a, 0, 720, [](int d) { return d < 5 ? 110 : (d >= 714 && d <= 718 ? 104 : (d == 300 ? 50 : 500)); });
    FillColumn(a, 3, 720, [](int d) { return d == 719 ? 7 : 200; });
    ZeroLevels z = FindZeroLevels(a, 3, 720, 1, false);
    EXPECT_EQ(z.baselineMinCount, 50);
    EXPECT_EQ(z.stepMinCount, 7);
    z = FindZeroLevels(a, 3, 720, 5, false);
    EXPECT_EQ(z.baselineMinCount, 104) << "degrees 714..718: the last degree is not averaged";
    EXPECT_EQ(z.stepMinCount, 200);
    z = FindZeroLevels(a, 3, 3, 100, false);  // more degrees than the revolution: the mean of those it holds
    EXPECT_EQ(z.baselineMinCount, 110);
}

TEST(DatabaseAnalysis, ScaleLabelsAndReadOut)
{
    const QStringList lift = LiftScaleLabels(false, 0.9f);
    EXPECT_EQ(lift.front(), "0.000");
    EXPECT_EQ(lift[1], "0.100");
    EXPECT_EQ(lift.back(), "0.900");
    const QStringList delta = LiftScaleLabels(true, 0.2f);
    EXPECT_EQ(delta[4], "0.000");
    EXPECT_EQ(delta[0], "-0.160");
    EXPECT_EQ(VelocityScaleLabels(true, 90).join(','), "0,10,20,30,40,50,60,70,80,90");
    EXPECT_EQ(VelocityScaleLabels(false, 0.9f)[9], "0.900");
    // Labels less than a hundredth apart each read their own value.
    for (const auto& [low, high] : {std::pair{0.0f, 0.05f}, {0.0f, 0.002f}, {1.0f, 1.03f}}) {
        const QStringList texts = VelocityScaleLabels(true, high, low);
        const double step = (double(high) - low) / 9;
        for (int k = 0; k < 10; ++k)
            EXPECT_NEAR(texts[k].toDouble(), low + k * step, step / 20) << low << ".." << high << " label " << k;
    }
    EXPECT_EQ(VelocityScaleLabels(true, 0.05f).join(','),
              "0.0000,0.0056,0.0111,0.0167,0.0222,0.0278,0.0333,0.0389,0.0444,0.0500");

    SampleArray a;
    a.Set(0, 0, 50);    // below the zero count: a negative baseline lift
    a.Set(2, 0, 223);
    a.Set(0, 10, 200);
    a.Set(2, 10, 223);
    const LiftScaling s{100, 1100, 1.0f, false};
    ReadOut r = ComputeReadOut(0, false, a, 2, 720, {1000, 2000, 3000}, s);
    EXPECT_EQ(r.cursorX, 1);
    EXPECT_EQ(r.data, "0.123");
    EXPECT_EQ(r.baseline, "0.000");
    EXPECT_EQ(r.delta, "0.123");
    EXPECT_EQ(r.baselineRpm, 1000);
    EXPECT_EQ(r.dataRpm, 3000);
    r = ComputeReadOut(10.7, true, a, 2, 720, {1000, 2000, 3000}, s);
    EXPECT_EQ(r.degree, "10");
    EXPECT_EQ(r.delta, "0.023");  // 0.123 - 0.100 from the texts
    // Over 11 samples a row past the last, or a cursor past the data, reads the last sample.
    for (const bool row : {true, false}) {
        r = ComputeReadOut(40, row, a, 2, 11, {1000, 2000, 3000}, s);
        EXPECT_EQ(r.degree, "11") << row;
        EXPECT_EQ(r.data, "0.123") << row;
    }
}

namespace {
// Lift = count / 1000 with zero at 0 and full lift 1.0 at 1000.
const LiftScaling kMilli{0, 1000, 1.0f, false};

SampleArray Triangle(int top = 500)
{
    SampleArray a;
    FillColumn(a, 1, 720, [=](int d) { return d <= 360 ? d * top / 360 : (720 - d) * top / 360; });
    return a;
}
}  // namespace

TEST(DynamicDuration, OpeningAndClosingInterpolateBetweenBracketingSamples)
{
    // Rising through 0.300 between degree 56 (0.280) and 57 (0.330), topping 0.500 at 360, falling
    // through it between degree 500 (0.330) and 501 (0.280).
    SampleArray a;
    FillColumn(a, 1, 720, [](int d) {
        if (d <= 56)
            return 5 * d;
        if (d <= 360)
            return 330 + (d - 57) * 170 / 303;
        if (d <= 500)
            return 500 - (d - 360) * 170 / 140;
        return std::max(0, 280 - 5 * (d - 501));
    });
    const DurationRows rows = DynamicDurations({0.3f, 0.1f, 0, 2.0f, 0.5f}, a, 1, 720, kMilli);
    EXPECT_EQ(rows[0].lift, ".300");
    EXPECT_EQ(rows[0].open, "56.4");
    EXPECT_EQ(rows[0].close, "500.6");
    EXPECT_EQ(rows[0].delta, "444.2");
    // The lower level opens earlier, closes later and lasts longer.
    EXPECT_LT(rows[1].open.toDouble(), 56.4);
    EXPECT_GT(rows[1].close.toDouble(), 500.6);
    EXPECT_GT(rows[1].delta.toDouble(), 444.2);
    for (int k : {2, 3, 5}) {  // 0, above the travel, and unused levels search nothing
        EXPECT_EQ(rows[k].open, "0") << k;
        EXPECT_EQ(rows[k].close, "0") << k;
        EXPECT_EQ(rows[k].delta, "0.0") << k;
    }
    EXPECT_EQ(rows[3].lift, "2.000");
    EXPECT_EQ(rows[4].open, "360.0") << "a level equal to the top opens and closes there";
    EXPECT_EQ(rows[4].close, "360.0") << "a sample equal to the level shows its degree";
    EXPECT_EQ(rows[4].delta, "0.0");
}

TEST(DynamicDuration, EdgesOfTheSearchRangesStayInsideTheTrace)
{
    SampleArray a = Triangle();
    a.Set(1, 57, 300);
    FillColumn(a, 1, 720, [&](int d) { return d >= 360 ? 400 : a.At(1, d); });  // never falls back
    DurationRows rows = DynamicDurations({0.3f}, a, 1, 720, kMilli);
    // Searched back from the top (degree 359), the flank rises through 0.3 at degree 216: the lone
    // sample at 57 lies before the trace falls below the level again.
    EXPECT_EQ(rows[0].open, "216.0");
    EXPECT_EQ(rows[0].close, "719.3") << "it falls back between the last degree and degree 0";
    EXPECT_EQ(rows[0].delta, "503.3");

    // Above the level from degree 0 to 299: the event opens at the end of the revolution before.
    SampleArray b;
    FillColumn(b, 1, 720, [](int d) { return d < 300 ? 800 : 100; });
    rows = DynamicDurations({0.5f}, b, 1, 720, kMilli);
    EXPECT_EQ(rows[0].open, "719.6");
    EXPECT_EQ(rows[0].close, "299.4");
    EXPECT_EQ(rows[0].delta, "299.8");

    // A trace that never lies below the level has no opening and no closing.
    rows = DynamicDurations({0.05f}, b, 1, 720, kMilli);
    EXPECT_EQ(rows[0].open, "0");
    EXPECT_EQ(rows[0].close, "0");

    // No divisor: the rows stay as cleared.
    rows = DynamicDurations({0.5f}, b, 1, 720, LiftScaling{100, 100, 1, false});
    EXPECT_EQ(rows[0].open, "0");
    EXPECT_EQ(rows[0].delta, "0");
}

TEST(DynamicDuration, LevelsAgainstTheTopOfTheTrace)
{
    // Travel 0.65, the trace peaks at 0.507 at degree 360 (lift = count / 1000).
    const SampleArray a = Triangle(507);
    const LiftScaling travel{0, 650, 0.65f, false};
    struct Case {
        float level;
        const char* open;
        const char* close;
        const char* delta;
    };
    const Case cases[] = {
        {0.300f, "213.5", "506.5", "293.0"},  // below the top: both flanks cross
        {0.507f, "360.0", "360.0", "0.0"},    // at the top: only degree 360 reaches it
        {0.508f, "0", "0", "0.0"},            // just above the top: never reached
        {0.600f, "0", "0", "0.0"},            // above the top, below the travel
        {0.700f, "0", "0", "0.0"},            // above the travel
        {0.0f, "0", "0", "0.0"},              // level 0
    };
    std::array<float, kDurationLevels> levels{};
    for (size_t k = 0; k < std::size(cases); ++k)
        levels[k] = cases[k].level;
    const DurationRows rows = DynamicDurations(levels, a, 1, 720, travel);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].level);
        EXPECT_EQ(rows[k].open, cases[k].open);
        EXPECT_EQ(rows[k].close, cases[k].close);
        EXPECT_EQ(rows[k].delta, cases[k].delta);
    }
}

// A step's valve event lies where speed or the page's shift put it: its durations are its own
// crossings, whatever degree its top lies at.
TEST(DynamicDuration, AreSearchedFromTheStepsOwnTop)
{
    // Lift = count / 1000: a peak of 0.800 at degree top, falling by 0.005 a degree round the revolution.
    const auto peak = [](int n, int top) {
        SampleArray a;
        FillColumn(a, 1, n, [=](int d) {
            const int away = std::min(std::abs(d - top), n - std::abs(d - top));
            return std::max(0, 800 - 5 * away);
        });
        return a;
    };
    struct Case {
        const char* name;
        int n, top;
        float level;
        const char *open, *close, *delta;
    };
    const Case cases[] = {
        {"720 samples, level at the top", 720, 360, 0.800f, "360.0", "360.0", "0.0"},
        {"360 samples, level at the top", 360, 180, 0.800f, "180.0", "180.0", "0.0"},
        {"lagging by 40 degrees", 720, 400, 0.700f, "380.0", "420.0", "40.0"},
        {"lagging, level at the top", 720, 400, 0.800f, "400.0", "400.0", "0.0"},
        {"leading by 40 degrees", 720, 320, 0.700f, "300.0", "340.0", "40.0"},
        {"between samples", 720, 400, 0.702f, "380.4", "419.6", "39.2"},
        {"across the end of the revolution", 720, 10, 0.700f, "710.0", "30.0", "40.0"},
        {"360 samples, lagging", 360, 200, 0.600f, "160.0", "240.0", "80.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DurationRows rows = DynamicDurations({c.level}, peak(c.n, c.top), 1, c.n, kMilli);
        EXPECT_EQ(rows[0].open, c.open);
        EXPECT_EQ(rows[0].close, c.close);
        EXPECT_EQ(rows[0].delta, c.delta);
    }
    // Thirty of the page's shifts of one degree move the crossings with the step.
    SampleArray working = peak(720, 360), original = working;
    for (int k = 0; k < 30; ++k)
        ShiftDatabaseData(working, original, 1, 720, true);
    const DurationRows rows = DynamicDurations({0.7f}, working, 1, 720, kMilli);
    EXPECT_EQ(rows[0].open, "370.0");
    EXPECT_EQ(rows[0].close, "410.0");
    EXPECT_EQ(rows[0].delta, "40.0");
}

// A level equal to the step's lowest lift: the event runs from the last sample on the level before
// the top to the first one after it, as it would from a crossing there.
TEST(DynamicDuration, LevelAtTheLowestLift)
{
    struct Case {
        const char* name;
        int base, lobe;     // counts (lift = count / 1000) off and on the lobe
        int from, to;       // the lobe's degrees, from..to - 1, round the revolution
        float level;
        const char *open, *close, *delta;
    };
    const Case cases[] = {
        {"flat base on the level", 100, 800, 200, 500, 0.1f, "199.0", "500.0", "301.0"},
        {"a step below its baseline", -50, 300, 200, 500, -0.05f, "199.0", "500.0", "301.0"},
        {"lobe across the end of the revolution", 100, 800, 700, 730, 0.1f, "699.0", "10.0", "31.0"},
        {"every sample on the level", 300, 300, 0, 0, 0.3f, "0.0", "0.0", "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleArray a;
        FillColumn(a, 1, 720, [&](int d) {
            const bool on = (d >= c.from && d < c.to) || d + 720 < c.to;
            return on ? c.lobe : c.base;
        });
        const DurationRows rows = DynamicDurations({c.level}, a, 1, 720, kMilli);
        EXPECT_EQ(rows[0].open, c.open);
        EXPECT_EQ(rows[0].close, c.close);
        EXPECT_EQ(rows[0].delta, c.delta);
    }
}

// A flat top reads the same wherever the end of the revolution cuts it.
TEST(DynamicDuration, AFlatTopCountsFromItsFirstSample)
{
    // Lift 0.800 over 40 samples from degree first on, round the revolution, falling by 0.005 a
    // degree either side of them.
    const auto flatTop = [](int first) {
        SampleArray a;
        FillColumn(a, 1, 720, [=](int d) {
            const int into = ((d - first) % 720 + 720) % 720;  // 0..39 on the top
            const int away = into < 40 ? 0 : std::min(into - 39, 720 - into);
            return std::max(0, 800 - 5 * away);
        });
        return a;
    };
    struct Case {
        const char* name;
        int first;
        float level;
        const char *open, *close, *delta;
    };
    const Case cases[] = {
        {"inside the revolution, level at the top", 340, 0.8f, "340.0", "340.0", "0.0"},
        {"inside the revolution, below the top", 340, 0.7f, "320.0", "399.0", "79.0"},
        {"across its end, level at the top", 700, 0.8f, "700.0", "700.0", "0.0"},
        {"across its end, below the top", 700, 0.7f, "680.0", "39.0", "79.0"},
        {"starting at degree 0, level at the top", 0, 0.8f, "0.0", "0.0", "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DurationRows rows = DynamicDurations({c.level}, flatTop(c.first), 1, 720, kMilli);
        EXPECT_EQ(rows[0].open, c.open);
        EXPECT_EQ(rows[0].close, c.close);
        EXPECT_EQ(rows[0].delta, c.delta);
    }
}

TEST(BounceSearch, FindsRegionsAboveTheThresholdAfterClosing)
{
    SampleArray a = Triangle(1000);  // lift 1.0 at 360, closes at 720 - 7 (threshold 0.02)
    FillColumn(a, 2, 720, [&](int d) {
        if (d >= 600)
            return (d >= 620 && d <= 630) ? 40 : (d >= 650 && d < 655 ? 25 : 0);
        return static_cast<int>(a.At(1, d) * 720 / 600 > 1000 ? 1000 : a.At(1, d));
    });
    RPM rpm;
    rpm.SetData(a, 2, 720, kMilli);
    ASSERT_EQ(rpm.Curve().size(), 720u);
    rpm.FindBumps();
    EXPECT_EQ(rpm.ClosingDegree(), 600);
    ASSERT_EQ(rpm.Bumps().size(), 2u);
    EXPECT_EQ(rpm.Bumps()[0].startDegree, 620);
    EXPECT_EQ(rpm.Bumps()[0].endDegree, 630);
    EXPECT_FLOAT_EQ(rpm.Bumps()[0].peakLift, 0.04f);
    EXPECT_EQ(rpm.Bumps()[1].startDegree, 650);
    EXPECT_EQ(rpm.Bumps()[1].endDegree, 654);

    rpm.SetData(SampleArray(), 1, 720, kMilli);
    rpm.FindBumps();
    EXPECT_EQ(rpm.ClosingDegree(), -1);
    EXPECT_TRUE(rpm.Bumps().empty());
}
