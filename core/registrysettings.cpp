/*
 * Moves settings between the registry and the program's variables by way of one table, whose rows
 * tie a value name to its variable, default text and conversion. A read walks the table in order,
 * has RegEdit fetch each text or fall back to the default, and converts it into the variable. A
 * write follows a separate name list, looks up each row and hands over the variable's present
 * value. The window state stays outside the table and has its own read and write. Store lines that
 * cannot be read are dealt with apart from this and reported as a text.
 */
#include "core/registrysettings.h"

#include "core/basmorvanel.h"
#include "common/vbconvert.h"
#include "common/vbtext.h"
#include "common/writebatch.h"
#include "controls/vantrel/regedit.h"
#include "platform/registry/registrystore.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace basMorvanel {

using K = ReadKind;

// Row order matters: a text that fails to convert ends the read there, and the rows below keep
// their former values. Writing goes by kWriteOrder instead, so a further value to be written at
// unload needs its name there too.
const RegistrySetting kRegistrySettings[39] = {
    {"FormWidth", &FormWidth, "12000", K::Whole, true},
    {"FormHeight", &FormHeight, "9000", K::Whole, true},
    {"FormTop", &FormTop, "0", K::Whole, true},
    {"FormLeft", &FormLeft, "0", K::Whole, true},
    {"frmCycleToolBoxLeft", &CycleToolBoxLeft, "0", K::Real, true},
    {"frmCycleToolBoxTop", &CycleToolBoxTop, "0", K::Real, true},
    {"frmDatabaseInfoLeft", &DatabaseInfoLeft, "0", K::Real, true},
    {"frmDatabaseInfoTop", &DatabaseInfoTop, "0", K::Real, true},
    {"frmDynamicDurationLeft", &DynamicDurationLeft, "0", K::Real, true},
    {"frmDynamicDurationTop", &DynamicDurationTop, "0", K::Real, true},
    {"ShowingDynamicDurationBox", &ShowingDynamicDurationBox, "False", K::Flag, true},
    {"frmToolBoxLeft", &ToolBoxLeft, "0", K::Real, true},
    {"frmToolBoxTop", &ToolBoxTop, "0", K::Real, true},
    {"frmValveTrainToolBoxLeft", &ValveTrainToolBoxLeft, "0", K::Real, true},
    {"frmValveTrainToolBoxTop", &ValveTrainToolBoxTop, "0", K::Real, true},
    {"Last Cycle Data Directory", &LastCycleDataDirectory, nullptr, K::Text, true},
    {"Last ValveTrain Data Directory", &LastValveTrainDataDirectory, nullptr, K::Text, true},
    {"Database Last Directory", &DatabaseLastDirectory, nullptr, K::Text, true},
    {"Enable Sweep Box", &EnableSweepBox, "False", K::Flag, false},
    {"Enable Laser Velocity Features", &EnableLaserVelocityFeatures, "False", K::Flag, false},
    {"Database Version Number", &DatabaseVersionNumber, "5", K::LeadingNumber, false},
    {"Enable Cycle Number Seconds", &EnableCycleNumberSeconds, "FALSE", K::Flag, false},
    {"Enable ValveTrain Overlay", &EnableValveTrainOverlay, "FALSE", K::Flag, false},
    {"Enable ValveTrain Dynamic Duration", &EnableValveTrainDynamicDuration, "FALSE", K::Flag, false},
    {"Enable Extra Pause Cycle Test", &EnableExtraPauseCycleTest, "FALSE", K::Flag, false},
    {"Num To Avg For Dwell Between RPMs", &NumToAvgForDwellBetweenRPMs, "4", K::LeadingNumber, false},
    {"Milliseconds Before Retry Stop Drive", &MillisecondsBeforeRetryStopDrive, "5000", K::LeadingNumber, false},
    {"MilliSec Btwn Read Sig For Enable Cycle Num Sec", &MilliSecBtwnReadSigForEnableCycleNumSec, "1000", K::LeadingNumber, false},
    {"ValveTrainOnlyNoDrive", &ValveTrainOnlyNoDrive, "false", K::Flag, false},
    {"frmValveTrainInfoLeft", &ValveTrainInfoLeft, "0", K::LeadingNumber, true},
    {"frmValveTrainInfoTop", &ValveTrainInfoTop, "0", K::LeadingNumber, true},
    {"frmValveTrainInfoHeight", &ValveTrainInfoHeight, "7200", K::LeadingNumber, true},
    {"frmValveTrainInfoWidth", &ValveTrainInfoWidth, "5670", K::LeadingNumber, true},
    {"ShowValveTrainExtraInfo", &ShowValveTrainExtraInfo, "false", K::Flag, false},
    {"EnableEscapeKeyStop", &EnableEscapeKeyStop, "True", K::Flag, false},
    {"UseDefaultCheckInfo", &UseDefaultCheckInfo, "True", K::Flag, false},
    {"ShowDebugMessageBox", &ShowDebugMessageBox, "True", K::Flag, false},
    {"ValveTrainDatabaseShiftYAxisValue", &ValveTrainDatabaseShiftYAxisValue, "1", K::LeadingNumber, false},
    {"EnableOutputsWithDriveNotRunning", &EnableOutputsWithDriveNotRunning, "False", K::Flag, false},
};

namespace {

// The unload order of the saved values: rows 1 to 18, then the valve-train data window with its
// width before its height.
constexpr const char* kWriteOrder[] = {
    "FormWidth", "FormHeight", "FormTop", "FormLeft",
    "frmCycleToolBoxLeft", "frmCycleToolBoxTop", "frmDatabaseInfoLeft", "frmDatabaseInfoTop",
    "frmDynamicDurationLeft", "frmDynamicDurationTop", "ShowingDynamicDurationBox",
    "frmToolBoxLeft", "frmToolBoxTop", "frmValveTrainToolBoxLeft", "frmValveTrainToolBoxTop",
    "Last Cycle Data Directory", "Last ValveTrain Data Directory", "Database Last Directory",
    "frmValveTrainInfoLeft", "frmValveTrainInfoTop", "frmValveTrainInfoWidth", "frmValveTrainInfoHeight",
};

// Looks a row up by its exact name, case and blanks included. The name must be one of the table's,
// as every entry of kWriteOrder is.
const RegistrySetting& Find(const char* name) {
    const auto it = std::find_if(std::begin(kRegistrySettings), std::end(kRegistrySettings),
                                 [name](const RegistrySetting& s) { return qstrcmp(s.name, name) == 0; });
    return *it;
}

// Fits the number a text begins with into 16 bits without failing: "6.6" gives 7, "2.5" gives 2
// because halves go to the even neighbour, "abc" gives 0 and "40000" gives 32767. The clamp comes
// before the cast, as casting a double outside the range is undefined.
int16_t LeadingWhole(const QString& text) {
    const double v = vb::RoundHalfEven(vb::Val(text));
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

// The pointer type in the row picks the conversion; the kind is looked at for numbers alone.
// "40000" is an overflow in a Whole row but 32767 in a LeadingNumber row of the same type. When a
// conversion throws, the assignment is not reached and the variable keeps its value.
void Store(const RegistrySetting& s, const QString& text) {
    struct Visitor {
        const RegistrySetting& s;
        const QString& text;
        void operator()(int16_t* v) const {
            *v = s.kind == K::LeadingNumber ? LeadingWhole(text) : vb::CIntText(text);
        }
        void operator()(float* v) const {
            *v = s.kind == K::LeadingNumber ? vb::ToSingle(vb::Val(text)) : vb::CSngText(text);
        }
        void operator()(bool* v) const { *v = vb::CBoolText(text); }
        void operator()(QString* v) const { *v = text; }
    };
    std::visit(Visitor{s, text}, s.variable);
}

QVariant Current(const RegistrySetting& s) {
    // Each branch returns a QVariant, since std::visit needs one result type for all four pointer
    // types.
    return std::visit([](auto* v) { return QVariant::fromValue(*v); }, s.variable);
}

void Open(RegEdit& reg) {
    reg.setKeyName(RegistrySettingsKey());
    reg.setPredefinedKey(RegEdit::H_KEY_LOCAL_MACHINE);
}

}  // namespace

QString RegistrySettingsKey() { return QStringLiteral("Software\\") + AppTitle + QStringLiteral("\\Settings"); }

// A null default marks the three folder rows, so AppPath has to be set before the first read.
QString RegistryDefaultText(const RegistrySetting& s) {
    return s.defaultText ? QString::fromLatin1(s.defaultText) : AppPath;
}

void ReadRegistryInfo(RegEdit& reg) {
    Open(reg);
    // The defaults written back for missing values land in one save of the store.
    common::WriteBatch batch;
    for (const RegistrySetting& s : kRegistrySettings) {
        const QString def = RegistryDefaultText(s);
        // Default and name must be in place before setReadRegistry(true), which starts the read;
        // LastError and ValueRead then belong to this row.
        reg.setDefaultValue(def);
        reg.setValueName(QString::fromLatin1(s.name));
        reg.setReadRegistry(true);
        // A store that cannot answer gives the default, never its error code.
        const QString text = reg.LastError() == 0 ? reg.ValueRead() : def;
        Store(s, text);
        // Done after each row rather than after the loop, so a negative position is corrected even
        // when a later text throws. A stored "-60" for FormLeft ends as 0.
        if (FormTop < 0) FormTop = 0;
        if (FormLeft < 0) FormLeft = 0;
    }
}

namespace {
// "4", "4 and 7", "4, 5 and 7".
QString NumberList(const QList<int>& numbers) {
    // Needs at least one number, since the last is taken off first. With a single 4 nothing is
    // left to join and it is returned alone.
    QStringList texts;
    for (int n : numbers) texts << QString::number(n);
    const QString last = texts.takeLast();
    return texts.isEmpty() ? last : texts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}
}  // namespace

QString SetSkippedRegistryLinesAside() {
    registry::Store store;
    // A store that cannot be opened at all (its path is a folder, or it cannot be read or written)
    // keeps nothing of this run: said once, here.
    const QFileInfo info(store.FilePath());
    if (info.isDir() || (info.exists() && (!info.isReadable() || !info.isWritable())))
        return QStringLiteral("The registry store\r\n%1\r\ncannot be opened: %2. The defaults are used, and the values "
                              "of this run cannot be kept.")
            .arg(QDir::toNativeSeparators(store.FilePath()),
                 info.isDir() ? QStringLiteral("it is a folder") : QStringLiteral("it cannot be read or written"));
    // A store of which no line reads as a key holds no value at all.
    registry::Value unused;
    // Has to be asked before the lines are moved, as the move changes the store. The result code
    // alone counts; whether FormWidth exists makes no difference.
    const bool whole = store.QueryValue(registry::LocalMachine, RegistrySettingsKey(), QStringLiteral("FormWidth"),
                                        &unused) == registry::BadStore;
    QString why;
    QList<int> there;
    // The result holds line numbers in the store, while there receives the numbers of the same
    // lines in the file they went to. If nothing was moved, the lines still skipped are the ones
    // that could not be.
    QList<int> lines = store.SetUnreadLinesAside(&why, &there);
    const bool moved = !lines.isEmpty();
    if (!moved) lines = store.SkippedLines();
    if (lines.isEmpty()) return QString();
    const QString file = QDir::toNativeSeparators(store.FilePath());
    const QString aside = QDir::toNativeSeparators(store.UnreadLinesPath());
    const bool one = lines.size() == 1;
    // This case must come before the two that test whole or moved alone, which would otherwise
    // catch it.
    if (whole && moved)
        return QStringLiteral("The registry store\r\n%1\r\nholds no value that can be read. It was moved whole to\r\n%2\r\n"
                              "(lines %3 to %4 there); the defaults are used and a new store is written.")
            .arg(file, aside)
            .arg(there.first())
            .arg(there.last());
    if (whole)
        return QStringLiteral("The registry store\r\n%1\r\nholds no value that can be read; the defaults are used, and "
                              "the values of this run cannot be kept.\r\nIt could not be moved aside:\r\n%2")
            .arg(file, why);
    if (moved)
        return QStringLiteral("%1 of the registry store\r\n%2\r\ncould not be read. %3 skipped and moved to\r\n%4\r\n"
                              "(%5 there); the other values were read.")
            .arg(one ? QStringLiteral("A line") : QStringLiteral("%1 lines").arg(lines.size()), file,
                 one ? QStringLiteral("It was") : QStringLiteral("They were"), aside,
                 (one ? QStringLiteral("line ") : QStringLiteral("lines ")) + NumberList(there));
    // One arg call fills all seven places in a single pass, so a percent sign and digit inside a
    // path or reason is not taken for another place.
    return QStringLiteral("%1 %2 of the registry store\r\n%3\r\ncould not be read. %4 skipped and the other values "
                          "were read.\r\n%5 in the file, as %6 could not be moved aside:\r\n%7")
        .arg(one ? QStringLiteral("Line") : QStringLiteral("Lines"), NumberList(lines), file,
             one ? QStringLiteral("It was") : QStringLiteral("They were"),
             one ? QStringLiteral("It stays") : QStringLiteral("They stay"), one ? QStringLiteral("it") : QStringLiteral("they"),
             why);
}

namespace {
void WriteFirst(RegEdit& reg, size_t count) {
    Open(reg);
    common::WriteBatch batch;  // one save of the store
    for (size_t i = 0; i < count && i < std::size(kWriteOrder); ++i) {
        const char* name = kWriteOrder[i];
        const RegistrySetting& s = Find(name);
        // Value and name go first, because setWriteRegistry(true) carries out the write with what
        // is set at that moment.
        reg.setValueToWrite(Current(s));
        reg.setValueName(QString::fromLatin1(s.name));
        reg.setWriteRegistry(true);
    }
}

}  // namespace

void WriteRegistryInfo(RegEdit& reg) { WriteFirst(reg, std::size(kWriteOrder)); }

// Relies on the four geometry names standing first in kWriteOrder.
void WriteWindowGeometry(RegEdit& reg) { WriteFirst(reg, 4); }

namespace {
// Not a row of kRegistrySettings, so reading or writing the table leaves it alone.
const QString kWindowStateName = QStringLiteral("FormWindowState");
}

void ReadWindowState(RegEdit& reg) {
    Open(reg);
    reg.setDefaultValue(QStringLiteral("0"));
    reg.setValueName(kWindowStateName);
    reg.setReadRegistry(true);
    // Any number but 2 becomes 0, so "1" and "abc" both give the normal state, while "2.4" rounds
    // to 2. LeadingWhole does not throw, so a damaged text cannot stop the start here.
    FormWindowState = reg.LastError() == 0 && LeadingWhole(reg.ValueRead()) == 2 ? 2 : 0;
}

void WriteWindowState(RegEdit& reg) {
    Open(reg);
    reg.setValueToWrite(QVariant::fromValue(FormWindowState));
    reg.setValueName(kWindowStateName);
    reg.setWriteRegistry(true);
}

}  // namespace basMorvanel
