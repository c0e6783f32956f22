// The database page's file commands that write or move a stored test: the export's name, the move's
// folder and what a failed move says.
#include "database/databasepage_testing.h"

#include "records/datafolder_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
int StoredLift(int c, int d) { return 500 + 2000 * (360 - std::abs(360 - d)) / 360 - 10 * c; }

struct FileCommands : DatabasePageTest {
    void SetUp() override
    {
        DatabasePageTest::SetUp();
        basMorvanel::NumberDegreesAverageLowest = 5;
        stored = records::fixtures::ValveTrainFile(4, 3, 720, false, StoredLift);
        ASSERT_TRUE(records::fixtures::WriteFile(dir.filePath("V.VLT"), stored));
        ASSERT_TRUE(records::fixtures::WriteFile(dir.filePath("C2.CYC"), records::fixtures::CycleFile(1, 4, 3)));
        page.ShowFolder(dir.path());
        page.lvDatabaseItemClick(Row("V.VLT"));
        ASSERT_TRUE(page.VTdbFileOpen());
    }
    QByteArray Bytes(const QString& name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray stored;
};

// Records where the folder dialog starts.
struct FolderStart : dialogs::ScriptedDialogs {
    QString start;
    QString BrowseFolder(const QString& title, const QString& from) override
    {
        start = from;
        return ScriptedDialogs::BrowseFolder(title, from);
    }
};
}  // namespace

// A name with wildcards is told and never written; a stored test is replaced only after the
// program's own replace question, and a No keeps it byte for byte.
TEST_F(FileCommands, AnExportNeverWritesAPatternNorOverAStoredTestUnasked)
{
    const QByteArray cycle = Bytes("C2.CYC");
    const struct {
        const char* name;
        int answer;        // to the replace question; 0: none asked
        bool written;
        const char* told;  // part of the message; "" for none
    } cases[] = {
        {"*.VLT", 0, false, "is a pattern of names"},
        {"T?.CSV", 0, false, "is a pattern of names"},
        {"C2.CYC", dialogs::vbNo, false, "already contains a stored test named \"C2.CYC\""},
        {"V.VLT", dialogs::vbNo, false, "already contains a stored test named \"V.VLT\""},
        {"C2.CYC", dialogs::vbYes, true, "already contains a stored test named \"C2.CYC\""},
        {"OUT.CSV", 0, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(records::fixtures::WriteFile(dir.filePath("C2.CYC"), cycle));
        dialogs.Clear();
        dialogs.QueueText(dir.filePath(c.name));
        if (c.answer)
            dialogs.QueueAnswer(c.answer);
        page.ExportData();
        const QStringList told = dialogs.MessageTexts();
        if (*c.told) {
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains(QLatin1String(c.told))) << told[0].toStdString();
        } else
            EXPECT_TRUE(told.isEmpty()) << told.join("\n").toStdString();
        EXPECT_EQ(Bytes("C2.CYC") == cycle, !c.written || QString(c.name) != "C2.CYC");
        EXPECT_EQ(Bytes("V.VLT"), stored);
        if (c.written)
            EXPECT_TRUE(Bytes(c.name).contains(",")) << "the export's comma delimited rows";
    }
    EXPECT_EQ(Bytes("V.VLT"), stored);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("*.VLT")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("T?.CSV")));
}

// The move's folder dialog starts in the folder the database shows; a move into the file's own
// folder says why it did not move, in a sentence, and the file stays open where it was.
TEST_F(FileCommands, AMoveStartsInTheDatabasesFolderAndAMoveOntoItselfSaysWhy)
{
    FolderStart folder;
    dialogs::SetProvider(&folder);
    folder.QueueAnswer(dialogs::vbYes);  // "Are you sure you want to move ..."
    folder.QueueText(dir.path());
    page.MoveFileToFolder();
    dialogs::SetProvider(&dialogs);
    EXPECT_EQ(QDir(folder.start), QDir(dir.path()));
    QStringList told;
    for (const dialogs::Record& r : folder.Records())
        if (r.kind == QLatin1String("msgbox"))
            told << r.text;
    ASSERT_EQ(told.size(), 2) << told.join("\n---\n").toStdString();
    EXPECT_EQ(told[1], QStringLiteral("Operation Failed\r\n\"V.VLT\" is already in the folder\r\n%1\r\nso it was not moved there.")
                           .arg(QDir::toNativeSeparators(dir.path())));
    EXPECT_EQ(Bytes("V.VLT"), stored);
    EXPECT_TRUE(page.VTdbFileOpen());
}
