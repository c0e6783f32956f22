/*
 * Checks the path helpers against results written out by hand. Joining, splitting and extension
 * checks work on text alone, while resolving and folder checks first build a temporary folder,
 * because their answers depend on what is on disk. Each test makes its own data, so the order they
 * run in does not matter.
 */
#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace common;

// An empty folder adds no separator, so the result stays relative ("x", not "/x"), and an empty
// sub leaves no separator at the end.
TEST(Paths, JoinTurnsBackslashesIntoOneSeparator) {
    struct Case { const char* folder; const char* sub; const char* expected; };
    const Case cases[] = {
        {"/data", "\\Configurations\\X.dat", "/data/Configurations/X.dat"},
        {"/data/", "\\MORVANEL.REG", "/data/MORVANEL.REG"},
        {"/data", "images/a.bmp", "/data/images/a.bmp"},
        {"C:\\rig", "\\x", "C:/rig/x"},
        {"/", "\\x", "/x"},
        {"", "\\x", "x"},
        {"/data", "", "/data"},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, c.sub), c.expected) << c.folder << " + " << c.sub;
}

TEST(Paths, ResolveFindsExistingNamesWithoutRegardToCase) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Configurations/Sub"));
    QFile f(dir.filePath("Configurations/DriveParametersInfo.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString root = dir.path();
    EXPECT_EQ(ResolvePath(root, "\\CONFIGURATIONS\\driveparametersinfo.DAT"),
              root + "/Configurations/DriveParametersInfo.dat");
    EXPECT_EQ(ResolvePath(root + "/", "\\configurations\\SUB"), root + "/Configurations/Sub");
    // Parts that do not exist stay as given, so the result names a file to create.
    EXPECT_EQ(ResolvePath(root, "\\configurations\\New File.dat"), root + "/Configurations/New File.dat");
    // Below a missing folder there is nothing on disk to match, so "configurations" keeps its
    // small c although the root holds "Configurations".
    EXPECT_EQ(ResolvePath(root, "\\Missing\\configurations"), root + "/Missing/configurations");
    // A whole path.
    QString whole = root + "\\CONFIGURATIONS\\DriveParametersInfo.DAT";
    // Turns the root's own separators too, so the path holds only backslashes.
    whole.replace('/', '\\');
    EXPECT_EQ(ResolvePath(whole), root + "/Configurations/DriveParametersInfo.dat");
}

TEST(Paths, AppDirectoryAndStrippedFolder) {
    EXPECT_EQ(FindAppDirectory("C:\\Rig\\Bin"), "Bin");
    EXPECT_EQ(FindAppDirectory("C:\\Rig\\Bin\\"), "Bin");
    EXPECT_EQ(FindAppDirectory("Bin"), "Bin");
    EXPECT_EQ(FindAppDirectory(""), "");
    QString p = "C:\\Data\\Tests\\";
    EXPECT_TRUE(StripOneDirectory(p));
    // One call takes off the closing "\" and then "\Tests".
    EXPECT_EQ(p, "C:\\Data");
    QString bare = "name";
    EXPECT_FALSE(StripOneDirectory(bare));
    EXPECT_EQ(bare, "name");
}

TEST(Paths, DirectoryExists) {
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("plain.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(DirectoryExists(""));
    EXPECT_FALSE(DirectoryExists("."));
    EXPECT_FALSE(DirectoryExists(".."));
    // Refused although "\" read as a path would name the root, which exists.
    EXPECT_FALSE(DirectoryExists("\\"));
    EXPECT_TRUE(DirectoryExists(dir.path()));
    EXPECT_TRUE(DirectoryExists(dir.path() + "/"));
    EXPECT_FALSE(DirectoryExists(dir.filePath("plain.txt")));
    EXPECT_FALSE(DirectoryExists(dir.filePath("missing")));
}

TEST(Paths, FolderPartAndExtension) {
    EXPECT_EQ(ParseDirectory("C:\\Data\\Test.CYC"), "C:\\Data");
    // The separator goes with the name, so what is left is "C:" and not "C:\".
    EXPECT_EQ(ParseDirectory("C:\\Test.CYC"), "C:");
    EXPECT_EQ(ParseDirectory("/data/tests/Test.CYC"), "/data/tests");
    EXPECT_EQ(CheckFileExt("TEST.CYC", ".CYC"), "TEST.CYC");
    EXPECT_EQ(CheckFileExt("TEST.TXT", ".CYC"), "TEST.CYC");
    // An extension found in another letter case counts as present and is not rewritten.
    EXPECT_EQ(CheckFileExt("test.cyc", ".CYC"), "test.cyc");
}
