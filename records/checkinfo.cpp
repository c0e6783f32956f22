/*
 * Holds the table that describes the text fields of a check-info record, and the code that walks
 * it to build, clear, pack and unpack a record and to load and save it as INI text. A row ties a
 * member to its key, width, packed offset, caption, category and defaults, so the forms stay in
 * step. Setting a field pads it to its width; getting its text trims it. The INI reader works from
 * one snapshot of the file and gathers the defaults it used, which Finish writes back. The last
 * function tells which form a file has.
 */
#include "records/checkinfo.h"

#include "common/readline.h"
#include "common/vbtext.h"
#include "platform/profile/profile.h"
#include "records/binaryrecord.h"

#include <algorithm>

namespace records {

const char* const kCheckInfoSection = "Check Info";

const std::array<const char*, 7> kCheckInfoCategoryNames = {
    "General Information",       "Camshaft Information", "Valve Spring Information", "Rocker Arm Information",
    "Cylinder Head Information", "Pushrod Information",  "Comments"};

namespace {
using C = CheckInfoCategory;
// Text keys: the XML form has a default whatever the switch, the INI form none.
#define TEXT_KEY(x) x, "", x, ""
// Numeric keys: one default for both forms with the switch set; "1" (XML) or "" (INI) without it.
#define NUM_KEY(x) x, x, "1", ""
}  // namespace

// clang-format off
const std::array<CheckInfoField, kCheckInfoKeyCount> kCheckInfoFields = {{
    {"TestNumber",           1, 50,    0, &CheckInfo::TestNumber,           "Test Number",                  C::General,      TEXT_KEY("Morvanel")},
    {"ObjectOfTest",         2, 50,   50, &CheckInfo::ObjectOfTest,         "Object Of Test",               C::General,      TEXT_KEY("Test Engine")},
    {"CamshaftNumber",       3, 30,  100, &CheckInfo::CamshaftNumber,       "Camshaft Number",              C::Camshaft,     TEXT_KEY("NP-20")},
    {"DurationLashInt",      4, 20,  130, &CheckInfo::DurationLashInt,      "Intake Duration @ Lash",       C::Camshaft,     NUM_KEY("360")},
    {"DurationLashExh",      5, 20,  150, &CheckInfo::DurationLashExh,      "Exhaust Duration @ Lash",      C::Camshaft,     NUM_KEY("360")},
    {"Duration050Int",       6, 20,  170, &CheckInfo::Duration050Int,       "Intake Duration @ 050",        C::Camshaft,     NUM_KEY("380")},
    {"Duration050Exh",       7, 20,  190, &CheckInfo::Duration050Exh,       "Exhaust Duration @ 050",       C::Camshaft,     NUM_KEY("380")},
    {"LiftInt",              8, 20,  210, &CheckInfo::LiftInt,              "Intake Lift",                  C::Camshaft,     NUM_KEY("620")},
    {"LiftExh",              9, 20,  230, &CheckInfo::LiftExh,              "Exhaust Lift",                 C::Camshaft,     NUM_KEY("620")},
    {"LashInt",             10, 20,  250, &CheckInfo::LashInt,              "Intake Lash",                  C::Camshaft,     NUM_KEY("0.02")},
    {"LashExh",             11, 20,  270, &CheckInfo::LashExh,              "Exhaust Lash",                 C::Camshaft,     NUM_KEY("0.02")},
    {"ValveSpringNumber",   12, 30,  290, &CheckInfo::ValveSpringNumber,    "Valve Spring Number",          C::ValveSpring,  TEXT_KEY("NP-20")},
    {"SpringRate",          13, 30, 1134, &CheckInfo::SpringRate,           "Valve Spring Rate",            C::ValveSpring,  NUM_KEY("500")},
    {"InstalledHeightInt",  14, 20,  320, &CheckInfo::InstalledHeightInt,   "Intake Installed Height",      C::ValveSpring,  NUM_KEY("1.85")},
    {"InstalledHeightExh",  15, 20,  340, &CheckInfo::InstalledHeightExh,   "Exhaust Installed Height",     C::ValveSpring,  NUM_KEY("1.85")},
    {"InstalledPressureInt",16, 20,  360, &CheckInfo::InstalledPressureInt, "Intake Installed Pressure",    C::ValveSpring,  NUM_KEY("190")},
    {"InstalledPressureExh",17, 20,  380, &CheckInfo::InstalledPressureExh, "Exhaust Installed Pressure",   C::ValveSpring,  NUM_KEY("190")},
    {"OpenPressureInt",     18, 20,  400, &CheckInfo::OpenPressureInt,      "Intake Open Pressure",         C::ValveSpring,  NUM_KEY("350")},
    {"OpenPressureExh",     19, 20,  420, &CheckInfo::OpenPressureExh,      "Exhaust Open Pressure",        C::ValveSpring,  NUM_KEY("350")},
    {"RockerArms",          20, 30,  440, &CheckInfo::RockerArms,           "Rocker Arms",                  C::RockerArm,    TEXT_KEY("CORVEX")},
    {"RockerStyle",         21, 30, 1104, &CheckInfo::RockerStyle,          "Rocker Style",                 C::RockerArm,    NUM_KEY("Standard")},
    {"FulcrumLength",       22, 20, 1204, &CheckInfo::FulcrumLength,        "Fulcrum Length",               C::RockerArm,    NUM_KEY("1650")},
    {"RatioInt",            23, 20,  470, &CheckInfo::RatioInt,             "Intake Ratio",                 C::RockerArm,    NUM_KEY("1.65")},
    {"RatioExh",            24, 20,  490, &CheckInfo::RatioExh,             "Exhaust Ratio",                C::RockerArm,    NUM_KEY("1.65")},
    {"CylinderHead",        25, 30,  510, &CheckInfo::CylinderHead,         "Cylinder Head",                C::CylinderHead, TEXT_KEY("HALVEN")},
    {"ValveStemDiameter",   26, 20, 1164, &CheckInfo::ValveStemDiameter,    "Valve Stem Diameter",          C::CylinderHead, TEXT_KEY("1")},
    {"Retainers",           27, 30,  540, &CheckInfo::Retainers,            "Retainers",                    C::CylinderHead, TEXT_KEY("CORVEX")},
    {"Locks",               28, 30,  570, &CheckInfo::Locks,                "Locks",                        C::CylinderHead, TEXT_KEY("CORVEX")},
    {"ValveDiameterInt",    29, 20,  600, &CheckInfo::ValveDiameterInt,     "Intake Valve Diameter",        C::CylinderHead, NUM_KEY("2.5")},
    {"ValveDiameterExh",    30, 20,  620, &CheckInfo::ValveDiameterExh,     "Exhaust Valve Diameter",       C::CylinderHead, NUM_KEY("2.5")},
    {"ValveLengthInt",      31, 20,  640, &CheckInfo::ValveLengthInt,       "Intake Valve Length",          C::CylinderHead, NUM_KEY("3.5")},
    {"ValveLengthExh",      32, 20,  660, &CheckInfo::ValveLengthExh,       "Exhaust Valve Length",         C::CylinderHead, NUM_KEY("3.5")},
    {"ValveWeightInt",      33, 20,  680, &CheckInfo::ValveWeightInt,       "Intake Valve Weight (grams)",  C::CylinderHead, NUM_KEY("250")},
    {"ValveWeightExh",      34, 20,  700, &CheckInfo::ValveWeightExh,       "Exhaust Valve Weight (grams)", C::CylinderHead, NUM_KEY("250")},
    {"PushRods",            35, 30,  720, &CheckInfo::PushRods,             "Pushrods",                     C::PushRod,      TEXT_KEY("VOSTRA 5/16")},
    {"WallThickness",       36, 20, 1184, &CheckInfo::WallThickness,        "Wall Thickness",               C::PushRod,      NUM_KEY("80")},
    {"DiameterInt",         37, 20,  750, &CheckInfo::DiameterInt,          "Intake Diameter",              C::PushRod,      NUM_KEY("0.375")},
    {"DiameterExh",         38, 20,  770, &CheckInfo::DiameterExh,          "Exhaust Diameter",             C::PushRod,      NUM_KEY("0.375")},
    {"LengthInt",           39, 20,  790, &CheckInfo::LengthInt,            "Intake Length",                C::PushRod,      NUM_KEY("8.65")},
    {"LengthExh",           40, 20,  810, &CheckInfo::LengthExh,            "Exhaust Length",               C::PushRod,      NUM_KEY("8.65")},
    {"PushRodWeightInt",    41, 20,  830, &CheckInfo::PushRodWeightInt,     "Intake Weight (grams)",        C::PushRod,      NUM_KEY("0")},
    {"PushRodWeightExh",    42, 20,  850, &CheckInfo::PushRodWeightExh,     "Exhaust Weight (grams)",       C::PushRod,      NUM_KEY("0")},
    {"Comments",            43, 234, 870, &CheckInfo::Comments,             "Comments",                     C::Comments,     TEXT_KEY("Comment")},
}};
// clang-format on
#undef TEXT_KEY
#undef NUM_KEY

namespace {
// The first byte after the text fields: FulcrumLength, last in packed order, starts at 1204 and is
// 20 wide.
constexpr int kReservedOffset = 1224;

// The fields in packed order (by offset).
const std::array<const CheckInfoField*, kCheckInfoKeyCount>& PackedOrder()
{
    // Key order and packed order differ: SpringRate is key 13 but sits at 1134, behind Comments,
    // which ends at 870 + 234 = 1104.
    static const auto order = [] {
        std::array<const CheckInfoField*, kCheckInfoKeyCount> o{};
        for (int i = 0; i < kCheckInfoKeyCount; ++i)
            o[i] = &kCheckInfoFields[i];
        std::sort(o.begin(), o.end(), [](auto* a, auto* b) { return a->offset < b->offset; });
        return o;
    }();
    return order;
}
}  // namespace

namespace {
// A record never assigned, made once: a new record shares its texts until one is changed.
// Also each field set to the empty text (all blanks), shared in the same way.
struct BlankCheckInfo {
    QByteArray reserved = QByteArray(kCheckInfoReservedSize, '\0');
    // NUL characters mark a field never assigned, while blanks holds the padding of a field set to
    // nothing. Both trim to an empty text, but they pack to different bytes.
    std::array<QString, kCheckInfoKeyCount> fields;
    std::array<QString, kCheckInfoKeyCount> blanks;
    BlankCheckInfo()
    {
        for (const auto& f : kCheckInfoFields) {
            fields[static_cast<size_t>(f.keyNo - 1)] = QString(f.width, QChar(0));
            blanks[static_cast<size_t>(f.keyNo - 1)] = vb::FixedText(QString(), f.width);
        }
    }
};

const BlankCheckInfo& Blank()
{
    static const BlankCheckInfo blank;
    return blank;
}
}  // namespace

CheckInfo::CheckInfo()
{
    const BlankCheckInfo& blank = Blank();
    Reserved = blank.reserved;
    for (const auto& f : kCheckInfoFields)
        this->*f.member = blank.fields[static_cast<size_t>(f.keyNo - 1)];
}

// The match is exact and case-sensitive; null when no row has the key. The result points into the
// constant table, so the caller must not delete it.
const CheckInfoField* CheckInfoFieldByKey(const QString& key)
{
    for (const auto& f : kCheckInfoFields)
        if (key == QLatin1String(f.key))
            return &f;
    return nullptr;
}

const CheckInfoField* CheckInfoFieldByCaption(const QString& caption)
{
    for (const auto& f : kCheckInfoFields)
        if (caption == QLatin1String(f.caption))
            return &f;
    return nullptr;
}

// The fields come out in key order, as the table is walked from top to bottom.
QList<const CheckInfoField*> CheckInfoFieldsOf(CheckInfoCategory category)
{
    QList<const CheckInfoField*> out;
    for (const auto& f : kCheckInfoFields)
        if (f.category == category)
            out.append(&f);
    return out;
}

QString CheckInfoDefault(const CheckInfoField& f, CheckInfoForm form, bool useDefaultCheckInfo)
{
    // DurationLashInt gives 360 with the switch set in both forms; without it, 1 in XML and
    // nothing in INI. TestNumber gives Morvanel in XML either way.
    const char* d = form == CheckInfoForm::Xml ? (useDefaultCheckInfo ? f.xmlDefault : f.xmlCleared)
                                               : (useDefaultCheckInfo ? f.iniDefault : f.iniCleared);
    return QString::fromLatin1(d);
}

namespace {
// The text without the blanks and NULs at either end (NUL padding counts as blank).
QString TrimPadding(const QString& s)
{
    // Both ends close in on the text and stop when they meet, so a field of padding alone gives an
    // empty text. Blanks inside the text stay.
    int b = 0, e = static_cast<int>(s.size());
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QChar(0); };
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// A value as the INI form holds it: on one line, without padding at either end. The reader keeps this
// form and the writer writes it, so a value read, saved and read again is the same.
QString IniFieldText(const QString& value)
{
    // Line breaks become blanks first, so that those at the ends are trimmed too: "\r\nCORVEX\r\n"
    // gives "CORVEX", where trimming first would leave a blank on each side.
    return TrimPadding(IniLineValue(value));
}
}  // namespace

// An empty text takes the shared padded field, which equals what FixedText would build; other text
// is fitted to the field's width here.
void SetField(CheckInfo& ci, const CheckInfoField& f, const QString& text)
{
    ci.*f.member = text.isEmpty() ? Blank().blanks[static_cast<size_t>(f.keyNo - 1)] : vb::FixedText(text, f.width);
}

QString FieldText(const CheckInfo& ci, const CheckInfoField& f)
{
    return TrimPadding(ci.*f.member);
}

// Sets the padding of an empty text, not the NULs of a new record, and leaves Reserved as it is.
void ClearFields(CheckInfo& ci)
{
    for (const auto& f : kCheckInfoFields)
        SetField(ci, f, QString());
}

// Offsets are not written or checked here: a field lands at its offset only because the sorted
// rows leave no gap. Whoever changes a width must move the offsets behind it and keep the total at
// kCheckInfoPackedSize.
void WritePacked(RecordWriter& w, const CheckInfo& ci)
{
    for (const CheckInfoField* f : PackedOrder())
        w.Text(ci.*f->member, f->width, '\0');
    w.Block(ci.Reserved, kCheckInfoReservedSize);
}

// Must read in the same order as WritePacked. A short block gives empty texts for the fields past
// its end and is not reported here, so the caller has to ask r.Failed().
void ReadPacked(RecordReader& r, CheckInfo& ci)
{
    for (const CheckInfoField* f : PackedOrder())
        ci.*f->member = r.Text(f->width);
    ci.Reserved = r.Block(kCheckInfoReservedSize);
}

// Covers only the reserved block; the widths and offsets in the table are not part of this check.
static_assert(kReservedOffset + kCheckInfoReservedSize == kCheckInfoPackedSize);

IniValueReader::IniValueReader(QString file, FileUse use) : file_(std::move(file)), use_(use) {}

// Counts all missing values but names just the first eight: with ten missing, the text says 10,
// lists eight and ends in dots.
QString MissingValuesText(const QStringList& missing)
{
    constexpr int kShown = 8;
    QString text = QStringLiteral("The file is damaged: %1 of its values are missing").arg(missing.size());
    for (int i = 0; i < missing.size() && i < kShown; ++i)
        text += (i == 0 ? QStringLiteral(": ") : QStringLiteral(", ")) + missing[i];
    if (missing.size() > kShown)
        text += QStringLiteral(" ...");
    return text + QLatin1Char('.');
}

IniValueReader::~IniValueReader() = default;

// Gives one value, or def when the key is absent or empty. For an Opened file an absent key is
// noted in missing_ and nothing is queued for writing; otherwise a default that stands in for a
// value is queued for Finish.
QString IniValueReader::Read(const QString& section, const QString& key, const QString& def, bool* found)
{
    if (found)
        *found = false;
    if (!snapshot_) {
        // The batch is begun before the snapshot is taken and stays open until Finish commits it,
        // so a reader in Own use has to end with Finish.
        if (use_ == FileUse::Own)
            batch_.emplace();
        snapshot_ = std::make_unique<profile::ProfileSnapshot>(file_);
    }
    if (use_ == FileUse::Opened) {
        // No value means the key is absent. A key that is present but empty does not count as
        // missing, yet it reads as def.
        const std::optional<QString> held = snapshot_->Value(section, key);
        if (!held)
            missing_.append(QStringLiteral("[%1] %2").arg(section, key));
        if (found)
            *found = held && !held->isEmpty();
        return held && !held->isEmpty() ? *held : def;
    }
    QString value;
    // Asked with an empty default, so that an absent key can be told from a value that happens to
    // equal def.
    snapshot_->GetString(section, key, QString(), value, 1000);
    if (found)
        *found = !value.isEmpty();
    // With DurationLashInt absent and the switch set, 360 is returned and queued; with the switch
    // cleared there is no default to queue.
    if (value.isEmpty() && !def.isEmpty()) {
        pending_.append({section, key, def});
        value = def;
    }
    return value;
}

// Writes the queued defaults, then commits the batch if one is open. Both are emptied on the way,
// so a second call without new reads does nothing and returns true.
bool IniValueReader::Finish(QString* error)
{
    bool ok = true;
    if (!pending_.isEmpty()) {
        const QList<profile::ProfileWrite> writes = std::move(pending_);
        pending_.clear();
        ok = profile::WritePrivateProfileStrings(writes, file_, error);
    }
    if (!batch_)
        return ok;
    QString why;
    // Runs after a failed write as well, so the batch is ended in both cases.
    const bool saved = batch_->Commit(&why);
    batch_.reset();
    // The first failure keeps its text: a commit error is passed on only when the write went well.
    if (ok && !saved && error)
        *error = why;
    return ok && saved;
}

namespace {
// The INI form's section and keys (index keyNo - 1), made once.
struct IniNames {
    QString section = QString::fromLatin1(kCheckInfoSection);
    std::array<QString, kCheckInfoKeyCount> keys;
    std::array<QString, kCheckInfoKeyCount> defaults;  // with UseDefaultCheckInfo set
    std::array<QString, kCheckInfoKeyCount> cleared;   // and cleared
    IniNames()
    {
        for (const auto& f : kCheckInfoFields) {
            const auto i = static_cast<size_t>(f.keyNo - 1);
            keys[i] = QString::fromLatin1(f.key);
            defaults[i] = CheckInfoDefault(f, CheckInfoForm::Ini, true);
            cleared[i] = CheckInfoDefault(f, CheckInfoForm::Ini, false);
        }
    }
    const QString& Key(const CheckInfoField& f) const { return keys[static_cast<size_t>(f.keyNo - 1)]; }
    const QString& Default(const CheckInfoField& f, bool useDefaultCheckInfo) const
    {
        return (useDefaultCheckInfo ? defaults : cleared)[static_cast<size_t>(f.keyNo - 1)];
    }
};

const IniNames& Ini()
{
    static const IniNames names;
    return names;
}
}  // namespace

// Loads the fields from the INI form. With Own use, defaults that filled gaps are saved back into
// the file; with Opened use, a single absent key makes the whole read fail.
bool ReadCheckInfoIni(const QString& iniFile, CheckInfo& ci, bool useDefaultCheckInfo, QString* error, FileUse use)
{
    const IniNames& ini = Ini();
    IniValueReader reader(iniFile, use);
    // Works on a copy, so ci stays as it was when values are missing. The copy also carries over
    // Reserved, which has no INI key.
    CheckInfo read = ci;
    for (const auto& f : kCheckInfoFields)
        SetField(read, f, IniFieldText(reader.Read(ini.section, ini.Key(f), ini.Default(f, useDefaultCheckInfo))));
    if (use == FileUse::Opened && !reader.Missing().isEmpty()) {
        if (error)
            *error = MissingValuesText(reader.Missing());
        return false;
    }
    // Assigned before Finish: when only saving the defaults fails, the result is false but ci
    // already holds the values read.
    ci = read;
    return reader.Finish(error);
}

// Hands over every key in one call, empty fields included, since a key left out could count as
// missing when the file is read as Opened.
bool WriteCheckInfoIni(const QString& iniFile, const CheckInfo& ci, QString* error)
{
    const IniNames& ini = Ini();
    QList<profile::ProfileWrite> writes;
    writes.reserve(kCheckInfoKeyCount);
    for (const auto& f : kCheckInfoFields)
        writes.append({ini.section, ini.Key(f), IniFieldText(FieldText(ci, f))});
    return profile::WritePrivateProfileStrings(writes, iniFile, error);
}

QString IniLineValue(const QString& value)
{
    QString v = value;
    // The pair goes first, so that a CR LF becomes one blank; the single replacements alone would
    // make two.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

// Judges by the second line alone. iniForm is set only when the result is true and must not be
// null.
bool MorvanelCheckInfoFile(const QString& fileName, bool* iniForm)
{
    // Two lines at most are needed; a huge first line is not read whole.
    const QList<QByteArray> lines = common::ReadFirstLines(fileName, 2, 64 * 1024);
    if (lines.size() < 2 || !lines[0].endsWith('\n'))
        return false;  // fewer than two lines
    QByteArray second = lines[1];
    while (second.endsWith('\n') || second.endsWith('\r'))
        second.chop(1);
    const QString line2 = vb::FromCp1252(second);
    // TestNumber is the first row of the table, so WriteCheckInfoIni hands it over first and in a
    // new file it belongs right under the section line. Putting another row before it would keep
    // such files from being recognized.
    if (line2.startsWith(QLatin1String("TestNumber="))) {
        *iniForm = true;
        return true;
    }
    if (line2.contains(QLatin1String("<CheckInfo>"))) {
        *iniForm = false;
        return true;
    }
    return false;
}

}  // namespace records
