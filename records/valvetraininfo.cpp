/*
 * Holds the valve-train settings in two forms: the packed header of a data file and an INI-style
 * text configuration. The table kValveTrainValues drives the text form: each row gives section,
 * key, default, range and a pair of functions, and both the reader and the writer walk it in
 * order. Reading first checks that the file is recognised, then fills a copy of the caller's
 * configuration, falling back to defaults, and hands it over at the end. Writing recomputes the
 * sample counts and builds the whole text before saving it. Around these stand checks on file
 * type, damage and write permission.
 */
#include "records/valvetraininfo.h"

#include "common/atomicwrite.h"
#include "common/damagedfile.h"
#include "common/filebytes.h"
#include "common/readline.h"
#include "common/vbtext.h"
#include "platform/profile/profileread.h"
#include "records/binaryrecord.h"
#include "records/cycleinfo.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <cmath>

namespace records {

// The writer, the reader and the damage check share these names, so a changed text makes existing
// files lack the section.
const char* const kValveTrainStepSection = "RPM Step Info Set 1";
const char* const kDynamicDurationSection = "Dynamic Duration";

// Gives each text its full width in NULs, the widths WritePacked uses. Qt's implicit sharing makes
// the assignments cheap: nothing is copied until a text is modified.
ValveTrainInfo::ValveTrainInfo()
{
    // The texts of a record never assigned, made once and shared until one is changed.
    static const QString id(20, QChar(0)), version(10, QChar(0)), date(10, QChar(0)), time(8, QChar(0)),
        description(50, QChar(0));
    static const QByteArray reserved(kValveTrainInfoReservedSize, '\0');
    FileID = id;
    Version = version;
    Date = date;
    Time = time;
    Description = description;
    Reserved = reserved;
}

// The order and widths here are the file layout. Integers of 16 bits and Booleans take two bytes,
// 32-bit integers and singles four, so EncoderResolution lands at offset 144 and the named fields
// end at 206. Adding, removing or moving a field shifts all that follows and breaks existing
// files; ReadPacked has to mirror each change.
void WritePacked(RecordWriter& w, const ValveTrainInfo& v)
{
    w.Text(v.FileID, 20, '\0');
    w.Text(v.Version, 10, '\0');
    w.Text(v.Date, 10, '\0');
    w.Text(v.Time, 8, '\0');
    w.Text(v.Description, 50, '\0');
    w.Int16(v.NumberOfSteps);
    w.Int16(v.NumberStepsComplete);
    w.Single(v.TotalTravel);
    w.Int16(v.Signal);
    w.Int16(v.Type);
    w.Int16(v.Voltage);
    w.Bool(v.InvertSignal);
    w.Int16(v.RevsToCollect);
    w.Single(v.DelayBeforeRead);
    w.Single(v.RampUpTime);
    w.Single(v.RampDownTime);
    w.Int32(v.MaxNumberSteps);
    w.Int32(v.NumberOfSamplesToCollect);
    w.Int16(v.NumberPointsDrop);
    w.Single(v.NumberCyclesToAverage);
    w.Int16(v.SmoothingNumber);
    w.Int16(v.EncoderResolution);
    w.Int32(v.BaselineColor);
    w.Int16(v.BaselineWidth);
    w.Int32(v.DataLineColor);
    w.Int16(v.DataLineWidth);
    w.Int32(v.DeltaLineColor);
    w.Int16(v.DeltaLineWidth);
    w.Int32(v.GraphBackColor);
    w.Int32(v.GridLineColor);
    w.Int16(v.ConfigType);
    w.Int16(v.SweepTime);
    w.Int16(v.RefreshGraph);
    w.Bool(v.DoVelocity);
    w.Single(v.VelTotalTravel);
    w.Int16(v.VelSignal);
    w.Int16(v.VelType);
    w.Int16(v.VelVoltage);
    w.Bool(v.VelInvertSignal);
    w.Int32(v.VelDataLineColor);
    w.Int16(v.VelDataLineWidth);
    w.Single(v.VelLowLimit);
    w.Single(v.VelHighLimit);
    // Bytes without a field of their own are carried along, so reading and rewriting a file keeps
    // them.
    w.Block(v.Reserved, kValveTrainInfoReservedSize);
}

// Takes the fields in exactly the order WritePacked puts them. It checks nothing itself: a caller
// with possibly short input asks r.Failed() afterwards, and the counts are judged by
// DecodeValveTrainFile.
void ReadPacked(RecordReader& r, ValveTrainInfo& v)
{
    v.FileID = r.Text(20);
    v.Version = r.Text(10);
    v.Date = r.Text(10);
    v.Time = r.Text(8);
    v.Description = r.Text(50);
    v.NumberOfSteps = r.Int16();
    v.NumberStepsComplete = r.Int16();
    v.TotalTravel = r.Single();
    v.Signal = r.Int16();
    v.Type = r.Int16();
    v.Voltage = r.Int16();
    v.InvertSignal = r.Bool();
    v.RevsToCollect = r.Int16();
    v.DelayBeforeRead = r.Single();
    v.RampUpTime = r.Single();
    v.RampDownTime = r.Single();
    v.MaxNumberSteps = r.Int32();
    v.NumberOfSamplesToCollect = r.Int32();
    v.NumberPointsDrop = r.Int16();
    v.NumberCyclesToAverage = r.Single();
    v.SmoothingNumber = r.Int16();
    v.EncoderResolution = r.Int16();
    v.BaselineColor = r.Int32();
    v.BaselineWidth = r.Int16();
    v.DataLineColor = r.Int32();
    v.DataLineWidth = r.Int16();
    v.DeltaLineColor = r.Int32();
    v.DeltaLineWidth = r.Int16();
    v.GraphBackColor = r.Int32();
    v.GridLineColor = r.Int32();
    v.ConfigType = r.Int16();
    v.SweepTime = r.Int16();
    v.RefreshGraph = r.Int16();
    v.DoVelocity = r.Bool();
    v.VelTotalTravel = r.Single();
    v.VelSignal = r.Int16();
    v.VelType = r.Int16();
    v.VelVoltage = r.Int16();
    v.VelInvertSignal = r.Bool();
    v.VelDataLineColor = r.Int32();
    v.VelDataLineWidth = r.Int16();
    v.VelLowLimit = r.Single();
    v.VelHighLimit = r.Single();
    v.Reserved = r.Block(kValveTrainInfoReservedSize);
}

namespace {
using V = ValveTrainInfo;
constexpr double kNone = 0, kNo = -1;  // min above max: no clamp
// Each macro expands to the last two members of a table row: a function that stores a text in the
// field and returns false when it does not parse, and one that gives the field back as text. They
// need the field's name as a token, hence macros, which are undefined again after the table.
#define WHOLE(f) [](V& v, const QString& t) { return ParseWhole(t, v.f); }, [](const V& v) { return IntText(v.f); }
#define SGL(f) [](V& v, const QString& t) { return ParseSingle(t, v.f); }, [](const V& v) { return SingleValueText(v.f); }
#define BOOLEAN(f) [](V& v, const QString& t) { return ParseBool(t, v.f); }, [](const V& v) { return vb::BoolText(v.f); }
// The description as the file holds it and reads it back: on one line, cut to its 50 characters,
// without the blanks and NULs that end it, padded with blanks.
QString DescriptionText(const QString& text)
{
    // Used for storing as well as for writing, so both directions give the same text: "Laser"
    // becomes five letters and 45 blanks, and trailing NULs become blanks too.
    return vb::FixedText(vb::TrimFixed(IniLineValue(text).left(50)), 50);
}

// Rows of a section have to use the same pointer and stand together, because Names() and the
// writer compare these addresses, not the texts, to see where a section begins. The rows of kCfg
// also have to come first, since IsValveTrainConfiguration looks for that name in the first line
// that counts.
const char* const kCfg = "ValveTrain Configurations";
const char* const kOpt = "ValveTrain Options";
}  // namespace

// clang-format off
const std::array<ValveTrainValue, 38> kValveTrainValues = {{
    {kCfg, "RampUpTime",               "10",    0, 20,     SGL(RampUpTime)},
    {kCfg, "RampDownTime",             "10",    0, 20,     SGL(RampDownTime)},
    {kCfg, "MaxNumberSteps",           "500",   0, 32767,  WHOLE(MaxNumberSteps)},
    {kCfg, "NumberOfSamplesToCollect", "3600",  0, 100000, WHOLE(NumberOfSamplesToCollect)},
    {kCfg, "NumberPointsDrop",         "2",     0, 10,     WHOLE(NumberPointsDrop)},
    {kCfg, "NumberCyclesToAverage",    "2",     kNone, kNo,
        [](V& v, const QString& t) { return ParseSingle(t, v.NumberCyclesToAverage) && v.NumberCyclesToAverage >= 1; },
        [](const V& v) { return SingleValueText(v.NumberCyclesToAverage); }},
    {kCfg, "SmoothingNumber",          "0",     0, 40,     WHOLE(SmoothingNumber)},
    {kCfg, "EncoderResolution",        "720",   0, 720,
        [](V& v, const QString& t) { return ParseWhole(t, v.EncoderResolution) && v.EncoderResolution >= 1; },
        [](const V& v) { return IntText(v.EncoderResolution); }},
    {kCfg, "BaselineColor",            "16711680", kNone, kNo, WHOLE(BaselineColor)},
    {kCfg, "BaselineWidth",            "1",     kNone, kNo, WHOLE(BaselineWidth)},
    {kCfg, "DataLineColor",            "255",   kNone, kNo, WHOLE(DataLineColor)},
    {kCfg, "DataLineWidth",            "2",     kNone, kNo, WHOLE(DataLineWidth)},
    {kCfg, "DeltaLineColor",           "65535", kNone, kNo, WHOLE(DeltaLineColor)},
    {kCfg, "DeltaLineWidth",           "1",     kNone, kNo, WHOLE(DeltaLineWidth)},
    {kCfg, "GraphBackColor",           "0",     kNone, kNo, WHOLE(GraphBackColor)},
    {kCfg, "GridLineColor",            "-2147483637", kNone, kNo, WHOLE(GridLineColor)},
    {kOpt, "Description",              "Laser", kNone, kNo,
        [](V& v, const QString& t) { v.Description = DescriptionText(t); return true; },
        [](const V& v) { return DescriptionText(v.Description); }},
    {kOpt, "NumberOfSteps",            "27",    0, 1000,
        [](V& v, const QString& t) {
            // The range in the row lets 0 through, so it is refused here and the reader falls back
            // to the default of 27.
            if (!ParseWhole(t, v.NumberOfSteps) || v.NumberOfSteps < 1) return false;
            // Keeps the count within kValveTrainMaxSteps, the size for which the step keys are
            // prepared.
            v.NumberOfSteps = std::min<int16_t>(v.NumberOfSteps, kValveTrainMaxSteps);
            return true; },
        [](const V& v) { return IntText(v.NumberOfSteps); }},
    {kOpt, "TotalTravel",              "0.65",  0.45, 2,   SGL(TotalTravel)},
    {kOpt, "Signal",                   "0",     0, 7,      WHOLE(Signal)},
    {kOpt, "Type",                     "0",     0, 1,      WHOLE(Type)},
    {kOpt, "Voltage",                  "0",     0, 2,      WHOLE(Voltage)},
    {kOpt, "Invert Signal",            "0",     0, 1,      BOOLEAN(InvertSignal)},
    {kOpt, "Revs To Collect",          "20",    0, 40,     WHOLE(RevsToCollect)},
    {kOpt, "DelayBeforeRead",          "1",     0, 50,     SGL(DelayBeforeRead)},
    {kOpt, "ConfigType",               "0",     kNone, kNo, WHOLE(ConfigType)},
    {kOpt, "SweepTime",                "0",     kNone, kNo, WHOLE(SweepTime)},
    {kOpt, "RefreshGraph",             "1",     kNone, kNo,
        [](V& v, const QString& t) {
            // Takes the text through Val instead of ParseWhole and rounds halves to the even
            // neighbour, so 2.5 gives 2 and 3.5 gives 4.
            const double r = vb::RoundHalfEven(vb::Val(t));
            // Checked before the cast, because converting a NaN or an out-of-range double to an
            // integer is undefined in C++.
            if (!std::isfinite(r) || r < -32768 || r > 32767) return false;
            v.RefreshGraph = static_cast<int16_t>(r);
            return true; },
        [](const V& v) { return IntText(v.RefreshGraph); }},
    {kOpt, "DoVelocity",               "1",     kNone, kNo, BOOLEAN(DoVelocity)},
    {kOpt, "VelLowLimit",              "0",     0, 50000,  SGL(VelLowLimit)},
    {kOpt, "VelHighLimit",             "10",    10, 50000, SGL(VelHighLimit)},
    {kOpt, "VelTotalTravel",           "0.65",  0.45, 2,   SGL(VelTotalTravel)},
    {kOpt, "VelSignal",                "0",     0, 7,      WHOLE(VelSignal)},
    {kOpt, "VelType",                  "0",     0, 1,      WHOLE(VelType)},
    {kOpt, "VelVoltage",               "0",     0, 2,      WHOLE(VelVoltage)},
    {kOpt, "Vel Invert Signal",        "0",     0, 1,      BOOLEAN(VelInvertSignal)},
    {kOpt, "VelDataLineColor",         "65280", kNone, kNo, WHOLE(VelDataLineColor)},
    {kOpt, "VelDataLineWidth",         "1",     kNone, kNo, WHOLE(VelDataLineWidth)},
}};
// clang-format on
#undef WHOLE
#undef SGL
#undef BOOLEAN

// Step 3 gives "Step 3 RPM". This is the key as it stands in the file, so reader and writer both
// depend on its exact form.
QString ValveTrainStepKey(int n) { return QStringLiteral("Step %1 RPM").arg(n); }

namespace {
// The file's names and defaults as texts, made once.
struct ValveTrainNames {
    // These run parallel to kValveTrainValues: index i here belongs to row i there.
    std::array<QString, kValveTrainValues.size()> sections, keys, defaults;
    std::array<QString, kValveTrainMaxSteps + 1> stepKeys;  // index n: step n
    QString stepSection = QString::fromLatin1(kValveTrainStepSection);
    QString checkInfoSection = QString::fromLatin1(kCheckInfoSection);
    QString durationSection = QString::fromLatin1(kDynamicDurationSection);
    std::array<QString, 8> durationKeys;
    ValveTrainNames()
    {
        for (size_t i = 0; i < kValveTrainValues.size(); ++i) {
            const ValveTrainValue& v = kValveTrainValues[i];
            // Consecutive rows of one section share a single QString instead of each converting
            // the name again.
            sections[i] = i > 0 && kValveTrainValues[i - 1].section == v.section ? sections[i - 1]
                                                                                 : QString::fromLatin1(v.section);
            keys[i] = QString::fromLatin1(v.key);
            defaults[i] = QString::fromLatin1(v.def);
        }
        // Steps count from 1, so entry 0 stays empty; the duration keys below count from 0.
        for (int n = 1; n <= kValveTrainMaxSteps; ++n)
            stepKeys[static_cast<size_t>(n)] = ValveTrainStepKey(n);
        for (int k = 0; k < 8; ++k)
            durationKeys[static_cast<size_t>(k)] = QStringLiteral("Duration %1").arg(k);
    }
    QString StepKey(int n) const
    {
        // A step outside the prepared range gets its key built on the spot, which keeps the array
        // access in bounds.
        return n >= 1 && n <= kValveTrainMaxSteps ? stepKeys[static_cast<size_t>(n)] : ValveTrainStepKey(n);
    }
};

// Built on the first call and kept until the program ends. C++ guarantees that a local static is
// initialised once even when threads arrive together.
const ValveTrainNames& Names()
{
    static const ValveTrainNames names;
    return names;
}
}  // namespace

void ComputeSampleCounts(ValveTrainInfo& v)
{
    // Formed in 32 bits: the ranges read allow up to 60 revolutions' worth, beyond 16 bits.
    int32_t samples = 3600;
    // The dropped points count at both ends: dropping 2 and collecting 20 gives (4 + 20) * 720 =
    // 17280 samples. A single revolution gets the fixed 3600, which is also the lower limit: 2
    // revolutions with none dropped would need 1440 and still get 3600.
    if (v.RevsToCollect != 1)
        samples = std::max<int32_t>((2 * int32_t(v.NumberPointsDrop) + v.RevsToCollect) * 720, 3600);
    v.NumberOfSamplesToCollect = samples;
    // Guards the division; with a resolution below 1 the old cycle count stays. Continuing the
    // example, 17280 / 720 - 4 leaves 20 cycles.
    if (v.EncoderResolution >= 1)
        v.NumberCyclesToAverage =
            static_cast<float>(double(samples) / v.EncoderResolution - 2.0 * v.NumberPointsDrop);
}

// Works on a copy, so asking changes nothing in the caller's record. One revolution with 2 points
// dropped at 720 gives 3600 / 720 - 4 = 1 and passes; with 3 dropped it gives -1 and fails.
bool LeavesRevolutionsToAverage(const ValveTrainInfo& info)
{
    ValveTrainInfo counted = info;
    ComputeSampleCounts(counted);
    return counted.NumberCyclesToAverage >= 1;
}

// Compares the end of the path, with case. The answer decides whether the reader and the writer
// handle the dynamic duration section.
bool IsDefaultValveTrainFile(const QString& file) { return file.endsWith(QLatin1String("ValveTrain Configurations.dat")); }

bool FirstLineContains(const QString& file, const QString& text)
{
    const QList<QByteArray> lines = common::ReadFirstLines(file, 1, 64 * 1024);
    if (lines.isEmpty())
        return false;
    QByteArray line = lines.front();
    // Removes a line end of either kind, so that a line holding nothing else counts as empty.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return !line.isEmpty() && vb::FromCp1252(line).contains(text);
}

bool IsValveTrainConfiguration(const QByteArray& bytes)
{
    // However many blank and comment lines come first: the settings-file reader passes over them all.
    const qsizetype bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (qsizetype from = bom; from < bytes.size();) {
        // A last line without a line feed runs to the end of the bytes; from then passes the size
        // and ends the loop.
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        const QString text = vb::FromCp1252(bytes.mid(from, end - from)).trimmed();
        from = end + 1;
        if (text.isEmpty() || text.startsWith(QLatin1Char(';')))
            continue;
        // The first line that is neither blank nor a comment decides, whatever follows it.
        return text.contains(QLatin1String("ValveTrain Configurations"), Qt::CaseInsensitive);
    }
    return false;
}

bool IsValveTrainConfigurationFile(const QString& file)
{
    // Turns away folders and missing paths before anything is read; a file that cannot be read
    // also gives false below.
    if (!QFileInfo(file).isFile())
        return false;
    const std::optional<QByteArray> bytes = common::ReadFileBytes(file);
    return bytes && IsValveTrainConfiguration(*bytes);
}

bool XmlRootIs(const QString& file, const QString& root)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&f);
    // The first start element of a document is its root. Malformed text before it makes atEnd()
    // true, so the loop ends and the answer is false.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return xml.name() == root;
    }
    return false;
}

bool FileMayBeReplaced(const QString& file, QString* error)
{
    const QFileInfo info(file);
    constexpr auto kWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // An existing file passes when owner, group or other has a write bit, which does not tell
    // whether the current user is among them. For a new file the folder is asked instead.
    const bool ok = info.exists() ? (info.permissions() & kWrite) != 0 : QFileInfo(info.absolutePath()).isWritable();
    if (!ok && error)
        *error = QStringLiteral("Cannot write %1").arg(file);
    return ok;
}

common::ReadVerdict ValveTrainVerdict(const QByteArray& bytes)
{
    // Every section the writer puts in before the optional [Dynamic Duration]: a file cut short at the
    // end of a line lacks the last of them.
    static const QStringList sections = {QLatin1String(kCfg), QLatin1String(kOpt), QLatin1String(kValveTrainStepSection),
                                         QLatin1String(kCheckInfoSection)};
    // The layout is judged first, and the recogniser is consulted when that finds no damage, so
    // the more specific message wins.
    const profile::ProfileRead layout(bytes);
    common::ReadVerdict verdict{layout.Damage(sections, QStringLiteral("valve-train configuration")), {}};
    // Whole to the eye, but not taken by the reader: judged as the reader judges it.
    if (verdict.damage.isEmpty() && !IsValveTrainConfiguration(bytes))
        verdict.damage = QStringLiteral("it is not read as a valve-train configuration: its first section is not [%1]")
                             .arg(QLatin1String(kCfg));
    verdict.names = layout.Names();
    return verdict;
}

QString ValveTrainFileDamage(const QString& file)
{
    return common::FileDamage(file, ValveTrainVerdict);
}

ConfigRead ReadValveTrainInformation(const QString& file, ValveTrainConfiguration& out,
                                     const std::vector<int16_t>& defaultRpm, int maxRPM, QString* error, FileUse use,
                                     QStringList* adjusted)
{
    // A value the file holds that is not used as it stands.
    const auto note = [adjusted](const QString& section, const QString& key, const QString& text, const QString& used) {
        // Reports a value by comparing texts, so one that was merely reformatted is listed as
        // well.
        if (adjusted && used != text)
            adjusted->append(QStringLiteral("[%1] %2=%3: used as %4").arg(section, key, text, used));
    };
    if (!IsValveTrainConfigurationFile(file))
        return ConfigRead::NotRecognised;
    const ValveTrainNames& names = Names();
    // Starting from the caller's values keeps what this file does not supply, such as the dynamic
    // durations, and leaves out untouched if reading fails later.
    ValveTrainConfiguration cfg = out;
    IniValueReader reader(file, use);
    for (size_t i = 0; i < kValveTrainValues.size(); ++i) {
        const ValveTrainValue& v = kValveTrainValues[i];
        const QString& def = names.defaults[i];
        bool found = false;
        const QString raw = reader.Read(names.sections[i], names.keys[i], def, &found);
        QString text = raw;
        const bool clamp = v.min <= v.max;
        if (clamp)
            text = vb::ClampText(text, v.min, v.max);
        // A text that does not parse, or that the row's function refuses, is replaced by the
        // default. EncoderResolution=0 lies within its range of 0 to 720 but is refused, so 720 is
        // stored and noted.
        if (!v.store(cfg.info, text)) {
            text = def;
            v.store(cfg.info, def);
        }
        // Values absent from the file are not noted, since a default replaces nothing the user
        // wrote.
        if (found)
            note(names.sections[i], names.keys[i], raw, text);
    }
    // The row's range starts at 0, so the lower limit that ComputeSampleCounts applies is enforced
    // here: 1000 becomes 3600.
    cfg.info.NumberOfSamplesToCollect = std::max<int32_t>(cfg.info.NumberOfSamplesToCollect, 3600);

    const int count = cfg.info.NumberOfSteps;
    // The count has to be read before the steps. Index 0 is unused, which lets step n sit at index
    // n, as ValveTrainFileOfTest expects.
    cfg.stepRPM.assign(count + 1, 0);
    for (int n = 1; n <= count; ++n) {
        // defaultRpm counts from 0, so step 1 takes its entry 0; steps beyond its end default to
        // 0.
        const QString def = n <= static_cast<int>(defaultRpm.size()) ? IntText(defaultRpm[n - 1]) : QStringLiteral("0");
        bool found = false;
        const QString raw = reader.Read(names.stepSection, names.StepKey(n), def, &found);
        QString text = vb::ClampText(raw, 0, maxRPM);
        if (!ParseWhole(text, cfg.stepRPM[n])) {
            // The default is clamped as well, because the caller's list may hold speeds above
            // maxRPM.
            text = vb::ClampText(def, 0, maxRPM);
            ParseWhole(text, cfg.stepRPM[n]);
        }
        if (found)
            note(names.stepSection, names.StepKey(n), raw, text);
    }
    // Other files keep the durations that came in with out. Here a missing or unreadable one
    // becomes 0.
    if (IsDefaultValveTrainFile(file)) {
        for (int k = 0; k < 8; ++k) {
            const QString text = reader.Read(names.durationSection, names.durationKeys[static_cast<size_t>(k)], QStringLiteral("0"));
            if (!ParseSingle(text, cfg.DynamicDurationLift[k]))
                cfg.DynamicDurationLift[k] = 0;
        }
    }
    // A file being opened has to hold every value asked for; other uses accept the defaults put in
    // above. Returning here leaves out unchanged.
    if (use == FileUse::Opened && !reader.Missing().isEmpty()) {
        if (error)
            *error = MissingValuesText(reader.Missing());
        return ConfigRead::NotRecognised;
    }
    out = cfg;
    reader.Finish(error);
    return ConfigRead::Read;
}

// Takes cfg by reference to non-const because the recomputed sample counts stay with the caller,
// even when saving fails.
bool WriteValveTrainInformation(const QString& file, ValveTrainConfiguration& cfg, const CheckInfo& checkInfo,
                                QString* error)
{
    // Has to precede the table loop, which would otherwise write stale sample and cycle counts.
    ComputeSampleCounts(cfg.info);
    const ValveTrainNames& names = Names();
    // The file laid out whole, appended piece by piece into one text.
    QString text;
    text.reserve(8192);
    auto section = [&text](const char* name) {
        text += QLatin1Char('[');
        text += QLatin1String(name);
        text += QLatin1String("]\r\n");
    };
    // A value is appended on one line (as IniLineValue gives it), without a copy when it holds no line break.
    auto line = [&text](const auto& key, QStringView value) {
        text += key;
        text += QLatin1Char('=');
        // A line break inside a value would start a new line in the file, which the reader would
        // take for another entry.
        if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
            text += IniLineValue(value.toString());
        else
            text += value;
        text += QLatin1String("\r\n");
    };
    // A check-info field as FieldText gives it, as a view of the field.
    auto fieldText = [](const QString& field) {
        auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QChar(0); };
        // Strips blanks and NULs from both ends without allocating. A field made up of nothing
        // else ends with b equal to e and gives an empty view.
        qsizetype b = 0, e = field.size();
        while (b < e && blank(field[b]))
            ++b;
        while (e > b && blank(field[e - 1]))
            --e;
        return QStringView(field).sliced(b, e - b);
    };
    const char* current = nullptr;
    for (const auto& v : kValveTrainValues) {
        // A heading is written whenever the section pointer changes, so a row placed among another
        // section's rows would repeat headings.
        if (current != v.section)
            section(current = v.section);
        // The view that line() receives points into a temporary text, which lives until the call
        // has appended it.
        line(QLatin1String(v.key), v.text(cfg.info));
    }
    // This heading and the next are written even when no entries follow, because ValveTrainVerdict
    // treats a file without them as damaged.
    section(kValveTrainStepSection);
    // Bounded by the list as well as the count, so a short list is not overrun; an empty one gives
    // -1 and writes no step.
    const int count = std::min<int>(cfg.info.NumberOfSteps, static_cast<int>(cfg.stepRPM.size()) - 1);
    for (int n = 1; n <= count; ++n)
        line(names.StepKey(n), IntText(cfg.stepRPM[n]));
    section(kCheckInfoSection);
    for (const auto& f : kCheckInfoFields)
        line(QLatin1String(f.key), fieldText(checkInfo.*f.member));
    // Comes last and depends on the same name test as in the reader. The damage check does not ask
    // for this section.
    if (IsDefaultValveTrainFile(file)) {
        section(kDynamicDurationSection);
        for (int k = 0; k < 8; ++k)
            line(names.durationKeys[static_cast<size_t>(k)], SingleValueText(cfg.DynamicDurationLift[k]));
    }
    // The text is saved in code page 1252, the encoding IsValveTrainConfiguration decodes it with.
    return common::WriteFileAtomically(file, vb::ToCp1252(text), error,
                                       common::WholeSaveBy(common::FileKind::ValveTrainConfiguration));
}

}  // namespace records
