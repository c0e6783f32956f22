/*
 * Keeps the pick lists of the drive parameters and decides whether a value is picked or typed. The
 * page asks CheckParameterTextField first; on false it fills its combo box from ChoiceList, which
 * turns the parameter text into a number, finds that number's row and copies the entries out.
 * ChoiceEntry goes the other way, from a stored value to its entry, reading the bracketed numbers
 * through ChoiceNumber. The table is built at the first call and shared unchanged afterwards.
 * Parameter 329 alone depends on the values passed in, so its answer can change from call to call.
 */
#include "drive/page/choicelists.h"

#include "drive/page/parametertexts.h"
#include "drive/driveparameters.h"

namespace drivepage {

namespace {

// Parameter 329 holds an index into its list up to this value, a pulse count above it.
constexpr int kEncoderIndexMax = 5;

// Settles for both ChoiceList and CheckParameterTextField which of its two meanings 329 has now,
// so that the list and the text box cannot both be offered for it. A field of 5 is the entry "[5]
// 4096"; a field of 1024 is a pulse count typed as it stands. If the list grows past "[5]",
// kEncoderIndexMax must grow with it.
bool EncoderIsIndex(const DriveParameters& params) {
    // The parameter set is addressed by row, not by parameter number, so 329 has to go through
    // RowOfNumber first.
    return params.Integer(drive::RowOfNumber(329)) <= kEncoderIndexMax;
}

// Returns a pointer into the vector passed in, good only while that vector lives and is not
// changed; the shared table meets both. A null result is an ordinary answer, meaning that no list
// belongs to the number, and the caller has to test for it.
const ChoiceListRow* RowOf(const std::vector<ChoiceListRow>& rows, int number) {
    // Both levels are searched because a row may serve several parameters: 11 is found as the
    // third number of the row {9, 10, 11, 12}. No number stands in two rows, so the first hit is
    // the only one.
    for (const ChoiceListRow& row : rows)
        for (int16_t n : row.numbers)
            if (n == number) return &row;
    return nullptr;
}

}  // namespace

// An entry's position is not its value. The list of 100 runs "[0]", "[1]", "[3]", so "[3] Process
// Closed Loop" sits at position 2, and the list of 103 starts at "[200]". Code that needs the
// value must read the bracketed number, as ChoiceEntry does.
const std::vector<ChoiceListRow>& ChoiceListRows() {
    // The lambda runs once, at the first call, and the static then keeps its result to the end of
    // the program. References to the table and row pointers taken from it therefore stay valid,
    // and the language makes this first initialisation safe across threads.
    static const std::vector<ChoiceListRow> rows = [] {
        // Each row gives the parameter numbers first, then the entries in the order the combo box
        // shows them. The page selects the current value by an exact, case-sensitive match of the
        // whole entry text, so a changed space or letter here can leave the box with nothing
        // selected.
        std::vector<ChoiceListRow> r = {
        {{1},
         {"[0] English", "[1] German", "[2] French", "[3] Danish", "[4] Spanish", "[5] Italian"}},
        {{2},
         {"[0] Remote Control", "[1] Local Control"}},
        {{4},
         {"[0] Factory Setup", "[1] Setup 1", "[2] Setup 2", "[3] Setup 3", "[4] Setup 4", "[5] Multi Setup"}},
        {{5},
         {"[0] Factory Setup", "[1] Setup 1", "[2] Setup 2", "[3] Setup 3", "[4] Setup 4", "[5] Active Setup"}},
        {{6},
         {"[0] No Copy", "[1] Copy To Setup 1", "[2] Copy To Setup 2", "[3] Copy To Setup 3", "[4] Copy To Setup 4",
          "[5] Copy To All"}},
        {{7},
         {"[0] No Copy", "[1] Upload All Param", "[2] Download All", "[3] Download Size Indep."}},
        {{9, 10, 11, 12},
         {"[1] Reference %", "[2] Reference UNIT", "[3] Feedback UNIT", "[4] Frequency HZ", "[5] Frequency x SCALE",
          "[6] Motor Current A", "[7] Torque %", "[8] Power KW", "[9] Power HP", "[10] Output Energy KWH",
          "[11] Motor Voltage V", "[12] DC Link Voltage V", "[13] Motor Thermal %", "[14] VLT Thermal %",
          "[15] Running Hours", "[16] Digital Input BIN", "[17] Analog Input 53 V", "[18] Analog Input 54 V",
          "[19] Analog Input 60 MA", "[20] Pulse Ref. HZ", "[21] External Ref %", "[22] Status Word HEX",
          "[23] Average Brake Energy", "[24] Actual Brake Energy", "[25] Heatsink Temp C", "[26] Alarm Word HEX",
          "[27] Control Word HEX", "[28] Warning Word 1 HEX", "[29] Warning Word 2 HEX"}},
        {{13},
         {"[0] Disable", "[1] LCP Ctrl/Open Loop", "[2] LCP + Dig Ctrl/Op.Loop", "[3] LCP Ctrl/AS P100",
          "[4] LCP + Dig Ctrl/AS P100"}},
        {{14, 15, 16, 17, 408, 412, 438, 445},
         {"[0] Disable", "[1] Enable"}},
        {{18},
         {"[0] Not Locked", "[1] Locked"}},
        {{19},
         {"[0] Auto Restart", "[1] Local=Stop", "[2] Local=Stop,Ref=0"}},
        {{100},
         {"[0] Speed Open Loop", "[1] Speed Closed Loop", "[3] Process Closed Loop", "[4] Torque Open Loop",
          "[5] Torque Control Speed"}},
        {{101},
         {"[1] H-Constant Torque", "[2] H-Var.Torq.:Low", "[3] H-Var.Torq.:Medium", "[4] H-Var.Torq.:High",
          "[5] H-Spec.Motor.Char.Act", "[6] H-VT Low W.CT-Start", "[7] H-VT Med W.CT-Start",
          "[8] H-VT High W.CT-Start", "[11] N-Constant Torque", "[12] N-Var.Torq.:Low", "[13] N-Var.Torq.:Med",
          "[14] N-Var.Torq.:High", "[15] N-Spec.Motor.Charact", "[16] N-VT Low W.CT-Start",
          "[17] N-VT Med W.CT-Start", "[18] N-VT High W.CT-Start"}},
        {{102},
         {"[18] 0.18 kW", "[25] 0.25 kW", "[37] 0.37 kW", "[55] 0.55 kW", "[75] 0.75 kW", "[110] 1.1 kW",
          "[150] 1.5 kW", "[220] 2.2 kW", "[300] 3.0 kW", "[400] 4.0 kW", "[550] 5.5 kW", "[750] 7.5 kW",
          "[1100] 11 kW", "[1500] 15 kW", "[1850] 18.5 kW", "[2200] 22 kW", "[3000] 30 kW", "[3700] 37 kW",
          "[4500] 45 kW", "[5500] 55 kW", "[7500] 75 kW", "[9000] 90 kW", "[11000] 110 kW", "[13200] 132 kW",
          "[16000] 160 kW", "[20000] 200 kW", "[25000] 250 kW"}},
        {{103},
         {"[200] 200 V", "[208] 208 V", "[220] 220 V", "[230] 230 V", "[240] 240 V", "[380] 380 V", "[400] 400 V",
          "[415] 415 V", "[440] 440 V", "[460] 460 V", "[480] 480 V", "[500] 500 V"}},
        {{104},
         {"[50] 50 Hz", "[60] 60 Hz"}},
        {{107},
         {"[0] OFF", "[1] Enable RS, XS", "[2] Enable RS"}},
        {{121},
         {"[0] DC Hold/Delay Time", "[1] DC Brake/Delay Time", "[2] Coast/Delay Time", "[3] Clockwise Operation",
          "[4] Vertical Operation"}},
        {{122},
         {"[0] Coast", "[1] DC-Hold", "[2] Motor Check", "[3] Premagnetizing"}},
        {{128},
         {"[0] No Protection", "[1] Thermistor Warn", "[2] Thermistor Fault", "[3] ETR Warning 1", "[4] ETR Trip 1",
          "[5] ETR Warning 2", "[6] ETR Trip 2", "[7] ETR Warning 3", "[8] ETR Trip 3", "[9] ETR Warning 4",
          "[10] ETR Trip 4"}},
        {{129},
         {"[0] No", "[1] Yes"}},
        {{200},
         {"[0] 132 Hz Clockwise", "[1] 132 Hz Both Direct", "[2] 1000 Hz Clockwise", "[3] 1000 Hz Both Direct"}},
        {{203},
         {"[0] Min - Max", "[1] -Min - +Max"}},
        {{206},
         {"[0] Linear", "[1] S1", "[2] S2", "[3] S3"}},
        {{214},
         {"[0] Sum", "[1] Relative", "[2] External/Preset"}},
        {{300},
         {"[0] No Operation", "[1] Reset", "[2] Stop Inverse", "[3] Enable Start Fwd", "[4] Jogging",
          "[5] Preset Ref. On", "[6] Preset Ref. Sel. LSB", "[7] Freeze Reference", "[8] Freeze Output",
          "[9] Speed Up", "[10] Setup Select LSB", "[11] Catch Up", "[12] Ramp 2", "[13] Mains Failure Inverse"}},
        {{301},
         {"[0] No Operation", "[1] Reset", "[2] Stop Inverse", "[3] Enable Start Rev", "[4] Jogging",
          "[5] Preset Ref. On", "[6] Preset Ref. MSB", "[7] Freeze Reference", "[8] Freeze Output", "[9] Speed Down",
          "[10] Setup Select MSB", "[11] Slow Down", "[12] Ramp 2", "[13] Mains Failure Inverse",
          "[23] Pulse Reference"}},
        {{302},
         {"[0] No Operation", "[1] Start", "[2] Latched Start", "[3] Enable Start Fwd"}},
        {{303},
         {"[0] No Operation", "[1] Reversing", "[2] Start Reverse", "[3] Enable Start Rev"}},
        {{304},
         {"[0] Coast Inverse", "[1] Coast & Reset Invers", "[2] QStop Inverse", "[3] DCBrake Inverse",
          "[4] Stop Inverse"}},
        {{305},
         {"[0] No Operation", "[1] Reset", "[2] Stop Inverse", "[3] Enable Start Fwd", "[4] Enable Start Rev",
          "[5] Jogging", "[6] Preset Ref. On", "[7] Preset Ref. Sel. LSB", "[8] Preset Ref. MSB",
          "[9] Freeze Reference", "[10] Freeze Output", "[11] Speed Up", "[12] Speed Down", "[13] Setup Select LSB",
          "[14] Setup Select MSB", "[15] Catch Up", "[16] Slow Down", "[17] Ramp 2", "[18] Mains Failure Inverse",
          "[28] Pulse Reference"}},
        {{306},
         {"[0] No Operation", "[1] Reset", "[2] Stop Inverse", "[3] Enable Start Fwd", "[4] Jogging",
          "[5] Preset Ref. On", "[6] Preset Ref. Sel. LSB", "[7] Freeze Reference", "[8] Freeze Output",
          "[9] Speed Up", "[10] Setup Select LSB", "[11] Setup MSB/Speed Up", "[12] Catch Up", "[13] Ramp 2",
          "[14] Mains Failure Inverse", "[24] Encoder Input 2"}},
        {{307},
         {"[0] No Operation", "[1] Reset", "[2] Stop Inverse", "[3] Enable Start Rev", "[4] Jogging",
          "[5] Preset Ref. On", "[6] Preset Ref. MSB", "[7] Freeze Reference", "[8] Freeze Output", "[9] Speed Down",
          "[10] Setup Select MSB", "[11] Setup LSB/Speed Down", "[12] Slow Down", "[13] Ramp 2",
          "[14] Mains Failure Inverse", "[24] Pulse Feedback", "[25] Encoder Input 2"}},
        {{308},
         {"[0] No Operation", "[1] Reference", "[2] Feedback", "[3] Torque Limit Ctrl", "[4] Thermistor Input"}},
        {{311},
         {"[0] No Operation", "[1] Reference", "[2] Torque Limit Ctrl", "[3] Thermistor Input",
          "[4] Relative Reference", "[5] Max. Torque Freq."}},
        {{314},
         {"[0] No Operation", "[1] Reference", "[2] Feedback", "[3] Torque Limit Ctrl", "[4] Relative Reference"}},
        {{318},
         {"[0] Off", "[1] Freeze Output Freq.", "[2] Stop", "[3] Jogging", "[4] Max Speed", "[5] Stop and Trip"}},
        {{319, 321},
         {"[0] No Operation", "[1] Control Ready", "[2] Unit Ready", "[3] Unit Ready/Rem Ctrl",
          "[4] Enable/No Warning", "[5] VLT Running", "[6] Running/No Warning", "[7] Run In Range/No Warn",
          "[8] Run On Ref/No Warn", "[9] Alarm", "[10] Alarm Or Warning", "[11] Torque Limit",
          "[12] Out Of Current Range", "[13] Above Current Low", "[14] Below Current High", "[15] Out Of Freq Range",
          "[16] Above Frequency Low", "[17] Below Frequency High", "[18] Out Of FDBK Range", "[19] Above FDBK Low",
          "[20] Below FDBK High", "[21] Thermal Warning", "[22] Ready & No Therm Warn",
          "[23] Rem RDY & No Therm Warn", "[24] RDY No Over/Undervol", "[25] Reverse", "[26] Bus Ok",
          "[27] Reserved", "[28] Brake No Warning", "[29] Brake RDY No Fault", "[30] Brake Fault IGBT",
          "[31] Relay 123", "[32] Reserved", "[33] Reserved", "[34] Reserved", "[35] Reserved",
          "[36] 0-100 Hz=0-20mA", "[37] 0-100 Hz=4-20mA", "[38] 0-100 Hz=0-32000p", "[39] 0-FMax=0-20mA",
          "[40] 0-FMax=4-20mA", "[41] 0-FMax=0-32000p", "[42] RefMin-Max=0-20mA", "[43] RefMin-Max=4-20mA",
          "[44] RefMin-Max=0-32000p", "[45] FBMin-Max=0-20mA", "[46] FBMin-Max=4-20mA", "[47] FBMin-Max=0-32000p",
          "[48] 0-IMax=0-20mA", "[49] 0-IMax=4-20mA", "[50] 0-IMax=0-32000p", "[51] 0-TLim=0-20mA",
          "[52] 0-TLim=4-20mA", "[53] 0-TLim=0-32000p", "[54] 0-TMax=0-20mA", "[55] 0-TMax=4-20mA",
          "[56] 0-TMax=0-32000p", "[57] 0-KWMax=0-20mA", "[58] 0-KWMax=4-20mA", "[59] 0-KWMax=0-32000p"}},
        {{323, 326}, {"[32] Mech. Brake Control", "[33] Ctrl Word Bit 11/12"}},  // after 319's first 32
        {{329},
         {"[0] 128", "[1] 256", "[2] 512", "[3] 1024", "[4] 2048", "[5] 4096"}},
        {{400},
         {"[0] Off", "[1] Resistor", "[2] OverVoltage Control", "[3] OverVolt Ctrl. & Stop"}},
        {{403, 404},
         {"[0] Off", "[1] Warning", "[2] Trip"}},
        {{405},
         {"[0] Manual Reset", "[1] Automatic x 1", "[2] Automatic x 2", "[3] Automatic x 3", "[4] Automatic x 4",
          "[5] Automatic x 5", "[6] Automatic x 6", "[7] Automatic x 7", "[8] Automatic x 8", "[9] Automatic x 9",
          "[10] Automatic x 10"}},
        {{407},
         {"[0] No Function", "[1] Control Ramp Down", "[2] Ctrl. Ramp Down-Trip", "[3] Coasting",
          "[4] Kinetic Backup"}},
        {{413},
         {"[0] Off", "[1] On"}},
        {{416},
         {"[0] No Unit", "[1] %", "[2] PPM", "[3] RPM", "[4] bar", "[5] Cycle/Min", "[6] Pulse/s", "[7] Units/s",
          "[8] Units/Min", "[9] Units/h", "[10] °C", "[11] Pa", "[12] I/s", "[13] m3/s", "[14] l/Min", "[15] m3/Min",
          "[16] l/h", "[17] m3/h", "[18] kg/s", "[19] kg/Min", "[20] kg/h", "[21] t/Min", "[22] t/h", "[23] m",
          "[24] Nm", "[25] m/s", "[26] m/Min", "[27] °F", "[28] in wg", "[29] gal/s", "[30] ft3/h", "[31] gal/Min",
          "[32] ft3/Min", "[33] gal/h", "[34] ft3/h", "[35] lb/s", "[36] lb/Min", "[37] lb/h", "[38] lb ft",
          "[39] ft/s", "[40] ft/Min"}},
        {{437},
         {"[0] Normal", "[1] Inverse"}},
        {{446},
         {"[0] 60° AVM", "[1] SFAVM"}},
        {{501},
         {"[0] 300 Baud", "[1] 600 Baud", "[2] 1200 Baud", "[3] 2400 Baud", "[4] 4800 Baud", "[5] 9600 Baud"}},
        {{502, 503, 504, 505, 506, 507, 508},
         {"[0] Digital Input", "[1] Serial Port", "[2] Logic And", "[3] Logic Or"}},
        {{512},
         {"[0] ProfiDrive", "[1] Danfoss"}},
        {{514},
         {"[0] Off", "[1] Freeze Output", "[2] Stop", "[3] Jogging", "[4] Max Speed", "[5] Stop And Trip"}},
        };
        // The relays' list begins with the 32 entries "[0] No Operation" .. "[31] Relay 123" of 319.
        std::vector<const char*>* relays = nullptr;
        // Both pointers refer to vectors inside r, so r must not gain or lose rows between the
        // search and the insert.
        const std::vector<const char*>* outputs = nullptr;
        for (ChoiceListRow& row : r) {
            // Rows are recognised by their first number only. 319 must stay in front of 321, and
            // 323 in front of 326, or the pointer stays null and the insert below has nothing to
            // work on.
            if (row.numbers.front() == 319) outputs = &row.entries;
            if (row.numbers.front() == 323) relays = &row.entries;
        }
        // Puts entries 0 to 31 in front of the relays' own two, which makes 34, with "[32] Mech.
        // Brake Control" at position 32. The "[32] Reserved" of 319 is left behind, so the number
        // 32 occurs once. Only the pointers are copied; the literals they point to last as long as
        // the program.
        relays->insert(relays->begin(), outputs->begin(), outputs->begin() + 32);
        return r;
    }();
    return rows;
}

// The values in params matter for 329 alone; for other parameters the list follows from the
// number. The page passes the first three characters of a row's name as sParam.
QStringList ChoiceList(const QString& sParam, const DriveParameters& params) {
    const int number = ExactParameterNumber(sParam);
    if (number < 0) return {};
    // The row of 329 is in the table whatever the field holds, so without this test a pulse count
    // such as 1024 would be offered six entries of which none is its value.
    if (number == 329 && !EncoderIsIndex(params)) return {};
    const ChoiceListRow* row = RowOf(ChoiceListRows(), number);
    QStringList list;
    // A number without a row, as a numeric parameter has, ends here with the empty list.
    if (!row) return list;
    // The literals are UTF-8 and some are not plain ASCII: read as Latin-1, the degree sign in
    // "[10] °C" would become two characters.
    for (const char* e : row->entries) list << QString::fromUtf8(e);
    return list;
}

// The page opens the text box on true and the combo box on false. False does not promise a list: a
// text that is no parameter number gives false here and an empty ChoiceList as well.
bool CheckParameterTextField(const QString& sParam, const DriveParameters& params) {
    const int number = ExactParameterNumber(sParam);
    // 329 is answered before the general test because its number alone does not decide it: with 5
    // in the field the result is false, with 1024 it is true.
    if (number == 329) return !EncoderIsIndex(params);
    // The sign is tested first, so a text that gave no number is never looked up.
    return number >= 0 && NumericParameterOf(number) != nullptr;
}

// Takes the first entry that matches and does no rounding: 3 in the list of 100 gives "[3] Process
// Closed Loop", while 2 or 2.5 gives the empty string.
QString ChoiceEntry(const QStringList& list, double value) {
    for (const QString& entry : list) {
        int32_t k = 0;
        // The comparison counts only when a number was read. Otherwise k would still be 0, and an
        // unreadable entry would pass for the value 0. An int32_t converts to double exactly, so
        // whole values compare without loss.
        if (ChoiceNumber(entry, &k) && k == value) return entry;
    }
    return QString();
}

// For "[12] Ramp 2" the "]" is at 3, the text before it is "[12", and dropping the "[" leaves
// "12", hence 12. A missing "[" is accepted: "12] x" gives 12 too. The pointer may be null when
// only the test is wanted.
bool ChoiceNumber(const QString& entry, int32_t* number) {
    // The first "]" ends the number, so brackets later in the label have no effect.
    const int close = entry.indexOf(QLatin1Char(']'));
    if (close < 0) return false;
    QString part = entry.left(close);
    const int open = part.indexOf(QLatin1Char('['));
    if (open >= 0) part = part.mid(open + 1);
    bool ok = false;
    // The conversion fails on an empty part, as in "[] x", on letters, and on a number too large
    // for 32 bits.
    const int32_t k = part.toInt(&ok);
    // Written only on success, so after a false result the caller's variable still holds what it
    // held before.
    if (ok && number) *number = k;
    return ok;
}

}  // namespace drivepage
