/*
 * Carries a cycle configuration between memory and its XML file through the clsXML store, guided
 * by two value tables: kCycleOptionValues for the single options and kCycleStepValues for the
 * values repeated per step. ReadCycleInfo checks the root, opens the store, reads the options, and
 * lets the step count they give decide how many steps are looked up, created or reported missing.
 * Values are clamped, fall back to their defaults when refused, and gather in a local copy that
 * reaches the caller at the very end. SaveCycleInfo walks the same tables the other way and
 * finishes with one save.
 */
#include "testruns/cycleconfigfile.h"

#include "common/olecolor.h"
#include "common/backupkeeper.h"
#include "common/damagedfile.h"
#include "common/paths.h"
#include "common/vbtext.h"
#include "core/basmorvanel_helpers.h"
#include "core/clsxml.h"
#include "core/frmsplashmessage.h"

#include <QFileInfo>
#include "records/valvetraininfo.h"

#include "common/clock.h"
#include "common/operation.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QSet>
#include <memory>

namespace testruns {

using records::CycleConfiguration;
using records::kCycleOptionValues;
using records::kCycleStepValues;
using records::RangeTop;

namespace {
// The root check, the store and the verdict share this name, so they agree on what counts as a
// cycle configuration.
const QString kRoot = QStringLiteral("CycleConfigData");

// Reads one value through the store: its default created when missing (*found false then).
QString ReadValue(clsXML& xml, const char* group, const QString& name, const QString& def, bool* found)
{
    // The store takes its request through these fields, so they are set afresh for each value.
    xml.Application = QString::fromLatin1(group);
    xml.Parameter = name;
    xml.DefaultValue = def;
    // The caller applies the limits itself: it needs the raw text to tell whether the value was
    // changed.
    xml.UseMaxMin = false;
    // The store lists each value it lacks, so a list of the same length after the read means the
    // file held this one.
    const qsizetype missing = xml.MissingValues().size();
    const QString text = xml.ReadXmlFile().toString();
    *found = xml.MissingValues().size() == missing;
    return text;
}

// A value the file holds that is not used as it stands: "Group/Name=text: used as value".
void NoteAdjusted(QStringList* adjusted, const char* group, const QString& name, const QString& text,
                  const QString& used)
{
    // A null list means no notes are wanted. The texts are compared: 99 used as 40 gives a line,
    // 30 used as 30 gives none.
    if (adjusted && used != text)
        adjusted->append(QStringLiteral("%1/%2=%3: used as %4").arg(QLatin1String(group), name, text, used));
}

// The step values the file holds, by group and element name (in lower case), as the store would find
// them (the first group of a name, the first element of a name in it, in any case). One parse serves
// every step: the store's own lookups scan a group for each value, which for thousands of steps takes
// many seconds.
using StepValues = QHash<QString, QHash<QString, QString>>;
// Keys are lower case, so lookups must lower the element name too; the group key is the table's
// spelling. A file that cannot be opened or parsed gives an empty map.
StepValues StepValuesOf(const QString& file)
{
    StepValues values;
    QFile f(file);
    QDomDocument doc;
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f))
        return values;
    for (const auto& v : kCycleStepValues) {
        const QString group = QString::fromLatin1(v.xmlGroup);
        QHash<QString, QString>& names = values[group];
        const QDomElement g = FirstChildNamed(doc.documentElement(), group);
        // A group the file lacks is a null element with no children, so its map stays empty and
        // its step values count as missing.
        for (QDomElement e = g.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            if (!names.contains(e.tagName().toLower()))
                names.insert(e.tagName().toLower(), e.text());
    }
    return values;
}

// Hands one value to the open store. Callers follow their last value with a single SaveXmlFile.
void WriteValue(clsXML& xml, const char* group, const QString& name, const QString& value)
{
    xml.Application = QString::fromLatin1(group);
    xml.Parameter = name;
    xml.NewValue = value;
    xml.WriteXmlFile();
}
}  // namespace

common::ReadVerdict CycleVerdict(const QByteArray& bytes)
{
    // The store's own parse, and the root the reader asks for.
    return XmlVerdict(bytes, kRoot);
}

QString CycleFileDamage(const QString& xmlFile)
{
    return common::FileDamage(common::ResolvePath(xmlFile), CycleVerdict);
}

// Steps are handled in two passes: the first finds what the file lacks and creates or reports it,
// the second converts and clamps. The returns before the end leave out as it was.
CycleRead ReadCycleInfo(const QString& xmlFile, CycleConfiguration& out, const CycleFileContext& ctx, QString* error,
                        records::FileUse use, QStringList* adjusted)
{
    const bool opened = use == records::FileUse::Opened;
    basMorvanel::DebugMessage(QStringLiteral("Start ReadCycleInfo"), 1);
    // A missing file or a foreign root is turned away before the store is set on it, with no error
    // text.
    if (!records::XmlRootIs(xmlFile, kRoot))
        return CycleRead::NotRecognised;
    clsXML xml;
    xml.XmlFile = xmlFile;
    xml.xMLRoot = kRoot;
    xml.Application = QStringLiteral("CycleConfigurations");
    // An opened file is read without writing or message boxes; its failures travel through *error
    // instead.
    xml.ReadOnly = opened;
    xml.ReportErrors = !opened;
    xml.OpenXmlFile(ctx.templateFile);
    if (!xml.IsOpen()) {
        if (error)
            *error = opened ? xml.LastError() : QStringLiteral("%1 is not a readable cycle configuration").arg(xmlFile);
        return CycleRead::NotRecognised;
    }
    basMorvanel::DebugMessage(QStringLiteral("1"), 1);
    // Starting from the caller's record keeps whatever the tables do not cover.
    CycleConfiguration cfg = out;
    // Table order matters: RangeMax gets cfg.info as filled so far, so a limit resting on another
    // option sees the file's value if that option was stored earlier.
    for (const auto& v : kCycleOptionValues) {
        const QString def = QString::fromLatin1(v.xmlDefault);
        const bool clamp = v.top != RangeTop::None;
        const double max = records::RangeMax(v.top, v.max, cfg.info, ctx.maxRPM);
        bool found = false;
        const QString name = QString::fromLatin1(v.xmlName);
        const QString raw = ReadValue(xml, v.xmlGroup, name, def, &found);
        QString text = clamp ? vb::ClampText(raw, v.min, max) : raw;
        // NumberToAverage -7 is clamped to 0 and stored, while RampUpTime abc is refused and gives
        // way to its default 10. The default is clamped too, since the limit may lie below it.
        if (!v.store(cfg, text)) {
            text = clamp ? vb::ClampText(def, v.min, max) : def;
            v.store(cfg, text);
        }
        if (found)
            NoteAdjusted(adjusted, v.xmlGroup, name, raw, text);
    }
    // Taken after the options loop, so it is the accepted count and not the file's raw text.
    const int count = cfg.info.NumberOfSteps;
    // Missing step values are created with their defaults in one save, in the order single reads
    // would create them.
    StepValues values = StepValuesOf(xml.XmlFile);
    bool created = false;
    QSet<QString> createdNames;  // made now with their defaults: nothing the file held
    // For an opened file the list starts with the options found missing above, so one message
    // covers options and steps.
    QStringList missing = opened ? xml.MissingValues() : QStringList();
    for (int n = 1; n <= count; ++n) {
        for (const auto& v : kCycleStepValues) {
            const QString name = records::CycleStepXmlName(v, n);
            QHash<QString, QString>& group = values[QString::fromLatin1(v.xmlGroup)];
            if (group.contains(name.toLower()))
                continue;
            if (opened) {
                missing.append(QString::fromLatin1(v.xmlGroup) + QLatin1Char('/') + name);
                continue;
            }
            // A row without a fixed default is an RPM, whose default depends on the step and on
            // the count.
            const QString def = v.def ? QString::fromLatin1(v.def) : records::CycleStepRpmDefault(n, count, ctx.defaultRpm);
            WriteValue(xml, v.xmlGroup, name, def);
            // Entered in the map as well, so the second pass finds it without parsing the file
            // again.
            group.insert(name.toLower(), def);
            // Without this record, a created default that the maximum then lowers would be
            // reported as a value of the file.
            createdNames.insert(QString::fromLatin1(v.xmlGroup) + QLatin1Char('/') + name);
            created = true;
        }
    }
    if (!missing.isEmpty()) {
        if (error)
            *error = records::MissingValuesText(missing);
        return CycleRead::NotRecognised;
    }
    // A failed save does not stop the read: the defaults are in the map, so *error can be set
    // although the result is Read.
    if (created) {
        QString saveError;
        if (!xml.SaveXmlFile(&saveError) && error)
            *error = saveError;
    }
    cfg.steps.Resize(count);
    const common::Operation work(common::OperationKind::FileWork);
    std::unique_ptr<frmSplashMessage> splash;
    // The progress window appears from 201 steps on; below that splash stays null, which the later
    // uses test.
    if (count > 200) {
        splash = std::make_unique<frmSplashMessage>();
        splash->setMessage(QStringLiteral("Loading Cycle Data..."));
        splash->setProgressMin(0);
        splash->setProgressMax(count);
        splash->setProgressVisible(true);
        splash->CenterSplashForm = false;
        splash->move(common::TwipsToPixels(1500), common::TwipsToPixels(525));
        splash->ShowSplashMessage();
        common::DoEvents();
    }
    for (int n = 1; n <= count; ++n) {
        for (const auto& v : kCycleStepValues) {
            const QString def = v.def ? QString::fromLatin1(v.def) : records::CycleStepRpmDefault(n, count, ctx.defaultRpm);
            const double max = records::RangeMax(v.top, v.max, cfg.info, ctx.maxRPM);
            const QString name = records::CycleStepXmlName(v, n);
            // The first pass left a text for each step value, either the file's or the default
            // just created.
            const QString raw = values.value(QString::fromLatin1(v.xmlGroup)).value(name.toLower());
            QString text = vb::ClampText(raw, v.min, max);
            if (!v.store(cfg.steps, n, text)) {
                text = vb::ClampText(def, v.min, max);
                v.store(cfg.steps, n, text);
            }
            if (!createdNames.contains(QString::fromLatin1(v.xmlGroup) + QLatin1Char('/') + name))
                NoteAdjusted(adjusted, v.xmlGroup, name, raw, text);
        }
        if (splash) {
            splash->setProgressDone(n);
            common::DoEvents();
        }
    }
    basMorvanel::DebugMessage(QStringLiteral("2"), 1);
    if (splash) {
        basMorvanel::DebugMessage(QStringLiteral("3"), 1);
        splash->UnloadSplashMessage();
    }
    // Handed over whole after the last DoEvents, so code run by those events still sees the old
    // configuration.
    out = cfg;
    basMorvanel::DebugMessage(QStringLiteral("4"), 1);
    return CycleRead::Read;
}

bool SaveCycleInfo(const QString& xmlFile, const CycleConfiguration& asked, const CycleFileContext& ctx, QString* error,
                   CycleSave mode)
{
    const common::Operation work(common::OperationKind::FileWork);
    // The options asked for, as they are now: the save lets events run, and whatever changes the
    // options meanwhile changes neither what is written nor how many steps are read.
    const CycleConfiguration cfg = asked;
    frmSplashMessage splash;
    splash.setMessage(QStringLiteral("Saving Cycle Data..."));
    splash.setProgressMin(0);
    // A negative step count gives an empty progress range.
    splash.setProgressMax(std::max<int>(0, cfg.info.NumberOfSteps));
    splash.setProgressVisible(true);
    splash.CenterSplashForm = true;
    splash.ShowSplashMessage();
    common::DoEvents();
    clsXML xml;
    xml.XmlFile = xmlFile;
    xml.xMLRoot = kRoot;
    xml.Application = QStringLiteral("CycleConfigurations");
    xml.Parameter.clear();
    xml.UseMaxMin = false;
    if (mode == CycleSave::Replace)
        xml.ReplaceXmlFile(ctx.templateFile);
    else
        xml.OpenXmlFile(ctx.templateFile);
    if (!xml.IsOpen()) {
        if (error)
            *error = QStringLiteral("Cannot write %1").arg(xmlFile);
        return false;
    }
    for (const auto& v : kCycleOptionValues)
        WriteValue(xml, v.xmlGroup, QString::fromLatin1(v.xmlName), v.text(cfg));
    // The count may exceed the tables: 50 steps asked with 31 held writes 31, and no row is read
    // past the end.
    const int count = std::min(static_cast<int>(cfg.info.NumberOfSteps), cfg.steps.Count());
    for (int n = 1; n <= count; ++n) {
        for (const auto& v : kCycleStepValues)
            WriteValue(xml, v.xmlGroup, records::CycleStepXmlName(v, n), v.text(cfg.steps, n));
        splash.setProgressDone(n);
    }
    // The cycle options' own save of the whole file.
    const bool saved = xml.SaveXmlFile(error, common::WholeSaveBy(common::FileKind::CycleConfiguration));
    splash.UnloadSplashMessage();
    return saved;
}

}  // namespace testruns
