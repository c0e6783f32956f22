/*
 * Moves the cycle header to and from its packed form, sizes the per-step arrays, and loads a cycle
 * configuration from an INI file. Two tables drive the loading: a row names its section, key,
 * default and range and carries one function that stores a text and one that shows the value.
 * OldReadCycleInformation walks the option table first, because the number of steps and some upper
 * limits come from it, then resizes the step arrays and walks the step table for each step. The
 * store functions return false for text they cannot take, and the loader then falls back to the
 * default.
 */
#include "records/cycleinfo.h"

#include "common/vbconvert.h"
#include "common/vberror.h"
#include "common/vbtext.h"
#include "records/binaryrecord.h"
#include "records/checkinfo.h"

#include <cmath>
#include <limits>

namespace records {

// The texts start at their full packed widths, filled with NUL characters, and the reserved block
// at its full size, so a new header already has the shape that ReadPacked gives.
CycleInfo::CycleInfo()
    : FileID(20, QChar(0)), Version(10, QChar(0)), Date(10, QChar(0)), Time(8, QChar(0)),
      Description(50, QChar(0)), Reserved(kCycleInfoReservedSize, '\0')
{
}

// The order of these calls is the file format. The texts end at byte 98, the item count lies at
// 130 and the reserved block runs from 138 to 638; a field added or moved here shifts everything
// after it.
void WritePacked(RecordWriter& w, const CycleInfo& c)
{
    w.Text(c.FileID, 20, '\0');
    w.Text(c.Version, 10, '\0');
    w.Text(c.Date, 10, '\0');
    w.Text(c.Time, 8, '\0');
    w.Text(c.Description, 50, '\0');
    w.Int16(c.NumberOfSteps);
    w.Int16(c.NumberStepsComplete);
    w.Int16(c.NumberOfCycles);
    w.Int16(c.NumberCyclesComplete);
    w.Int16(c.CycleType);
    w.Single(c.DelayBeforeRead);
    w.Int16(c.NumberToAverage);
    w.Single(c.RampUpTime);
    w.Single(c.RampDownTime);
    w.Int32(c.MaxNumberSteps);
    w.Int32(c.MaxNumberCycles);
    w.Int16(c.NumberOfControls);
    w.Int16(c.StopMinute);
    w.Int16(c.StopCycle);
    w.Int16(c.CycleStopStyle);
    w.Block(c.Reserved, kCycleInfoReservedSize);
}

// Must mirror WritePacked call for call, since nothing in the bytes marks where a field begins.
// Running out of data is not tested here: ReadCycleFile makes sure of the full length before it
// calls.
void ReadPacked(RecordReader& r, CycleInfo& c)
{
    c.FileID = r.Text(20);
    c.Version = r.Text(10);
    c.Date = r.Text(10);
    c.Time = r.Text(8);
    c.Description = r.Text(50);
    c.NumberOfSteps = r.Int16();
    c.NumberStepsComplete = r.Int16();
    c.NumberOfCycles = r.Int16();
    c.NumberCyclesComplete = r.Int16();
    c.CycleType = r.Int16();
    c.DelayBeforeRead = r.Single();
    c.NumberToAverage = r.Int16();
    c.RampUpTime = r.Single();
    c.RampDownTime = r.Single();
    c.MaxNumberSteps = r.Int32();
    c.MaxNumberCycles = r.Int32();
    c.NumberOfControls = r.Int16();
    c.StopMinute = r.Int16();
    c.StopCycle = r.Int16();
    c.CycleStopStyle = r.Int16();
    c.Reserved = r.Block(kCycleInfoReservedSize);
}

void CycleSteps::Resize(int n)
{
    // A negative count is treated as 0, which still leaves element 0 in place.
    n = std::max(n, 0);
    // One element more than the steps lets step n sit at index n, with index 0 unused. Old values
    // are discarded.
    RPM.assign(n + 1, 0);
    Ramp.assign(n + 1, 0);
    RampNoFeedback.assign(n + 1, 0);
    CollectData.assign(n + 1, false);
    DwellTime.assign(n + 1, 0);
}

void CycleSteps::ResizeKeep(int n)
{
    n = std::max(n, 0);
    // Unlike Resize, steps that exist before and after keep their values and only added ones start
    // at 0 or false. All five arrays must change together, because a step number indexes each of
    // them.
    RPM.resize(n + 1, 0);
    Ramp.resize(n + 1, 0);
    RampNoFeedback.resize(n + 1, 0);
    CollectData.resize(n + 1, false);
    DwellTime.resize(n + 1, 0);
}

namespace {
// A whole number of the given type from a text that is one number (halves to even); false otherwise.
template <typename T>
bool WholeOf(const QString& text, T& out)
{
    try {
        // Halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. Rounding comes
        // before the range test: for 16 bits, 32767.4 is accepted as 32767, while 32767.5 becomes
        // 32768 and is refused.
        const double v = vb::RoundHalfEven(vb::CDblText(text));
        // The test has to precede the cast, because converting a double outside the target's range
        // is undefined in C++. On refusal out keeps its old value.
        if (!std::isfinite(v) || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
            return false;
        out = static_cast<T>(v);
        return true;
    } catch (const common::VbError&) {
        return false;
    }
}

bool ParseSingleImpl(const QString& text, float& out)
{
    try {
        // If the conversion throws, the assignment does not happen and out keeps what it held.
        out = vb::CSngText(text);
        return true;
    } catch (const common::VbError&) {
        return false;
    }
}

bool ParseBoolImpl(const QString& text, bool& out)
{
    try {
        out = vb::CBoolText(text);
        return true;
    } catch (const common::VbError&) {
        return false;
    }
}

}  // namespace

// The type of out sets the range: 40000 is refused here and accepted by the 32-bit overload.
bool ParseWhole(const QString& text, int16_t& out) { return WholeOf(text, out); }
bool ParseWhole(const QString& text, int32_t& out) { return WholeOf(text, out); }
bool ParseSingle(const QString& text, float& out) { return ParseSingleImpl(text, out); }
bool ParseBool(const QString& text, bool& out) { return ParseBoolImpl(text, out); }

QString IntText(long long v) { return QString::number(v); }
QString SingleValueText(float v) { return vb::SingleText(v, vb::LeadingZero::With); }

namespace {

using Cfg = CycleConfiguration;
// Expands to two arguments, the store and the show function, and so fills the last two places of a
// table row.
#define I16(field) [](Cfg& c, const QString& t) { return WholeOf(t, c.info.field); }, \
                   [](const Cfg& c) { return IntText(c.info.field); }
// The same text serves both widths, since WholeOf takes its limits from the type of the field
// itself.
#define I32(field) I16(field)
#define SGL(field) [](Cfg& c, const QString& t) { return ParseSingle(t, c.info.field); }, \
                   [](const Cfg& c) { return SingleValueText(c.info.field); }

// Fills the maximum column of rows whose upper limit comes from elsewhere; RangeMax does not look
// at it for those.
constexpr double kNoMax = 0;
}  // namespace

// clang-format off
const std::array<CycleOptionValue, 14> kCycleOptionValues = {{
    {"CycleConfigurations", "RampUpTime",      "10",  "Cycle Configurations", "RampUpTime",      "10",   0, 20,    RangeTop::Fixed, SGL(RampUpTime)},
    {"CycleConfigurations", "RampDownTime",    "10",  "Cycle Configurations", "RampDownTime",    "10",   0, 20,    RangeTop::Fixed, SGL(RampDownTime)},
    {"CycleConfigurations", "MaxNumberSteps",  "50",  "Cycle Configurations", "MaxNumberSteps",  "1000", 0, 32767, RangeTop::Fixed, I32(MaxNumberSteps)},
    {"CycleConfigurations", "MaxNumberCycles", "5",   "Cycle Configurations", "MaxNumberCycles", "1500", 0, 32767, RangeTop::Fixed, I32(MaxNumberCycles)},
    {"CycleConfigurations", "CycleInitialRamp","5",   "Cycle Configurations", "CycleInitialRamp","5",    0, 10,    RangeTop::Fixed,
        [](Cfg& c, const QString& t) { return ParseSingle(t, c.CycleInitialRamp); },
        [](const Cfg& c) { return SingleValueText(c.CycleInitialRamp); }},
    {"CycleOptions", "Description",     "Obrenta", "Cycle Options", "Description",      "Obrenta", 0, 0, RangeTop::None,
        [](Cfg& c, const QString& t) { c.info.Description = vb::FixedText(t, 50); return true; },
        [](const Cfg& c) { return c.info.Description.trimmed().remove(QChar(0)); }},
    {"CycleOptions", "NumberOfSteps",   "31", "Cycle Options", "NumberOfSteps",    "31", 0, kCycleMaxSteps, RangeTop::Fixed,
        [](Cfg& c, const QString& t) { return WholeOf(t, c.info.NumberOfSteps) && c.info.NumberOfSteps >= 1; },
        [](const Cfg& c) { return IntText(c.info.NumberOfSteps); }},
    {"CycleOptions", "NumberOfCycles",  "5",  "Cycle Options", "NumberOfCycles",   "5",  0, 1500, RangeTop::Fixed, I16(NumberOfCycles)},
    {"CycleOptions", "CycleType",       "0",  "Cycle Options", "CycleType",        "0",  0, 2,    RangeTop::Fixed, I16(CycleType)},
    {"CycleOptions", "DelayBeforeRead", "1",  "Cycle Options", "DelayBeforeRead",  "1",  0, 50,   RangeTop::Fixed, SGL(DelayBeforeRead)},
    {"CycleOptions", "NumberToAverage", "20", "Cycle Options", "NumberToAverage",  "20", 0, 50,   RangeTop::Fixed, I16(NumberToAverage)},
    {"CycleOptions", "CycleStopStyle",  "0",  "Cycle Options", "Cycle Stop Style", "0",  0, 1,    RangeTop::Fixed, I16(CycleStopStyle)},
    {"CycleOptions", "StopMinute",      "0",  "Cycle Options", "Stop Minute",      "0",  0, kNoMax, RangeTop::MaxNumberSteps, I16(StopMinute)},
    {"CycleOptions", "StopCycle",       "0",  "Cycle Options", "Stop Cycle",       "0",  0, kNoMax, RangeTop::MaxNumberCycles, I16(StopCycle)},
}};

// The store functions index at n without a check, so the arrays must be sized for step n
// beforehand. The RPM row has no default text because its default depends on the step and the step
// count. The collect flag goes through a local bool, as an element of vector<bool> cannot be bound
// to a bool reference; unreadable text therefore leaves false in the array. Its range of -1 to 0
// covers true and false as numbers.
const std::array<CycleStepValue, 5> kCycleStepValues = {{
    {"RPMStepInfoSet1", "_RPM", "RPM Step Info Set 1", " RPM", nullptr, 0, kNoMax, RangeTop::MaxRPM,
        [](CycleSteps& s, int n, const QString& t) { return WholeOf(t, s.RPM[n]); },
        [](const CycleSteps& s, int n) { return IntText(s.RPM[n]); }},
    {"RampStepInfoSet1", "_Ramp", "Ramp Step Info Set 1", " Ramp", "0", -1000, 1000, RangeTop::Fixed,
        [](CycleSteps& s, int n, const QString& t) { return ParseSingle(t, s.Ramp[n]); },
        [](const CycleSteps& s, int n) { return SingleValueText(s.Ramp[n]); }},
    {"RampStepInfoSet1NoFeedback", "_Ramp", "Ramp Step Info Set 1 No Feedback", " Ramp", "0", -1000, 1000, RangeTop::Fixed,
        [](CycleSteps& s, int n, const QString& t) { return ParseSingle(t, s.RampNoFeedback[n]); },
        [](const CycleSteps& s, int n) { return SingleValueText(s.RampNoFeedback[n]); }},
    {"CollectDataInfoSet1", "_CollectData", "Collect Data Info Set 1", " Collect Data", "0", -1, 0, RangeTop::Fixed,
        [](CycleSteps& s, int n, const QString& t) { bool b = false; const bool ok = ParseBool(t, b); s.CollectData[n] = b; return ok; },
        [](const CycleSteps& s, int n) { return vb::BoolText(s.CollectData[n]); }},
    {"DwellAtRPMDataInfoSet1", "_DwellTime", "Dwell At RPM Data Info Set 1", " Dwell Time", "1", 1, 200000, RangeTop::Fixed,
        [](CycleSteps& s, int n, const QString& t) { return WholeOf(t, s.DwellTime[n]) && s.DwellTime[n] >= 1; },
        [](const CycleSteps& s, int n) { return IntText(s.DwellTime[n]); }},
}};
// clang-format on
#undef I16
#undef I32
#undef SGL

QString CycleStepXmlName(const CycleStepValue& v, int n)
{
    // Step 3 of the RPM row gives Step_3_RPM, while the INI key below is Step 3 RPM with spaces.
    return QStringLiteral("Step_") + QString::number(n) + QLatin1String(v.xmlSuffix);
}

QString CycleStepIniKey(const CycleStepValue& v, int n)
{
    return QStringLiteral("Step ") + QString::number(n) + QLatin1String(v.iniSuffix);
}

double RangeMax(RangeTop top, double fixedMax, const CycleInfo& soFar, int maxRPM)
{
    // Two of the limits are read from the header being filled, so the rows for MaxNumberSteps and
    // MaxNumberCycles must be stored before a row that refers to them.
    switch (top) {
    case RangeTop::Fixed: return fixedMax;
    case RangeTop::MaxNumberSteps: return soFar.MaxNumberSteps;
    case RangeTop::MaxNumberCycles: return soFar.MaxNumberCycles;
    case RangeTop::MaxRPM: return maxRPM;
    case RangeTop::None: break;
    }
    // Reached for RangeTop::None, which has no upper bound.
    return std::numeric_limits<double>::infinity();
}

QString CycleStepRpmDefault(int n, int numberOfSteps, const std::vector<int16_t>& defaultRpm)
{
    const int tableSize = static_cast<int>(defaultRpm.size());
    // The table is used only when it covers the whole test, so its values are never mixed with the
    // fallback. With 31 entries and 40 steps, step 5 gets "1" although the table has an entry for
    // it.
    if (numberOfSteps <= tableSize && n >= 1 && n <= tableSize)
        return IntText(defaultRpm[n - 1]);
    return n == 1 ? QStringLiteral("0") : QStringLiteral("1");
}

bool OldReadCycleInformation(const QString& iniFile, CycleConfiguration& out, const std::vector<int16_t>& defaultRpm,
                             int maxRPM, QString* error)
{
    IniValueReader reader(iniFile);
    // Table order matters: StopMinute and StopCycle are limited by the maximum steps and cycles,
    // which stand further up and are already in out.info by then.
    for (const auto& v : kCycleOptionValues) {
        // The INI default can differ from the XML one in the same row: MaxNumberSteps has 1000
        // here against 50.
        const QString def = QString::fromLatin1(v.iniDefault);
        QString text = reader.Read(QString::fromLatin1(v.iniSection), QString::fromLatin1(v.iniKey), def);
        // The description is free text without a numeric range, so it must bypass the clamp.
        const bool clamp = v.top != RangeTop::None;
        // The older form allows at most 1000 steps.
        const double max = QByteArray(v.iniKey) == "NumberOfSteps" ? 1000 : RangeMax(v.top, v.max, out.info, maxRPM);
        if (clamp)
            text = vb::ClampText(text, v.min, max);
        // A text inside the range can still be refused: 0 steps lies within the limits, but the
        // store function wants at least 1, so the default of 31 is stored instead. The default is
        // clamped too, since a limit read from the file may be lower than it.
        if (!v.store(out, text))
            v.store(out, clamp ? vb::ClampText(def, v.min, max) : def);
    }
    const int count = out.info.NumberOfSteps;
    // Has to come after the option loop, which settles the count, and before the step loop, which
    // writes at index n.
    out.steps.Resize(count);
    for (int n = 1; n <= count; ++n) {
        for (const auto& v : kCycleStepValues) {
            // A null default marks the RPM row, whose default is worked out for the step.
            const QString def = v.def ? QString::fromLatin1(v.def) : CycleStepRpmDefault(n, count, defaultRpm);
            const double max = RangeMax(v.top, v.max, out.info, maxRPM);
            // No row of the step table has RangeTop::None, so clamping needs no condition here.
            QString text = vb::ClampText(reader.Read(QString::fromLatin1(v.iniSection), CycleStepIniKey(v, n), def), v.min, max);
            if (!v.store(out.steps, n, text))
                v.store(out.steps, n, vb::ClampText(def, v.min, max));
        }
    }
    // Asked once all values have been read, and its answer becomes the result. By then out has
    // been filled in place, whichever way it turns out.
    return reader.Finish(error);
}

}  // namespace records
