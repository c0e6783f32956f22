/*
 * Describes the ControlInfo record by one table of fields and moves the record to and from its
 * packed form by walking that table. Each row carries a pointer to its member, and the type of
 * that pointer picks the read or write call, so writer and reader share one layout. A second table
 * ties each control kind to its stored text and its caption; KindOf turns a record's child type
 * into the kind that the predicates take. The rest supplies the choice lists and the 1-based
 * access to an array of records.
 */
#include "records/controlinfo.h"

#include "common/vberror.h"
#include "common/vbtext.h"

namespace records {

// Assignment fits the text to the field's own width and leaves the fill character to FixedText's
// default; SetRaw names NUL instead.
FixedField& FixedField::operator=(const QString& s) {
    text_ = vb::FixedText(s, Width());
    return *this;
}

QString FixedField::Trimmed() const { return vb::TrimFixed(text_); }

// Cuts at the first NUL and leaves blanks alone: "AB", two blanks and then NULs gives "AB" with
// its two blanks. A text without a NUL comes back whole, one that starts with a NUL comes back
// empty.
QString FixedField::FileText() const {
    const int nul = static_cast<int>(text_.indexOf(QChar(0)));
    return nul < 0 ? text_ : text_.left(nul);
}

void FixedField::SetRaw(const QString& raw) { text_ = vb::FixedText(raw, Width(), QChar(0)); }

// Never returns. The index operators rely on that, because their next line uses the index
// unconditionally.
void RaiseSubscript() { throw common::VbError::MakeSubscript(); }

namespace {

using T = FieldType;
using R = ControlInfo;

// name, type, element width, count, packed offset, screen-file default; the key is the name.
#define FIELD(name, type, width, count, offset, def) \
    ControlInfoField { #name, type, width, count, offset, #name, def, false, &R::name }
// For members that have a place in the packed form but no key. Their key is nullptr, so code that
// walks the table for keys has to test for it first.
#define NOKEY(name, type, width, count, offset) \
    ControlInfoField { #name, type, width, count, offset, nullptr, "", false, &R::name }

// Row order is the byte layout: WritePacked and ReadPacked go through the rows in turn and do not
// look at the offset column. Each offset is the previous one plus width times count, as in 630 + 4
// * 20 = 710, and the last row ends at 3336 + 500 = 3836. A row inserted in the middle shifts
// everything behind it. DataSetDescription is spelled out because FIELD fixes the flag before the
// member pointer at false. With fewer rows than kControlInfoFieldCount the code still compiles,
// leaving value-initialised rows at the end.
const std::array<ControlInfoField, kControlInfoFieldCount> kFields{{
    FIELD(Appearance, T::Integer, 2, 1, 0, "0"),
    FIELD(Behavior0, T::Integer, 2, 1, 2, "0"),
    FIELD(Behavior1, T::Integer, 2, 1, 4, "0"),
    FIELD(Behavior2, T::Integer, 2, 1, 6, "0"),
    FIELD(ContainerBorderStyle, T::Integer, 2, 1, 8, "2"),
    FIELD(Orientation, T::Integer, 2, 1, 10, "0"),
    FIELD(Style, T::Integer, 2, 1, 12, "0"),
    FIELD(Left, T::Single, 4, 1, 14, "0"),
    FIELD(Top, T::Single, 4, 1, 18, "0"),
    FIELD(Width, T::Single, 4, 1, 22, "0"),
    FIELD(Height, T::Single, 4, 1, 26, "0"),
    FIELD(FontName, T::Text, 50, 1, 30, "Arial"),
    FIELD(FontSize, T::Single, 4, 1, 80, "16"),
    FIELD(FontBold, T::Boolean, 2, 1, 84, "False"),
    FIELD(FontItalic, T::Boolean, 2, 1, 86, "False"),
    FIELD(ChildType, T::Text, 50, 1, 88, "0"),
    FIELD(ChildIndex, T::Integer, 2, 1, 138, "0"),
    FIELD(ContainerIndex, T::Integer, 2, 1, 140, "0"),
    FIELD(PictureState1, T::Text, 100, 1, 142, "0"),
    FIELD(PictureState2, T::Text, 100, 1, 242, "0"),
    FIELD(PictureState3, T::Text, 100, 1, 342, "0"),
    FIELD(ContainerInfoGood, T::Boolean, 2, 1, 442, "0"),
    FIELD(Description, T::Text, 100, 1, 444, "Morvanel Control"),
    FIELD(AlarmWhen, T::Integer, 2, 1, 544, "0"),
    FIELD(Signal, T::Integer, 2, 1, 546, "0"),
    FIELD(Type, T::Integer, 2, 1, 548, "0"),
    FIELD(Voltage, T::Integer, 2, 1, 550, "0"),
    FIELD(LowValue, T::Long, 4, 1, 552, "0"),
    FIELD(LowAlarm, T::Long, 4, 1, 556, "5000"),
    FIELD(HighAlarm, T::Long, 4, 1, 560, "8000"),
    FIELD(HighValue, T::Long, 4, 1, 564, "10000"),
    FIELD(LowAlarmColor, T::Long, 4, 1, 568, "&H0000FFFF"),
    FIELD(LowAlarmColorOff, T::Long, 4, 1, 572, "&H00008080&"),
    FIELD(NormalColor, T::Long, 4, 1, 576, "&H80000004"),
    FIELD(NormalColorOff, T::Long, 4, 1, 580, "&H00008000&"),
    FIELD(HighAlarmColor, T::Long, 4, 1, 584, "&H000000FF"),
    FIELD(HighAlarmColorOff, T::Long, 4, 1, 588, "&H00000080&"),
    FIELD(BackColor, T::Long, 4, 1, 592, "&H000000FF"),
    FIELD(ForeColor, T::Long, 4, 1, 596, "&H000000FF"),
    FIELD(FloodColor, T::Long, 4, 1, 600, "16711680"),
    FIELD(OnColor, T::Long, 4, 1, 604, "255"),
    FIELD(ButtonColor, T::Long, 4, 1, 608, "255"),
    FIELD(Invert, T::Integer, 2, 1, 612, "0"),
    FIELD(LowAlarmAction, T::Integer, 2, 1, 614, "0"),
    FIELD(HighAlarmAction, T::Integer, 2, 1, 616, "0"),
    FIELD(DataPointNumber, T::Long, 4, 1, 618, "0"),
    FIELD(DataSetNumber, T::Integer, 2, 1, 622, "0"),
    FIELD(NumDataPoints, T::Long, 4, 1, 624, "5"),
    FIELD(NumDataSets, T::Integer, 2, 1, 628, "1"),
    FIELD(DataSetColor, T::Long, 4, 20, 630, "255"),
    FIELD(DataSetLineWidth, T::Integer, 2, 20, 710, "1"),
    FIELD(DataSetLineStyle, T::Integer, 2, 20, 750, "0"),
    FIELD(DataSetStyle, T::Integer, 2, 20, 790, "0"),
    FIELD(DataSetLow, T::Single, 4, 20, 830, "0"),
    FIELD(DataSetHigh, T::Single, 4, 20, 910, "0"),
    ControlInfoField{"DataSetDescription", T::Text, 100, 20, 990, "DataSetDescription", "Signal ", true,
                     &R::DataSetDescription},
    FIELD(DataSetSignal, T::Integer, 2, 20, 2990, "0"),
    FIELD(DataSetType, T::Integer, 2, 20, 3030, "0"),
    FIELD(DataSetVoltage, T::Integer, 2, 20, 3070, "0"),
    FIELD(DataSetInvert, T::Integer, 2, 20, 3110, "0"),
    FIELD(DataRevColor, T::Long, 4, 1, 3150, "16777215"),
    FIELD(DrawXGrid, T::Boolean, 2, 1, 3154, "False"),
    FIELD(DrawYGrid, T::Boolean, 2, 1, 3156, "False"),
    FIELD(NumSignals, T::Integer, 2, 1, 3158, "0"),
    FIELD(NumXGridLines, T::Integer, 2, 1, 3160, "9"),
    FIELD(NumYGridLines, T::Integer, 2, 1, 3162, "9"),
    FIELD(XGridColor, T::Long, 4, 1, 3164, "16777215"),
    FIELD(YGridColor, T::Long, 4, 1, 3168, "16777215"),
    FIELD(YMax, T::Long, 4, 1, 3172, "10000"),
    FIELD(YMin, T::Long, 4, 1, 3176, "0"),
    FIELD(XMax, T::Long, 4, 1, 3180, "1000"),
    FIELD(XMin, T::Long, 4, 1, 3184, "0"),
    FIELD(TrackYTicColor, T::Long, 4, 1, 3188, "16777215"),
    FIELD(TrackXTicColor, T::Long, 4, 1, 3192, "16777215"),
    FIELD(TrackBackColor, T::Long, 4, 1, 3196, "16777215"),
    FIELD(TrackBackPicture, T::Text, 100, 1, 3200, ""),
    FIELD(TrackXTics, T::Integer, 2, 1, 3300, "0"),
    FIELD(TrackYTics, T::Integer, 2, 1, 3302, "0"),
    FIELD(Unit, T::Text, 10, 1, 3304, "x 1000"),
    FIELD(Delta, T::Integer, 2, 1, 3314, "1"),
    FIELD(GaugeType, T::Integer, 2, 1, 3316, "0"),
    FIELD(ShowWarning, T::Boolean, 2, 1, 3318, "False"),
    FIELD(ShowDanger, T::Boolean, 2, 1, 3320, "False"),
    NOKEY(CurrentValue, T::Single, 4, 1, 3322),
    FIELD(OwnsOutput2, T::Boolean, 2, 1, 3326, "&H000000FF"),
    FIELD(OwnsOutput3, T::Boolean, 2, 1, 3328, "&H000000FF"),
    FIELD(AlarmAction0, T::Integer, 2, 1, 3330, "0"),
    FIELD(AlarmAction1, T::Integer, 2, 1, 3332, "0"),
    FIELD(AlarmAction2, T::Integer, 2, 1, 3334, "0"),
    NOKEY(Reserved, T::Text, 500, 1, 3336),
}};

#undef FIELD
#undef NOKEY

}  // namespace

const std::array<ControlInfoField, kControlInfoFieldCount>& ControlInfoFields() { return kFields; }

// Compares the name, not the key, exactly and with case, so CurrentValue and Reserved are found
// although they have no key. The pointer leads into the static table and is not to be freed.
const ControlInfoField* FindControlInfoField(const QString& name) {
    for (const ControlInfoField& f : kFields)
        if (name == QLatin1String(f.name)) return &f;
    return nullptr;
}

void WritePacked(RecordWriter& w, const ControlInfo& r) {
    for (const ControlInfoField& f : kFields) {
        // The variant in f.ref selects the lambda, not the row's type column. A member type added
        // to the variant needs a lambda here and in ReadPacked, otherwise the visit does not
        // compile.
        std::visit(Overloaded{
                       [&](int16_t R::*m) { w.Int16(r.*m); },
                       [&](int32_t R::*m) { w.Int32(r.*m); },
                       [&](float R::*m) { w.Single(r.*m); },
                       [&](bool R::*m) { w.Bool(r.*m); },
                       [&](FixedField R::*m) { w.Text((r.*m).Raw(), f.width, '\0'); },
                       [&](SetArray<int16_t> R::*m) {
                           // Set arrays are indexed from 1, and the loop runs to kDataSets rather
                           // than the row's count, so the two must agree for the offsets to hold.
                           for (int k = 1; k <= kDataSets; ++k) w.Int16((r.*m)(k));
                       },
                       [&](SetArray<int32_t> R::*m) {
                           for (int k = 1; k <= kDataSets; ++k) w.Int32((r.*m)(k));
                       },
                       [&](SetArray<float> R::*m) {
                           for (int k = 1; k <= kDataSets; ++k) w.Single((r.*m)(k));
                       },
                       [&](SetArray<FixedField> R::*m) {
                           // The elements lie back to back: with width 100 from offset 990,
                           // element 3 starts at 990 + 2 * 100 = 1190. Raw() passes the stored
                           // text on without trimming it.
                           for (int k = 1; k <= kDataSets; ++k) w.Text((r.*m)(k).Raw(), f.width, '\0');
                       },
                   },
                   f.ref);
    }
}

// Takes the values in the order WritePacked puts them out and overwrites every field in the table.
// The function reports nothing itself; whether the block was long enough has to be asked of the
// reader afterwards.
void ReadPacked(RecordReader& rd, ControlInfo& r) {
    for (const ControlInfoField& f : kFields) {
        std::visit(Overloaded{
                       [&](int16_t R::*m) { r.*m = rd.Int16(); },
                       [&](int32_t R::*m) { r.*m = rd.Int32(); },
                       [&](float R::*m) { r.*m = rd.Single(); },
                       [&](bool R::*m) { r.*m = rd.Bool(); },
                       [&](FixedField R::*m) { (r.*m).SetRaw(rd.Text(f.width)); },
                       [&](SetArray<int16_t> R::*m) {
                           for (int k = 1; k <= kDataSets; ++k) (r.*m)(k) = rd.Int16();
                       },
                       [&](SetArray<int32_t> R::*m) {
                           for (int k = 1; k <= kDataSets; ++k) (r.*m)(k) = rd.Int32();
                       },
                       [&](SetArray<float> R::*m) {
                           for (int k = 1; k <= kDataSets; ++k) (r.*m)(k) = rd.Single();
                       },
                       [&](SetArray<FixedField> R::*m) {
                           // SetRaw instead of assignment, so that the text is fitted with NUL as
                           // the fill character, the same one WritePacked passes.
                           for (int k = 1; k <= kDataSets; ++k) (r.*m)(k).SetRaw(rd.Text(f.width));
                       },
                   },
                   f.ref);
    }
}

// ---- Kinds ----

namespace {
struct KindRow {
    ControlKind kind;
    const char* text;
    const char* caption;
};
// The second column is what KindOf compares with a record's child type, so changing one makes
// records saved with the old text Unknown; captions can change freely in this respect. "RPM Graph"
// is stored with a blank, unlike its enumerator. Unknown has no row, which is why KindText and
// KindCaption return a null string for it.
const KindRow kKinds[kControlKindCount] = {
    {ControlKind::Label, "Label", "Label"},
    {ControlKind::LCD, "LCD", "LCD"},
    {ControlKind::LED, "LED", "LED"},
    {ControlKind::Car, "Car", "Car Gauge"},
    {ControlKind::Text, "Text", "Text"},
    {ControlKind::Prog1, "Prog1", "Flood Progress Bar"},
    {ControlKind::Prog2, "Prog2", "Volume Progress Bar"},
    {ControlKind::Prog3, "Prog3", "Segmented Progress Bar"},
    {ControlKind::PilotLight, "PilotLight", "Pilot Light"},
    {ControlKind::PilotLightSql, "PilotLightSql", "Square Pilot Light"},
    {ControlKind::PilotLight3D, "PilotLight3D", "3D Pilot Light"},
    {ControlKind::PushButton, "PushButton", "3D Push Button"},
    {ControlKind::Toggle, "Toggle", "Toggle Switch"},
    {ControlKind::StripChart, "StripChart", "Strip Chart"},
    {ControlKind::RPMGraph, "RPM Graph", "RPM Graph"},
};

// Both ends are included: "Input ", 1, 3 gives Input 1, Input 2 and Input 3. With first above last
// the list is empty.
QStringList Channels(const char* prefix, int first, int last) {
    QStringList out;
    for (int n = first; n <= last; ++n) out << QLatin1String(prefix) + QString::number(n);
    return out;
}
}  // namespace

QString KindText(ControlKind k) {
    for (const KindRow& row : kKinds)
        if (row.kind == k) return QLatin1String(row.text);
    return QString();
}

ControlKind KindOf(const QString& childType) {
    // A child type comes from a fixed-width field, so its padding has to go before the exact
    // comparison. The table default "0" matches no row and gives Unknown.
    const QString t = vb::TrimFixed(childType);
    for (const KindRow& row : kKinds)
        if (t == QLatin1String(row.text)) return row.kind;
    return ControlKind::Unknown;
}

QString KindCaption(ControlKind k) {
    for (const KindRow& row : kKinds)
        if (row.kind == k) return QLatin1String(row.caption);
    return QString();
}

bool IsPilotLight(ControlKind k) {
    return k == ControlKind::PilotLight || k == ControlKind::PilotLightSql || k == ControlKind::PilotLight3D;
}
bool IsSwitch(ControlKind k) { return k == ControlKind::PushButton || k == ControlKind::Toggle; }
bool IsPictureKind(ControlKind k) { return IsPilotLight(k) || IsSwitch(k); }
bool IsProgressBar(ControlKind k) { return k == ControlKind::Prog1 || k == ControlKind::Prog2 || k == ControlKind::Prog3; }
// Defined by exclusion, so a kind added later counts as having a display element unless
// IsPictureKind names it. Unknown needs its own test because it is no picture kind either.
bool HasDisplayElement(ControlKind k) { return k != ControlKind::Unknown && !IsPictureKind(k); }

QStringList AlarmActionTexts() { return {"NONE", "STOP", "OUTPUT 2", "OUTPUT 3"}; }
QStringList SignalSourceTexts() {
    return Channels("Channel ", 0, 7) + QStringList{"Cycle Position", "Test Position", "Actual RPM", "Current",
                                                     "Horse Power", "Voltage", "HeatSink Temp.", "Commanded RPM",
                                                     "Elapsed Cycle Time"};
}
// Lacks the two positions and the elapsed time of SignalSourceTexts, so indexes are not
// interchangeable behind the channels: "Actual RPM" is 8 here and 10 there.
QStringList StripSignalTexts() {
    return Channels("Channel ", 0, 7) +
           QStringList{"Actual RPM", "Current", "Horse Power", "Voltage", "HeatSink Temp.", "Commanded RPM"};
}
// The inputs and outputs come first, so "Channel 0" has index 6 here, not 0 as in the two lists
// above.
QStringList PilotLightSignalTexts() {
    return Channels("Input ", 1, 3) + Channels("Output ", 1, 3) + Channels("Channel ", 0, 7);
}
QStringList SwitchOutputTexts() { return Channels("Output ", 1, 3); }
QStringList SignalTypeTexts() { return {"UNIPOLAR", "BIPOLAR"}; }
// The argument is an index into SignalTypeTexts: 1 is BIPOLAR, and any other value gets the
// unipolar ranges. Index 2 exists only in the unipolar list, so a range chosen there may not fit
// after a change of type.
QStringList VoltageRangeTexts(int signalType) {
    if (signalType == 1) return {"-10 - 10 Volts", "-5 - 5 Volts"};
    return {"0-10 Volts", "0-5 Volts", "1-6 Volts"};
}
QStringList TicPlacementTexts() { return {"None", "Near", "Far", "Both"}; }
QStringList StripLineStyleTexts() { return {"Solid", "Dash", "Dot", "DashDot", "DashDotDot"}; }
QStringList PilotLightBehaviorTexts() { return {"Solid", "Flash"}; }
QStringList SwitchBehaviorTexts() { return {"Maintain", "Momentary"}; }
QStringList OrientationTexts() { return {"Horizontal", "Vertical"}; }
QStringList YesNoTexts() { return {"NO", "YES"}; }

// ---- Arrays ----

void ControlArray::Resize(int n) { records_.resize(static_cast<size_t>(n < 0 ? 0 : n)); }

ControlInfo& ControlArray::operator()(int k) {
    // Valid indexes run from 1 to Count(), so an empty array raises for every k. The check has to
    // precede the cast, since k = 0 would turn -1 into a huge size_t.
    if (k < 1 || k > Count()) RaiseSubscript();
    return records_[static_cast<size_t>(k - 1)];
}

const ControlInfo& ControlArray::operator()(int k) const {
    // Same bounds as the non-const operator; a change to one has to be made in both.
    if (k < 1 || k > Count()) RaiseSubscript();
    return records_[static_cast<size_t>(k - 1)];
}

}  // namespace records
