/*
 * Drives a CErrHandler against a temporary folder and checks what it leaves behind: the log file,
 * the message boxes and its own fields. Each test starts from a fresh handler whose log path,
 * stack bound and application folder the fixture sets, while message boxes are captured by a
 * script object instead of being shown. Tests push procedure names, raise an error, then read the
 * log back as lines and compare them by index. That makes the order of the lines, blank ones
 * included, part of what is checked.
 */
#include "core/cerrhandler.h"

#include "core/basmorvanel.h"
#include "common/vberror.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The members are destroyed in reverse order, so the handler goes first, while the script object
// and the folder still exist. It is also built before SetUp runs, hence before AppPath names this
// test's folder.
class ErrHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // AppPath is shared by the whole process, so it is set again for each test. The default
        // log, trace.log and the record's "App Path" line are all expected under it.
        basMorvanel::AppPath = dir.path();
        eh.setDestination(dir.filePath("Morvanel Error Log.txt"));
        eh.setMaxProcStackItems(30);
    }
    // Splits on CR LF and drops the empty piece after the final one, so blank lines of the record
    // keep their index: "a\r\n\r\n" gives "a" and "". A log that cannot be opened gives the single
    // line "<missing>", which matches no record.
    QStringList Log() {
        QFile f(eh.Destination());
        if (!f.open(QIODevice::ReadOnly)) return {"<missing>"};
        const QString all = QString::fromLatin1(f.readAll());
        EXPECT_TRUE(all.endsWith("\r\n"));
        QStringList lines = all.split("\r\n");
        lines.removeLast();
        return lines;
    }
    QTemporaryDir dir;
    dialogs::ScopedScriptedDialogs script;
    CErrHandler eh;
};

}  // namespace

TEST_F(ErrHandlerTest, TheLogHoldsOneRecordInItsFormat) {
    eh.setIncludeExpandedInfo(false);
    eh.Push("Form_Load");
    eh.Push("ReadSettings");
    eh.Push("Convert");
    eh.CurrentOperation = "ReadMorvanelRegistryFile";
    eh.HandleError(13, "Type mismatch", 120);
    const QStringList log = Log();
    // Ten heading lines (0 to 9), three stack lines, a blank and the operation make 15; expanded
    // information would add more.
    ASSERT_EQ(log.size(), 15);
    EXPECT_EQ(log[0], "Morvanel Application Error Information");
    EXPECT_EQ(log[1], QString(36, '='));
    EXPECT_TRUE(log[2].startsWith("Current Time   : ")) << log[2].toStdString();
    EXPECT_TRUE(QRegularExpression("\\d").match(log[2]).hasMatch());
    EXPECT_EQ(log[3], "Error String   : Type mismatch");
    EXPECT_EQ(log[4], "Error Number   : 13");
    EXPECT_EQ(log[5], "Error Line     : 120");
    EXPECT_EQ(log[6], "Error Procedure: Convert");
    EXPECT_EQ(log[7], "");
    EXPECT_EQ(log[8], "Procedure Stack");
    EXPECT_EQ(log[9], QString(15, '-'));
    // Each entry is a two-digit position and two spaces per level: two before the first name, four
    // before the second, six before the third.
    EXPECT_EQ(log[10], "01  Form_Load");
    EXPECT_EQ(log[11], "02    ReadSettings");
    EXPECT_EQ(log[12], "03      Convert");
    EXPECT_EQ(log[13], "");
    EXPECT_EQ(log[14], "Current Operation: ReadMorvanelRegistryFile");
    EXPECT_EQ(eh.ErrorProc(), "Convert");
    EXPECT_EQ(eh.Depth(), 3);  // HandleError does not pop

    ASSERT_EQ(script.MessageBoxes().size(), 1);
    const dialogs::Record box = script.MessageBoxes()[0];
    EXPECT_EQ(box.icon, "critical");
    EXPECT_EQ(box.title, "Morvanel");
    EXPECT_EQ(box.text,
              "The following error has occurred in procedure: \r\nConvert on line 120\r\nError (13) Type mismatch\r\n"
              "Current Operation: ReadMorvanelRegistryFile");
}

TEST_F(ErrHandlerTest, ExpandedInfoAndAnEmptyStack) {
    // No line number is passed and nothing was pushed, so the box says "<unknown>" and the
    // procedure name in front of it is empty.
    eh.HandleError(6, "Overflow");
    const QStringList log = Log();
    EXPECT_EQ(log[6], "Error Procedure: ");
    EXPECT_EQ(log[9], QString(15, '-'));
    // With no stack entries, index 10 is the blank that closes the stack; the one at 11 precedes
    // the expanded section.
    EXPECT_EQ(log[10], "");
    EXPECT_EQ(log[11], "");
    EXPECT_EQ(log[12], "Additional Information");
    EXPECT_EQ(log[13], QString(22, '-'));
    EXPECT_TRUE(log[14].startsWith("Current Directory: "));
    EXPECT_EQ(log[15], "App Title: Morvanel");
    // The program's own version, the one its data files carry, and its maker.
    EXPECT_EQ(log[16], "App CompanyName: Quendo Inc.");
    EXPECT_EQ(log[17], "App Major: 3");
    EXPECT_EQ(log[18], "App Minor: 3");
    EXPECT_EQ(log[19], "App Revision: 0");
    EXPECT_EQ(log[20], "App Path: " + dir.path());
    EXPECT_TRUE(log[21].startsWith("App ProductName: "));
    EXPECT_EQ(log.size(), 22);
    EXPECT_TRUE(script.MessageBoxes()[0].text.contains("\r\n on line <unknown>\r\n"));
}

TEST_F(ErrHandlerTest, TheStackKeepsOnlyItsBound) {
    eh.setMaxProcStackItems(2);
    for (const char* p : {"A", "B", "C", "D"}) eh.Push(p);
    // Depth counts all four pushes although names are kept for the first two, so pushes and pops
    // stay paired beyond the bound.
    EXPECT_EQ(eh.Depth(), 4);
    eh.setDisplayMsgOnError(false);
    eh.setIncludeExpandedInfo(false);
    eh.HandleError(5, "x");
    // The running procedure is the fourth, whose name was not kept; the handler gives an empty
    // name rather than the last one it knows, "B".
    EXPECT_EQ(eh.ErrorProc(), "");
    const QStringList log = Log();
    EXPECT_EQ(log.mid(10), QStringList({"01  A", "02    B", ""}));
    eh.Pop();
    eh.Pop();
    // Two pops bring the depth from 4 to 2, back within the bound, so the name is known again.
    eh.HandleError(5, "x");
    EXPECT_EQ(eh.ErrorProc(), "B");
    // Five pops at depth 2: the three surplus ones must not take the depth below 0.
    for (int i = 0; i < 5; ++i) eh.Pop();
    EXPECT_EQ(eh.Depth(), 0);
    EXPECT_TRUE(script.MessageBoxes().isEmpty());
}

TEST_F(ErrHandlerTest, ADepthAtItsLimitRaisesOverflowInsteadOfWrapping) {
    eh.setMaxProcStackItems(2);
    // 32767 is the largest signed 16-bit value. The bound of 2 keeps the stored names few while
    // the depth climbs.
    for (int i = 0; i < 32767; ++i) eh.Push("P");
    EXPECT_EQ(eh.Depth(), 32767);
    try {
        eh.Push("Q");
        ADD_FAILURE() << "no overflow";
    } catch (const common::VbError& e) {
        EXPECT_EQ(e.Number(), common::VbError::Overflow);
    }
    // The refused push must leave the depth as it was, or later pops would no longer match.
    EXPECT_EQ(eh.Depth(), 32767);
    eh.Pop();
    EXPECT_EQ(eh.Depth(), 32766);
}

TEST_F(ErrHandlerTest, AListenerCanCancel) {
    eh.HandleError(1, "first");
    const QStringList first = Log();
    int after = 0;
    // Connected after the first error, so that one is logged and shown as the baseline. Cancelling
    // the second skips the log, the box and AfterHandlerCalled, but the error fields already hold
    // its values.
    QObject::connect(&eh, &CErrHandler::BeforeHandlerCalled, [](bool& cancel) { cancel = true; });
    QObject::connect(&eh, &CErrHandler::AfterHandlerCalled, [&] { ++after; });
    eh.Push("P");
    eh.HandleError(2, "second", 7);
    EXPECT_EQ(Log(), first);
    EXPECT_EQ(script.MessageBoxes().size(), 1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(eh.ErrorNumber(), 2);
    EXPECT_EQ(eh.ErrorLine(), 7);
    EXPECT_EQ(eh.ErrorString(), "second");
    EXPECT_EQ(eh.ErrorProc(), "P");
}

TEST_F(ErrHandlerTest, LongDescriptionsAndRepeatedErrors) {
    int after = 0;
    QObject::connect(&eh, &CErrHandler::AfterHandlerCalled, [&] { ++after; });
    const QString longText(300, 'x');
    eh.HandleError(common::VbError(9, longText));
    eh.HandleError(11, "Division by zero");
    EXPECT_EQ(after, 2);
    EXPECT_TRUE(script.MessageBoxes()[0].text.contains(longText));
    const QStringList log = Log();
    EXPECT_EQ(log[3], "Error String   : Division by zero");
    // A new error replaces the record in the log instead of being appended, so one heading remains
    // after two errors.
    EXPECT_EQ(log.filter("Application Error Information").size(), 1);
    eh.HandleError(9, longText);
    // The log cuts the description at 255 characters, while the box above showed all 300.
    EXPECT_EQ(Log()[3], "Error String   : " + QString(255, 'x'));
}

// The start-up's operation ends with its outermost procedure: a word recorded later, when the
// session ends, names where it came from and the session's end, under a number of its own, and its
// line break stays inside its field.
TEST_F(ErrHandlerTest, AWordToldInTheLogNamesItsOwnPlaceAndOperation) {
    eh.setIncludeExpandedInfo(false);
    eh.CurrentOperation = "Initializing";
    eh.Push("Form_Load");
    eh.CurrentOperation = "RegOpen";
    eh.Push("Inner");
    eh.Pop();
    EXPECT_EQ(eh.CurrentOperation, "RegOpen") << "an inner procedure leaves the operation under way";
    eh.Pop();
    // Popping from depth 1 to 0 is what clears the operation; the pop from 2 to 1 left it alone.
    EXPECT_EQ(eh.CurrentOperation, "");
    eh.Pop();  // at depth 0: nothing more
    EXPECT_EQ(eh.Depth(), 0);

    eh.LogUntold("StopSequence::Last", "The stop was sent once more;\r\nthe oil pump is left on.");
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 13) << log.join('|').toStdString();
    EXPECT_EQ(log[3], "Error String   : The stop was sent once more; the oil pump is left on.");
    EXPECT_EQ(log[4], QStringLiteral("Error Number   : %1").arg(CErrHandler::kToldInLog));
    EXPECT_NE(CErrHandler::kToldInLog, 0);
    EXPECT_EQ(log[6], "Error Procedure: StopSequence::Last");
    // The place passed in stands as the sole stack entry for this record, though the real depth is
    // 0 before and after.
    EXPECT_EQ(log[10], "01  StopSequence::Last");
    EXPECT_EQ(log[12], "Current Operation: Session End");
    EXPECT_EQ(eh.Depth(), 0);
    EXPECT_EQ(eh.CurrentOperation, "");

    // Inside an operation, the record names the session's end and the operation stays afterwards.
    eh.CurrentOperation = "Saving";
    eh.LogUntold("AskToSave", "x");
    EXPECT_EQ(Log().last(), "Current Operation: Session End");
    EXPECT_EQ(eh.CurrentOperation, "Saving");
}

TEST_F(ErrHandlerTest, ClearLogReportsWhetherTheLogIsGone) {
    EXPECT_TRUE(eh.ClearLog());  // missing is no error
    eh.HandleError(1, "x");
    EXPECT_TRUE(QFile::exists(eh.Destination()));
    EXPECT_TRUE(eh.ClearLog());
    EXPECT_FALSE(QFile::exists(eh.Destination()));
    // A log that cannot be removed.
    QDir(dir.path()).mkpath("locked/inner");
    // The destination is now a folder with a child in it, which cannot be deleted as a file.
    eh.setDestination(dir.filePath("locked"));
    EXPECT_FALSE(eh.ClearLog());
}

TEST_F(ErrHandlerTest, DestinationDefaultsToTheDataFolderAndTakesOnlyText) {
    // Built after SetUp, so its default path lies in this test's folder.
    CErrHandler fresh;
    EXPECT_EQ(fresh.Destination(), dir.filePath("ERRORS.TXT"));
    EXPECT_TRUE(fresh.DisplayMsgOnError());
    EXPECT_TRUE(fresh.IncludeExpandedInfo());
    EXPECT_EQ(fresh.MaxProcStackItems(), 100);
    EXPECT_FALSE(fresh.TraceExecution());
    try {
        fresh.setDestination(QVariant(int(5)));
        ADD_FAILURE();
    } catch (const common::VbError& e) {
        EXPECT_EQ(e.Number(), CErrHandler::kInvalidObjectType);
        // The number in the text describes the type of the value, not the value 5 that was passed.
        EXPECT_EQ(e.Description(), "Invalid object type: 3");
    }
    EXPECT_EQ(fresh.Destination(), dir.filePath("ERRORS.TXT"));
    fresh.setDestination(QVariant(QStringLiteral("/x/log.txt")));
    EXPECT_EQ(fresh.Destination(), "/x/log.txt");
}

TEST_F(ErrHandlerTest, TracingWritesEachPushToANewFile) {
    QFile old(dir.filePath("trace.log"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old run\r\n");
    old.close();
    eh.setTraceExecution(true);
    eh.Push("A");
    // Reopening empties the file, so "A" is lost as "old run" was.
    eh.setTraceExecution(true);  // starts over, the first file closed
    eh.Push("B");
    eh.Push("C");
    // Turning tracing off before the file is read lets the test see complete contents, and keeps
    // "D" out.
    eh.setTraceExecution(false);
    eh.Push("D");
    QFile f(dir.filePath("trace.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("B\r\nC\r\n"));
}

TEST_F(ErrHandlerTest, ATraceFileThatCannotOpenLeavesTracingOff) {
    // A folder takes the name trace.log, so opening it for writing fails.
    QDir(dir.path()).mkpath("trace.log/inner");
    eh.setTraceExecution(true);
    // The flag reports whether tracing is really running, not what was asked for.
    EXPECT_FALSE(eh.TraceExecution());
    ASSERT_EQ(script.MessageBoxes().size(), 1);
    EXPECT_EQ(script.MessageBoxes()[0].title, "TraceExecution");
    EXPECT_EQ(script.MessageBoxes()[0].icon, "");
    // What failed first, then the reason.
    EXPECT_TRUE(script.MessageBoxes()[0].text.startsWith("The trace file was not opened.\r\nError: 75. "))
        << script.MessageBoxes()[0].text.toStdString();
}
