/*
 * Holds the drive parameter table and converts between parameter number, field name, table row,
 * stored value and text. The row, a position in kDriveParameterTable, is the common index: lookups
 * turn a number or field name into a row, and the texts, group lists and values are addressed by
 * it. Values reach a DriveParameters object through Store, which fits them to the row's type, and
 * come back as a number or as display text. The per-group row lists and the file texts are built
 * from the table on first use and then shared read-only, so the table is the one place to edit a
 * parameter.
 */
#include "drive/driveparameters.h"

#include "common/vberror.h"
#include "common/vbtext.h"

#include <cfloat>
#include <cmath>

namespace drive {

// Rows in file order: group after group, rising number. No rows for 112, 220, 435, 436 and 511.
const std::array<DriveParameterInfo, kDriveParameterCount> kDriveParameterTable = {{
    {1, 0, "001 Language", "Par001Language", ParType::Integer, "0"},
    {2, 0, "002 Operation Site", "Par002OperationSite", ParType::Integer, "0"},
    {3, 0, "003 Local Reference", "Par003LocalReference", ParType::Single, "000.000"},
    {4, 0, "004 Active Setup", "Par004ActiveSetup", ParType::Integer, "1"},
    {5, 0, "005 Edit Setup", "Par005EditSetup", ParType::Integer, "5"},
    {6, 0, "006 Setup Copy", "Par006SetupCopy", ParType::Integer, "0"},
    {7, 0, "007 LCP Copy", "Par007LCPCopy", ParType::Integer, "0"},
    {8, 0, "008 Frequency Scale", "Par008FrequencyScale", ParType::Single, "1"},
    {9, 0, "009 Display Line 2", "Par009DisplayLine2", ParType::Integer, "4"},
    {10, 0, "010 Display Line 1.1", "Par010DisplayLine11", ParType::Single, "1"},
    {11, 0, "011 Display Line 1.2", "Par011DisplayLine12", ParType::Single, "6"},
    {12, 0, "012 Display Line 1.3", "Par012DisplayLine13", ParType::Single, "8"},
    {13, 0, "013 Local Ctrl/Config", "Par013LocalCtrlConfig", ParType::Integer, "2"},
    {14, 0, "014 Local Stop", "Par014LocalStop", ParType::Integer, "1"},
    {15, 0, "015 Local Jogging", "Par015LocalJogging", ParType::Integer, "0"},
    {16, 0, "016 Local Reversing", "Par016LocalReversing", ParType::Integer, "0"},
    {17, 0, "017 Local Reset", "Par017LocalReset", ParType::Integer, "1"},
    {18, 0, "018 Data Change Lock", "Par018DataChangeLock", ParType::Integer, "0"},
    {19, 0, "019 Power Up Action", "Par019PowerUpAction", ParType::Integer, "1"},
    {100, 1, "100 Configuration", "Par100Configuration", ParType::Integer, "1"},
    {101, 1, "101 Torque Characteristics", "Par101TorqueCharacteristics", ParType::Integer, "1"},
    {102, 1, "102 Motor Power", "Par102MotorPower", ParType::Integer, "4500"},
    {103, 1, "103 Motor Voltage", "Par103MotorVoltage", ParType::Integer, "440"},
    {104, 1, "104 Motor Frequency", "Par104MotorFrequency", ParType::Integer, "60"},
    {105, 1, "105 Motor Current", "Par105MotorCurrent", ParType::Single, "89"},
    {106, 1, "106 Rated Motor Speed", "Par106RatedMotorSpeed", ParType::Long, "3565"},
    {107, 1, "107 Automatic Motor Adaption, AMA", "Par107AutomaticMotorAdaptionAMA", ParType::Integer, "0"},
    {108, 1, "108 Stator Resistor", "Par108StatorResistor", ParType::Single, "0.0397"},
    {109, 1, "109 Stator Reactance", "Par109StatorReactance", ParType::Single, "9.26"},
    {110, 1, "110 Motor Magnetizing, 0 RPM", "Par110MotorMagnetizing0RPM", ParType::Integer, "100"},
    {111, 1, "111 Min. Frequency Normal Magnetizing", "Par111MinFrequencyNormalMagnetizing", ParType::Single, "1.0"},
    {113, 1, "113 Load Compenstation at low speed", "Par113LoadCompenstationAtLowSpeed", ParType::Integer, "100"},
    {114, 1, "114 Load Compensation at High Speed", "Par114LoadCompensationAtHighSpeed", ParType::Integer, "100"},
    {115, 1, "115 Slip Compensation", "Par115SlipCompensation", ParType::Integer, "100"},
    {116, 1, "116 Slip Compensation Time Constant", "Par116SlipCompensationTimeConstant", ParType::Single, "0.5"},
    {117, 1, "117 Resonance Dampening", "Par117ResonanceDampening", ParType::Integer, "100"},
    {118, 1, "118 Resonance Dampening Time Constant", "Par118ResonanceDampeningTimeConstant", ParType::Integer, "5"},
    {119, 1, "119 High Starting Torque", "Par119HighStartingTorque", ParType::Single, "0"},
    {120, 1, "120 Start Delay", "Par120StartDelay", ParType::Single, "0"},
    {121, 1, "121 Start Function", "Par121StartFunction", ParType::Integer, "2"},
    {122, 1, "122 Function at Stop", "Par122FunctionAtStop", ParType::Integer, "0"},
    {123, 1, "123 Min. Frequency for Activating Function at stop", "Par123MinFrequencyForActivatingFunctionAtStop", ParType::Single, "0"},
    {124, 1, "124 DC Holding Current", "Par124DCHoldingCurrent", ParType::Integer, "50"},
    {125, 1, "125 DC Braking Current", "Par125DCBrakingCurrent", ParType::Integer, "50"},
    {126, 1, "126 DC Braking Time", "Par126DCBrakingTime", ParType::Single, "10"},
    {127, 1, "127 DC Brake Cut-in Frequency", "Par127DCBrakeCutInFrequency", ParType::Single, "0"},
    {128, 1, "128 Motor Thermal Protection", "Par128MotorThermalProtection", ParType::Integer, "0"},
    {129, 1, "129 External Motor Fan", "Par129ExternalMotorFan", ParType::Integer, "0"},
    {130, 1, "130 Start Frequency", "Par130StartFrequency", ParType::Single, "0"},
    {131, 1, "131 Initial Voltage", "Par131InitialVoltage", ParType::Single, "0"},
    {200, 2, "200 Output Frequency Range", "Par200OutputFrequencyRange", ParType::Integer, "0"},
    {201, 2, "201 Minimum Frequency", "Par201MinimumFrequency", ParType::Single, "0"},
    {202, 2, "202 Maximum Frequency", "Par202MaximumFrequency", ParType::Single, "132"},
    {203, 2, "203 Referency/Feedback Area", "Par203ReferencyFeedbackArea", ParType::Integer, "0"},
    {204, 2, "204 Minimum Reference", "Par204MinimumReference", ParType::Single, "0"},
    {205, 2, "205 Maximum Reference", "Par205MaximumReference", ParType::Single, "10000"},
    {206, 2, "206 Ramp Type", "Par206RampType", ParType::Integer, "0"},
    {207, 2, "207 Ramp-up Time 1", "Par207RampUpTime1", ParType::Single, "1"},
    {208, 2, "208 Ramp-down Time 1", "Par208RampDownTime1", ParType::Single, "1"},
    {209, 2, "209 Ramp-up Time 2", "Par209RampUpTime2", ParType::Single, "1"},
    {210, 2, "210 Ramp-down Time 2", "Par210RampDownTime2", ParType::Single, "1"},
    {211, 2, "211 Jog Ramp Time", "Par211JogRampTime", ParType::Single, "1"},
    {212, 2, "212 Quick Stop Ramp-down Time", "Par212QuickStopRampDownTime", ParType::Single, "1"},
    {213, 2, "213 Jog Frequency", "Par213JogFrequency", ParType::Single, "20"},
    {214, 2, "214 Reference Function", "Par214ReferenceFunction", ParType::Integer, "0"},
    {215, 2, "215 Preset Reference 1", "Par215PresetReference1", ParType::Single, "0"},
    {216, 2, "216 Preset Reference 2", "Par216PresetReference2", ParType::Single, "0"},
    {217, 2, "217 Preset Reference 3", "Par217PresetReference3", ParType::Single, "0"},
    {218, 2, "218 Preset Reference 4", "Par218PresetReference4", ParType::Single, "0"},
    {219, 2, "219 Catch up/Slow down Value", "Par219CatchUpSlowDownValue", ParType::Single, "0"},
    {221, 2, "221 Torque Limit for Motor Mode", "Par221TorqueLimitForMotorMode", ParType::Single, "127.6"},
    {222, 2, "222 Torque Limit for Generating Operation", "Par222TorqueLimitForGeneratingOperation", ParType::Single, "20"},
    {223, 2, "223 Warning: Low Current", "Par223WarningLowCurrent", ParType::Single, "0"},
    {224, 2, "224 Warning: High Current", "Par224WarningHighCurrent", ParType::Single, "143"},
    {225, 2, "225 Warning: Low Frequency", "Par225WarningLowFrequency", ParType::Single, "0"},
    {226, 2, "226 Warning: High Frequency", "Par226WarningHighFrequency", ParType::Single, "132"},
    {227, 2, "227 Warning: Low Feedback", "Par227WarningLowFeedback", ParType::Single, "0"},
    {228, 2, "228 Warning: High Feeback", "Par228WarningHighFeeback", ParType::Single, "10000"},
    {229, 2, "229 Frequency Bypass, Bandwidth", "Par229FrequencyBypassBandwidth", ParType::Single, "0"},
    {230, 2, "230 Frequency Bypass 1", "Par230FrequencyBypass1", ParType::Single, "0"},
    {231, 2, "231 Frequency Bypass 2", "Par231FrequencyBypass2", ParType::Single, "0"},
    {232, 2, "232 Frequency Bypass 3", "Par232FrequencyBypass3", ParType::Single, "0"},
    {233, 2, "233 Frequency Bypass 4", "Par233FrequencyBypass4", ParType::Single, "0"},
    {300, 3, "300 Terminal 16, Input", "Par300Terminal16Input", ParType::Integer, "1"},
    {301, 3, "301 Terminal 17, Input", "Par301Terminal17Input", ParType::Integer, "0"},
    {302, 3, "302 Terminal 18, Input", "Par302Terminal18Input", ParType::Integer, "2"},
    {303, 3, "303 Terminal 19, Input", "Par303Terminal19Input", ParType::Integer, "0"},
    {304, 3, "304 Terminal 27, Input", "Par304Terminal27Input", ParType::Integer, "4"},
    {305, 3, "305 Terminal 29, Input", "Par305Terminal29Input", ParType::Integer, "5"},
    {306, 3, "306 Terminal 32, Input", "Par306Terminal32Input", ParType::Integer, "11"},
    {307, 3, "307 Terminal 33, Input", "Par307Terminal33Input", ParType::Integer, "24"},
    {308, 3, "308 Terminal 53, Analog input voltage", "Par308Terminal53AnalogInputVoltage", ParType::Integer, "1"},
    {309, 3, "309 Terminal 53, Min. Scaling", "Par309Terminal53MinScaling", ParType::Single, "0"},
    {310, 3, "310 Terminal 53, Max. Scaling", "Par310Terminal53MaxScaling", ParType::Single, "10"},
    {311, 3, "311 Terminal 54, Analog Input Voltage", "Par311Terminal54AnalogInputVoltage", ParType::Integer, "0"},
    {312, 3, "312 Terminal 54, Min. Scaling", "Par312Terminal54MinScaling", ParType::Single, "0"},
    {313, 3, "313 Terminal 54, Max. Scaling", "Par313Terminal54MaxScaling", ParType::Single, "10"},
    {314, 3, "314 Terminal 60, Analog Input Current", "Par314Terminal60AnalogInputCurrent", ParType::Integer, "0"},
    {315, 3, "315 Terminal 60, Min. Scaling", "Par315Terminal60MinScaling", ParType::Single, "0"},
    {316, 3, "316 Terminal 60, Max. Scaling", "Par316Terminal60MaxScaling", ParType::Single, "20"},
    {317, 3, "317 Time Out", "Par317TimeOut", ParType::Single, "10"},
    {318, 3, "318 Function After Time Out", "Par318FunctionAfterTimeOut", ParType::Integer, "0"},
    {319, 3, "319 Terminal 42, Output", "Par319Terminal42Output", ParType::Integer, "48"},
    {320, 3, "320 Terminal 42, Output, Pulse Scaling", "Par320Terminal42OutputPulseScaling", ParType::Single, "5000"},
    {321, 3, "321 Terminal 45, Output", "Par321Terminal45Output", ParType::Integer, "39"},
    {322, 3, "322 Terminal 45, Output, Pulse Scaling", "Par322Terminal45OutputPulseScaling", ParType::Single, "5000"},
    {323, 3, "323 Relay 01, Output", "Par323Relay01Output", ParType::Integer, "22"},
    {324, 3, "324 Relay 01, On Delay", "Par324Relay01OnDelay", ParType::Single, "0"},
    {325, 3, "325 Relay 01, Off Delay", "Par325Relay01OffDelay", ParType::Single, "0"},
    {326, 3, "326 Relay 04, Output", "Par326Relay04Output", ParType::Integer, "3"},
    {327, 3, "327 Pulse Reference, Max. Frequency", "Par327PulseReferenceMaxFrequency", ParType::Single, "10000"},
    {328, 3, "328 Pulse Feedback, Max. Frequency", "Par328PulseFeedbackMaxFrequency", ParType::Single, "10000"},
    {329, 3, "329 Encoder Feedback Pulse/Rev.", "Par329EncoderFeedbackPulseRev", ParType::Integer, "60"},
    {400, 4, "400 Brake Function", "Par400BrakeFunction", ParType::Integer, "0"},
    {401, 4, "401 Brake Resistor, ohm", "Par401BrakeResistorOhm", ParType::Single, "5.7"},
    {402, 4, "402 Brake Power Limit, kW", "Par402BrakePowerLimitKW", ParType::Single, "107"},
    {403, 4, "403 Power Monitoring", "Par403PowerMonitoring", ParType::Integer, "1"},
    {404, 4, "404 Brake Check", "Par404BrakeCheck", ParType::Integer, "0"},
    {405, 4, "405 Reset Function", "Par405ResetFunction", ParType::Integer, "0"},
    {406, 4, "406 Automatic Restart Time", "Par406AutomaticRestartTime", ParType::Single, "5"},
    {407, 4, "407 AC Line Failure", "Par407ACLineFailure", ParType::Integer, "0"},
    {408, 4, "408 Quick Discharge", "Par408QuickDischarge", ParType::Integer, "0"},
    {409, 4, "409 Trip Delay Torque", "Par409TripDelayTorque", ParType::Single, "0"},
    {410, 4, "410 Trip Delay-Inverter", "Par410TripDelayInverter", ParType::Single, "0"},
    {411, 4, "411 Switching Frequency", "Par411SwitchingFrequency", ParType::Single, "3"},
    {412, 4, "412 Dependent Switching Frequency", "Par412DependentSwitchingFrequency", ParType::Integer, "0"},
    {413, 4, "413 Overmodulation Function", "Par413OvermodulationFunction", ParType::Integer, "1"},
    {414, 4, "414 Minimum Feedback", "Par414MinimumFeedback", ParType::Single, "0"},
    {415, 4, "415 Maximum Feedback", "Par415MaximumFeedback", ParType::Single, "10000"},
    {416, 4, "416 Process Unit", "Par416ProcessUnit", ParType::Integer, "3"},
    {417, 4, "417 Speed PID Proportional Gain", "Par417SpeedPIDProportionalGain", ParType::Single, "0.03"},
    {418, 4, "418 Speed PID Integral Time", "Par418SpeedPIDIntegralTime", ParType::Single, "50"},
    {419, 4, "419 Speed PID Differential Time", "Par419SpeedPIDDifferentialTime", ParType::Single, "20"},
    {420, 4, "420 Speed PID D-gain Limit", "Par420SpeedPIDDGainLimit", ParType::Single, "5"},
    {421, 4, "421 Speed PID Lowpass Filter Time", "Par421SpeedPIDLowpassFilterTime", ParType::Single, "10"},
    {422, 4, "422 U 0 Voltage at 0 Hz", "Par422U0VoltageAt0Hz", ParType::Single, "20"},
    {423, 4, "423 U 1 Voltage", "Par423U1Voltage", ParType::Single, "0"},
    {424, 4, "424 F 1 Frequency", "Par424F1Frequency", ParType::Single, "0"},
    {425, 4, "425 U 2 Voltage", "Par425U2Voltage", ParType::Single, "0"},
    {426, 4, "426 F 2 Frequency", "Par426F2Frequency", ParType::Single, "0"},
    {427, 4, "427 U 3 Voltage", "Par427U3Voltage", ParType::Single, "0"},
    {428, 4, "428 F 3 Frequency", "Par428F3Frequency", ParType::Single, "0"},
    {429, 4, "429 U 4 Voltage", "Par429U4Voltage", ParType::Single, "0"},
    {430, 4, "430 F 4 Frequency", "Par430F4Frequency", ParType::Single, "0"},
    {431, 4, "431 U 5 Voltage", "Par431U5Voltage", ParType::Single, "0"},
    {432, 4, "432 F 5 Frequency", "Par432F5Frequency", ParType::Single, "0"},
    {433, 4, "433 Torque Proportional Gain, open loop", "Par433TorqueProportionalGainOpenLoop", ParType::Single, "100"},
    {434, 4, "434 Torque Integral Time, open loop", "Par434TorqueIntegralTimeOpenLoop", ParType::Single, "0.02"},
    {437, 4, "437 Process PID Normal/Inverse Control", "Par437ProcessPIDNormalInverseControl", ParType::Integer, "0"},
    {438, 4, "438 Process PID Anti Windup", "Par438ProcessPIDAntiWindup", ParType::Integer, "1"},
    {439, 4, "439 Process PID Start Frequency", "Par439ProcessPIDStartFrequency", ParType::Single, "0"},
    {440, 4, "440 Process PID Proportional Gain", "Par440ProcessPIDProportionalGain", ParType::Single, "0"},
    {441, 4, "441 Process PID Integral Time", "Par441ProcessPIDIntegralTime", ParType::Single, "0"},
    {442, 4, "442 Process PID Differentiation Time", "Par442ProcessPIDDifferentiationTime", ParType::Single, "0"},
    {443, 4, "443 Process PID Differentiation Gain Limit", "Par443ProcessPIDDifferentiationGainLimit", ParType::Single, "5"},
    {444, 4, "444 Process PID Lowpass Filter Time", "Par444ProcessPIDLowpassFilterTime", ParType::Single, "0.01"},
    {445, 4, "445 Flying Start", "Par445FlyingStart", ParType::Integer, "1"},
    {446, 4, "446 Switching Pattern", "Par446SwitchingPattern", ParType::Integer, "1"},
    {447, 4, "447 Torque, Speed FB Torque Compensation", "Par447TorqueSpeedFBTorqueCompensation", ParType::Single, "0"},
    {448, 4, "448 Torque, Speed FB Gear ratio with encoder", "Par448TorqueSpeedFBGearRatioWithEncoder", ParType::Single, "1"},
    {449, 4, "449 Torque, Speed FB Friction Loss", "Par449TorqueSpeedFBFrictionLoss", ParType::Single, "0"},
    {450, 4, "450 AC Line Voltage at Line Fault", "Par450ACLineVoltageAtLineFault", ParType::Single, "342"},
    {500, 5, "500 Address", "Par500Address", ParType::Integer, "1"},
    {501, 5, "501 Baudrate", "Par501Baudrate", ParType::Integer, "5"},
    {502, 5, "502 Coasting", "Par502Coasting", ParType::Integer, "1"},
    {503, 5, "503 Quick-Stop", "Par503QuickStop", ParType::Integer, "3"},
    {504, 5, "504 DC-Brake", "Par504DCBrake", ParType::Integer, "1"},
    {505, 5, "505 Start", "Par505Start", ParType::Integer, "3"},
    {506, 5, "506 Reversing", "Par506Reversing", ParType::Integer, "1"},
    {507, 5, "507 Selection of Setup", "Par507SelectionOfSetup", ParType::Integer, "1"},
    {508, 5, "508 Selection of Speed", "Par508SelectionOfSpeed", ParType::Integer, "1"},
    {509, 5, "509 Bus Jog 1", "Par509BusJog1", ParType::Single, "0"},
    {510, 5, "510 Bus Jog 2", "Par510BusJog2", ParType::Single, "0"},
    {512, 5, "512 Telegram Profile", "Par512TelegramProfile", ParType::Integer, "1"},
    {513, 5, "513 Bus Time Interval", "Par513BusTimeInterval", ParType::Single, "1"},
    {514, 5, "514 Bus Time Interval Function", "Par514BusTimeIntervalFunction", ParType::Integer, "0"},
}};

namespace {

// Lists the table rows belonging to each group. One pass over the table fills the lists, so the
// rows in a list keep table order, which is also rising parameter number. Group 0 gets rows 0 to
// 18, for parameters 001 to 019, and group 1 starts at row 19 with parameter 100.
struct GroupIndex {
    std::array<std::vector<int>, kDriveGroupCount> rows;
    GroupIndex() {
        // The group from the table is used directly as an array index, so a table row must carry a
        // group from 0 to kDriveGroupCount - 1.
        for (int r = 0; r < kDriveParameterCount; ++r) rows[kDriveParameterTable[r].group].push_back(r);
    }
};

// The index is a function-local static: it is built on the first call and lives until the program
// ends. That is why GroupRows can hand out references into it.
const GroupIndex& Groups() {
    static const GroupIndex index;
    return index;
}

// The texts the parameter files use, made once.
struct FileTexts {
    // Indexed by group number, unlike the two arrays below, which are indexed by table row.
    std::array<QString, kDriveGroupCount> sections;
    // Both run parallel to kDriveParameterTable, so one row number finds a parameter's key, its
    // default and its type.
    std::array<QString, kDriveParameterCount> keys, defaults;
    // Converts the table's character constants to QString once, so that KeyText, DefaultText and
    // GroupSection can return references instead of building a new string on each call.
    FileTexts() {
        // The section name is the bare group number, such as "Group 2". The longer wording shown
        // by GroupCaption is not part of it, so the two texts are not interchangeable as lookup
        // keys.
        for (int g = 0; g < kDriveGroupCount; ++g) sections[g] = QStringLiteral("Group %1").arg(g);
        for (int r = 0; r < kDriveParameterCount; ++r) {
            keys[r] = QString::fromLatin1(kDriveParameterTable[r].key);
            defaults[r] = QString::fromLatin1(kDriveParameterTable[r].defaultText);
        }
    }
};

// Built on the first call and kept until the program ends, like Groups(), so references into it
// stay valid for callers that hold on to them.
const FileTexts& Texts() {
    static const FileTexts texts;
    return texts;
}

}  // namespace

// Searches the table from the start, because the numbers have gaps and a row cannot be computed
// from a number. Number 111 is row 30 and 113 is row 31, while 112 has no row and gives -1.
// Inserting a table entry shifts the rows after it, so code should keep parameter numbers rather
// than row numbers for longer use.
int RowOfNumber(int number) {
    for (int r = 0; r < kDriveParameterCount; ++r)
        if (kDriveParameterTable[r].number == number) return r;
    // A number without a row is an ordinary answer here, not an error. ByNumber and SetByNumber
    // test for it and raise the subscript error themselves.
    return -1;
}

// Finds a row by its field name, comparing the whole text including upper and lower case. The
// spelling has to match the table exactly, odd spellings included: "Par203ReferencyFeedbackArea"
// is found, a corrected form is not.
int RowOfField(std::string_view field) {
    for (int r = 0; r < kDriveParameterCount; ++r)
        if (field == kDriveParameterTable[r].field) return r;
    // Callers must test for -1 before using the result as a row.
    return -1;
}

// Returns the rows of one group in table order, as a reference to the shared index that remains
// valid after the call. These are row numbers, not parameter numbers: group 2 begins with row 50,
// which is parameter 200.
const std::vector<int>& GroupRows(int group) {
    // The check has to come first, since the array access below does not test its index. A group
    // outside the range raises the subscript error instead of giving an empty list.
    if (group < 0 || group >= kDriveGroupCount) throw common::VbError::MakeSubscript();
    return Groups().rows[group];
}

// Gives the short section name, for example "Group 5" for group 5. An unknown group raises the
// subscript error, because a reference must refer to an existing string; GroupCaption returns by
// value and can answer with an empty one.
const QString& GroupSection(int group) {
    if (group < 0 || group >= kDriveGroupCount) throw common::VbError::MakeSubscript();
    return Texts().sections[static_cast<size_t>(group)];
}

// Gives the long caption of a group, for instance "Group 2 References & Limits" for 2, the same
// text the test fixture uses as its selected node.
QString GroupCaption(int group) {
    // The position in this list is the group number, so the order must follow the groups in the
    // table. The array's size is kDriveGroupCount: if that count grows without a caption being
    // added here, the new entry is a null pointer rather than a compile error.
    static const std::array<const char*, kDriveGroupCount> captions = {
        "Group 0 Operation & Display", "Group 1 Load & Motor",     "Group 2 References & Limits",
        "Group 3 Inputs & Outputs",    "Group 4 Special Functions", "Group 5 Serial Communications",
    };
    // Unlike GroupRows and GroupSection, an unknown group is not an error here and yields a null
    // string, so a caller can ask without catching anything.
    if (group < 0 || group >= kDriveGroupCount) return QString();
    return QString::fromLatin1(captions[static_cast<size_t>(group)]);
}

// Pads with zeros on the left to three digits, the way the table's own captions write their
// numbers: 5 becomes "005" and 205 stays "205". Three is a minimum width, so a longer number is
// not cut.
QString NumberText(int number) { return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')); }

// The access is range-checked. A -1 passed on from a failed lookup turns into a huge index in the
// cast and throws std::out_of_range, which is a different exception from the VbError raised for a
// bad group or number.
const QString& KeyText(int row) { return Texts().keys.at(static_cast<size_t>(row)); }

// Returns the default as the table spells it, not as a stored value would be shown. For parameter
// 003 this is "000.000", whereas ValueText prints a stored zero as "0". Compare values as numbers,
// not by these two texts. The row is checked as in KeyText.
const QString& DefaultText(int row) { return Texts().defaults.at(static_cast<size_t>(row)); }

// Turns a number into what a field of the given type can hold and returns it as a double again, so
// one array of doubles can serve the three types. The result may differ from the input, and a
// number that does not fit a Single raises an overflow error rather than being clipped.
double FieldNumber(ParType type, double number) {
    switch (type) {
    case ParType::Integer:
        // Rounding and range for the whole-number types are left to vb::CInt here and vb::CLng
        // below, so a change in either alters what gets stored.
        return vb::CInt(number);
    case ParType::Long:
        // In the table only parameter 106 has this type.
        return vb::CLng(number);
    case ParType::Single:
        // Tested before the cast, because converting a double beyond the float range is undefined
        // in C++. The isfinite part is needed for NaN, which would pass the comparison with
        // FLT_MAX since comparisons with NaN are false.
        if (!std::isfinite(number) || std::fabs(number) > FLT_MAX) throw common::VbError::MakeOverflow();
        // Going through float drops the digits a Single cannot keep. An input of 0.1 is returned
        // as about 0.1000000015, so a stored Single should not be compared for equality with the
        // double that was passed in.
        return static_cast<double>(static_cast<float>(number));
    }
    // Reached only if type holds none of the three values above; the table uses no others.
    return 0;
}

}  // namespace drive

// The point where the setters in this code meet: StoreText and SetByNumber both end here, so a
// value written through them has been fitted to its row's type. The row must be one from the
// table, 0 to kDriveParameterCount - 1. If the conversion throws, the assignment does not happen
// and the old value stays.
void DriveParameters::Store(int row, double number) {
    values_.at(static_cast<size_t>(row)) = drive::FieldNumber(drive::kDriveParameterTable[row].type, number);
}

// Only the number read from the text is kept, not its spelling, and it then passes through the
// same type conversion as in Store. The text shown later is made afresh by ValueText.
void DriveParameters::StoreText(int row, const QString& text) { Store(row, vb::Val(text)); }

// Formats the stored value according to the row's type. Integer and Long rows print as plain whole
// numbers. Single rows are limited to seven digits, which hides the float's rounding remainder:
// the default of 221 is held as about 127.5999985 and prints as "127.6".
QString DriveParameters::ValueText(int row) const {
    const double v = Value(row);
    // The cast loses nothing for values that came through Store, since the whole-number types were
    // already converted there. Printing through an integer also keeps large Long values out of
    // exponent form.
    if (drive::kDriveParameterTable[row].type != drive::ParType::Single)
        return QString::number(static_cast<qint64>(v));
    // Seven significant digits, no trailing zeros; exponent form below 0.0001 and from 1E+07.
    QString s = QString::number(static_cast<double>(static_cast<float>(v)), 'g', 7);
    // Qt writes the exponent with a small e, while the text form here uses a capital one: 0.00001
    // comes out as "1e-05" and becomes "1E-05". Ordinary numbers contain no e and pass unchanged.
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    // A negative number too small for a float, such as -1E-50, becomes negative zero when stored
    // and can print with its sign. Showing it as "0" keeps the text equal to that of a plain zero.
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

// Reads a value by parameter number instead of by row: 205 is looked up as row 55. What comes back
// is the fitted value, so a Single has float precision even though the return type is double.
double DriveParameters::ByNumber(int number) const {
    const int row = drive::RowOfNumber(number);
    // Numbers in the table's gaps, such as 220 or 511, end here too. Without the test, -1 would go
    // on as a row.
    if (row < 0) throw common::VbError::MakeSubscript();
    return Value(row);
}

// The counterpart of ByNumber. The value is in the parameter's own unit as the table's defaults
// are, so 205 takes 10000, not the thousandths in which the test fixtures' scripted drive holds
// it.
void DriveParameters::SetByNumber(int number, double value) {
    const int row = drive::RowOfNumber(number);
    // Raised before anything is written, so an unknown number leaves the object as it was.
    if (row < 0) throw common::VbError::MakeSubscript();
    Store(row, value);
}

namespace drive {

// Builds a complete set from the table's default texts and returns it by value, so the caller gets
// its own copy and the working and saved sets are not touched. In the result 202 is 132 and 205 is
// 10000.
DriveParameters FactoryDefaults() {
    DriveParameters p;
    // Each row is written, so the result does not depend on what a newly made DriveParameters
    // contains. Using StoreText puts the defaults through the same conversion as other input, so a
    // default and an equal number stored later compare equal. A default text that does not fit its
    // type would make this throw.
    for (int row = 0; row < kDriveParameterCount; ++row) p.StoreText(row, DefaultText(row));
    return p;
}

}  // namespace drive
