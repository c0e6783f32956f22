#include "core/basmorvanel_helpers.h"

#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "common/clock.h"
#include "common/scopedvalue_testing.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

// WriteOnly truncates, so calling this again on an existing path replaces its contents; the copy
// test relies on that to plant "old". The file is closed on return, so its bytes are there for the
// helper under test. A failed ASSERT leaves just this function, not the calling test.
void Touch(const QString& path, const QByteArray& text = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The marker for a file that cannot be opened keeps an absent file distinct from an empty one in a
// comparison.
QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Captures the file request that reaches the dialog seam.
class CapturingDialogs : public dialogs::ScopedScriptedDialogs {
public:
    QString OpenFile(const dialogs::FileRequest& r) override {
        last = r;
        return answer;
    }
    QString SaveFile(const dialogs::FileRequest& r) override {
        last = r;
        return answer;
    }
    // Holds the latest request, overwritten by each dialog. The answer goes back unchanged, so any
    // tidying seen in a result was done by ShowFileDialog.
    dialogs::FileRequest last;
    QString answer;
};

}  // namespace

TEST(HelpersTest, FormatElapsedTime) {
    // 3725 is 1 x 3600 + 2 x 60 + 5, hence "001:02:05". The two largest values fix the width of
    // long hours: 36000000 s is 10000 hours and is expected with five digits, 36003600 s is 10001
    // hours and is expected with seven.
    const struct {
        int32_t seconds;
        const char* text;
    } cases[] = {{0, "000:00:00"},        {59, "000:00:59"},         {3725, "001:02:05"}, {36000, "010:00:00"},
                 {360000, "100:00:00"},   {36003600, "0010001:00:00"}, {600, "000:10:00"}, {36000000, "10000:00:00"}};
    for (const auto& c : cases) EXPECT_EQ(FormatElapsedTime(c.seconds).toStdString(), c.text) << c.seconds;
}

TEST(HelpersTest, DebugMessageShowsOnlyAtTheMatchingLevel) {
    dialogs::ScopedScriptedDialogs script;
    QStringList captions;
    SetCaptionHook([&](const QString& m) { captions << m; });
    // The hook holds a reference to captions. The guard is declared after that list, so it clears
    // the hook before the list is destroyed, also when an ASSERT leaves the test early.
    const auto unhook = qScopeGuard([] { SetCaptionHook({}); });
    const testing_support::ScopedValue<bool> boxes(ShowDebugMessageBox, true);
    const testing_support::ScopedValue<int16_t> level(DebugLevel, 0);
    // At DebugLevel 0 even the message of level 0 stays hidden: an equal level counts from 1 to 5
    // and not outside it. The loop's own level hides the scoped value of the same name.
    for (int level = 0; level <= 7; ++level) DebugMessage("off", level);
    EXPECT_TRUE(script.Records().isEmpty());
    DebugLevel = 3;
    for (int level = 0; level <= 7; ++level) DebugMessage(QString("L%1").arg(level), level);
    ASSERT_EQ(script.MessageBoxes().size(), 1);
    EXPECT_EQ(script.MessageBoxes()[0].text, "L3");
    EXPECT_EQ(script.MessageBoxes()[0].icon, "information");
    EXPECT_EQ(script.MessageBoxes()[0].title, AppTitle);
    // A box nothing waits on: the run, its stop and its watch go on under it.
    EXPECT_EQ(script.OpenNotices(), QStringList{"L3"});
    DebugLevel = 50;
    // Emptying the records makes the next count start at zero, so the eight boxes are those of
    // levels 0 to 7.
    script.Clear();
    for (int level = 0; level <= 7; ++level) DebugMessage(QString("all %1").arg(level), level);
    EXPECT_EQ(script.MessageBoxes().size(), 8);
    EXPECT_EQ(script.OpenNotices(), QStringList{"all 7"});  // the latest in place of the one before
    // DebugLevel is still 50, so the message passes the level test and the flag alone decides
    // where it goes. The single caption expected below also shows that no earlier boxed message
    // reached the hook.
    ShowDebugMessageBox = false;
    script.Clear();
    DebugMessage("caption", 2);
    EXPECT_TRUE(script.Records().isEmpty());
    EXPECT_EQ(captions, QStringList({"caption"}));
}

TEST(HelpersTest, ShowFileDialogHandsTheSeamAQtFilterAndTheProgramFolder) {
    CapturingDialogs capture;
    // The first request must carry this folder as its starting point, while the second must carry
    // the /data it was given.
    AppPath = QStringLiteral("/opt/morvanel");
    capture.answer = QStringLiteral("  /data/a.CHK ");
    // The filter alternates label and pattern. A label that already shows its pattern is kept,
    // "All Files(*.*)" gains a blank before the bracket, and the pairs are joined with ";;". The
    // blanks around the dialog's answer are trimmed from the result.
    EXPECT_EQ(ShowFileDialog(true, "", "Morvanel Check Info File (*.CHK)|*.CHK|All Files(*.*)|*.*", 1, "CHK"),
              "/data/a.CHK");
    EXPECT_EQ(capture.last.title, "Open File");
    EXPECT_EQ(capture.last.folder, "/opt/morvanel");
    EXPECT_EQ(capture.last.filter, "Morvanel Check Info File (*.CHK);;All Files (*.*)");
    EXPECT_EQ(capture.last.filterIndex, 1);
    EXPECT_EQ(capture.last.defaultExt, "CHK");
    capture.answer.clear();
    // The closing "|" must not add an empty entry to the filter.
    EXPECT_EQ(ShowFileDialog(false, "/data", "A (*.X)|*.X|", 1), "");
    EXPECT_EQ(capture.last.title, "Save File");
    EXPECT_EQ(capture.last.folder, "/data");
    EXPECT_EQ(capture.last.filter, "A (*.X)");

    // A name typed without its extension opens the file of the default extension.
    QTemporaryDir dir;
    // TEST does not exist but TEST.CHK does, so the extension is added. Neither OTHER nor
    // OTHER.CHK exists, so that name comes back as typed.
    Touch(dir.filePath("TEST.CHK"));
    capture.answer = dir.filePath("TEST");
    EXPECT_EQ(ShowFileDialog(true, dir.path(), "Morvanel Check Info File (*.CHK)|*.CHK", 1, "CHK"), dir.filePath("TEST.CHK"));
    capture.answer = dir.filePath("OTHER");
    EXPECT_EQ(ShowFileDialog(true, dir.path(), "Morvanel Check Info File (*.CHK)|*.CHK", 1, "CHK"), dir.filePath("OTHER"));
}

TEST(HelpersTest, BrowseForDirectoryGoesThroughTheSeam) {
    dialogs::ScopedScriptedDialogs script;
    // One answer is queued for two calls: the first uses it up, and the second finds the queue
    // empty, which counts as a cancelled dialog.
    script.QueueText("/data/tests");
    EXPECT_EQ(BrowseForDirectory(nullptr, "Pick a folder"), "/data/tests");
    EXPECT_EQ(BrowseForDirectory(nullptr, "Pick a folder"), "");  // cancelled
    EXPECT_EQ(script.Records()[0].kind, "folder");
}

TEST(HelpersTest, FirstLineContains) {
    QTemporaryDir dir;
    Touch(dir.filePath("a.MOF"), "<CycleConfigData>\r\n   <CycleOptions>\r\n");
    Touch(dir.filePath("empty.MOF"), "");
    // The two names stand on different lines of the file, so finding the second would mean reading
    // too far. A missing file gives False like a failed match, not an error.
    EXPECT_TRUE(FirstLineContains(dir.filePath("a.MOF"), "CycleConfigData"));
    EXPECT_FALSE(FirstLineContains(dir.filePath("a.MOF"), "CycleOptions"));
    EXPECT_FALSE(FirstLineContains(dir.filePath("a.MOF"), "cycleconfigdata"));
    EXPECT_FALSE(FirstLineContains(dir.filePath("missing.MOF"), "x"));
    EXPECT_FALSE(FirstLineContains(dir.filePath("empty.MOF"), ""));
    // A lone CR ends the first line too.
    Touch(dir.filePath("cr.MOF"), "Cycle Configurations\rValveTrain Configurations\r");
    EXPECT_TRUE(FirstLineContains(dir.filePath("cr.MOF"), "Cycle Configurations"));
    EXPECT_FALSE(FirstLineContains(dir.filePath("cr.MOF"), "ValveTrain Configurations"));
}

TEST(HelpersTest, ShellCopyAndMove) {
    dialogs::ScopedScriptedDialogs script;
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("sub");
    Touch(dir.filePath("a.txt"), "new");
    // Starts at a value that is neither success nor cancel, so the 0 expected below must have been
    // written by the call.
    int32_t result = -1;
    // The target is an existing folder, so the copy lands inside it under the source's own name.
    ShellFileOperation(dir.filePath("a.txt"), dir.filePath("sub"), result, FO_COPY);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Contents(dir.filePath("sub/a.txt")), "new");
    EXPECT_EQ(Contents(dir.filePath("a.txt")), "new");

    // Replacing an existing file asks; No keeps it.
    Touch(dir.filePath("sub/a.txt"), "old");
    // A refused replacement must leave the source in place too, since the same move is repeated
    // below with Yes.
    script.QueueAnswer(dialogs::vbNo);
    ShellFileOperation(dir.filePath("a.txt"), dir.filePath("sub/a.txt"), result, FO_MOVE);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(Contents(dir.filePath("sub/a.txt")), "old");
    EXPECT_EQ(script.MessageBoxes().size(), 1);
    script.QueueAnswer(dialogs::vbYes);
    ShellFileOperation(dir.filePath("a.txt"), dir.filePath("sub/a.txt"), result, FO_MOVE);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Contents(dir.filePath("sub/a.txt")), "new");
    EXPECT_FALSE(QFile::exists(dir.filePath("a.txt")));

    // Drops the two replace questions, so the one box counted below is the failure's.
    script.Clear();
    ShellFileOperation(dir.filePath("missing.txt"), dir.filePath("sub"), result, FO_COPY);
    // The system's error number is handed out as the result; ENOENT is 2, the number the text
    // quotes.
    EXPECT_EQ(result, ENOENT);
    ASSERT_EQ(script.MessageBoxes().size(), 1);
    EXPECT_EQ(script.MessageBoxes()[0].text,
              "Operation Failed\r\n\"missing.txt\" could not be copied to the folder\r\n" +
                  QDir::toNativeSeparators(dir.filePath("sub")) + "\r\nSystem error 2: " + QString::fromLocal8Bit(std::strerror(ENOENT)) + ".");
}

TEST(HelpersTest, ShellCopyShowsItsProgressWindowAndReportsAFailureWithTheSystemError) {
    dialogs::ScopedScriptedDialogs script;
    QTemporaryDir dir;
    Touch(dir.filePath("a.txt"), "data");
    // Every window shown while the copy runs.
    struct Shown : QObject {
        QStringList titles;
        // Installed on the application, the filter sees events before their receivers do. Child
        // widgets get Show events too, so isWindow keeps the list to top-level windows, and
        // isWidgetType must come first to make the cast valid.
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
                titles << static_cast<QWidget*>(o)->windowTitle();
            // False lets the event go on to its receiver; True would swallow it.
            return false;
        }
    } shown;
    qApp->installEventFilter(&shown);
    struct Case {
        const char* target;
        int32_t operation;
        bool fails;
    };
    // The order matters: the first case creates the b.txt that the second moves away, and a.txt
    // stays as the source of the third, whose target folder does not exist.
    const Case cases[] = {
        {"b.txt", FO_COPY, false},
        {"c.txt", FO_MOVE, false},
        {"no folder/c.txt", FO_COPY, true},
    };
    for (const Case& c : cases) {
        shown.titles.clear();
        script.Clear();
        int32_t result = -1;
        const QString source = dir.filePath(c.operation == FO_MOVE ? "b.txt" : "a.txt");
        ShellFileOperation(source, dir.filePath(c.target), result, c.operation);
        // The title is the same for a move, and the window appears even when the copy then fails.
        EXPECT_EQ(shown.titles, QStringList{"Copying File..."}) << c.target;
        if (!c.fails) {
            EXPECT_EQ(result, 0) << c.target;
            EXPECT_EQ(Contents(dir.filePath(c.target)), "data") << c.target;
            EXPECT_TRUE(script.MessageBoxes().isEmpty()) << c.target;
            continue;
        }
        EXPECT_NE(result, 0) << c.target;
        // 7 would mean the user cancelled, which is reported without a message; a failure must
        // give another number, the one its text quotes.
        EXPECT_NE(result, 7) << c.target;
        ASSERT_EQ(script.MessageBoxes().size(), 1) << c.target;
        const QString text = script.MessageBoxes()[0].text;
        EXPECT_TRUE(text.startsWith("Operation Failed")) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("System error %1").arg(result))) << text.toStdString();
    }
    qApp->removeEventFilter(&shown);
    EXPECT_FALSE(QFile::exists(dir.filePath("b.txt")));  // moved
}

TEST(HelpersTest, ShellDeleteMovesToTheTrash) {
    dialogs::ScopedScriptedDialogs script;
    QTemporaryDir dir;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // Points the home trash into the temporary folder, so the test leaves the user's own trash
    // alone and can look for the file in data/Trash/files.
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    QDir(dir.path()).mkdir("data");
    Touch(dir.filePath("a.txt"));
    int32_t result = -1;
    ShellFileOperation(dir.filePath("a.txt"), "", result, FO_DELETE);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("a.txt")));
    EXPECT_FALSE(QDir(dir.filePath("data/Trash/files")).isEmpty());

    qputenv("XDG_DATA_HOME", oldData);
}

TEST(HelpersTest, ShellDeleteWithoutATrashDeletesNothing) {
    dialogs::ScopedScriptedDialogs script;
    QTemporaryDir dir;
    const QByteArray oldHome = qgetenv("HOME"), oldData = qgetenv("XDG_DATA_HOME");
    // The home is on the file's own disk, and its trash cannot be made below a plain file.
    qputenv("HOME", dir.path().toUtf8());
    Touch(dir.filePath("plain"));
    qputenv("XDG_DATA_HOME", dir.filePath("plain/data").toUtf8());
    Touch(dir.filePath("a.txt"), "keep");
    // Starts at the success value, so a call that left it untouched would fail the check below.
    int32_t result = 0;
    ShellFileOperation(dir.filePath("a.txt"), "", result, FO_DELETE);
    // The environment is put back before the checks, because the ASSERT below can leave the test
    // early.
    qputenv("HOME", oldHome);
    qputenv("XDG_DATA_HOME", oldData);
    EXPECT_NE(result, 0);
    EXPECT_EQ(Contents(dir.filePath("a.txt")), "keep");
    // A trash path built on an empty root would be the relative files/a.txt, which resolves
    // against the working folder; the file must not turn up there.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("files/a.txt")));
    ASSERT_EQ(script.MessageBoxes().size(), 1);
    EXPECT_TRUE(script.MessageBoxes()[0].text.contains("trash"));
}

TEST(HelpersTest, WaitSecondsRunsOnTheClockAndKeepsEventsFlowing) {
    common::FakeClock clock(1000, 10);
    common::ScopedClock scoped(clock);
    WaitSeconds(0);
    EXPECT_EQ(clock.NowMs(), 1000);
    bool ran = false;
    // A queued call runs when events are processed, so the flag shows that the wait let them
    // through.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    WaitSeconds(2);
    // The clock stands at 1000 ms and the wait is 2 s, so it must end at 3000 or later, with less
    // than 100 ms of overshoot.
    EXPECT_GE(clock.NowMs(), 3000);
    EXPECT_LT(clock.NowMs(), 3100);
    EXPECT_TRUE(ran);
}

TEST(HelpersTest, TextBoxLines) {
    QPlainTextEdit plain;
    plain.setPlainText(QString(250, 'a') + "\nsecond\nlast");
    EXPECT_EQ(GetTextBoxLineCount(plain), 3);
    EXPECT_EQ(GetTextBoxLine(0, plain), QString(200, 'a'));
    EXPECT_EQ(GetTextBoxLine(1, plain), "second");
    EXPECT_EQ(GetTextBoxLine(5, plain), "");
    QTextEdit rich;
    rich.setPlainText("[Configurations]\nMaxRPM=1\nlast");
    EXPECT_EQ(GetTextBoxLineCount(rich), 3);
    // The text was set with bare line feeds, so the CR LF comes from the helper; the last line
    // gets none.
    EXPECT_EQ(GetTextBoxLine(0, rich), "[Configurations]\r\n");
    EXPECT_EQ(GetTextBoxLine(2, rich), "last");
}

TEST(HelpersTest, SetTopMostKeepsTheWindowWhereItIs) {
    QWidget w;
    w.setGeometry(100, 120, 200, 100);
    w.show();
    EXPECT_NE(SetTopMost(&w, true), 0);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt hides a window when its flags change, so it must have been shown again.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.size(), QSize(200, 100));
    EXPECT_NE(SetTopMost(&w, false), 0);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // Without a window the call reports 0, its failure value.
    EXPECT_EQ(SetTopMost(nullptr, true), 0);
}
