#pragma once
// ValveTrainInfo: the options of a valve-train test, its step RPM table and the eight dynamic-duration
// lift levels; the packed 672-byte form that heads every valve-train data file; and the configuration
// file "ValveTrain Configurations.dat" (INI) with one table of its keys, defaults and ranges.
#include "common/backupkeeper.h"
#include "records/checkinfo.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace records {

class RecordWriter;
class RecordReader;

constexpr int kValveTrainInfoPackedSize = 672;
constexpr int kValveTrainInfoReservedSize = 466;
// Characters of the options' description, as stored.
constexpr int kValveTrainDescriptionWidth = 50;
// The sample arrays hold 81 step columns: column 0 is the baseline, so at most 80 test steps.
constexpr int kValveTrainMaxSteps = 80;

enum SignalType : int16_t { Unipolar = 0, Bipolar = 1 };
enum ValveTrainTestType : int16_t { NormalTest = 0, SweepTest = 1 };

struct ValveTrainInfo {
    ValveTrainInfo();

    QString FileID;       // 20
    QString Version;      // 10
    QString Date;         // 10
    QString Time;         // 8
    QString Description;  // 50
    int16_t NumberOfSteps = 0;
    int16_t NumberStepsComplete = 0;
    float TotalTravel = 0;
    int16_t Signal = 0;
    int16_t Type = 0;
    int16_t Voltage = 0;
    bool InvertSignal = false;
    int16_t RevsToCollect = 0;
    float DelayBeforeRead = 0;
    float RampUpTime = 0;
    float RampDownTime = 0;
    int32_t MaxNumberSteps = 0;
    int32_t NumberOfSamplesToCollect = 0;
    int16_t NumberPointsDrop = 0;
    float NumberCyclesToAverage = 0;
    int16_t SmoothingNumber = 0;
    int16_t EncoderResolution = 0;
    int32_t BaselineColor = 0;
    int16_t BaselineWidth = 0;
    int32_t DataLineColor = 0;
    int16_t DataLineWidth = 0;
    int32_t DeltaLineColor = 0;
    int16_t DeltaLineWidth = 0;
    int32_t GraphBackColor = 0;
    int32_t GridLineColor = 0;
    int16_t ConfigType = 0;
    int16_t SweepTime = 0;
    int16_t RefreshGraph = 0;
    bool DoVelocity = false;
    float VelTotalTravel = 0;
    int16_t VelSignal = 0;
    int16_t VelType = 0;
    int16_t VelVoltage = 0;
    bool VelInvertSignal = false;
    int32_t VelDataLineColor = 0;
    int16_t VelDataLineWidth = 0;
    float VelLowLimit = 0;
    float VelHighLimit = 0;
    QByteArray Reserved;  // 466

    bool operator==(const ValveTrainInfo&) const = default;
};

void WritePacked(RecordWriter& w, const ValveTrainInfo& info);
void ReadPacked(RecordReader& r, ValveTrainInfo& info);

// The configuration in force (or a working copy): record, step RPMs indexed 1..NumberOfSteps (entry 0
// unused) and the dynamic-duration lift levels.
struct ValveTrainConfiguration {
    ValveTrainInfo info;
    std::vector<int16_t> stepRPM{0};
    std::array<float, 8> DynamicDurationLift{};
    bool operator==(const ValveTrainConfiguration&) const = default;
};

// One key of the configuration file.
struct ValveTrainValue {
    const char* section;
    const char* key;
    const char* def;
    double min;  // min > max: no clamp
    double max;
    bool (*store)(ValveTrainInfo&, const QString&);  // false when the text is not a valid value
    QString (*text)(const ValveTrainInfo&);
};
// The keys of [ValveTrain Configurations] then [ValveTrain Options], in file order.
extern const std::array<ValveTrainValue, 38> kValveTrainValues;
extern const char* const kValveTrainStepSection;  // "RPM Step Info Set 1"
extern const char* const kDynamicDurationSection;  // "Dynamic Duration"
QString ValveTrainStepKey(int n);                  // "Step " n " RPM"

// The derived sample counts: NumberOfSamplesToCollect = 3600 for one revolution, else
// (2 x NumberPointsDrop + RevsToCollect) x 720 raised to 3600; NumberCyclesToAverage =
// samples / EncoderResolution - 2 x NumberPointsDrop (unchanged while EncoderResolution is below 1).
void ComputeSampleCounts(ValveTrainInfo& info);
// Whether the derived sample counts leave at least one revolution to average per degree (the reader
// refuses a NumberCyclesToAverage below 1): RevsToCollect 1 with NumberPointsDrop 3 leaves none.
bool LeavesRevolutionsToAverage(const ValveTrainInfo& info);

// Whether the path names the configuration file at its default place (the only file holding
// [Dynamic Duration]).
bool IsDefaultValveTrainFile(const QString& file);

enum class ConfigRead { Read, NotRecognised };

// Reads a configuration file into out. A missing file, or one whose first line does not name
// "ValveTrain Configurations", gives NotRecognised and leaves out as it was. Each missing or empty key
// takes its default and is written back (one replace of the file; *error set when that fails); a value
// that is not a number, an EncoderResolution or NumberCyclesToAverage below 1 and a NumberOfSteps below
// 1 take their defaults; NumberOfSteps is held to kValveTrainMaxSteps.
// Opened: nothing is written, and a file that lacks a value gives NotRecognised, out as it was and
// *error saying what is missing.
// adjusted (when given) gets one line for each value the file holds that is not used as it stands (out
// of its range, or no number): "[ValveTrain Options] RevsToCollect=99: used as 60".
ConfigRead ReadValveTrainInformation(const QString& file, ValveTrainConfiguration& out,
                                     const std::vector<int16_t>& defaultRpm, int maxRPM, QString* error = nullptr,
                                     FileUse use = FileUse::Own, QStringList* adjusted = nullptr);

// What is wrong with a configuration file in use: it cannot be read, is empty, holds none of its
// sections, is cut short (one of the sections before [Dynamic Duration] missing, or its last line
// stopped in the middle), or its reader does not take it as a configuration
// (IsValveTrainConfigurationFile). Empty when it is whole or missing.
QString ValveTrainFileDamage(const QString& file);
// The same of a file's bytes, and the names the reader reads in them.
common::ReadVerdict ValveTrainVerdict(const QByteArray& bytes);
// Whether the reader takes the file as a valve-train configuration: its first line that is neither
// blank nor a comment (";") names it ("ValveTrain Configurations", in any letter case); a UTF-8
// byte-order mark before it is passed over. False for a missing or empty file.
bool IsValveTrainConfigurationFile(const QString& file);
bool IsValveTrainConfiguration(const QByteArray& bytes);
// Whether an XML file's root element is `root`: an XML declaration, comments, processing instructions
// and white space before it are passed over, as the XML parser passes them over. Only the file's start
// is read: whether the rest parses is not told. False for a missing or empty file.
bool XmlRootIs(const QString& file, const QString& root);

// Replaces the file (atomically) with the options, the step RPMs, [Check Info] from checkInfo and, for
// the default file, [Dynamic Duration]. Computes the sample counts into cfg.info first. False with
// *error naming the path when the file could not be replaced (the old file stays whole).
bool WriteValveTrainInformation(const QString& file, ValveTrainConfiguration& cfg, const CheckInfo& checkInfo,
                                QString* error = nullptr);

// Whether the first line of a file contains the text (false for a missing or empty file).
bool FirstLineContains(const QString& file, const QString& text);
// Whether a file may be replaced: an existing one needs a write permission, a new one a folder that
// takes it. False with *error naming the path.
bool FileMayBeReplaced(const QString& file, QString* error = nullptr);

}  // namespace records
