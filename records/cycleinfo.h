#pragma once
// CycleInfo: the options of a cycle test, its five step tables and CycleInitialRamp; the packed
// 638-byte form that heads every cycle data file; one table of the configuration values (XML group
// and element, older INI section and key, defaults, ranges); and the reader of the older INI form.
// The XML file itself goes through the XML store and lives with the options pages.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace records {

class RecordWriter;
class RecordReader;

constexpr int kCycleInfoPackedSize = 638;
constexpr int kCycleInfoReservedSize = 500;
// Characters of the options' description, as stored.
constexpr int kCycleDescriptionWidth = 50;

enum CycleMode : int16_t { ManualStep = 0, AutomaticStep = 1, RealTime = 2 };
enum StopStyle : int16_t { StopByMinutes = 0, StopByCycles = 1 };

// Text fields hold exactly their width; never assigned they hold NULs (zero bytes when stored).
struct CycleInfo {
    CycleInfo();

    QString FileID;       // 20
    QString Version;      // 10
    QString Date;         // 10
    QString Time;         // 8
    QString Description;  // 50
    int16_t NumberOfSteps = 0;
    int16_t NumberStepsComplete = 0;
    int16_t NumberOfCycles = 0;
    int16_t NumberCyclesComplete = 0;
    int16_t CycleType = 0;
    float DelayBeforeRead = 0;
    int16_t NumberToAverage = 0;
    float RampUpTime = 0;
    float RampDownTime = 0;
    int32_t MaxNumberSteps = 0;
    int32_t MaxNumberCycles = 0;
    int16_t NumberOfControls = 0;
    int16_t StopMinute = 0;
    int16_t StopCycle = 0;
    int16_t CycleStopStyle = 0;
    QByteArray Reserved;  // 500

    bool operator==(const CycleInfo&) const = default;
};

void WritePacked(RecordWriter& w, const CycleInfo& info);
void ReadPacked(RecordReader& r, CycleInfo& info);

// The five step tables, indexed 1..Count() (index 0 unused).
struct CycleSteps {
    std::vector<int16_t> RPM{0};
    std::vector<float> Ramp{0};
    std::vector<float> RampNoFeedback{0};
    std::vector<bool> CollectData{false};
    std::vector<int32_t> DwellTime{0};

    int Count() const { return static_cast<int>(RPM.size()) - 1; }
    // Sized to 1..n, old contents discarded (zeros, flags false).
    void Resize(int n);
    // Sized to 1..n keeping entries 1..min(old, n).
    void ResizeKeep(int n);
    bool operator==(const CycleSteps&) const = default;
};

// A whole cycle configuration: the record, its tables and the loose initial ramp.
struct CycleConfiguration {
    CycleInfo info;
    CycleSteps steps;
    float CycleInitialRamp = 0;
    bool operator==(const CycleConfiguration&) const = default;
};

// The largest step table a configuration may hold (the options file range).
constexpr int kCycleMaxSteps = 10000;

// Upper end of a value's range: a fixed number, or a value read just before it.
enum class RangeTop { Fixed, MaxNumberSteps, MaxNumberCycles, MaxRPM, None };

// One scalar value of the configuration, in the XML file and in the older INI form.
struct CycleOptionValue {
    const char* xmlGroup;
    const char* xmlName;
    const char* xmlDefault;
    const char* iniSection;
    const char* iniKey;
    const char* iniDefault;
    double min;
    double max;  // with RangeTop::Fixed
    RangeTop top;
    // Stores a text already clamped; false when it is not a number of the field's type.
    bool (*store)(CycleConfiguration&, const QString&);
    // The value as the file holds it.
    QString (*text)(const CycleConfiguration&);
};
// The 14 scalar values in file order: five of "CycleConfigurations", nine of "CycleOptions".
extern const std::array<CycleOptionValue, 14> kCycleOptionValues;

// One step table: XML group and element name ("Step_" n suffix), older INI section and key
// ("Step " n suffix), default, range.
struct CycleStepValue {
    const char* xmlGroup;
    const char* xmlSuffix;
    const char* iniSection;
    const char* iniSuffix;
    const char* def;  // nullptr: the RPM default rule
    double min;
    double max;
    RangeTop top;
    bool (*store)(CycleSteps&, int n, const QString&);
    QString (*text)(const CycleSteps&, int n);
};
extern const std::array<CycleStepValue, 5> kCycleStepValues;

QString CycleStepXmlName(const CycleStepValue& v, int n);
QString CycleStepIniKey(const CycleStepValue& v, int n);

// The range of a value for the configuration read so far (maxRPM for RangeTop::MaxRPM).
double RangeMax(RangeTop top, double fixedMax, const CycleInfo& soFar, int maxRPM);

// The default RPM of step n: the n-th entry of defaultRpm (entry 0 = step 1) while the
// configuration has at most as many steps as the table; otherwise "0" for step 1 and "1" after
// (the default of the value read just before).
QString CycleStepRpmDefault(int n, int numberOfSteps, const std::vector<int16_t>& defaultRpm);

// Reads the older INI form ([Cycle Configurations] ...) into a configuration: each missing or empty
// key takes its default and is written back (one replace of the file). A value that is not a number
// takes its default, and so does a NumberOfSteps below 1. False with *error when the defaults
// could not be written back (the values are read all the same).
bool OldReadCycleInformation(const QString& iniFile, CycleConfiguration& out, const std::vector<int16_t>& defaultRpm,
                             int maxRPM, QString* error = nullptr);

// A configuration text as a value of a field's type: the whole text must be one number (halves
// rounded to even for whole numbers; in the type's range), or "True"/"False"/a number for Booleans.
bool ParseWhole(const QString& text, int16_t& out);
bool ParseWhole(const QString& text, int32_t& out);
bool ParseSingle(const QString& text, float& out);
bool ParseBool(const QString& text, bool& out);

// Whole-number and single values as the configuration files hold them.
QString IntText(long long v);
QString SingleValueText(float v);

}  // namespace records
