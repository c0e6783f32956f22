#pragma once
// The per-machine values kept in the registry under HKEY_LOCAL_MACHINE
// "Software\" + AppTitle + "\Settings": window geometry, tool-window positions, last folders and
// feature switches. Read all at start-up, the 22 saved ones written back at unload.
#include <QString>
#include <cstdint>
#include <variant>

class RegEdit;

namespace basMorvanel {

inline int16_t FormWidth = 0;
inline int16_t FormHeight = 0;
inline int16_t FormTop = 0;
inline int16_t FormLeft = 0;
// 2 when the main window was maximised at unload (its size and place above are then the normal ones).
inline int16_t FormWindowState = 0;
inline float CycleToolBoxLeft = 0;
inline float CycleToolBoxTop = 0;
inline float DatabaseInfoLeft = 0;
inline float DatabaseInfoTop = 0;
inline float DynamicDurationLeft = 0;
inline float DynamicDurationTop = 0;
inline bool ShowingDynamicDurationBox = false;
inline float ToolBoxLeft = 0;
inline float ToolBoxTop = 0;
inline float ValveTrainToolBoxLeft = 0;
inline float ValveTrainToolBoxTop = 0;
inline QString LastCycleDataDirectory;
inline QString LastValveTrainDataDirectory;
inline QString DatabaseLastDirectory;
inline bool EnableSweepBox = false;
inline bool EnableLaserVelocityFeatures = false;
inline float DatabaseVersionNumber = 0;
inline bool EnableCycleNumberSeconds = false;
inline bool EnableValveTrainOverlay = false;
inline bool EnableValveTrainDynamicDuration = false;
inline bool EnableExtraPauseCycleTest = false;
inline int16_t NumToAvgForDwellBetweenRPMs = 0;
inline int16_t MillisecondsBeforeRetryStopDrive = 0;
inline float MilliSecBtwnReadSigForEnableCycleNumSec = 0;
inline bool ValveTrainOnlyNoDrive = false;
inline float ValveTrainInfoLeft = 0;
inline float ValveTrainInfoTop = 0;
inline float ValveTrainInfoHeight = 0;
inline float ValveTrainInfoWidth = 0;
inline bool ShowValveTrainExtraInfo = false;
inline bool EnableEscapeKeyStop = false;
inline bool UseDefaultCheckInfo = false;
inline bool ShowDebugMessageBox = false;
inline float ValveTrainDatabaseShiftYAxisValue = 0;
inline bool EnableOutputsWithDriveNotRunning = false;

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
