/*
 * Checks which files of a data folder are listed and how their header texts are shown. The first
 * test writes fixture bytes into a temporary folder, lists it with 5 as the highest accepted
 * version, and compares the names before looking at single columns. The second passes version,
 * date and time texts straight to the helpers, without a folder.
 */
#include "records/datafolder.h"

#include "records/datafolder_fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace records;

namespace {
int Flat(int, int) { return 0; }

// Keying by name gives a fixed, case-sensitive order, so the expected list does not depend on the
// order of the listing. A repeated name would keep its last row.
std::map<QString, DataFileRow> ByName(const std::vector<DataFileRow>& rows)
{
    std::map<QString, DataFileRow> m;
    for (const DataFileRow& r : rows)
        m[r.fileName] = r;
    return m;
}
}  // namespace

TEST(DataFolder, ListsAcceptedDataFilesWithTheColumnsOfTheirHeaders)
{
    QTemporaryDir dir;
    using namespace fixtures;
    // Name and contents both decide: noextVLT passes without a dot, while cycle.VLT holds cycle
    // bytes under a valve-train ending and is refused. The older files bracket their version
    // range, with 2.5 and 3.5 inside, 2.4 and 3.6 outside.
    const std::pair<const char*, QByteArray> files[] = {
        {"A.CYC", CycleFile(1, 2, 1)},
        {"b.vlt", ValveTrainFile(3, 1, 720, false, Flat)},
        {"noextVLT", ValveTrainFile(2, 1, 10, false, Flat, "1.0")},
        {"v5.VLT", ValveTrainFile(2, 1, 10, false, Flat, "5")},
        {"v09.VLT", ValveTrainFile(2, 1, 10, false, Flat, "0.9")},
        {"v51.cyc", CycleFile(0, 1, 1, "5.1")},
        {"vtext.CYC", CycleFile(0, 1, 1, "abc")},
        {"C.DAT", CycleFile(0, 1, 1)},
        {".hidden.CYC", CycleFile(0, 1, 1)},
        {"short.CYC", CycleFile(0, 1, 1).left(2000)},
        {"empty.VLT", QByteArray()},
        {"old25.VLT", OldValveTrainFile(2, 2, 10, Flat, 2.5f)},
        {"old35.VLT", OldValveTrainFile(2, 2, 10, Flat, 3.5f)},
        {"old24.VLT", OldValveTrainFile(2, 2, 10, Flat, 2.4f)},
        {"old36.VLT", OldValveTrainFile(2, 2, 10, Flat, 3.6f)},
        {"cycle.VLT", CycleFile(0, 1, 1)},
    };
    for (const auto& [name, bytes] : files)
        ASSERT_TRUE(WriteFile(dir.filePath(name), bytes)) << name;
    // A folder whose name ends like a cycle file must not become a row.
    QDir(dir.path()).mkdir("sub.CYC");

    const auto rows = ByName(ListDataFolder(dir.path(), 5));
    std::vector<QString> names;
    for (const auto& [name, row] : rows)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<QString>{"A.CYC", "b.vlt", "noextVLT", "old25.VLT", "old35.VLT", "v5.VLT"}));

    const DataFileRow& cycle = rows.at("A.CYC");
    EXPECT_EQ(cycle.description, "T-17");
    EXPECT_EQ(cycle.objectOfTest, "Engine A");
    EXPECT_EQ(cycle.date, "2026-12-14");
    EXPECT_EQ(cycle.time, "13:45:10");
    EXPECT_EQ(cycle.fileType, "Cycle");
    const DataFileRow& vt = rows.at("b.vlt");
    EXPECT_EQ(vt.description, "VT-3");
    EXPECT_EQ(vt.date, "2026-01-02");
    EXPECT_EQ(vt.fileType, "ValveTrain");
    const DataFileRow& old = rows.at("old25.VLT");
    EXPECT_EQ(old.description, "OLD-1");
    EXPECT_EQ(old.objectOfTest, "Old engine");
    EXPECT_EQ(old.date, "2025-03-04");
    EXPECT_EQ(old.time, "10:11:12");
    EXPECT_EQ(old.fileType, "ValveTrain");
    // The type text equals that of a current valve-train file, so kind is what tells the two
    // apart.
    EXPECT_EQ(old.kind, DataFileKind::OldValveTrain);

    EXPECT_TRUE(ListDataFolder(dir.filePath("no such folder"), 5).empty());
}

TEST(DataFolder, VersionAndDateTexts)
{
    // The limit is inclusive: 5 passes and 5.1 does not. Padding blanks do not matter.
    const std::pair<const char*, bool> versions[] = {
        {"1.0", true}, {"5", true}, {" 3.3      ", true}, {"0.9", false}, {"5.1", false}, {"abc", false}, {"", false},
    };
    for (auto [text, ok] : versions)
        EXPECT_EQ(VersionAccepted(text, 5), ok) << text;
    // The month comes first, so 1/2/2026 becomes 2026-01-02. Month 13 makes no date, and that text
    // comes back unchanged.
    const std::pair<const char*, const char*> dates[] = {
        {"12-14-2026", "2026-12-14"}, {"1/2/2026  ", "2026-01-02"}, {"2026-12-14", "2026-12-14"},
        {"13-40-2026", "13-40-2026"}, {"garbage", "garbage"},
    };
    for (auto [text, shown] : dates)
        EXPECT_EQ(ListDate(text), shown) << text;
    EXPECT_EQ(ProgramVersionText(), "3.3");
    const QDateTime when(QDate(2026, 3, 4), QTime(17, 5, 9));
    EXPECT_EQ(DataFileDate(when), "03-04-2026");
    EXPECT_EQ(DataFileTime(when), "17:05:09");
}
