#pragma once
// The per-machine values kept in the registry under HKEY_LOCAL_MACHINE
// "Software\" + AppTitle + "\Settings": window geometry, tool-window positions, last folders and
// feature switches. Read all at start-up, the 22 saved ones written back at unload.
#include <QString>
#include <cstdint>
#include <variant>

class RegEdit;

namespace basMorvanel {

// The values as the program uses them; read at start-up.
struct RegistryValues {
    int16_t FormWidth = 0;
    int16_t FormHeight = 0;
    int16_t FormTop = 0;
    int16_t FormLeft = 0;
    // 2 when the main window was maximised at unload (its size and place above are then the normal ones).
    int16_t FormWindowState = 0;
    float CycleToolBoxLeft = 0;
    float CycleToolBoxTop = 0;
    float DatabaseInfoLeft = 0;
    float DatabaseInfoTop = 0;
    float DynamicDurationLeft = 0;
    float DynamicDurationTop = 0;
    bool ShowingDynamicDurationBox = false;
    float ToolBoxLeft = 0;
    float ToolBoxTop = 0;
    float ValveTrainToolBoxLeft = 0;
    float ValveTrainToolBoxTop = 0;
    QString LastCycleDataDirectory;
    QString LastValveTrainDataDirectory;
    QString DatabaseLastDirectory;
    bool EnableSweepBox = false;
    bool EnableLaserVelocityFeatures = false;
    float DatabaseVersionNumber = 0;
    bool EnableCycleNumberSeconds = false;
    bool EnableValveTrainOverlay = false;
    bool EnableValveTrainDynamicDuration = false;
    bool EnableExtraPauseCycleTest = false;
    int16_t NumToAvgForDwellBetweenRPMs = 0;
    int16_t MillisecondsBeforeRetryStopDrive = 0;
    float MilliSecBtwnReadSigForEnableCycleNumSec = 0;
    bool ValveTrainOnlyNoDrive = false;
    float ValveTrainInfoLeft = 0;
    float ValveTrainInfoTop = 0;
    float ValveTrainInfoHeight = 0;
    float ValveTrainInfoWidth = 0;
    bool ShowValveTrainExtraInfo = false;
    bool EnableEscapeKeyStop = false;
    bool UseDefaultCheckInfo = false;
    bool ShowDebugMessageBox = false;
    float ValveTrainDatabaseShiftYAxisValue = 0;
    bool EnableOutputsWithDriveNotRunning = false;
};
inline RegistryValues Registry;

// The values under their own names.
inline int16_t& FormWidth = Registry.FormWidth;
inline int16_t& FormHeight = Registry.FormHeight;
inline int16_t& FormTop = Registry.FormTop;
inline int16_t& FormLeft = Registry.FormLeft;
inline int16_t& FormWindowState = Registry.FormWindowState;
inline float& CycleToolBoxLeft = Registry.CycleToolBoxLeft;
inline float& CycleToolBoxTop = Registry.CycleToolBoxTop;
inline float& DatabaseInfoLeft = Registry.DatabaseInfoLeft;
inline float& DatabaseInfoTop = Registry.DatabaseInfoTop;
inline float& DynamicDurationLeft = Registry.DynamicDurationLeft;
inline float& DynamicDurationTop = Registry.DynamicDurationTop;
inline bool& ShowingDynamicDurationBox = Registry.ShowingDynamicDurationBox;
inline float& ToolBoxLeft = Registry.ToolBoxLeft;
inline float& ToolBoxTop = Registry.ToolBoxTop;
inline float& ValveTrainToolBoxLeft = Registry.ValveTrainToolBoxLeft;
inline float& ValveTrainToolBoxTop = Registry.ValveTrainToolBoxTop;
inline QString& LastCycleDataDirectory = Registry.LastCycleDataDirectory;
inline QString& LastValveTrainDataDirectory = Registry.LastValveTrainDataDirectory;
inline QString& DatabaseLastDirectory = Registry.DatabaseLastDirectory;
inline bool& EnableSweepBox = Registry.EnableSweepBox;
inline bool& EnableLaserVelocityFeatures = Registry.EnableLaserVelocityFeatures;
inline float& DatabaseVersionNumber = Registry.DatabaseVersionNumber;
inline bool& EnableCycleNumberSeconds = Registry.EnableCycleNumberSeconds;
inline bool& EnableValveTrainOverlay = Registry.EnableValveTrainOverlay;
inline bool& EnableValveTrainDynamicDuration = Registry.EnableValveTrainDynamicDuration;
inline bool& EnableExtraPauseCycleTest = Registry.EnableExtraPauseCycleTest;
inline int16_t& NumToAvgForDwellBetweenRPMs = Registry.NumToAvgForDwellBetweenRPMs;
inline int16_t& MillisecondsBeforeRetryStopDrive = Registry.MillisecondsBeforeRetryStopDrive;
inline float& MilliSecBtwnReadSigForEnableCycleNumSec = Registry.MilliSecBtwnReadSigForEnableCycleNumSec;
inline bool& ValveTrainOnlyNoDrive = Registry.ValveTrainOnlyNoDrive;
inline float& ValveTrainInfoLeft = Registry.ValveTrainInfoLeft;
inline float& ValveTrainInfoTop = Registry.ValveTrainInfoTop;
inline float& ValveTrainInfoHeight = Registry.ValveTrainInfoHeight;
inline float& ValveTrainInfoWidth = Registry.ValveTrainInfoWidth;
inline bool& ShowValveTrainExtraInfo = Registry.ShowValveTrainExtraInfo;
inline bool& EnableEscapeKeyStop = Registry.EnableEscapeKeyStop;
inline bool& UseDefaultCheckInfo = Registry.UseDefaultCheckInfo;
inline bool& ShowDebugMessageBox = Registry.ShowDebugMessageBox;
inline float& ValveTrainDatabaseShiftYAxisValue = Registry.ValveTrainDatabaseShiftYAxisValue;
inline bool& EnableOutputsWithDriveNotRunning = Registry.EnableOutputsWithDriveNotRunning;

// How a stored text becomes its variable.
enum class ReadKind {
    Whole,          // 16-bit integer, rounded; not a number or out of range fails
    Real,           // Single; not a number fails
    Flag,           // Boolean: True/False in any case or a number; other text fails
    LeadingNumber,  // the number the text begins with (0 when none), never failing
    Text,           // unchanged
};

struct RegistrySetting {
    const char* name;         // value name in the registry
    std::variant<int16_t*, float*, bool*, QString*> variable;
    const char* defaultText;  // nullptr: the program folder
    ReadKind kind;
    bool saved;               // written back at unload
};

// The 39 values in reading order.
extern const RegistrySetting kRegistrySettings[39];

// The key below HKEY_LOCAL_MACHINE.
QString RegistrySettingsKey();
// A setting's default text (the program folder for the three folders).
QString RegistryDefaultText(const RegistrySetting& s);

// Reads the 39 values into their variables. A value that the store cannot give takes its default; a
// stored text that does not convert raises common::VbError (type mismatch or overflow) at that value,
// leaving the later variables as they were.
void ReadRegistryInfo(RegEdit& reg);
// Lines of the registry store that cannot be read are moved to the file beside it, once, so the
// next start reads a clean store; returns what the operator is told: which lines of which file, and
// where they went (or that the store keeps them, when they could not be moved). A store that cannot
// be opened at all (a folder in its place) is told instead. Empty when there is nothing to tell.
QString SetSkippedRegistryLinesAside();
// Writes the 22 saved values, in unload order.
void WriteRegistryInfo(RegEdit& reg);
// Writes the window geometry alone (FormWidth, FormHeight, FormTop, FormLeft): the unload after a load
// that never read the registry writes nothing else.
void WriteWindowGeometry(RegEdit& reg);

// The main window's state, kept beside the table's values as "FormWindowState" (0 normal, 2 maximised).
// Its read never fails: anything but a number reads as 0.
void ReadWindowState(RegEdit& reg);
void WriteWindowState(RegEdit& reg);

}  // namespace basMorvanel
