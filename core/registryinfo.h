#pragma once
// The settings file "MORVANEL.REG": section [Configurations] with 28 keys, read at start-up, written
// by the settings page, and LapTimeBetweenRPMs written at shut-down. All access goes through Cordalis.
#include "common/backupkeeper.h"
#include "common/vberror.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <variant>

class Cordalis;

namespace basMorvanel {

struct RegistryInfo {
    bool LoadAnalogDrivers{};
    bool LoadThermoDrivers{};
    QString DriveType{};
    QString CommPort{};
    int16_t DriveDescription{};
    bool DriveHookedUp{};
    int32_t MaxRPM{};
    float MaxFrequency{};
    float SpeedRPMDelta{};
    float LapTimeBetweenRPMs{};
    float OilPumpTimeOffDelay{};
    float OilPumpTimeOnDelay{};
    bool ReverseDriveDirection{};
    int16_t StopRampTime{};
    float EncoderPulseFailSeconds{};
    float AlarmStopTime{};
    float TurnOnTime1{};
    float TurnOnTime2{};
    float TurnOnTime3{};
    float TurnOffTime1{};
    float TurnOffTime2{};
    float TurnOffTime3{};
    bool EnableOutput1{};
    int16_t NumberDegreesAverageLowest{};
    int32_t VTdbBaselineColor{};
    int32_t VTdbGridLineColor{};
    float DriveStoppedElapsedTime{};
    float RatedMotorSpeed{};

    // Every field at its key's default (kSettingsKeys).
    static RegistryInfo Defaults();
    bool operator==(const RegistryInfo&) const = default;
};

// The values as last read from or written to the file, the settings page's edit copy, and the
// working values the program uses. All start at the defaults.
inline RegistryInfo SavedRegistryInfo = RegistryInfo::Defaults();
inline RegistryInfo EditRegistryInfo = RegistryInfo::Defaults();
inline RegistryInfo WorkingRegistryInfo = RegistryInfo::Defaults();

// The working values under their own names.
inline bool& LoadAnalogDrivers = WorkingRegistryInfo.LoadAnalogDrivers;
inline bool& LoadThermoDrivers = WorkingRegistryInfo.LoadThermoDrivers;
inline QString& DriveType = WorkingRegistryInfo.DriveType;
inline QString& CommPort = WorkingRegistryInfo.CommPort;
inline int16_t& DriveDescription = WorkingRegistryInfo.DriveDescription;
inline bool& DriveHookedUp = WorkingRegistryInfo.DriveHookedUp;
inline int32_t& MaxRPM = WorkingRegistryInfo.MaxRPM;
inline float& MaxFrequency = WorkingRegistryInfo.MaxFrequency;
inline float& SpeedRPMDelta = WorkingRegistryInfo.SpeedRPMDelta;
inline float& LapTimeBetweenRPMs = WorkingRegistryInfo.LapTimeBetweenRPMs;
inline float& OilPumpTimeOffDelay = WorkingRegistryInfo.OilPumpTimeOffDelay;
inline float& OilPumpTimeOnDelay = WorkingRegistryInfo.OilPumpTimeOnDelay;
inline bool& ReverseDriveDirection = WorkingRegistryInfo.ReverseDriveDirection;
inline int16_t& StopRampTime = WorkingRegistryInfo.StopRampTime;
inline float& EncoderPulseFailSeconds = WorkingRegistryInfo.EncoderPulseFailSeconds;
inline float& AlarmStopTime = WorkingRegistryInfo.AlarmStopTime;
inline float& TurnOnTime1 = WorkingRegistryInfo.TurnOnTime1;
inline float& TurnOnTime2 = WorkingRegistryInfo.TurnOnTime2;
inline float& TurnOnTime3 = WorkingRegistryInfo.TurnOnTime3;
inline float& TurnOffTime1 = WorkingRegistryInfo.TurnOffTime1;
inline float& TurnOffTime2 = WorkingRegistryInfo.TurnOffTime2;
inline float& TurnOffTime3 = WorkingRegistryInfo.TurnOffTime3;
inline bool& EnableOutput1 = WorkingRegistryInfo.EnableOutput1;
inline int16_t& NumberDegreesAverageLowest = WorkingRegistryInfo.NumberDegreesAverageLowest;
inline int32_t& VTdbBaselineColor = WorkingRegistryInfo.VTdbBaselineColor;
inline int32_t& VTdbGridLineColor = WorkingRegistryInfo.VTdbGridLineColor;
inline float& DriveStoppedElapsedTime = WorkingRegistryInfo.DriveStoppedElapsedTime;
inline float& RatedMotorSpeed = WorkingRegistryInfo.RatedMotorSpeed;

// The working maximum speed (entries, steps, graphs, the speeds that go out): the drive's speed scale
// owns it from the drive's set-up on (the smaller of MaxRPM and the drive's 205); before that, and
// without a drive, MaxRPM as the settings give it. The settings record holds only what the file holds.
int32_t WorkingMaxRPM();
// The drive's speed scale answers WorkingMaxRPM (empty: nobody does).
void SetWorkingMaxRPMSource(std::function<int32_t()> source);

// One key of the file.
struct SettingsKey {
    const char* key;
    std::variant<bool RegistryInfo::*, int16_t RegistryInfo::*, int32_t RegistryInfo::*, float RegistryInfo::*,
                 QString RegistryInfo::*>
        field;
    const char* defaultText;  // the key's default, the only place it is written
    bool ranged;
    float min;
    float max;
    int width;  // text keys: the most characters kept
    bool padded;  // text keys: padded with blanks to the width
};

// The 28 keys in file order.
extern const SettingsKey kSettingsKeys[28];

inline const QString kSettingsFileName = QStringLiteral("MORVANEL.REG");
inline const QString kSettingsSection = QStringLiteral("Configurations");

// A text key's value as the program keeps it: without the blanks around it, padded or cut to the key's
// width. A value in double quotes (the form earlier builds wrote padding in) loses the quotes first.
QString SettingsTextField(const SettingsKey& k, const QString& text);

// A field's text form in the file.
QString SettingsText(const RegistryInfo& info, const SettingsKey& k);

// A settings file that exists but has no [Configurations] section (garbage, or some other file) cannot
// be read: it is renamed beside itself ("MORVANEL.REG.damaged", or ".damaged2" and on when taken) so
// that the read writes a clean file of defaults. Returns the damaged file's new path; empty when the
// file is missing, empty (a file of no values) or holds the section. Raises common::VbError when the
// file cannot be moved aside.
QString SetDamagedSettingsFileAside(const QString& path);
// Whether SetDamagedSettingsFileAside would set the file aside.
bool SettingsFileUnreadable(const QString& path);
// What is wrong with a settings file that cannot be read (a folder in its place, no permission), holds
// its section but was cut inside its last line (it does not end with its line break) or has lines that
// end in CR alone, or was emptied while it has a backup; empty for a whole file, a first install's
// empty one, or one that is missing. A short file that ends whole is no damage: its missing
// keys take their defaults.
QString SettingsFileDamage(const QString& path);
// What the reader makes of a settings file's bytes: empty, lines that end in CR alone, no settings
// section, or cut inside its last line; and the names it reads in them.
common::ReadVerdict SettingsVerdict(const QByteArray& bytes);

// The values of the settings file that could not be used ("LoadAnalogDrivers=maybe: Type mismatch"),
// raised as the first one's error once every key was read.
class SettingsValuesUnusable : public common::VbError {
public:
    SettingsValuesUnusable(const common::VbError& first, QStringList values)
        : common::VbError(first), values_(std::move(values)) {}
    const QStringList& Values() const { return values_; }

private:
    QStringList values_;
};

// Reads all 28 keys into SavedRegistryInfo and the working values. A key whose text does not convert
// takes its default; the other keys are still read, and then SettingsValuesUnusable is raised, with
// the first such error's number, naming each of them. A value outside its key's range is used as the
// bound, and a numeric key that holds a word (no number at all) takes its default: each is noted in
// *notes ("MaxRPM=0 is outside 1 to 30000: 1 is used."), for the operator to be told; the file keeps
// its text until the settings are saved.
void ReadMorvanelRegistryFile(Cordalis& ini, const QString& path, QStringList* notes = nullptr);
// Writes all 28 keys from SavedRegistryInfo and makes each saved value the working value. False when
// a key could not be written (a read-only file or folder, a full disk), with *error naming the file
// and the reason.
bool WriteMorvanelRegistryFile(Cordalis& ini, const QString& path, QString* error = nullptr);
// Writes LapTimeBetweenRPMs from SavedRegistryInfo and makes it the working value.
void SaveLapTimeBetweenRPMs(Cordalis& ini, const QString& path);

}  // namespace basMorvanel
