#pragma once
// The settings file "MORVANEL.REG": section [Configurations] with 28 keys, read at start-up, written
// by the settings page, and LapTimeBetweenRPMs written at shut-down. All access goes through Cordalis.
#include <QString>
#include <cstdint>
#include <variant>

class Cordalis;

namespace basMorvanel {

struct RegistryInfo {
    bool LoadAnalogDrivers = false;
    bool LoadThermoDrivers = false;
    QString DriveType = QStringLiteral("01");  // 2 characters
    QString CommPort = QStringLiteral("1");    // port number 0 to 10
    int16_t DriveDescription = 1;
    bool DriveHookedUp = false;
    int32_t MaxRPM = 10000;
    float MaxFrequency = 75.1f;
    float SpeedRPMDelta = 5;
    float LapTimeBetweenRPMs = 0.9f;
    float OilPumpTimeOffDelay = 3;
    float OilPumpTimeOnDelay = 3;
    bool ReverseDriveDirection = false;
    int16_t StopRampTime = 10;
    float EncoderPulseFailSeconds = 10000;
    float AlarmStopTime = 2000;
    float TurnOnTime1 = 0;
    float TurnOnTime2 = 2000;
    float TurnOnTime3 = 2000;
    float TurnOffTime1 = 0;
    float TurnOffTime2 = 2000;
    float TurnOffTime3 = 2000;
    bool EnableOutput1 = false;
    int16_t NumberDegreesAverageLowest = 5;
    int32_t VTdbBaselineColor = 16711680;
    int32_t VTdbGridLineColor = 16777215;
    float DriveStoppedElapsedTime = 2;
    float RatedMotorSpeed = 3550;
};

// The values as last read from or written to the file, and the settings page's edit copy.
inline RegistryInfo SavedRegistryInfo;
inline RegistryInfo EditRegistryInfo;

// The working values the program uses, one per key; they start at the defaults.
inline bool LoadAnalogDrivers = false;
inline bool LoadThermoDrivers = false;
inline QString DriveType = QStringLiteral("01");
inline QString CommPort = QStringLiteral("1");
inline int16_t DriveDescription = 1;
inline bool DriveHookedUp = false;
inline int32_t MaxRPM = 10000;
inline float MaxFrequency = 75.1f;
inline float SpeedRPMDelta = 5;
inline float LapTimeBetweenRPMs = 0.9f;
inline float OilPumpTimeOffDelay = 3;
inline float OilPumpTimeOnDelay = 3;
inline bool ReverseDriveDirection = false;
inline int16_t StopRampTime = 10;
inline float EncoderPulseFailSeconds = 10000;
inline float AlarmStopTime = 2000;
inline float TurnOnTime1 = 0;
inline float TurnOnTime2 = 2000;
inline float TurnOnTime3 = 2000;
inline float TurnOffTime1 = 0;
inline float TurnOffTime2 = 2000;
inline float TurnOffTime3 = 2000;
inline bool EnableOutput1 = false;
inline int16_t NumberDegreesAverageLowest = 5;
inline int32_t VTdbBaselineColor = 16711680;
inline int32_t VTdbGridLineColor = 16777215;
inline float DriveStoppedElapsedTime = 2;
inline float RatedMotorSpeed = 3550;

// One key of the file.
struct SettingsKey {
    const char* key;
    std::variant<bool RegistryInfo::*, int16_t RegistryInfo::*, int32_t RegistryInfo::*, float RegistryInfo::*,
                 QString RegistryInfo::*>
        field;
    std::variant<bool*, int16_t*, int32_t*, float*, QString*> working;
    const char* defaultText;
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

// A text key's value as the program keeps it: padded or cut to the key's width. A value in double
// quotes (the form earlier builds wrote padding in) loses the quotes first.
QString SettingsTextField(const SettingsKey& k, const QString& text);

// A field's text form in the file.
QString SettingsText(const RegistryInfo& info, const SettingsKey& k);

// A settings file that exists but has no [Configurations] section (garbage, or some other file) cannot
// be read: it is renamed beside itself ("MORVANEL.REG.damaged", or ".damaged2" and on when taken) so
// that the read writes a clean file of defaults. Returns the damaged file's new path; empty when the
// file is missing or holds the section. Raises common::VbError when the file cannot be moved aside.
QString SetDamagedSettingsFileAside(const QString& path);

// Reads all 28 keys into the working values and SavedRegistryInfo. A key whose text does not convert
// takes its default; the other keys are still read, and then the first such error is raised
// (common::VbError) for the caller's error path.
void ReadMorvanelRegistryFile(Cordalis& ini, const QString& path);
// Writes all 28 keys from SavedRegistryInfo and makes each saved value the working value. False when
// a key could not be written (a read-only file or folder).
bool WriteMorvanelRegistryFile(Cordalis& ini, const QString& path);
// Writes LapTimeBetweenRPMs from SavedRegistryInfo and makes it the working value.
void SaveLapTimeBetweenRPMs(Cordalis& ini, const QString& path);

}  // namespace basMorvanel
