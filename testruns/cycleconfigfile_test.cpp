/*
 * Exercises reading and saving of cycle configuration files against real files in a temporary
 * folder. Most cases first read a file holding just the root element, which fills it with
 * defaults, then change the record or the bytes, save or read again, and compare both the record
 * and the file. They cover defaults, clamping, refused files, failed saves, events that run during
 * a save, and names in unusual case. The Files fixture supplies the folder, the template and the
 * context, while GroupsOf and Element look into the XML without going through the reader under
 * test.
 */
#include "testruns/cycleconfigfile.h"

#include "common/testing.h"
#include "common/vbtext.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <utility>
#include <gtest/gtest.h>

using namespace testruns;
using records::CycleConfiguration;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {
// Entry 0 belongs to step 1, so step n is compared with kDefaultRpm[n - 1]. There are 31 entries,
// matching the default step count.
const std::vector<int16_t> kDefaultRpm = {8200, 8300, 8350, 8350, 7900, 7500, 7250, 7250, 7400, 7500, 7600,
                                          7750, 7900, 8050, 8200, 8350, 8400, 8500, 8150, 7650, 7250, 7150,
                                          7150, 7250, 7400, 7500, 7650, 7800, 7950, 8050, 8150};

// Gives each test its own folder, removed with the fixture. The template holds one empty group, so
// the values found in a completed file come from the reader's defaults and not from the template.
struct Files {
    QTemporaryDir dir;
    CycleFileContext ctx;
    Files()
    {
        ctx.defaultRpm = kDefaultRpm;
        ctx.maxRPM = 10000;
        ctx.templateFile = dir.filePath("CCBackup.xml");
        WriteBytes(ctx.templateFile, "<CycleConfigData>\r\n        <CycleConfigurations>\r\n        </CycleConfigurations>\r\n</CycleConfigData>\r\n");
    }
    QString Path(const char* name) const { return dir.filePath(name); }
};

// Names come in file order, so comparing the list also checks the order in which groups were
// created. An unreadable file gives an empty list.
QStringList GroupsOf(const QString& file)
{
    QFile f(file);
    QDomDocument doc;
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f))
        return {};
    QStringList names;
    for (QDomElement g = doc.documentElement().firstChildElement(); !g.isNull(); g = g.nextSiblingElement())
        names << g.tagName();
    return names;
}

// Looks names up in their exact case, unlike the reader. The two marker texts match no expected
// value, so a failed comparison shows whether the file or the element was at fault.
QString Element(const QString& file, const QString& group, const QString& name)
{
    QFile f(file);
    QDomDocument doc;
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f))
        return "<unreadable>";
    const QDomElement e = doc.documentElement().firstChildElement(group).firstChildElement(name);
    return e.isNull() ? QStringLiteral("<missing>") : e.text();
}
}  // namespace

// With nothing but a root, every value is missing: the read must supply all defaults and write
// them to the file. The second read then finds everything, creates nothing and so must not save,
// which the byte comparison proves.
TEST(CycleConfigFile, ARootOnlyFileReadsTheDefaultsAndIsCompleteAfterwards)
{
    Files fx;
    const QString file = fx.Path("Cycle Configurations.xml");
    WriteBytes(file, "<CycleConfigData>\r\n</CycleConfigData>\r\n");
    CycleConfiguration cfg;
    ASSERT_EQ(ReadCycleInfo(file, cfg, fx.ctx), CycleRead::Read);
    EXPECT_EQ(cfg.info.NumberOfSteps, 31);
    // The description is held as fixed text of 50, so the expected value is built the same way.
    EXPECT_EQ(cfg.info.Description, vb::FixedText("Obrenta", 50));
    EXPECT_EQ(cfg.info.MaxNumberSteps, 50);
    EXPECT_EQ(cfg.CycleInitialRamp, 5.f);
    ASSERT_EQ(cfg.steps.Count(), 31);
    for (int n = 1; n <= 31; ++n) {
        EXPECT_EQ(cfg.steps.RPM[n], kDefaultRpm[n - 1]);
        EXPECT_EQ(cfg.steps.Ramp[n], 0.f);
        EXPECT_EQ(cfg.steps.RampNoFeedback[n], 0.f);
        EXPECT_FALSE(cfg.steps.CollectData[n]);
        EXPECT_EQ(cfg.steps.DwellTime[n], 1);
    }
    // The option groups come first, then the step groups in the order step 1 needs them.
    EXPECT_EQ(GroupsOf(file), (QStringList{"CycleConfigurations", "CycleOptions", "RPMStepInfoSet1", "RampStepInfoSet1",
                                           "RampStepInfoSet1NoFeedback", "CollectDataInfoSet1", "DwellAtRPMDataInfoSet1"}));
    EXPECT_EQ(Element(file, "RPMStepInfoSet1", "Step_31_RPM"), "8150");
    EXPECT_EQ(Element(file, "CollectDataInfoSet1", "Step_31_CollectData"), "0");
    // Read again: the same, and the file no longer changes.
    const QByteArray complete = ReadBytes(file);
    // A fresh record, so equality with the first shows that the completed file carries the same
    // values.
    CycleConfiguration again;
    ASSERT_EQ(ReadCycleInfo(file, again, fx.ctx), CycleRead::Read);
    EXPECT_EQ(again, cfg);
    EXPECT_EQ(ReadBytes(file), complete);
}

// The first read leaves 31 steps in the file, and the save then writes 5. Updating must overwrite
// steps 1 to 5 and leave 6 to 31 in place, while a later read takes just the 5 that the count
// names.
TEST(CycleConfigFile, RoundTripKeepsStepsBeyondTheCountAndOtherGroups)
{
    Files fx;
    const QString file = fx.Path("opts.MOF");
    CycleConfiguration cfg;
    WriteBytes(file, "<CycleConfigData>\r\n</CycleConfigData>\r\n");
    ASSERT_EQ(ReadCycleInfo(file, cfg, fx.ctx), CycleRead::Read);
    cfg.info.Description = vb::FixedText("  Run A", 50);
    cfg.info.NumberOfSteps = 5;
    cfg.info.CycleType = records::RealTime;
    cfg.info.DelayBeforeRead = 0.5f;
    cfg.CycleInitialRamp = 2.5f;
    // Resized along with the count, because a save writes no more steps than the tables hold.
    cfg.steps.ResizeKeep(5);
    cfg.steps.RPM[5] = 1234;
    // A float that has no exact binary form: the file must hold the short text -3.55, not a long
    // expansion.
    cfg.steps.Ramp[5] = -3.55f;
    cfg.steps.CollectData[2] = true;
    // Too large for 16 bits, so a narrower type anywhere on the way would change it.
    cfg.steps.DwellTime[3] = 200000;
    QString error;
    ASSERT_TRUE(SaveCycleInfo(file, cfg, fx.ctx, &error)) << error.toStdString();
    EXPECT_EQ(Element(file, "CycleOptions", "Description"), "Run A");
    EXPECT_EQ(Element(file, "CycleOptions", "DelayBeforeRead"), "0.5");
    // A saved flag is written as True, whereas a created default is written as 0; the reader takes
    // both forms.
    EXPECT_EQ(Element(file, "CollectDataInfoSet1", "Step_2_CollectData"), "True");
    EXPECT_EQ(Element(file, "RampStepInfoSet1", "Step_5_Ramp"), "-3.55");
    EXPECT_EQ(Element(file, "RPMStepInfoSet1", "Step_31_RPM"), "8150");  // steps 6..31 stay
    CycleConfiguration back;
    ASSERT_EQ(ReadCycleInfo(file, back, fx.ctx), CycleRead::Read);
    // The leading spaces were dropped on saving, so the expected record is adjusted before the
    // comparison.
    cfg.info.Description = vb::FixedText("Run A", 50);
    EXPECT_EQ(back, cfg);
}

// Mixes values out of range, text that is no number and values left out. Out of range goes to the
// nearest limit, such as -7 to 0 for NumberToAverage; text that is no number takes the default;
// left-out values are created and do not appear among the notes.
TEST(CycleConfigFile, ClampsAndDefaultsOfDamagedValues)
{
    Files fx;
    const QString file = fx.Path("damaged.xml");
    WriteBytes(file,
               "<CycleConfigData>\r\n<CycleConfigurations><MaxNumberSteps>40</MaxNumberSteps><RampUpTime>abc</RampUpTime>"
               "</CycleConfigurations>\r\n<CycleOptions><NumberOfSteps>40</NumberOfSteps><StopMinute>99</StopMinute>"
               "<NumberToAverage>-7</NumberToAverage></CycleOptions>\r\n"
               "<CollectDataInfoSet1><Step_1_CollectData>-1</Step_1_CollectData><Step_2_CollectData>1</Step_2_CollectData>"
               "</CollectDataInfoSet1>\r\n<DwellAtRPMDataInfoSet1><Step_1_DwellTime>0</Step_1_DwellTime></DwellAtRPMDataInfoSet1>\r\n"
               "</CycleConfigData>\r\n");
    CycleConfiguration cfg;
    // Options are noted in table order and then steps one by one, which is why the dwell time of
    // step 1 comes before the collect flag of step 2.
    QStringList adjusted;
    ASSERT_EQ(ReadCycleInfo(file, cfg, fx.ctx, nullptr, records::FileUse::Own, &adjusted), CycleRead::Read);
    // Each value the file held that is not used as it stands is named; values made now are not.
    EXPECT_EQ(adjusted, (QStringList{"CycleConfigurations/RampUpTime=abc: used as 10",
                                     "CycleOptions/NumberToAverage=-7: used as 0",
                                     "CycleOptions/StopMinute=99: used as 40",
                                     "DwellAtRPMDataInfoSet1/Step_1_DwellTime=0: used as 1",
                                     "CollectDataInfoSet1/Step_2_CollectData=1: used as 0"}))
        << adjusted.join('|').toStdString();
    EXPECT_EQ(cfg.info.RampUpTime, 10.f);  // not a number: the default
    EXPECT_EQ(cfg.info.StopMinute, 40);
    EXPECT_EQ(cfg.info.NumberToAverage, 0);
    EXPECT_EQ(cfg.steps.RPM[1], 0);  // more than 31 steps: no table default
    EXPECT_EQ(cfg.steps.RPM[2], 1);
    // -1 is accepted as it stands and means true, whereas 1 is not and ends as 0, false.
    EXPECT_TRUE(cfg.steps.CollectData[1]);
    EXPECT_FALSE(cfg.steps.CollectData[2]);
    EXPECT_EQ(cfg.steps.DwellTime[1], 1);
    // The created default is in the file too, not just in the record.
    EXPECT_EQ(Element(file, "RPMStepInfoSet1", "Step_2_RPM"), "1");
}

// Unlike an option that is clamped, a step count of 0 or -5 does not end at a lower limit: it
// takes the default 31, just as text that is no number does. The tables must be sized to match.
TEST(CycleConfigFile, NonsenseStepCountsTakeTheDefault)
{
    Files fx;
    for (const char* count : {"-5", "0", "abc", "x5"}) {
        const QString file = fx.Path("n.xml");
        WriteBytes(file, QByteArray("<CycleConfigData>\r\n<CycleOptions><NumberOfSteps>") + count +
                             "</NumberOfSteps></CycleOptions>\r\n</CycleConfigData>\r\n");
        // Declared inside the loop so that no result carries over from the previous count.
        CycleConfiguration cfg;
        ASSERT_EQ(ReadCycleInfo(file, cfg, fx.ctx), CycleRead::Read) << count;
        EXPECT_EQ(cfg.info.NumberOfSteps, 31) << count;
        EXPECT_EQ(cfg.steps.Count(), 31) << count;
    }
}

// Covers an empty file, the older INI form, and XML that has the right root but breaks off. The
// last one gets past the root check and fails when the store parses it. In each case neither the
// record nor the file's bytes may change.
TEST(CycleConfigFile, UnrecognisedFilesChangeNothing)
{
    Files fx;
    // Reading a file as the program's own lets the store report errors in a box, so dialogs are
    // scripted here to keep the test from waiting on one.
    dialogs::ScopedScriptedDialogs scripted;
    CycleConfiguration cfg;
    // Set by hand so that there is a recognisable record to find unchanged afterwards.
    cfg.info.NumberOfSteps = 3;
    const CycleConfiguration before = cfg;
    for (const QByteArray& content : {QByteArray(), QByteArray("[Cycle Configurations]\r\n"),
                                      QByteArray("<CycleConfigData>\r\n<CycleOptions><oops")}) {
        const QString file = fx.Path("bad.xml");
        WriteBytes(file, content);
        EXPECT_EQ(ReadCycleInfo(file, cfg, fx.ctx), CycleRead::NotRecognised);
        EXPECT_EQ(cfg, before);
        EXPECT_EQ(ReadBytes(file), content);
        // Nor is such a file saved over.
        QString error;
        // The save is tried on the broken XML, in the default Update mode, which must refuse a
        // file it cannot parse.
        if (!content.isEmpty() && content.startsWith('<')) {
            EXPECT_FALSE(SaveCycleInfo(file, cfg, fx.ctx, &error));
            EXPECT_EQ(ReadBytes(file), content);
        }
    }
    EXPECT_EQ(ReadCycleInfo(fx.Path("missing.xml"), cfg, fx.ctx), CycleRead::NotRecognised);
}

// Fails a save in two ways, by a read-only file in Replace mode and by a folder that does not
// exist in Update mode. Both must return false with the chosen path and a reason, and leave
// nothing behind.
TEST(CycleConfigFile, AFailedSaveOfANewOrReplacedFileLeavesItAsItWasAndNamesIt)
{
    Files fx;
    CycleConfiguration cfg;
    cfg.info.NumberOfSteps = 3;
    cfg.steps.ResizeKeep(3);
    // An older INI form that cannot be replaced, and a new file in a folder that is not there.
    const QString older = fx.Path("older.MOF");
    const QByteArray oldBytes = "[Cycle Configurations]\r\nCycleInitialRamp=3\r\n";
    WriteBytes(older, oldBytes);
    // Without write permission for the owner, the replacement has to fail.
    QFile::setPermissions(older, QFile::ReadOwner);
    const QString fresh = fx.Path("gone/new.MOF");
    struct Case { QString path; CycleSave mode; };
    for (const Case& c : {Case{older, CycleSave::Replace}, Case{fresh, CycleSave::Update}}) {
        QString error;
        EXPECT_FALSE(SaveCycleInfo(c.path, cfg, fx.ctx, &error, c.mode));
        // The file the user chose (never a hidden working copy), and the system's reason.
        EXPECT_TRUE(error.startsWith(c.path + ": ")) << error.toStdString();
        // The path and the colon with its space are already checked, so a longer text means that a
        // reason follows.
        EXPECT_GT(error.size(), c.path.size() + 2);
    }
    EXPECT_EQ(ReadBytes(older), oldBytes);
    EXPECT_FALSE(QFile::exists(fresh));
    // Hidden files are listed as well, so a working copy left by the failed saves would raise the
    // count.
    EXPECT_EQ(QDir(fx.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // the template and older.MOF
    // With the permission back, the same replacement succeeds, which shows that the permission was
    // the cause and that Replace accepts the INI form.
    QFile::setPermissions(older, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(SaveCycleInfo(older, cfg, fx.ctx, nullptr, CycleSave::Replace));
    CycleConfiguration back;
    ASSERT_EQ(ReadCycleInfo(older, back, fx.ctx), CycleRead::Read);
    EXPECT_EQ(back.info.NumberOfSteps, 3);
}

// The save lets events run (its progress window): options replaced meanwhile (an Open inside it)
// change neither what is written nor the number of steps read, which stays within the steps held.
TEST(CycleConfigFile, OptionsReplacedDuringTheSaveLeaveTheFileAsAsked)
{
    Files fx;
    const QString file = fx.Path("opts.MOF");
    CycleConfiguration cfg;
    WriteBytes(file, "<CycleConfigData>\r\n</CycleConfigData>\r\n");
    ASSERT_EQ(ReadCycleInfo(file, cfg, fx.ctx), CycleRead::Read);
    // Many steps make a mix-up visible: a save that followed the live record would stop at 5 or
    // read past its shortened tables.
    cfg.info.NumberOfSteps = 300;
    cfg.steps.ResizeKeep(300);
    for (int n = 1; n <= 300; ++n)
        cfg.steps.RPM[static_cast<size_t>(n)] = static_cast<int16_t>(1000 + n);
    // Kept apart because the timer changes cfg itself, the very object passed to the save.
    const CycleConfiguration asked = cfg;
    bool replaced = false;
    QTimer open;
    QObject::connect(&open, &QTimer::timeout, [&] {
        // The timer keeps firing, but the swap is made once.
        if (std::exchange(replaced, true))
            return;
        // 9999 lies below the fixture's maximum of 10000, so if it leaked into the file it would
        // come back unclamped and differ from the 1001 to 1300 asked for.
        cfg.info.NumberOfSteps = 5;
        cfg.steps.Resize(5);
        for (int n = 1; n <= 5; ++n)
            cfg.steps.RPM[static_cast<size_t>(n)] = 9999;
    });
    // An interval of 0 fires as soon as events are processed. Started right before the save, it
    // first gets its chance inside it.
    open.start(0);
    QString error;
    ASSERT_TRUE(SaveCycleInfo(file, cfg, fx.ctx, &error)) << error.toStdString();
    // Without this check the test would pass even if the swap had not happened during the save.
    ASSERT_TRUE(replaced) << "the save let no events run";
    CycleConfiguration back;
    ASSERT_EQ(ReadCycleInfo(file, back, fx.ctx), CycleRead::Read);
    EXPECT_EQ(back.info.NumberOfSteps, 300);
    EXPECT_EQ(back.steps.RPM[1], 1001);
    EXPECT_EQ(back.steps.RPM[300], 1300);
    for (int n = 1; n <= 300; ++n)
        EXPECT_EQ(back.steps.RPM[static_cast<size_t>(n)], asked.steps.RPM[static_cast<size_t>(n)]) << n;
}

// Names in another case are the file's own: the values typed are in force, and the read adds nothing
// (no group or value of the template beside them); the judge takes the file as the reader does.
TEST(CycleConfigFile, NamesInAnyCaseAreReadAsTheFileHoldsThem)
{
    Files fx;
    const QString file = fx.Path("Cycle Configurations.xml");
    CycleConfiguration cfg;
    // Reading and saving first produces a complete file, so that the recased versions differ from
    // it in spelling alone.
    WriteBytes(file, "<CycleConfigData>\r\n</CycleConfigData>\r\n");
    ASSERT_EQ(ReadCycleInfo(file, cfg, fx.ctx), CycleRead::Read);
    cfg.info.RampUpTime = 17;
    cfg.info.Description = vb::FixedText("Bench 7 cams", 50);
    cfg.info.NumberOfSteps = 3;
    cfg.steps.ResizeKeep(3);
    cfg.steps.RPM[2] = 4321;
    ASSERT_TRUE(SaveCycleInfo(file, cfg, fx.ctx));
    const QByteArray saved = ReadBytes(file);
    // Opening and closing tags are replaced separately and with their brackets, so a longer name
    // that contains the same letters is left alone. Each call starts from the saved bytes, which
    // keeps the cases independent.
    const auto recased = [&](std::initializer_list<std::pair<const char*, const char*>> names) {
        QByteArray b = saved;
        for (const auto& [from, to] : names)
            b.replace(QByteArray("<") + from + ">", QByteArray("<") + to + ">")
                .replace(QByteArray("</") + from + ">", QByteArray("</") + to + ">");
        return b;
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"values in lower case", recased({{"RampUpTime", "rampuptime"}, {"Description", "description"},
                                          {"Step_2_RPM", "STEP_2_rpm"}})},
        {"groups in lower case", recased({{"CycleConfigurations", "cycleconfigurations"}, {"CycleOptions", "cycleoptions"},
                                          {"RPMStepInfoSet1", "rpmstepinfoset1"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards against a spelling that matched nothing, which would leave the case testing the
        // ordinary file.
        ASSERT_NE(c.bytes, saved);
        // Both uses matter: Own would add a value it failed to find and change the bytes, while
        // Opened would refuse the file.
        for (const records::FileUse use : {records::FileUse::Own, records::FileUse::Opened}) {
            WriteBytes(file, c.bytes);
            EXPECT_EQ(CycleFileDamage(file), QString());
            CycleConfiguration back;
            QString error;
            ASSERT_EQ(ReadCycleInfo(file, back, fx.ctx, &error, use), CycleRead::Read) << error.toStdString();
            EXPECT_EQ(back.info.RampUpTime, 17.f);
            EXPECT_EQ(back.info.Description, vb::FixedText("Bench 7 cams", 50));
            EXPECT_EQ(back.steps.RPM[2], 4321);
            EXPECT_EQ(ReadBytes(file), c.bytes);
        }
        // A save writes each value into the element the file spells, and adds none beside it.
        cfg.info.RampUpTime = 12;
        ASSERT_TRUE(SaveCycleInfo(file, cfg, fx.ctx));
        const QByteArray again = ReadBytes(file);
        // One element gives two hits, its opening and its closing tag, and a second element beside
        // it would make four. The first letter is left out of the search, and both spellings of
        // the rest are counted.
        EXPECT_EQ(again.count("ampUpTime>") + again.count("ampuptime>"), 2) << again.left(600).toStdString();
        // The default description would appear if the save or the read had added a second one
        // beside the file's own.
        EXPECT_FALSE(again.contains("Obrenta"));
        CycleConfiguration back;
        ASSERT_EQ(ReadCycleInfo(file, back, fx.ctx), CycleRead::Read);
        EXPECT_EQ(back.info.RampUpTime, 12.f);
        // Puts back the value the saved bytes hold, ready for the next case.
        cfg.info.RampUpTime = 17;
    }
}

// A name the file gives twice, in two cases: the first is read, and a save writes into that one and
// leaves the other as it is.
TEST(CycleConfigFile, ANameGivenTwiceInTwoCasesIsReadAndWrittenAtTheFirst)
{
    Files fx;
    const QString file = fx.Path("Cycle Configurations.xml");
    CycleConfiguration cfg;
    WriteBytes(file, "<CycleConfigData>\r\n</CycleConfigData>\r\n");
    ASSERT_EQ(ReadCycleInfo(file, cfg, fx.ctx), CycleRead::Read);
    cfg.info.RampUpTime = 17;
    cfg.info.NumberOfSteps = 2;
    cfg.steps.ResizeKeep(2);
    cfg.steps.RPM[2] = 4321;
    ASSERT_TRUE(SaveCycleInfo(file, cfg, fx.ctx));
    QByteArray bytes = ReadBytes(file);
    // The lower-case twin goes in front with a different value, so 15 or 17 tells which of the two
    // was read.
    bytes.replace("<RampUpTime>17</RampUpTime>", "<rampuptime>15</rampuptime><RampUpTime>17</RampUpTime>");
    // Steps need their own twin, because they are looked up in the reader's own map while options
    // go through the store; both must pick the first.
    bytes.replace("<Step_2_RPM>4321</Step_2_RPM>", "<STEP_2_RPM>1234</STEP_2_RPM><Step_2_RPM>4321</Step_2_RPM>");
    WriteBytes(file, bytes);
    CycleConfiguration back;
    ASSERT_EQ(ReadCycleInfo(file, back, fx.ctx), CycleRead::Read);
    EXPECT_EQ(back.info.RampUpTime, 15.f);
    EXPECT_EQ(back.steps.RPM[2], 1234);
    // New values for both, so that the save shows which element of each pair it writes to.
    back.info.RampUpTime = 12;
    back.steps.RPM[2] = 2222;
    ASSERT_TRUE(SaveCycleInfo(file, back, fx.ctx));
    const QByteArray saved = ReadBytes(file);
    EXPECT_TRUE(saved.contains("<rampuptime>12</rampuptime>")) << saved.left(800).toStdString();
    EXPECT_TRUE(saved.contains("<RampUpTime>17</RampUpTime>"));
    EXPECT_TRUE(saved.contains("<STEP_2_RPM>2222</STEP_2_RPM>"));
    EXPECT_TRUE(saved.contains("<Step_2_RPM>4321</Step_2_RPM>"));
    CycleConfiguration again;
    // Reading once more confirms that the reader and the save agree on the same element of each
    // pair.
    ASSERT_EQ(ReadCycleInfo(file, again, fx.ctx), CycleRead::Read);
    EXPECT_EQ(again.info.RampUpTime, 12.f);
    EXPECT_EQ(again.steps.RPM[2], 2222);
}
