// A configuration file its reader refuses: the options page shows the defaults a new file gets and
// says so, and no way of saving the page writes over the file without the operator's Yes.
#include "testruns/optionspages_testing.h"

#include "common/atomicwrite.h"
#include "common/backupkeeper.h"
#include "common/testing.h"
#include "common/vbtext.h"
#include "controls/plotvane/graph.h"
#include "core/basmorvanel.h"
#include "platform/dialogs/scripteddialogs.h"
#include "records/valvetraininfo.h"
#include "testruns/cycleconfigfile.h"
#include "testruns/cycleoptionspage.h"
#include "testruns/valvetrainoptionspage.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace testruns;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using testruns::testing::Pages;
using testruns::testing::Start;

namespace {

// Files plainly of another kind, holding what the operator's options were.
const QByteArray kOtherCycleFile = "<Other>\r\n  <CycleOptions>\r\n    <RampUpTime>10</RampUpTime>\r\n"
                                   "    <NumberToAverage>20</NumberToAverage>\r\n  </CycleOptions>\r\n</Other>\r\n";
const QByteArray kOtherValveTrainFile = "[Other]\r\nRampUpTime=10\r\nRevs To Collect=20\r\n";

Start Refused() { return Start{nullptr, kOtherCycleFile, kOtherValveTrainFile, true}; }

// What the readers give a file that is not there yet: a new file of the kind, read where nothing else is.
records::CycleConfiguration NewCycleFileRead(Pages& fx)
{
    const QString path = fx.dir.filePath("new/Cycle Configurations.xml");
    QDir().mkpath(fx.dir.filePath("new"));
    WriteBytes(path, "<CycleConfigData>\r\n</CycleConfigData>\r\n");
    records::CycleConfiguration cfg;
    CycleFileContext context = fx.cfg->FileContext();
    EXPECT_EQ(ReadCycleInfo(path, cfg, context), CycleRead::Read);
    return cfg;
}

records::ValveTrainConfiguration NewValveTrainFileRead(Pages& fx)
{
    const QString path = fx.dir.filePath("new/ValveTrain Configurations.dat");
    QDir().mkpath(fx.dir.filePath("new"));
    WriteBytes(path, "[ValveTrain Configurations]\r\n");
    records::ValveTrainConfiguration cfg;
    EXPECT_EQ(records::ReadValveTrainInformation(path, cfg, fx.cfg->DefaultValveTrainRpm(), basMorvanel::MaxRPM),
              records::ConfigRead::Read);
    return cfg;
}

// One of the two pages: its file, its note, its graph and its description box.
struct Page {
    const char* name;
    bool valveTrain;
    QString File() const
    {
        return valveTrain ? basMorvanel::ValveTrainConfigurationsFile : basMorvanel::CycleConfigurationsFile;
    }
    QString FileName() const { return valveTrain ? "ValveTrain Configurations.dat" : "Cycle Configurations.xml"; }
    QLabel* Note(Pages& fx) const
    {
        return (valveTrain ? fx.vtHost : fx.cycleHost)->findChild<QLabel*>(valveTrain ? "lblVTNotRead" : "lblCycleNotRead");
    }
    bool NoteShown(Pages& fx) const { return Note(fx) && Note(fx)->isVisible(); }
    QWidget* Graph(Pages& fx) const
    {
        return valveTrain ? static_cast<QWidget*>(fx.vp().StepParts().StepGraph()) : static_cast<QWidget*>(fx.cp().StepParts().StepGraph());
    }
    void Show(Pages& fx) const { valveTrain ? fx.ShowValveTrain() : fx.ShowCycle(); }
    void Describe(Pages& fx, const QString& text) const
    {
        (valveTrain ? fx.vp().txtVTDescription : fx.cp().txtCycleTestDescription)->setText(text);
    }
    bool Leave(Pages& fx) const
    {
        return valveTrain ? fx.cfg->CheckChangesValveTrainOptions() : fx.cfg->CheckChangesCycleOptions();
    }
    // The description the file holds, read by its own reader; empty when it does not read.
    QString DescriptionInFile(Pages& fx) const
    {
        if (valveTrain) {
            records::ValveTrainConfiguration back;
            if (records::ReadValveTrainInformation(File(), back, fx.cfg->DefaultValveTrainRpm(), basMorvanel::MaxRPM) !=
                records::ConfigRead::Read)
                return QString();
            EXPECT_EQ(back.info.RevsToCollect, 20);
            EXPECT_EQ(back.info.NumberOfSteps, 27);
            EXPECT_EQ(back.info.RampUpTime, 10.f);
            return vb::TrimFixed(back.info.Description).trimmed();
        }
        records::CycleConfiguration back;
        if (ReadCycleInfo(File(), back, fx.cfg->FileContext()) != CycleRead::Read)
            return QString();
        EXPECT_EQ(back.info.RampUpTime, 10.f);
        EXPECT_EQ(back.info.MaxNumberSteps, 50);
        EXPECT_EQ(back.info.NumberOfSteps, 31);
        EXPECT_EQ(back.info.DelayBeforeRead, 1.f);
        EXPECT_EQ(back.info.NumberToAverage, 20);
        return vb::TrimFixed(back.info.Description).trimmed();
    }
};

const Page kPages[] = {{"cycle", false}, {"valve-train", true}};

// The question of a save onto the file not read, among the boxes shown.
QString UnreadQuestion(const dialogs::ScriptedDialogs& scripted, const QString& file)
{
    for (const dialogs::Record& r : scripted.MessageBoxes())
        if (r.text.contains("was not read") && r.text.contains(QDir::toNativeSeparators(file)))
            return r.text;
    return QString();
}

}  // namespace

TEST(NotReadConfiguration, ThePageShowsTheDefaultsOfANewFileAndSaysSo)
{
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.name);
        Pages fx(Refused());
        // Both refusals were told, and the files are as they were.
        EXPECT_EQ(fx.scripted.MessageTexts().size(), 2);
        EXPECT_EQ(ReadBytes(basMorvanel::CycleConfigurationsFile), kOtherCycleFile);
        EXPECT_EQ(ReadBytes(basMorvanel::ValveTrainConfigurationsFile), kOtherValveTrainFile);
        page.Show(fx);
        if (page.valveTrain) {
            EXPECT_EQ(fx.cfg->ValveTrain(), NewValveTrainFileRead(fx));
            auto& p = fx.vp();
            EXPECT_EQ(p.txtVTDescription->text(), "Laser");
            EXPECT_EQ(p.cmbVTNumberSteps->currentText(), "27");
            EXPECT_EQ(p.cmbVTRevsCollect->currentText(), "20");
            EXPECT_EQ(p.cmbVTDwellAtRPM->currentText(), "1");
            EXPECT_EQ(p.txtVTTotalTravel->text(), "0.65");
            EXPECT_EQ(p.StepParts().List()->model()->rowCount(), 27);
        } else {
            EXPECT_EQ(fx.cfg->Cycle(), NewCycleFileRead(fx));
            auto& p = fx.cp();
            EXPECT_EQ(p.txtCycleTestDescription->text(), "Obrenta");
            EXPECT_EQ(p.cmbCycleNumberSteps->currentText(), "31");
            EXPECT_EQ(p.cmbCycleDelayRead->currentText(), "1");
            EXPECT_EQ(p.cmbCycleNumberAverage->currentText(), "20");
            ASSERT_EQ(p.StepParts().List()->model()->rowCount(), 31);
            EXPECT_EQ(fx.CycleCell(31, 1), QString::number(fx.cfg->Cycle().steps.RPM[31]));
            EXPECT_GT(fx.cfg->Cycle().steps.RPM[31], 0);
        }
        // The note names the file, below the step graph and inside the page.
        QLabel* note = page.Note(fx);
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().contains(page.FileName())) << note->text().toStdString();
        EXPECT_GT(note->geometry().top(), page.Graph(fx)->geometry().bottom());
        EXPECT_LE(note->geometry().bottom(), note->parentWidget()->height());
        EXPECT_GE(note->height(), note->heightForWidth(note->width()));

        // Read at last (the file put right), the page shows the file and the note is gone.
        WriteBytes(page.File(), page.valveTrain ? QByteArray("[ValveTrain Configurations]\r\n")
                                                : QByteArray("<CycleConfigData>\r\n</CycleConfigData>\r\n"));
        EXPECT_TRUE(page.valveTrain ? fx.cfg->ReadValveTrainInformation(page.File()) : fx.cfg->ReadCycleInfo(page.File()));
        page.Show(fx);
        EXPECT_FALSE(note->isVisible());
        EXPECT_FALSE(common::FileNotRead(page.File()));
    }
}

TEST(NotReadConfiguration, AFileRefusedWhenReadAgainIsNotReadEither)
{
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.name);
        Pages fx(Start{nullptr, QByteArray("<CycleConfigData>\r\n  <CycleOptions>\r\n    <Description>Bench 3</Description>\r\n"
                                           "  </CycleOptions>\r\n</CycleConfigData>\r\n"),
                       QByteArray("[ValveTrain Configurations]\r\n[ValveTrain Options]\r\nDescription=Bench 3\r\n"), true});
        page.Show(fx);
        EXPECT_FALSE(page.NoteShown(fx));
        // The file changes under the program into another kind; the operator drops his edit, and the
        // page reads the file again.
        WriteBytes(page.File(), page.valveTrain ? kOtherValveTrainFile : kOtherCycleFile);
        page.Describe(fx, "Bench 7");
        fx.scripted.QueueAnswer(dialogs::vbNo);
        EXPECT_TRUE(page.Leave(fx));
        // Not read: the defaults stand in force and on the page, not what the file held before.
        EXPECT_TRUE(common::FileNotRead(page.File()));
        EXPECT_EQ((page.valveTrain ? fx.vp().txtVTDescription : fx.cp().txtCycleTestDescription)->text(),
                  page.valveTrain ? "Laser" : "Obrenta");
        EXPECT_TRUE(page.NoteShown(fx));
        // A save onto it now asks first.
        fx.scripted.Clear();
        fx.scripted.QueueAnswer(dialogs::vbNo);
        fx.cfg->mnuOptionFile_Click(3);
        EXPECT_FALSE(UnreadQuestion(fx.scripted, page.File()).isEmpty());
        EXPECT_EQ(ReadBytes(page.File()), page.valveTrain ? kOtherValveTrainFile : kOtherCycleFile);
    }
}

TEST(NotReadConfiguration, EveryWayOfSavingAsksFirstAndOnlyYesWritesThePage)
{
    enum class Way { Save, Leave, Exit, SaveAs };
    const struct {
        const char* name;
        Way way;
    } ways[] = {{"Save Options", Way::Save},
                {"the save question on leaving the page", Way::Leave},
                {"the save question at Exit", Way::Exit},
                {"Save Options As onto the file", Way::SaveAs}};
    const struct {
        const char* name;
        int answer;
    } answers[] = {{"No", dialogs::vbNo}, {"Esc", dialogs::vbCancel}, {"Yes", dialogs::vbYes}};
    for (const Page& page : kPages)
        for (const auto& way : ways)
            for (const auto& answer : answers) {
                SCOPED_TRACE(std::string(page.name) + ", " + way.name + ", " + answer.name);
                Pages fx(Refused());
                page.Show(fx);
                page.Describe(fx, "Bench 7");
                fx.scripted.Clear();
                const QByteArray before = ReadBytes(page.File());
                switch (way.way) {
                case Way::Save:
                    fx.scripted.QueueAnswer(answer.answer);
                    fx.cfg->mnuOptionFile_Click(3);
                    break;
                case Way::Leave:
                case Way::Exit:
                    basMorvanel::Exiting = way.way == Way::Exit;
                    fx.scripted.QueueAnswer(dialogs::vbYes);  // save the changes
                    fx.scripted.QueueAnswer(answer.answer);
                    fx.scripted.QueueAnswer(dialogs::vbNo);  // at Exit, after a save not made: stay
                    page.Leave(fx);
                    basMorvanel::Exiting = false;
                    break;
                case Way::SaveAs:
                    fx.scripted.QueueText(page.File());
                    fx.scripted.QueueAnswer(answer.answer);
                    fx.cfg->mnuOptionFile_Click(4);
                    break;
                }
                // The question names the file and its good copy; its default is No.
                const QString question = UnreadQuestion(fx.scripted, page.File());
                if (question.isEmpty()) {
                    ADD_FAILURE() << "no question before the save";
                    continue;
                }
                EXPECT_TRUE(question.contains(QDir::toNativeSeparators(fx.dir.filePath("Backup/" + page.FileName()))))
                    << question.toStdString();
                for (const dialogs::Record& r : fx.scripted.MessageBoxes()) {
                    if (r.text == question) {
                        EXPECT_EQ(r.style & dialogs::vbDefaultButton2, dialogs::vbDefaultButton2);
                    }
                }
                if (answer.answer != dialogs::vbYes) {
                    // Declined, not failed: nothing is told as a save that could not be made.
                    for (const QString& text : fx.scripted.MessageTexts())
                        EXPECT_FALSE(text.contains("could not be saved")) << text.toStdString();
                    EXPECT_EQ(ReadBytes(page.File()), before);
                    EXPECT_TRUE(common::FileNotRead(page.File()));
                    EXPECT_TRUE(page.NoteShown(fx));
                    continue;
                }
                // Yes writes the page whole: its edit and the defaults it shows.
                EXPECT_EQ(page.DescriptionInFile(fx), "Bench 7");
                EXPECT_FALSE(common::FileNotRead(page.File()));
                EXPECT_FALSE(page.NoteShown(fx));
                // Saved whole, the file is the program's: the next save asks nothing more.
                fx.scripted.Clear();
                fx.cfg->mnuOptionFile_Click(3);
                EXPECT_TRUE(UnreadQuestion(fx.scripted, page.File()).isEmpty());
            }
}

// A read that never ran (the load stopped before it) leaves the defaults in force as well.
// The defaults are read from new files thrown away at once: nothing of them is synced to disk, while
// every other write (here the readers' refill of a new file) is synced as ever.
TEST(NotReadConfiguration, AConfigurationNeverReadIsTheDefaults)
{
    Pages fx;
    ConfigurationsContext ctx;
    QWidget window;
    ctx.cycleHost = new QWidget(&window);
    ctx.valveTrainHost = new QWidget(&window);
    QStringList synced;
    common::SetSyncObserver([&](const QString& path) { synced << QFileInfo(path).fileName(); });
    Configurations unread(ctx);
    EXPECT_TRUE(synced.isEmpty()) << synced.join(", ").toStdString();
    EXPECT_EQ(unread.Cycle(), NewCycleFileRead(fx));
    EXPECT_EQ(unread.ValveTrain(), NewValveTrainFileRead(fx));
    common::SetSyncObserver({});
    EXPECT_TRUE(synced.contains("Cycle Configurations.xml")) << synced.join(", ").toStdString();
    EXPECT_TRUE(synced.contains("ValveTrain Configurations.dat")) << synced.join(", ").toStdString();
    unread.SetupCycleConfigurations(false);
    unread.SetupValveTrainConfigurations(false);
    EXPECT_EQ(unread.CyclePage().txtCycleTestDescription->text(), "Obrenta");
    EXPECT_EQ(unread.CyclePage().cmbCycleNumberAverage->currentText(), "20");
    EXPECT_EQ(unread.ValveTrainPage().txtVTDescription->text(), "Laser");
    EXPECT_EQ(unread.ValveTrainPage().cmbVTRevsCollect->currentText(), "20");
}

// A cycle file in use that starts as one but does not parse: a Yes writes the page over it whole, by
// Save Options and by Save Options As alike.
TEST(NotReadConfiguration, ACycleFileThatDoesNotParseIsWrittenWholeOnYes)
{
    const QByteArray cut = "<CycleConfigData>\r\n  <CycleOptions>\r\n    <RampUpTime>10</Ramp";
    for (const int command : {3, 4}) {
        SCOPED_TRACE(command);
        Pages fx(Start{nullptr, cut, std::nullopt, true});
        ASSERT_TRUE(common::FileNotRead(basMorvanel::CycleConfigurationsFile));
        fx.ShowCycle();
        fx.cp().txtCycleTestDescription->setText("Bench 7");
        fx.scripted.Clear();
        if (command == 4)
            fx.scripted.QueueText(basMorvanel::CycleConfigurationsFile);
        fx.scripted.QueueAnswer(dialogs::vbYes);
        fx.cfg->mnuOptionFile_Click(command);
        EXPECT_FALSE(UnreadQuestion(fx.scripted, basMorvanel::CycleConfigurationsFile).isEmpty());
        EXPECT_EQ(kPages[0].DescriptionInFile(fx), "Bench 7");
        EXPECT_FALSE(common::FileNotRead(basMorvanel::CycleConfigurationsFile));
    }
}

// An older cycle file in use, not read, opened to be converted: the conversion writes over it only
// after the question of a file not read is answered Yes.
TEST(NotReadConfiguration, AnOlderFileInUseIsConvertedOnlyOnYes)
{
    const QByteArray old = "[Cycle Configurations]\r\nCycleInitialRamp=3\r\n[Cycle Options]\r\nDescription=Old\r\n"
                           "NumberOfSteps=2\r\n[RPM Step Info Set 1]\r\nStep 1 RPM=1000\r\nStep 2 RPM=2000\r\n";
    Pages fx(Start{nullptr, old, std::nullopt, true});
    const QString file = basMorvanel::CycleConfigurationsFile;
    fx.ShowCycle();
    fx.scripted.Clear();
    fx.scripted.QueueText(file);
    fx.scripted.QueueAnswer(dialogs::vbYes);  // convert it
    fx.scripted.QueueAnswer(dialogs::vbNo);
    fx.cfg->mnuOptionFile_Click(1);
    EXPECT_FALSE(UnreadQuestion(fx.scripted, file).isEmpty());
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_TRUE(common::FileNotRead(file));
    EXPECT_EQ(fx.cp().txtCycleTestDescription->text(), "Obrenta");

    // Converted on Yes; the open then stops at the page's save question, and the page keeps its edit,
    // no longer over a file not read.
    fx.cp().txtCycleTestDescription->setText("Edited");
    fx.scripted.Clear();
    fx.scripted.QueueText(file);
    fx.scripted.QueueAnswer(dialogs::vbYes);
    fx.scripted.QueueAnswer(dialogs::vbYes);
    fx.scripted.QueueAnswer(dialogs::vbCancel);
    fx.cfg->mnuOptionFile_Click(1);
    EXPECT_TRUE(ReadBytes(file).startsWith("<CycleConfigData>"));
    EXPECT_FALSE(common::FileNotRead(file));
    EXPECT_FALSE(kPages[0].NoteShown(fx));
    EXPECT_EQ(fx.cp().txtCycleTestDescription->text(), "Edited");
    // Opened again, the edit dropped: the page shows the converted file.
    fx.scripted.QueueText(file);
    fx.scripted.QueueAnswer(dialogs::vbNo);
    fx.cfg->mnuOptionFile_Click(1);
    EXPECT_EQ(fx.cp().txtCycleTestDescription->text(), "Old");
    EXPECT_EQ(fx.cp().StepParts().List()->model()->rowCount(), 2);
}

// A file read whole at the start and changed outside the program: read again (as the leave question's
// No does), it is in force, but its bytes stay another's, and Exit keeps the good copy.
TEST(NotReadConfiguration, AFileChangedOutsideAndReadAgainStaysAnothers)
{
    Pages fx(Start{nullptr, std::nullopt, std::nullopt, true});
    const QString files[] = {basMorvanel::CycleConfigurationsFile, basMorvanel::ValveTrainConfigurationsFile};
    for (const QString& file : files)
        common::NoteFileAsRead(file);  // as the load notes them
    WriteBytes(files[0], "<CycleConfigData>\r\n  <CycleConfigurations>\r\n    <RampUpTime>3</RampUpTime>\r\n"
                         "  </CycleConfigurations>\r\n</CycleConfigData>\r\n");
    WriteBytes(files[1], "[ValveTrain Configurations]\r\nRampUpTime=3\r\n");
    ASSERT_TRUE(fx.cfg->ReadCycleInfo(files[0]));
    ASSERT_TRUE(fx.cfg->ReadValveTrainInformation(files[1]));
    for (const QString& file : files) {
        EXPECT_FALSE(common::FileNotRead(file));
        EXPECT_FALSE(common::FileAsNoted(file)) << file.toStdString();
    }
}
