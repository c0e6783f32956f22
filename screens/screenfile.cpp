#include "screens/screenfile.h"

#include "screens/inisnapshot.h"

#include "common/atomicwrite.h"
#include "common/damagedfile.h"
#include "common/paths.h"
#include "common/vbconvert.h"
#include "common/vberror.h"
#include "common/vbtext.h"
#include "platform/profile/profileread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cfloat>
#include <cmath>
#include <vector>

namespace screens {

using records::ControlInfo;
using records::ControlInfoField;
using records::FixedField;
using records::Overloaded;
using records::SetArray;

namespace {

const QString kHeaderSection = QStringLiteral("Controls Information");
const QString kNumberControls = QStringLiteral("NumberControls");

// Keys in the order the writer puts them into a section; "*" stands for the data-set groups.
const char* const kWriteOrder[] = {
    "ContainerInfoGood", "Appearance", "ContainerBorderStyle", "Left", "Top", "Width", "Height", "ChildIndex",
    "ChildType", "ContainerIndex", "PictureState1", "PictureState2", "PictureState3", "Description", "Signal",
    "Type", "Voltage", "LowValue", "LowAlarm", "HighAlarm", "HighValue", "LowAlarmColor", "NormalColor",
    "HighAlarmColor", "LowAlarmColorOff", "NormalColorOff", "HighAlarmColorOff", "BackColor", "ForeColor", "Invert",
    "LowAlarmAction", "HighAlarmAction", "OwnsOutput2", "OwnsOutput3", "FontName", "FontSize", "FontBold",
    "FontItalic", "Orientation", "Style", "FloodColor", "Behavior0", "Behavior1", "Behavior2", "AlarmAction0",
    "AlarmAction1", "AlarmAction2", "OnColor", "ButtonColor", "AlarmWhen", "DataPointNumber", "DataSetNumber",
    "NumSignals", "NumDataPoints", "NumDataSets", "*", "DataRevColor", "DrawXGrid", "DrawYGrid", "NumXGridLines",
    "NumYGridLines", "XGridColor", "YGridColor", "YMax", "YMin", "XMax", "XMin", "TrackYTicColor", "TrackXTicColor",
    "TrackBackColor", "TrackBackPicture", "TrackYTics", "TrackXTics", "Unit", "Delta", "GaugeType", "ShowWarning",
    "ShowDanger",
};

// Keys in the order the reader takes them after ContainerInfoGood.
const char* const kReadOrder[] = {
    "Appearance", "ContainerBorderStyle", "Left", "Top", "Width", "Height", "ChildIndex", "ChildType",
    "ContainerIndex", "PictureState1", "PictureState2", "PictureState3", "Description", "Signal", "Type", "Voltage",
    "LowValue", "LowAlarm", "HighAlarm", "HighValue", "LowAlarmColor", "LowAlarmColorOff", "NormalColorOff",
    "HighAlarmColorOff", "NormalColor", "HighAlarmColor", "BackColor", "ForeColor", "Invert", "LowAlarmAction",
    "OwnsOutput2", "OwnsOutput3", "HighAlarmAction", "FontName", "FontSize", "FontBold", "FontItalic", "Orientation",
    "Style", "FloodColor", "Behavior0", "Behavior1", "Behavior2", "AlarmAction0", "AlarmAction1", "AlarmAction2",
    "OnColor", "ButtonColor", "AlarmWhen", "DataPointNumber", "DataSetNumber", "NumDataPoints", "NumDataSets",
    "NumSignals", "*", "DataRevColor", "DrawXGrid", "DrawYGrid", "NumXGridLines", "NumYGridLines", "XGridColor",
    "YGridColor", "YMax", "YMin", "XMax", "XMin", "TrackYTicColor", "TrackXTicColor", "TrackBackColor",
    "TrackBackPicture", "TrackYTics", "TrackXTics", "Unit", "Delta", "GaugeType", "ShowWarning", "ShowDanger",
};

// The eleven keys of one data-set group.
const char* const kDataSetOrder[] = {
    "DataSetColor", "DataSetLineWidth", "DataSetLineStyle", "DataSetStyle", "DataSetLow", "DataSetHigh",
    "DataSetDescription", "DataSetSignal", "DataSetType", "DataSetVoltage", "DataSetInvert",
};

const ControlInfoField& Field(const char* name) {
    const ControlInfoField* f = records::FindControlInfoField(QLatin1String(name));
    Q_ASSERT(f);
    return *f;
}

// Numbers of the file as the record's types take them; nullopt when the text does not fit.
std::optional<int16_t> ToInteger(const QString& t) {
    try {
        return vb::CInt(vb::Val(t));
    } catch (const common::VbError&) {
        return std::nullopt;
    }
}
std::optional<int32_t> ToLong(const QString& t) {
    try {
        return vb::CLng(vb::Val(t));
    } catch (const common::VbError&) {
        return std::nullopt;
    }
}
std::optional<float> ToSingle(const QString& t) {
    const double v = vb::Val(t);
    if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return std::nullopt;
    return static_cast<float>(v);
}
std::optional<bool> ToBoolean(const QString& t) {
    try {
        return vb::CBoolText(t);
    } catch (const common::VbError&) {
        return std::nullopt;
    }
}

// A text value as the field takes it: up to its first NUL, as a screen file holds a text field.
QString UpToNul(const QString& t) {
    const qsizetype nul = t.indexOf(QChar(0));
    return nul < 0 ? t : t.left(nul);
}

// Stores text into element k (1 to 20; ignored for single fields); false when it does not fit.
bool Store(ControlInfo& r, const ControlInfoField& f, int k, const QString& t) {
    return std::visit(
        Overloaded{
            [&](int16_t ControlInfo::*m) { auto v = ToInteger(t); if (v) r.*m = *v; return v.has_value(); },
            [&](int32_t ControlInfo::*m) { auto v = ToLong(t); if (v) r.*m = *v; return v.has_value(); },
            [&](float ControlInfo::*m) { auto v = ToSingle(t); if (v) r.*m = *v; return v.has_value(); },
            [&](bool ControlInfo::*m) { auto v = ToBoolean(t); if (v) r.*m = *v; return v.has_value(); },
            [&](FixedField ControlInfo::*m) { r.*m = UpToNul(t); return true; },
            [&](SetArray<int16_t> ControlInfo::*m) { auto v = ToInteger(t); if (v) (r.*m)(k) = *v; return v.has_value(); },
            [&](SetArray<int32_t> ControlInfo::*m) { auto v = ToLong(t); if (v) (r.*m)(k) = *v; return v.has_value(); },
            [&](SetArray<float> ControlInfo::*m) { auto v = ToSingle(t); if (v) (r.*m)(k) = *v; return v.has_value(); },
            [&](SetArray<FixedField> ControlInfo::*m) { (r.*m)(k) = UpToNul(t); return true; },
        },
        f.ref);
}

// A text field as the file holds it: the text up to the first NUL, line breaks as blanks, padded with
// blanks to the field's width as a read assigns it, so that what was written reads back and writes
// again to the same bytes. A field never assigned (all NULs) writes nothing.
QString FileValue(const FixedField& f) {
    QString s = f.FileText();
    if (s.isEmpty() && f.Raw().count(QChar(0)) == f.Width()) return s;
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.leftJustified(f.Width(), QLatin1Char(' '));
}

QString Text(const ControlInfo& r, const ControlInfoField& f, int k) {
    return std::visit(
        Overloaded{
            [&](int16_t ControlInfo::*m) { return QString::number(r.*m); },
            [&](int32_t ControlInfo::*m) { return QString::number(r.*m); },
            [&](float ControlInfo::*m) { return vb::SingleText(r.*m); },
            [&](bool ControlInfo::*m) { return vb::BoolText(r.*m); },
            [&](FixedField ControlInfo::*m) { return FileValue(r.*m); },
            [&](SetArray<int16_t> ControlInfo::*m) { return QString::number((r.*m)(k)); },
            [&](SetArray<int32_t> ControlInfo::*m) { return QString::number((r.*m)(k)); },
            [&](SetArray<float> ControlInfo::*m) { return vb::SingleText((r.*m)(k)); },
            [&](SetArray<FixedField> ControlInfo::*m) { return FileValue((r.*m)(k)); },
        },
        f.ref);
}

QString KeyOf(const ControlInfoField& f, int k) {
    return f.count > 1 ? DataSetKey(f.key, k) : QLatin1String(f.key);
}
QString DefaultOf(const ControlInfoField& f, int k) {
    return f.defPlusSet ? QLatin1String(f.def) + QString::number(k) : QLatin1String(f.def);
}

// One key of a section: its field, the element it stands for (0 for a single field), its key and its
// default as the file holds them.
struct PlannedKey {
    const ControlInfoField* field;
    int k;
    QString key;
    QString def;
};

PlannedKey Plan(const char* name, int k) {
    const ControlInfoField& f = Field(name);
    return {&f, k, KeyOf(f, k), DefaultOf(f, k)};
}

// The keys of a section in the reader's and the writer's order, made once: the single fields before
// and after the data-set groups, and the eleven keys of each data-set group 1 to kDataSets.
struct SectionPlan {
    std::vector<PlannedKey> before, after;
    std::array<std::vector<PlannedKey>, records::kDataSets + 1> sets;

    template <size_t N>
    explicit SectionPlan(const char* const (&order)[N]) {
        std::vector<PlannedKey>* part = &before;
        for (const char* name : order) {
            if (name[0] == '*')
                part = &after;
            else
                part->push_back(Plan(name, 0));
        }
        for (int k = 1; k <= records::kDataSets; ++k)
            for (const char* set : kDataSetOrder) sets[static_cast<size_t>(k)].push_back(Plan(set, k));
    }
};

const SectionPlan& ReadPlan() {
    static const SectionPlan plan(kReadOrder);
    return plan;
}

const SectionPlan& WritePlan() {
    static const SectionPlan plan(kWriteOrder);
    return plan;
}

// Reads keys of one section the way the INI-value control does: a missing or empty value gives the
// default, which is written back when it is not empty.
class SectionReader {
public:
    SectionReader(IniSnapshot& ini, ScreenReadResult& result, records::FileUse use = records::FileUse::Own)
        : ini_(ini), result_(result), opened_(use == records::FileUse::Opened) {}

    // required: the writer always writes the key, so an opened file without it is damaged.
    QString Raw(const QString& section, const QString& key, const QString& def, bool required = true) {
        const std::optional<QString> v = ini_.Value(section, key);
        if (v && !v->isEmpty()) return *v;
        if (opened_) {
            if (!v && required) result_.missing.append(section + QStringLiteral(", ") + key);
        } else if (!def.isEmpty()) {
            ini_.Write(section, key, def);
        }
        return def;
    }

    void Read(const QString& section, ControlInfo& r, const PlannedKey& p, bool required = true) {
        const QString text = Raw(section, p.key, p.def, required);
        if (Store(r, *p.field, p.k, text)) return;
        Store(r, *p.field, p.k, p.def);
        if (result_.badValues++ == 0) result_.firstBadValue = section + QStringLiteral(", ") + p.key + QLatin1Char('=') + text;
    }

private:
    IniSnapshot& ini_;
    ScreenReadResult& result_;
    bool opened_;
};

// The count as written, clamped to 0 .. 30000 as it is read.
int CountFromText(const QString& text) {
    double v = vb::Val(text);
    if (!(v <= 30000)) v = 30000;
    if (v < 0) v = 0;
    return static_cast<int>(vb::RoundHalfEven(v));
}

int ReadCount(IniSnapshot& ini, ScreenReadResult& result, records::FileUse use = records::FileUse::Own) {
    SectionReader rd(ini, result, use);
    return CountFromText(rd.Raw(kHeaderSection, kNumberControls, QStringLiteral("0")));
}

bool GoodSection(SectionReader& rd, int i) {
    const QString t = rd.Raw(ControlSection(i), QStringLiteral("ContainerInfoGood"), QStringLiteral("0"));
    return ToBoolean(t).value_or(false);
}

void ReadRecord(SectionReader& rd, int i, ControlInfo& r) {
    const QString section = ControlSection(i);
    const SectionPlan& plan = ReadPlan();
    r.ContainerInfoGood = true;
    for (const PlannedKey& p : plan.before) rd.Read(section, r, p);
    r.NumSignals = static_cast<int16_t>(std::clamp<int>(r.NumSignals, 1, kMaxNumSignals));
    // The writer keeps as many data sets as the record had signals (one for none): the reader's extra
    // set is not looked for.
    for (int k = 1; k <= r.NumSignals + 1; ++k)
        for (const PlannedKey& p : plan.sets[static_cast<size_t>(k)]) rd.Read(section, r, p, k <= r.NumSignals);
    for (const PlannedKey& p : plan.after) rd.Read(section, r, p);
}

}  // namespace

QString ControlSection(int i) { return QStringLiteral("Control ") + QString::number(i); }

QString DataSetKey(const char* field, int k) { return QLatin1String(field) + QLatin1Char(' ') + QString::number(k); }

ScreenReadResult ReadControlsINI(const QString& path, records::ControlArray& active, int& numberControls,
                                 ScreenFileProgress* progress, records::FileUse use) {
    const auto trace = [progress](const char* point) {
        if (progress) progress->Trace(QLatin1String(point));
    };
    trace("Start");
    ScreenReadResult result;
    IniSnapshot ini(path);
    SectionReader rd(ini, result, use);
    const int written = ReadCount(ini, result, use);
    const bool opened = use == records::FileUse::Opened;
    const int n = std::min(written, kMaxControls);  // the sections the containers can hold
    // Sections past the containers that the file holds in use are read as they are, to be kept.
    for (int i = kMaxControls + 1; i <= written; ++i) {
        const std::optional<QString> good = ini.Value(ControlSection(i), QStringLiteral("ContainerInfoGood"));
        if (!good || !ToBoolean(*good).value_or(false)) continue;
        ReadRecord(rd, i, result.beyond.emplace_back());
    }
    trace("1");
    if (n < 1) {
        numberControls = 0;
        if (!opened) ini.Flush();
        return result;
    }
    if (progress) progress->Show(QStringLiteral("Loading Control Screen Data..."), n, false);
    trace("2");
    QList<bool> good(n + 1, false);
    int m = 0;
    for (int i = 1; i <= n; ++i)
        if ((good[i] = GoodSection(rd, i))) ++m;
    records::ControlArray records;
    records.Resize(m);
    trace("3");
    int j = 0;
    for (int i = 1; i <= n; ++i) {
        if (progress) progress->Step(i);
        if (!good[i]) continue;
        ReadRecord(rd, i, records(++j));
    }
    if (!opened) ini.Flush();
    if (progress) progress->Close();
    trace("End");
    numberControls = m;
    if (m > 0) {
        active = std::move(records);
        result.replaced = true;
    }
    return result;
}

common::ReadVerdict ScreenVerdict(const QByteArray& bytes) {
    const profile::ProfileRead layout(bytes);
    const QString& header = kHeaderSection;
    common::ReadVerdict verdict{layout.Damage({header}, QStringLiteral("screen")), layout.Names()};
    if (!verdict.damage.isEmpty()) return verdict;
    // The writer puts in a section for every item it counts: a file cut short lacks the last ones.
    // (Keys an older layout lacks inside a section are no damage.)
    const int count = std::min(CountFromText(layout.Value(header, kNumberControls)), kMaxControls);
    QStringList missing;
    for (int i = 1; i <= count; ++i)
        if (!layout.HasSection(ControlSection(i))) missing << QString::number(i);
    if (!missing.isEmpty())
        verdict.damage = QStringLiteral("it is cut short: NumberControls is %1 but the sections of item(s) %2 are missing")
                             .arg(count)
                             .arg(missing.size() > 12 ? missing.mid(0, 12).join(QStringLiteral(", ")) + QStringLiteral(" ...")
                                                      : missing.join(QStringLiteral(", ")));
    return verdict;
}

QString ScreenFileDamage(const QString& path) { return common::FileDamage(path, ScreenVerdict); }

int ReadNumberControls(const QString& path) {
    ScreenReadResult result;
    IniSnapshot ini(path);
    const int n = std::min(ReadCount(ini, result), kMaxControls);
    ini.Flush();
    return n;
}

bool WriteControlsINI(const QString& path, const records::ControlArray& active, int numberControls,
                      ScreenFileProgress* progress, QString* error) {
    // The new file is laid out whole, as the INI engine would write these keys into an empty file:
    // sections in order, one "key=value" line each, CRLF line ends, no blank lines.
    QString text;
    const auto section = [&text](const QString& name) {
        text += QLatin1Char('[');
        text += name;
        text += QStringLiteral("]\r\n");
    };
    const auto line = [&text](const auto& key, const QString& value) {
        text += key;
        text += QLatin1Char('=');
        text += value;
        text += QStringLiteral("\r\n");
    };
    section(kHeaderSection);
    line(kNumberControls, QString::number(numberControls));
    if (progress) progress->Show(QStringLiteral("Saving Screen Data..."), numberControls, true);
    for (int i = 1; i <= numberControls && i <= active.Count(); ++i) {
        const ControlInfo& r = active(i);
        section(ControlSection(i));
        if (!r.ContainerInfoGood) {
            line(QLatin1String("ContainerInfoGood"), vb::BoolText(false));
        } else {
            const SectionPlan& plan = WritePlan();
            for (const PlannedKey& p : plan.before) line(p.key, Text(r, *p.field, 0));
            const int sets = std::clamp<int>(r.NumSignals, 0, kMaxNumSignals) + 1;
            for (int k = 1; k <= sets; ++k)
                for (const PlannedKey& p : plan.sets[static_cast<size_t>(k)]) line(p.key, Text(r, *p.field, k));
            for (const PlannedKey& p : plan.after) line(p.key, Text(r, *p.field, 0));
        }
        if (progress) progress->Step(i);
    }
    // The bytes replace the old file whole through the atomic writer, so a failed write loses
    // nothing and a read-only file stays.
    QString why;
    const QString target = profile::ProfilePath(path);
    bool ok = false;
    if (target.isEmpty())
        why = QStringLiteral("%1: Not a full path").arg(QDir::toNativeSeparators(path));
    else
        ok = common::WriteFileAtomically(target, vb::ToCp1252(text), &why, common::WholeSaveBy(common::FileKind::Screen));
    if (progress) progress->Close();
    if (!ok && error) *error = why;
    return ok;
}

bool MorvanelControlFile(const QString& fileName) {
    QFile f(common::ResolvePath(fileName));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray first = f.readLine();
    if (first.isEmpty()) return false;
    const QByteArray second = f.readLine();
    return second.startsWith("NumberControls=");
}

}  // namespace screens
