#include "screens/screencommands.h"

#include "screens/additem.h"
#include "screens/designer.h"

#include "common/testing.h"
#include "controls/tessaro/containerdragsize.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace screens;
using records::ControlInfo;
using records::ControlKind;

namespace {

ControlInfo Item(ControlKind kind, int child, float left) {
    ControlInfo r;
    r.ContainerInfoGood = true;
    r.ChildType = records::KindText(kind);
    r.ChildIndex = static_cast<int16_t>(child);
    r.Left = left;
    r.Top = 100;
    r.Width = 1500;
    r.Height = 900;
    r.HighValue = 100;
    r.NumSignals = 1;
    return r;
}

class ScreenCommandsTest : public ::testing::Test {
protected:
    ScreenCommandsTest() : items(state, &design, &cycle), commands(state, items) {
        items.Env() = DefaultPaletteEnv(dir.path());
        items.SetLog([](const QString&) {});
    }
    // A screen file of gauges at the given left positions.
    QString WriteScreen(const QString& name, const QList<float>& lefts) {
        records::ControlArray a;
        a.Resize(static_cast<int>(lefts.size()));
        for (int i = 0; i < lefts.size(); ++i) a(i + 1) = Item(ControlKind::LCD, i + 1, lefts[i]);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteControlsINI(path, a, a.Count()));
        return path;
    }
    // Start-up: the default screen read and built.
    void StartUp() {
        commands.ReadControlsINI(commands.DefaultScreenFile());
        items.SetupDesignScreen();
        commands.SetupConfiguration();
    }
    QList<float> Lefts(const QString& path) {
        records::ControlArray a;
        int n = 0;
        const ScreenReadResult read = ReadControlsINI(path, a, n);
        QList<float> out;
        for (int i = 1; i <= n; ++i) out << a(i).Left;
        for (const ControlInfo& r : read.beyond) out << r.Left;
        return out;
    }

    QTemporaryDir dir;
    dialogs::ScopedScriptedDialogs script;
    ScreenState state;
    QWidget design, cycle;
    ScreenItems items;
    ScreenCommands commands;
};

}  // namespace

TEST_F(ScreenCommandsTest, SaveDropsDeletedRecordsAndRenumbersTheItems) {
    WriteScreen(QStringLiteral("Morvanel Controls Settings.dat"), {10, 20, 30, 40});
    StartUp();
    ASSERT_EQ(state.ControlCount, 4);
    commands.DeleteControl(2);
    commands.DeleteControl(3);
    EXPECT_TRUE(state.ScreenSetupChanged);
    EXPECT_EQ(state.ControlCount, 4);
    commands.SaveScreen();
    EXPECT_EQ(Lefts(commands.DefaultScreenFile()), (QList<float>{10, 40}));
    EXPECT_EQ(state.ControlCount, 2);
    EXPECT_EQ(state.NumberControls, 2);
    EXPECT_TRUE(state.ActiveControls == state.WorkingControls);
    ASSERT_NE(items.Container(2), nullptr);
    EXPECT_FLOAT_EQ(items.Container(2)->Left(), 40);
    EXPECT_EQ(state.ActiveControls(2).ContainerIndex, 2);
    EXPECT_EQ(items.Container(3), nullptr);
    EXPECT_FALSE(state.ScreenSetupChanged);

    // A second save after a move writes every remaining item again.
    state.WorkingControls(1).Left = 5;
    state.ScreenSetupChanged = true;
    commands.SaveScreen();
    EXPECT_EQ(Lefts(commands.DefaultScreenFile()), (QList<float>{5, 40}));
}

TEST_F(ScreenCommandsTest, NewScreenLeavesTheFileAndSavesNothing) {
    const QString path = WriteScreen(QStringLiteral("Morvanel Controls Settings.dat"), {10, 20});
    StartUp();
    const QByteArray before = testing_support::ReadBytes(path);
    commands.NewScreen();
    EXPECT_EQ(state.ControlCount, 0);
    EXPECT_FALSE(state.ScreenSetupChanged);
    EXPECT_EQ(items.Container(1), nullptr);
    commands.SaveScreen();
    EXPECT_EQ(testing_support::ReadBytes(path), before);
    EXPECT_TRUE(script.MessageBoxes().isEmpty());
}

TEST_F(ScreenCommandsTest, OpenThenNoBringsTheDefaultScreenBackAndYesSavesTheOpenedOne) {
    for (int answer : {dialogs::vbNo, dialogs::vbYes}) {
        SCOPED_TRACE(answer);
        WriteScreen(QStringLiteral("Morvanel Controls Settings.dat"), {10, 20});
        const QString other = WriteScreen(QStringLiteral("Other.MSF"), {70, 80, 90});
        items.UnloadAll();
        state = ScreenState();
        StartUp();
        script.QueueText(other);
        commands.FileOpenScreen();
        EXPECT_EQ(state.ControlCount, 3);
        EXPECT_TRUE(state.ScreenSetupChanged);
        EXPECT_TRUE(state.ScreenFileOpened);
        EXPECT_FLOAT_EQ(items.Container(3)->Left(), 90);

        script.Clear();
        script.QueueAnswer(answer);
        commands.CheckForChangesToScreen();
        ASSERT_EQ(script.MessageBoxes().size(), 1);
        EXPECT_EQ(script.MessageBoxes()[0].text, QStringLiteral("Do you want to save the changes you\r\nmade to the screen?"));
        EXPECT_EQ(script.MessageBoxes()[0].icon, QStringLiteral("question"));
        const QList<float> expected = answer == dialogs::vbNo ? QList<float>{10, 20} : QList<float>{70, 80, 90};
        EXPECT_EQ(Lefts(commands.DefaultScreenFile()), expected);
        EXPECT_EQ(state.ControlCount, expected.size());
        EXPECT_FLOAT_EQ(items.Container(1)->Left(), expected[0]);
        EXPECT_EQ(items.Container(static_cast<int>(expected.size()) + 1), nullptr);
        EXPECT_FALSE(state.ScreenSetupChanged);
        EXPECT_FALSE(state.ScreenFileOpened);
    }
}

TEST_F(ScreenCommandsTest, OpenIgnoresOtherFilesAndCancelledDialogs) {
    WriteScreen(QStringLiteral("Morvanel Controls Settings.dat"), {10});
    StartUp();
    ASSERT_TRUE(testing_support::WriteBytes(dir.filePath(QStringLiteral("x.MSF")), "[Controls Information]\r\nnumbercontrols=1\r\n"));
    int shown = 0, hidden = 0;
    commands.SetToolBoxShown([&](bool on) { (on ? shown : hidden)++; });
    script.QueueText(dir.filePath(QStringLiteral("x.MSF")));
    commands.FileOpenScreen();
    commands.FileOpenScreen();  // cancelled
    EXPECT_EQ(state.ControlCount, 1);
    EXPECT_FALSE(state.ScreenSetupChanged);
    EXPECT_TRUE(script.MessageBoxes().isEmpty());
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(hidden, 2);
    ASSERT_GE(script.Records().size(), 1);
    EXPECT_EQ(script.Records()[0].kind, QStringLiteral("open"));
}

TEST_F(ScreenCommandsTest, SaveAsWritesTheChosenFileOnly) {
    const QString path = WriteScreen(QStringLiteral("Morvanel Controls Settings.dat"), {10, 20});
    StartUp();
    const QByteArray before = testing_support::ReadBytes(path);
    commands.DeleteControl(1);
    script.QueueText(dir.filePath(QStringLiteral("Mine.MSF")));
    commands.SaveScreenAs();
    EXPECT_EQ(Lefts(dir.filePath(QStringLiteral("Mine.MSF"))), (QList<float>{20}));
    EXPECT_EQ(testing_support::ReadBytes(path), before);
    EXPECT_FALSE(state.ScreenSetupChanged);
}

TEST_F(ScreenCommandsTest, DiscardAfterChangesKeepsCountsAndItemsInStep) {
    struct Case {
        const char* name;
        QList<float> saved;
    };
    const Case cases[] = {{"saved screen of two", {10, 20}}, {"empty saved screen", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        items.UnloadAll();
        state = ScreenState();
        WriteScreen(QStringLiteral("Morvanel Controls Settings.dat"), c.saved);
        StartUp();
        // Records added by the designer beyond the saved ones.
        state.WorkingControls.Resize(state.ControlCount + 2);
        state.ControlCount += 2;
        state.NumberControls = state.ControlCount;
        state.ScreenSetupChanged = true;
        script.QueueAnswer(dialogs::vbNo);
        commands.CheckForChangesToScreen();
        EXPECT_EQ(state.ControlCount, c.saved.size());
        EXPECT_EQ(state.NumberControls, c.saved.size());
        EXPECT_FALSE(state.ScreenSetupChanged);
        for (int i = 1; i <= kMaxControls; ++i) EXPECT_EQ(items.Container(i) != nullptr, i <= c.saved.size()) << i;
    }
}

// A screen built again from a file, the screen opened or the saved one brought back by No, keeps the
// sizes the file holds: the designer takes its items' layout as no change of theirs, also for a size
// no item can take (a negative width gives an item of none), which a later save writes as it was read.
TEST_F(ScreenCommandsTest, AScreenBuiltAgainFromItsFileKeepsTheSizesTheFileHolds) {
    PasteState paste;
    ItemAdder adder(state, items, paste);
    Designer designer(state, items, commands, adder, paste);
    records::ControlArray a;
    a.Resize(2);
    a(1) = Item(ControlKind::LCD, 1, 10);
    a(2) = Item(ControlKind::LCD, 2, 3000);
    a(2).Width = -300;
    const QString saved = commands.DefaultScreenFile();
    const QString other = dir.filePath(QStringLiteral("Other.MSF"));
    ASSERT_TRUE(WriteControlsINI(saved, a, a.Count()));
    ASSERT_TRUE(WriteControlsINI(other, a, a.Count()));
    const auto widths = [](const QString& path) {
        records::ControlArray read;
        int n = 0;
        ReadControlsINI(path, read, n);
        QList<float> out;
        for (int i = 1; i <= n; ++i) out << read(i).Width;
        return out;
    };
    StartUp();
    ASSERT_EQ(items.Container(2)->Width(), 0);

    // No to the question: the saved screen is built again; a move of the first item then saved.
    state.ScreenSetupChanged = true;
    script.QueueAnswer(dialogs::vbNo);
    ASSERT_TRUE(commands.CheckForChangesToScreen());
    EXPECT_FALSE(state.ScreenSetupChanged);
    state.WorkingControls(1).Left = 5;
    state.ScreenSetupChanged = true;
    commands.SaveScreen();
    EXPECT_EQ(widths(saved), (QList<float>{1500, -300}));

    // The other screen opened, then saved as the screen in use.
    script.QueueText(other);
    commands.FileOpenScreen();
    ASSERT_EQ(state.ControlCount, 2);
    script.QueueAnswer(dialogs::vbYes);
    ASSERT_TRUE(commands.CheckForChangesToScreen());
    EXPECT_EQ(widths(saved), (QList<float>{1500, -300}));
}

TEST_F(ScreenCommandsTest, FailedSaveIsToldOnceAndKeepsTheScreenChanged) {
    enum How { kSaveScreen, kSaveAs, kQuestionYes };
    struct Case {
        const char* name;
        How how;
        bool readOnlyDefault;  // else Save As into a folder that does not exist
        const char* reason;
    };
    const Case cases[] = {
        {"Save Screen over a read-only file", kSaveScreen, true, "Permission denied"},
        {"Yes to the question, read-only file", kQuestionYes, true, "Permission denied"},
        {"Save As into a missing folder", kSaveAs, false, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        items.UnloadAll();
        state = ScreenState();
        script.Clear();
        const QString path = WriteScreen(QStringLiteral("Morvanel Controls Settings.dat"), {10, 20});
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        StartUp();
        const QByteArray before = testing_support::ReadBytes(path);
        commands.DeleteControl(1);
        state.ScreenFileOpened = true;
        if (c.readOnlyDefault) QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
        const QString target = c.readOnlyDefault ? path : dir.filePath(QStringLiteral("none/Mine.MSF"));
        switch (c.how) {
        case kSaveScreen: commands.SaveScreen(); break;
        case kSaveAs:
            script.QueueText(target);
            commands.SaveScreenAs();
            break;
        case kQuestionYes:
            script.QueueAnswer(dialogs::vbYes);
            commands.CheckForChangesToScreen();
            break;
        }
        const QList<dialogs::Record> boxes = script.MessageBoxes();
        const int told = c.how == kQuestionYes ? 2 : 1;  // the question, then the failure
        ASSERT_EQ(boxes.size(), told);
        EXPECT_EQ(boxes.last().icon, QStringLiteral("critical"));
        EXPECT_TRUE(boxes.last().text.contains(target)) << boxes.last().text.toStdString();
        EXPECT_TRUE(boxes.last().text.contains(QLatin1String(c.reason))) << boxes.last().text.toStdString();
        EXPECT_TRUE(state.ScreenSetupChanged);
        EXPECT_TRUE(state.ScreenFileOpened);
        EXPECT_EQ(testing_support::ReadBytes(path), before);
        EXPECT_FALSE(QFileInfo::exists(target) && !c.readOnlyDefault);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // Once the file can be written the next save succeeds and clears the marks.
        commands.SaveScreen();
        EXPECT_FALSE(state.ScreenSetupChanged);
        EXPECT_EQ(Lefts(path), (QList<float>{20}));
    }
}

TEST_F(ScreenCommandsTest, ItemsThatCannotBeShownAreToldOnceAndKeptBySaves) {
    struct Case {
        const char* name;
        QList<float> lefts;   // of the items in use, in file order
        QList<float> shown;   // of the items on the screen, record by record
        QList<float> saved;   // of the items a save writes, in order
        int heldAfterSave;    // items held when the saved file is read again
    };
    QList<float> cars;
    for (int i = 1; i <= 22; ++i) cars << static_cast<float>(i);
    const Case cases[] = {
        // 21 car gauges, then a readout: the 21st gauge finds no element.
        {"a 21st car gauge", cars, cars.mid(0, 20) << 22, cars.mid(0, 20) << 22 << 21, 1},
        // Sections 401 and 402 lie past the containers (sections 2 to 400 are not in use).
        // Saved after the screen's one item, they fit the containers from then on.
        {"two items past the 400 containers", {1, 401, 402}, {1}, {1, 401, 402}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        items.UnloadAll();
        state = ScreenState();
        script.Clear();
        const QString path = commands.DefaultScreenFile();
        if (c.lefts.size() == 22) {
            records::ControlArray a;
            a.Resize(22);
            for (int i = 1; i <= 21; ++i) a(i) = Item(ControlKind::Car, i, static_cast<float>(i));
            a(22) = Item(ControlKind::LCD, 1, 22);
            ASSERT_TRUE(WriteControlsINI(path, a, a.Count()));
        } else {
            QByteArray text = "[Controls Information]\r\nNumberControls=402\r\n";
            for (float left : c.lefts)
                text += QStringLiteral("[Control %1]\r\nContainerInfoGood=True\r\nChildType=Toggle\r\nLeft=%1\r\n")
                            .arg(static_cast<int>(left))
                            .toLatin1();
            ASSERT_TRUE(testing_support::WriteBytes(path, text));
        }
        StartUp();
        ASSERT_EQ(script.MessageBoxes().size(), 1);
        const int held = static_cast<int>(c.lefts.size() - c.shown.size());
        EXPECT_TRUE(script.MessageTexts().first().startsWith(QStringLiteral("%1 item(s)").arg(held)));
        EXPECT_TRUE(dialogs::BreaksAreCrLf(script.MessageTexts().first())) << script.MessageTexts().first().toStdString();
        EXPECT_EQ(state.NumberControls, c.shown.size());
        EXPECT_EQ(state.ControlCount, c.shown.size());
        // Record k describes Container(k): the readout after the held gauge sits in container 21.
        QList<float> shown;
        for (int k = 1; k <= state.NumberControls; ++k) {
            shown << state.ActiveControls(k).Left;
            EXPECT_NE(items.Container(k), nullptr) << k;
        }
        EXPECT_EQ(shown, c.shown);
        // A save after a change, a discard, and a save again keep every item, the held ones last.
        state.WorkingControls(1).Top = 500;
        state.ScreenSetupChanged = true;
        commands.SaveScreen();
        EXPECT_EQ(Lefts(path), c.saved);
        state.ScreenSetupChanged = true;
        script.QueueAnswer(dialogs::vbNo);
        commands.CheckForChangesToScreen();
        EXPECT_EQ(script.MessageBoxes().size(), 2);  // the question only
        EXPECT_EQ(state.HeldControls.size(), static_cast<size_t>(c.heldAfterSave));
        EXPECT_EQ(state.ControlCount, c.saved.size() - c.heldAfterSave);
        state.ScreenSetupChanged = true;
        commands.SaveScreen();
        EXPECT_EQ(Lefts(path), c.saved);
    }
}

// Open reads the chosen screen file before the save question, and only reads it: a damaged file
// (sections its count names missing, a key of an item missing) is told once and opens nothing; the
// screen in use stays, and the file keeps its bytes. A whole file opened and declined is not written.
TEST_F(ScreenCommandsTest, ADamagedScreenFileIsToldAndOpensNothingAndOpeningWritesNothing) {
    WriteScreen(QStringLiteral("Morvanel Controls Settings.dat"), {10, 20});
    StartUp();
    state.WorkingControls(1).Left = 5;  // an edit in hand
    state.ScreenSetupChanged = true;
    const QString whole = WriteScreen(QStringLiteral("Whole.MSF"), {70, 80, 90});
    const QByteArray wholeBytes = testing_support::ReadBytes(whole);
    const qsizetype second = wholeBytes.indexOf("[Control 2]");
    QByteArray lackingKey = wholeBytes;
    const qsizetype left = lackingKey.indexOf("\r\nLeft=") + 2;
    lackingKey.remove(left, lackingKey.indexOf("\r\n", left) + 2 - left);
    const struct {
        const char* what;
        QByteArray bytes;
        const char* said;
    } damaged[] = {
        {"count of 5, one section", wholeBytes.left(second).replace("NumberControls=3", "NumberControls=5"),
         "Control 2, ContainerInfoGood"},
        {"cut inside an item", wholeBytes.left(second + 40), "Control 3, ContainerInfoGood"},
        {"a key missing", lackingKey, "Control 1, Left"},
    };
    const QString file = dir.filePath(QStringLiteral("Damaged.MSF"));
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(testing_support::WriteBytes(file, d.bytes));
        script.Clear();
        script.QueueText(file);
        commands.FileOpenScreen();
        const auto boxes = script.MessageBoxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].icon, QStringLiteral("critical"));
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Cannot read the screen of %1\r\n").arg(file)))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(QLatin1String(d.said))) << boxes[0].text.toStdString();
        EXPECT_EQ(state.ControlCount, 2);
        EXPECT_FLOAT_EQ(state.WorkingControls(1).Left, 5);
        EXPECT_TRUE(state.ScreenSetupChanged);
        EXPECT_FALSE(state.ScreenFileOpened);
        EXPECT_EQ(testing_support::ReadBytes(file), d.bytes);
    }
    // A whole file whose items lack keys their writer leaves out when empty still opens; No at the
    // question, and it is never written.
    script.Clear();
    script.QueueText(whole);
    script.QueueAnswer(dialogs::vbNo);
    commands.FileOpenScreen();
    EXPECT_EQ(state.ControlCount, 3);
    EXPECT_EQ(testing_support::ReadBytes(whole), wholeBytes);
}

TEST_F(ScreenCommandsTest, ValuesOfTheScreenInUseThatDoNotFitAreToldOnceAtStartUp) {
    const QString path = WriteScreen(QStringLiteral("Morvanel Controls Settings.dat"), {10, 20});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    const qsizetype at = bytes.indexOf("HighValue=100", bytes.indexOf("[Control 2]"));
    ASSERT_GT(at, 0);
    bytes.replace(at, 13, "HighValue=99999999999");
    ASSERT_TRUE(testing_support::WriteBytes(path, bytes));
    StartUp();
    ASSERT_EQ(script.MessageTexts().size(), 1);
    EXPECT_EQ(script.MessageTexts()[0],
              "The screen file\r\n" + QDir::toNativeSeparators(path) +
                  "\r\nholds 1 value(s) that do not fit their field; they took their defaults (the first: Control 2, "
                  "HighValue=99999999999).");
    EXPECT_EQ(state.NumberControls, 2);
}

// A stored item whose alarm band has an action but no width (its edges meet) never acts: the start-up
// says so once, naming the first such item, and keeps the items as they were stored; bands without an
// action between meeting edges, counters and a light on an input (off or on) are no cause.
TEST_F(ScreenCommandsTest, AStoredBandThatNeverActsIsToldAndTheItemKept) {
    records::ControlArray a;
    a.Resize(5);
    a(1) = Item(ControlKind::LCD, 1, 10);
    a(1).Description = QStringLiteral("Speed");
    a(1).Signal = 10;
    a(1).LowValue = 0;
    a(1).LowAlarm = a(1).HighAlarm = 2500;
    a(1).HighValue = 10000;
    a(1).LowAlarmAction = records::AlarmStop;
    a(2) = a(1);  // no action between the alarms
    a(2).ChildIndex = 2;
    a(2).LowAlarmAction = records::AlarmNone;
    a(2).HighAlarmAction = records::AlarmStop;
    a(3) = Item(ControlKind::Prog1, 1, 30);
    a(3).LowValue = a(3).LowAlarm = a(3).HighAlarm = a(3).HighValue = 7000;
    a(3).LowAlarmAction = records::AlarmOutput2;
    a(4) = a(1);  // a counter's limits are the program's
    a(4).ChildIndex = 3;
    a(4).Signal = 9;
    a(5) = Item(ControlKind::PilotLight, 1, 40);  // on input 2: off or on, no band between
    a(5).Signal = 1;
    a(5).LowValue = 0;
    a(5).LowAlarm = a(5).HighAlarm = a(5).HighValue = 1;
    a(5).AlarmAction1 = records::AlarmStop;
    const QString path = dir.filePath(QStringLiteral("Morvanel Controls Settings.dat"));
    ASSERT_TRUE(WriteControlsINI(path, a, a.Count()));
    StartUp();
    ASSERT_EQ(script.MessageTexts().size(), 1);
    EXPECT_EQ(script.MessageTexts()[0],
              "2 item(s) of the screen file\r\n" + QDir::toNativeSeparators(path) +
                  "\r\nhave an alarm band that holds no value (the first: item 1 \"Speed\": The band from Low Alarm 2500 to "
                  "High Alarm 2500 holds no value: its action STOP could never be taken.)\r\nThey are kept as they are; set "
                  "their limits in Properties.");
    EXPECT_EQ(state.NumberControls, 5);
    EXPECT_EQ(state.ActiveControls(1).LowAlarmAction, records::AlarmStop);
    EXPECT_EQ(state.ActiveControls(3).LowAlarm, 7000);
    records::ControlArray read;
    int n = 0;
    ReadControlsINI(path, read, n);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(read(1).LowAlarm, 2500);
    EXPECT_EQ(read(1).HighAlarm, 2500);
    EXPECT_EQ(read(1).LowAlarmAction, records::AlarmStop);
}
