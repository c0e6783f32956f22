#pragma once
// ControlInfo: the record of one test-screen item, its table of 90 fields (screen-file key, default,
// packed offset), the packed 3836-byte form stored in cycle data files, and the item enumerations.
#include "records/binaryrecord.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace records {

// A fixed-length text field: always exactly Width() characters. Never assigned it holds NULs;
// an assignment cuts or pads with blanks.
class FixedField {
public:
    FixedField() = default;
    explicit FixedField(int width) : text_(width, QChar(0)) {}
    FixedField& operator=(const QString& s);
    int Width() const { return static_cast<int>(text_.size()); }
    // The whole field, padding included.
    const QString& Raw() const { return text_; }
    // Without trailing blanks and NULs (how readers compare the field).
    QString Trimmed() const;
    // The text up to the first NUL: what a screen file holds for the field.
    QString FileText() const;
    bool operator==(const FixedField& o) const { return text_ == o.text_; }
    // Sets the raw content (cut or NUL-padded to the width); for record readers.
    void SetRaw(const QString& raw);

private:
    QString text_;
};

// A field of 20 elements indexed 1 to 20; a subscript outside raises VbError 9.
template <typename T>
class SetArray {
public:
    static constexpr int kCount = 20;
    SetArray() = default;
    explicit SetArray(const T& fill) { items_.fill(fill); }
    T& operator()(int k);
    const T& operator()(int k) const;
    bool operator==(const SetArray& o) const { return items_ == o.items_; }

private:
    std::array<T, kCount> items_{};
};

constexpr int kDataSets = 20;
// The items a test screen may hold.
constexpr int kMaxScreenItems = 400;

struct ControlInfo {
    int16_t Appearance = 0;
    int16_t Behavior0 = 0;
    int16_t Behavior1 = 0;
    int16_t Behavior2 = 0;
    int16_t ContainerBorderStyle = 0;
    int16_t Orientation = 0;
    int16_t Style = 0;
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
    FixedField FontName{50};
    float FontSize = 0;
    bool FontBold = false;
    bool FontItalic = false;
    FixedField ChildType{50};
    int16_t ChildIndex = 0;
    int16_t ContainerIndex = 0;
    FixedField PictureState1{100};
    FixedField PictureState2{100};
    FixedField PictureState3{100};
    bool ContainerInfoGood = false;
    FixedField Description{100};
    int16_t AlarmWhen = 0;
    int16_t Signal = 0;
    int16_t Type = 0;
    int16_t Voltage = 0;
    int32_t LowValue = 0;
    int32_t LowAlarm = 0;
    int32_t HighAlarm = 0;
    int32_t HighValue = 0;
    int32_t LowAlarmColor = 0;
    int32_t LowAlarmColorOff = 0;
    int32_t NormalColor = 0;
    int32_t NormalColorOff = 0;
    int32_t HighAlarmColor = 0;
    int32_t HighAlarmColorOff = 0;
    int32_t BackColor = 0;
    int32_t ForeColor = 0;
    int32_t FloodColor = 0;
    int32_t OnColor = 0;
    int32_t ButtonColor = 0;
    int16_t Invert = 0;
    int16_t LowAlarmAction = 0;
    int16_t HighAlarmAction = 0;
    int32_t DataPointNumber = 0;
    int16_t DataSetNumber = 0;
    int32_t NumDataPoints = 0;
    int16_t NumDataSets = 0;
    SetArray<int32_t> DataSetColor;
    SetArray<int16_t> DataSetLineWidth;
    SetArray<int16_t> DataSetLineStyle;
    SetArray<int16_t> DataSetStyle;
    SetArray<float> DataSetLow;
    SetArray<float> DataSetHigh;
    SetArray<FixedField> DataSetDescription{FixedField(100)};
    SetArray<int16_t> DataSetSignal;
    SetArray<int16_t> DataSetType;
    SetArray<int16_t> DataSetVoltage;
    SetArray<int16_t> DataSetInvert;
    int32_t DataRevColor = 0;
    bool DrawXGrid = false;
    bool DrawYGrid = false;
    int16_t NumSignals = 0;
    int16_t NumXGridLines = 0;
    int16_t NumYGridLines = 0;
    int32_t XGridColor = 0;
    int32_t YGridColor = 0;
    int32_t YMax = 0;
    int32_t YMin = 0;
    int32_t XMax = 0;
    int32_t XMin = 0;
    int32_t TrackYTicColor = 0;
    int32_t TrackXTicColor = 0;
    int32_t TrackBackColor = 0;
    FixedField TrackBackPicture{100};
    int16_t TrackXTics = 0;
    int16_t TrackYTics = 0;
    FixedField Unit{10};
    int16_t Delta = 0;
    int16_t GaugeType = 0;
    bool ShowWarning = false;
    bool ShowDanger = false;
    float CurrentValue = 0;
    bool OwnsOutput2 = false;
    bool OwnsOutput3 = false;
    int16_t AlarmAction0 = 0;
    int16_t AlarmAction1 = 0;
    int16_t AlarmAction2 = 0;
    FixedField Reserved{500};

    bool operator==(const ControlInfo&) const = default;
};

constexpr int kControlInfoPackedSize = 3836;
constexpr int kControlInfoFieldCount = 90;

void WritePacked(RecordWriter& w, const ControlInfo& r);
void ReadPacked(RecordReader& rd, ControlInfo& r);

// ---- The field table ----

enum class FieldType { Integer, Long, Single, Boolean, Text };

using FieldRef = std::variant<int16_t ControlInfo::*, int32_t ControlInfo::*, float ControlInfo::*, bool ControlInfo::*,
                              FixedField ControlInfo::*, SetArray<int16_t> ControlInfo::*,
                              SetArray<int32_t> ControlInfo::*, SetArray<float> ControlInfo::*,
                              SetArray<FixedField> ControlInfo::*>;

struct ControlInfoField {
    const char* name;
    FieldType type;
    int width;          // packed bytes of one element (text: its length)
    int count;          // 1, or 20 for the data-set fields
    int offset;         // packed offset of element 1
    const char* key;    // screen-file key (a data-set key is key + " " + k); nullptr: not in screen files
    const char* def;    // the screen-file reader's default ("" for none)
    bool defPlusSet;    // the default is def followed by the data-set number
    FieldRef ref;
};

// Visitors of a FieldRef: std::visit(Overloaded{[&](int16_t ControlInfo::*m) {...}, ...}, field.ref).
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// The 90 fields in record order.
const std::array<ControlInfoField, kControlInfoFieldCount>& ControlInfoFields();
// The field of that name, or nullptr.
const ControlInfoField* FindControlInfoField(const QString& name);

// ---- Item kinds and enumerations ----

// The 15 kinds (the ChildType texts) in the tool box order of their captions.
enum class ControlKind {
    Label, LCD, LED, Car, Text, Prog1, Prog2, Prog3, PilotLight, PilotLightSql, PilotLight3D, PushButton, Toggle,
    StripChart, RPMGraph, Unknown
};
constexpr int kControlKindCount = 15;
// The ChildType text of a kind ("RPM Graph" for RPMGraph); empty for Unknown.
QString KindText(ControlKind k);
// The kind of a ChildType text, trailing blanks and NULs ignored; Unknown when none matches exactly.
ControlKind KindOf(const QString& childType);
inline ControlKind KindOf(const ControlInfo& r) { return KindOf(r.ChildType.Raw()); }
// The tool box caption of a kind ("Car Gauge", "Flood Progress Bar", ...).
QString KindCaption(ControlKind k);
// Kinds shown by a display element of their own (all but the lights, buttons and toggles).
bool HasDisplayElement(ControlKind k);
bool IsPilotLight(ControlKind k);
bool IsSwitch(ControlKind k);  // PushButton, Toggle
bool IsPictureKind(ControlKind k);
bool IsProgressBar(ControlKind k);  // Prog1, Prog2, Prog3

enum AlarmAction : int16_t { AlarmNone = 0, AlarmStop = 1, AlarmOutput2 = 2, AlarmOutput3 = 3 };

// The texts of the enumerations, in list order (position = stored value).
QStringList AlarmActionTexts();       // "NONE", "STOP", "OUTPUT 2", "OUTPUT 3"
QStringList SignalSourceTexts();      // "Channel 0" .. "Channel 7", "Cycle Position", ... "Elapsed Cycle Time"
QStringList StripSignalTexts();       // "Channel 0" .. "Channel 7", "Actual RPM" .. "Commanded RPM"
QStringList PilotLightSignalTexts();  // "Input 1" .. "Input 3", "Output 1" .. "Output 3", "Channel 0" .. "Channel 7"
QStringList SwitchOutputTexts();      // "Output 1" .. "Output 3"
QStringList SignalTypeTexts();        // "UNIPOLAR", "BIPOLAR" (0, 1)
QStringList VoltageRangeTexts(int signalType);
QStringList TicPlacementTexts();      // "None", "Near", "Far", "Both"
QStringList StripLineStyleTexts();    // "Solid", "Dash", "Dot", "DashDot", "DashDotDot"
QStringList PilotLightBehaviorTexts();  // "Solid", "Flash"
QStringList SwitchBehaviorTexts();      // "Maintain", "Momentary"
QStringList OrientationTexts();         // "Horizontal", "Vertical"
QStringList YesNoTexts();               // "NO", "YES"

// The record arrays: records 1 to Count(), like the program's arrays indexed from 1.
class ControlArray {
public:
    int Count() const { return static_cast<int>(records_.size()); }
    // Resizes to records 1 to n, keeping the records held (ReDim Preserve); new records are cleared.
    void Resize(int n);
    ControlInfo& operator()(int k);  // VbError 9 outside 1 to Count()
    const ControlInfo& operator()(int k) const;
    bool operator==(const ControlArray&) const = default;

private:
    std::vector<ControlInfo> records_;
};

// ---- Template members ----

[[noreturn]] void RaiseSubscript();

template <typename T>
T& SetArray<T>::operator()(int k) {
    if (k < 1 || k > kCount) RaiseSubscript();
    return items_[static_cast<size_t>(k - 1)];
}
template <typename T>
const T& SetArray<T>::operator()(int k) const {
    if (k < 1 || k > kCount) RaiseSubscript();
    return items_[static_cast<size_t>(k - 1)];
}

}  // namespace records
