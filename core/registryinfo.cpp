#include "core/registryinfo.h"

#include "common/damagedfile.h"
#include "common/filebytes.h"
#include "common/vbconvert.h"
#include "common/vberror.h"
#include "common/writebatch.h"
#include "common/vbtext.h"
#include "controls/cordalis/cordalis.h"
#include "platform/profile/profile.h"
#include "platform/profile/profileread.h"

#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>

#include <optional>

namespace basMorvanel {

using R = RegistryInfo;

#define KEY(name) #name, &R::name

const SettingsKey kSettingsKeys[28] = {
    // key, field,                 default,     ranged, min,  max,   width, padded
    {KEY(LoadAnalogDrivers), "0", false, 0, 0, 0, false},
    {KEY(LoadThermoDrivers), "0", false, 0, 0, 0, false},
    {KEY(DriveType), "01", true, 0, 99, 2, true},
    {KEY(CommPort), "1", true, 0, 10, 2, false},
    {KEY(DriveDescription), "1", true, 0, 2, 0, false},
    {KEY(DriveHookedUp), "False", false, 0, 0, 0, false},
    {KEY(MaxRPM), "10000", true, 1, 30000, 0, false},
    {KEY(MaxFrequency), "75.1", true, 1, 500, 0, false},
    {KEY(SpeedRPMDelta), "5", true, 0, 100, 0, false},
    {KEY(LapTimeBetweenRPMs), ".9", true, 0, 20, 0, false},
    {KEY(OilPumpTimeOffDelay), "3", true, 1, 20, 0, false},
    {KEY(OilPumpTimeOnDelay), "3", true, 1, 20, 0, false},
    {KEY(ReverseDriveDirection), "False", true, -1, 0, 0, false},
    {KEY(StopRampTime), "10", true, 1, 100, 0, false},
    {KEY(EncoderPulseFailSeconds), "10000", true, 1, 50000, 0, false},
    {KEY(AlarmStopTime), "2000", true, 1000, 10000, 0, false},
    {KEY(TurnOnTime1), "0", true, 0, 10000, 0, false},
    {KEY(TurnOnTime2), "2000", true, 0, 10000, 0, false},
    {KEY(TurnOnTime3), "2000", true, 0, 10000, 0, false},
    {KEY(TurnOffTime1), "0", true, 0, 10000, 0, false},
    {KEY(TurnOffTime2), "2000", true, 0, 10000, 0, false},
    {KEY(TurnOffTime3), "2000", true, 0, 10000, 0, false},
    {KEY(EnableOutput1), "False", false, 0, 0, 0, false},
    {KEY(NumberDegreesAverageLowest), "5", true, 1, 100, 0, false},
    {KEY(VTdbBaselineColor), "16711680", false, 0, 0, 0, false},
    {KEY(VTdbGridLineColor), "16777215", false, 0, 0, 0, false},
    {KEY(DriveStoppedElapsedTime), "2", true, 1, 10, 0, false},
    {KEY(RatedMotorSpeed), "3550", true, 1000, 5000, 0, false},
};

#undef KEY

namespace {

// The text converted to the field's type, stored in the record.
void StoreText(RegistryInfo& info, const SettingsKey& k, const QString& text) {
    std::visit(
        [&](auto field) {
            using T = std::remove_reference_t<decltype(SavedRegistryInfo.*field)>;
            T value{};
            if constexpr (std::is_same_v<T, bool>)
                value = vb::CBoolText(text);
            else if constexpr (std::is_same_v<T, int16_t>)
                value = vb::CIntText(text);
            else if constexpr (std::is_same_v<T, int32_t>)
                value = vb::CLngText(text);
            else if constexpr (std::is_same_v<T, float>)
                value = vb::CSngText(text);
            else
                value = SettingsTextField(k, text);
            info.*field = value;
        },
        k.field);
}

// Copies the saved field into the working value.
void MakeWorking(const SettingsKey& k) {
    std::visit([&](auto field) { WorkingRegistryInfo.*field = SavedRegistryInfo.*field; }, k.field);
}

// Keeps a ranged key's value, stored from the clamped text read, as its own saved text reads back:
// inside the range. A text may convert to a value outside it ("True" is -1), or a text key's cut
// leave one that the saved text's clamp moves.
void KeepInRange(RegistryInfo& info, const SettingsKey& k, const QString& read) {
    std::visit(
        [&](auto field) {
            auto& v = info.*field;
            using T = std::remove_reference_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                if (v == read) return;  // nothing was cut: the clamp holds
                for (int pass = 0; pass < 4; ++pass) {
                    QString again = SettingsTextField(k, vb::ClampText(v, k.min, k.max));
                    if (again == v) break;
                    v = std::move(again);
                }
            } else if constexpr (!std::is_same_v<T, bool>) {
                v = std::clamp(v, static_cast<T>(k.min), static_cast<T>(k.max));
            }
        },
        k.field);
}

// A numeric key's value: a number form as Val reads one (a sign, digits or a point and a digit, or
// &H / &O) or a Boolean word (which converts to -1 or 0), not another word that Val reads as 0.
bool IsNumberText(const QString& text) {
    QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("&O"), Qt::CaseInsensitive))
        return true;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) t = t.mid(1).trimmed();
    if (t.startsWith(QLatin1Char('.'))) t = t.mid(1);
    return !t.isEmpty() && t.at(0).isDigit();
}

bool IsNumericKey(const SettingsKey& k) {
    return std::visit(
        [](auto field) {
            using T = std::remove_reference_t<decltype(SavedRegistryInfo.*field)>;
            return !std::is_same_v<T, bool> && !std::is_same_v<T, QString>;
        },
        k.field);
}

// The text stored in the saved record and the working value, as the control reads it: ranged keys
// clamped, the bound in the control's text form. A numeric key that holds no number takes its
// default rather than a bound. Each such change is noted in *notes.
void StoreRead(const SettingsKey& k, const QString& text, QStringList* notes) {
    if (k.ranged && IsNumericKey(k) && !IsNumberText(text)) {
        const QString fallback = QString::fromLatin1(k.defaultText);
        if (notes)
            *notes << QStringLiteral("%1=%2 is no number: the default %3 is used.").arg(QLatin1String(k.key), text, fallback);
        StoreRead(k, fallback, nullptr);
        return;
    }
    if (k.ranged) {
        const QString clamped = vb::ClampText(text, k.min, k.max);
        StoreText(SavedRegistryInfo, k, clamped);
        KeepInRange(SavedRegistryInfo, k, clamped);
        if (notes && IsNumericKey(k) && clamped != text)
            *notes << QStringLiteral("%1=%2 is outside %3 to %4: %5 is used.")
                          .arg(QLatin1String(k.key), text, vb::SingleText(k.min), vb::SingleText(k.max),
                               SettingsText(SavedRegistryInfo, k));
    } else {
        StoreText(SavedRegistryInfo, k, text);
    }
    MakeWorking(k);
}

void Open(Cordalis& ini, const QString& path) {
    ini.setIniFile(path);
    ini.setApplication(kSettingsSection);
}

// The keys' names and defaults as texts, made once.
struct KeyTexts {
    std::array<QString, std::size(kSettingsKeys)> names, defaults;
    KeyTexts() {
        for (size_t i = 0; i < std::size(kSettingsKeys); ++i) {
            names[i] = QString::fromLatin1(kSettingsKeys[i].key);
            defaults[i] = QString::fromLatin1(kSettingsKeys[i].defaultText);
        }
    }
};

const KeyTexts& Texts() {
    static const KeyTexts texts;
    return texts;
}

size_t IndexOf(const SettingsKey& k) { return static_cast<size_t>(&k - kSettingsKeys); }
const QString& NameOf(const SettingsKey& k) { return Texts().names[IndexOf(k)]; }
const QString& DefaultOf(const SettingsKey& k) { return Texts().defaults[IndexOf(k)]; }

// At most this many characters of a value are read, less one, as the control reads them.
constexpr int kValueBufferSize = 1000;

bool WriteKey(Cordalis& ini, const SettingsKey& k) {
    MakeWorking(k);
    ini.setParameter(QString::fromLatin1(k.key));
    ini.setNewValue(SettingsText(SavedRegistryInfo, k));
    ini.WriteIniFile();
    return ini.LastWriteSucceeded();
}

}  // namespace

QString SettingsTextField(const SettingsKey& k, const QString& text) {
    const auto quoted = [](const QString& t) {
        return t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"'));
    };
    // The value kept is the one its own saved text reads back as: the blanks around it go before the
    // cut to the width (the read takes them off), quotes left by the cut are taken off again, and an
    // unpadded value that ends up empty (saved so, it reads as missing) takes the key's default.
    QString t = text.trimmed();
    do {
        if (quoted(t)) t = t.mid(1, t.size() - 2).trimmed();
        t = k.padded ? vb::FixedText(t, k.width) : t.left(k.width).trimmed();
    } while (quoted(t));
    if (t.isEmpty() && !k.padded && text != QLatin1String(k.defaultText))
        return SettingsTextField(k, QString::fromLatin1(k.defaultText));
    return t;
}

RegistryInfo RegistryInfo::Defaults() {
    RegistryInfo info;
    for (const SettingsKey& k : kSettingsKeys) StoreText(info, k, QString::fromLatin1(k.defaultText));
    return info;
}

QString SettingsText(const RegistryInfo& info, const SettingsKey& k) {
    return std::visit(
        [&](auto field) -> QString {
            const auto& v = info.*field;
            using T = std::remove_cvref_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return vb::BoolText(v);
            else if constexpr (std::is_same_v<T, float>)
                return vb::SingleText(v, vb::LeadingZero::With);
            else if constexpr (std::is_same_v<T, QString>)
                return v;
            else
                return QString::number(v);
        },
        k.field);
}

namespace {
QString NoSettingsDamage() { return QStringLiteral("it holds no settings"); }
}  // namespace

bool SettingsFileUnreadable(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0) return false;  // an empty file holds nothing to lose
    // Judged by its reader, on the parse the load's other checks of these bytes share.
    const std::optional<QByteArray> bytes = common::ReadFileBytes(path);
    return !bytes || common::VerdictOn(path, SettingsVerdict, *bytes).damage == NoSettingsDamage();
}

QString SetDamagedSettingsFileAside(const QString& path) {
    if (!SettingsFileUnreadable(path)) return QString();
    const QString aside = common::KeepDamagedFile(path, true);
    if (aside.isEmpty())
        throw common::VbError(70,  // permission denied
                              QStringLiteral("The damaged settings file could not be moved aside: ") + path);
    return aside;
}

common::ReadVerdict SettingsVerdict(const QByteArray& bytes) {
    const profile::ProfileRead read(bytes);
    common::ReadVerdict verdict{QString(), read.Names()};
    if (read.Empty()) verdict.damage = QStringLiteral("it is empty");
    else if (read.CrOnly()) verdict.damage = profile::CrOnlyDamage();
    else if (!read.HasSection(kSettingsSection)) verdict.damage = NoSettingsDamage();
    else if (!read.EndsWhole()) verdict.damage = profile::CutLastLineDamage();
    return verdict;
}

QString SettingsFileDamage(const QString& path) {
    // Emptied: its settings are lost when it had a good copy (a first install's empty file lost none).
    if (QFileInfo(path).isFile() && QFileInfo(path).size() == 0 && common::BackupOf(path).isEmpty()) return QString();
    return common::FileDamage(path, SettingsVerdict);
}

void ReadMorvanelRegistryFile(Cordalis& ini, const QString& path, QStringList* notes) {
    Open(ini, path);
    // The file is read once for all keys, and the defaults written back for missing keys land in one
    // save of it. Each key is read as the control reads it: at most 999 characters; when empty, the
    // default (written back).
    common::WriteBatch batch;
    const profile::ProfileSnapshot file(path);
    QList<profile::ProfileWrite> defaults;
    defaults.reserve(std::size(kSettingsKeys));
    std::optional<common::VbError> firstError;
    QStringList unusable;
    for (const SettingsKey& k : kSettingsKeys) {
        const QString& key = NameOf(k);
        QString text;
        file.GetString(kSettingsSection, key, QString(), text, kValueBufferSize);
        const bool held = !text.isEmpty();
        // "Key = Value": the blanks around the value are no part of it, and go before the value is
        // cut to its field's width.
        text = text.trimmed();
        if (!held) {
            text = DefaultOf(k);
            defaults.append({kSettingsSection, key, text});
        }
        try {
            StoreRead(k, text, held ? notes : nullptr);
        } catch (const common::VbError& e) {
            // Keep reading, so no later key is left without its value; the key itself takes its default.
            if (!firstError) firstError = e;
            unusable << QStringLiteral("%1=%2: %3; the default %4 is used").arg(key, text, e.Description(), DefaultOf(k));
            StoreRead(k, DefaultOf(k), nullptr);
        }
    }
    if (!defaults.isEmpty()) profile::WritePrivateProfileStrings(defaults, path);
    // The control is left as reading the last key key by key leaves it.
    const SettingsKey& last = kSettingsKeys[std::size(kSettingsKeys) - 1];
    ini.setParameter(NameOf(last));
    ini.setDefaultValue(DefaultOf(last));
    ini.setUseMaxMin(last.ranged);
    if (last.ranged) {
        ini.setMinValue(last.min);
        ini.setMaxValue(last.max);
    }
    batch.Commit();
    if (firstError) throw SettingsValuesUnusable(*firstError, unusable);
}

bool WriteMorvanelRegistryFile(Cordalis& ini, const QString& path, QString* error) {
    Open(ini, path);
    // The 28 keys as one change of the file. A value holding a line break cannot be written: that key
    // is left as the file has it and the write counts as failed.
    QList<profile::ProfileWrite> writes;
    writes.reserve(std::size(kSettingsKeys));
    bool ok = true;
    for (const SettingsKey& k : kSettingsKeys) {
        MakeWorking(k);
        QString value = SettingsText(SavedRegistryInfo, k);
        if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
            ok = false;
        else  // an empty text is an empty value, never the delete form
            writes.append({kSettingsSection, NameOf(k), value.isNull() ? QLatin1String("") : value});
    }
    const SettingsKey& last = kSettingsKeys[std::size(kSettingsKeys) - 1];
    ini.setParameter(NameOf(last));
    ini.setNewValue(SettingsText(SavedRegistryInfo, last));
    common::WriteBatch batch;
    // The settings page's save: the whole file, from the values the operator has seen, unless a value
    // could not be written.
    ok = profile::WritePrivateProfileStrings(writes, path, nullptr,
                                             ok ? common::WholeSaveBy(common::FileKind::Settings) : common::kPartWritten) &&
         ok;
    QString why;
    const bool saved = batch.Commit(&why);
    if (!ok && why.isEmpty()) why = QStringLiteral("%1: %2").arg(path, qt_error_string(EACCES));  // a read-only file
    if (error) *error = why;
    return saved && ok;
}

void SaveLapTimeBetweenRPMs(Cordalis& ini, const QString& path) {
    Open(ini, path);
    // A file that lost its settings (emptied, written over) gets no settings section for one key: it
    // stays as it is, for the next start to tell.
    const QStringList sections = profile::ProfileSectionNames(path);
    if (std::none_of(sections.begin(), sections.end(), [](const QString& s) {
            return s.trimmed().compare(kSettingsSection, Qt::CaseInsensitive) == 0;
        }))
        return;
    for (const SettingsKey& k : kSettingsKeys) {
        if (qstrcmp(k.key, "LapTimeBetweenRPMs") != 0) continue;
        // A value the file holds already ("Key = Value" as well) is not written again.
        const std::optional<QString> held = profile::ProfileSnapshot(path).Value(kSettingsSection, NameOf(k));
        if (held && held->trimmed() == SettingsText(SavedRegistryInfo, k)) {
            MakeWorking(k);
            ini.setParameter(NameOf(k));
            ini.setNewValue(SettingsText(SavedRegistryInfo, k));
            continue;
        }
        WriteKey(ini, k);
    }
}

}  // namespace basMorvanel

namespace basMorvanel {

namespace {
std::function<int32_t()>& WorkingMaxRPMSource() {
    static std::function<int32_t()> source;
    return source;
}
}  // namespace

int32_t WorkingMaxRPM() {
    const auto& source = WorkingMaxRPMSource();
    return source ? source() : MaxRPM;
}

void SetWorkingMaxRPMSource(std::function<int32_t()> source) { WorkingMaxRPMSource() = std::move(source); }

}  // namespace basMorvanel
