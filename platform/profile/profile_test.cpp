#include "common/backupkeeper.h"
#include "common/damagedfile.h"
#include "common/fulldisk_testing.h"
#include "common/testing.h"
#include "common/writebatch.h"
#include "platform/profile/inipropertybag.h"
#include "platform/profile/profile.h"
#include "platform/profile/profileread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace profile;

namespace {

using testing_support::ReadBytes;

void WriteBytes(const QString& path, const QByteArray& data) { ASSERT_TRUE(testing_support::WriteBytes(path, data)); }

QString Get(const QString& file, const QString& section, const QString& key, const QString& def = QString()) {
    QString out;
    GetPrivateProfileString(section, key, def, out, 1000, file);
    return out;
}

// A settings-like file: comments, blanks, odd spacing, Windows-1252 text, a duplicate section.
const QByteArray kSample =
    "; settings\r\n"
    "[Configurations]\r\n"
    "CommPort=1\r\n"
    "  Title = Pr\xFC" "fstand \x80 5 \r\n"
    "Empty=\r\n"
    "\r\n"
    "[Drive]\r\n"
    "Ramp=2.5\r\n"
    "Quoted=\"  padded  \"\r\n"
    "; a comment=not a key\r\n"
    "\r\n"
    "[configurations]\r\n"
    "CommPort=9\r\n";

class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("Settings.ini");
        WriteBytes(file, kSample);
    }
    QTemporaryDir dir;
    QString file;
};

}  // namespace

TEST_F(Profile, ReadsValuesWithoutRegardToCase) {
    struct Case { const char* section; const char* key; QString expected; };
    const Case cases[] = {
        {"Configurations", "CommPort", "1"},             // first of duplicate sections wins
        {"CONFIGURATIONS", "commport", "1"},
        {"Configurations", "Title", QString::fromUtf8(" Prüfstand € 5 ")},  // Windows-1252, as the line holds it
        {"Configurations", "Empty", ""},                  // present but empty: empty, not the default
        {"drive", "RAMP", "2.5"},
        {"Drive", "Quoted", "\"  padded  \""},          // quotes are part of the value
        {"Drive", "; a comment", "<def>"},                // comment lines are no keys
        {"Drive", "Missing", "<def>"},
        {"Nowhere", "CommPort", "<def>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(file, c.section, c.key, "<def>"), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(Get(dir.filePath("missing.ini"), "A", "B", "d"), "d");
}

TEST_F(Profile, NamesMatchAcrossWindows1252LettersAndOnlyThere) {
    WriteBytes(file, "[\xC4rger]\r\n\x8A" "ch=1\r\n");  // [Ärger] Šch=1
    EXPECT_EQ(Get(file, QString::fromUtf8("ärger"), QString::fromUtf8("šCH"), "<def>"), "1");
    // A name the code page cannot hold is written with "?" for the letter, so it is never found again.
    ASSERT_TRUE(WritePrivateProfileString(QString::fromUtf8("ÄRGER"), QString::fromUtf8("Ω"), "2", file));
    EXPECT_EQ(ReadBytes(file), QByteArray("[\xC4rger]\r\n\x8A" "ch=1\r\n?=2\r\n"));
    EXPECT_EQ(Get(file, QString::fromUtf8("Ärger"), QString::fromUtf8("Ω"), "<def>"), "<def>");
    EXPECT_EQ(Get(file, QString::fromUtf8("Ärger"), "?", "<def>"), "2");
    EXPECT_EQ(Get(file, QString::fromUtf8("Ärger"), QString::fromUtf8("😀"), "<def>"), "<def>");
}

TEST_F(Profile, AFileRewrittenBetweenReadsIsReadAgain) {
    // Same size, same name: what is read is what the file holds now.
    WriteBytes(file, "[A]\r\nk=1\r\n");
    EXPECT_EQ(Get(file, "A", "k"), "1");
    WriteBytes(file, "[A]\r\nk=2\r\n");
    EXPECT_EQ(Get(file, "A", "k"), "2");
    ProfileSnapshot before(file);
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "3", file));
    EXPECT_EQ(before.Value("A", "k"), "2");
    EXPECT_EQ(Get(file, "a", "K"), "3");
}

TEST_F(Profile, ReadCutsToBufferAndCountsCharacters) {
    const QString longValue(1200, QLatin1Char('x'));
    ASSERT_TRUE(WritePrivateProfileString("Long", "Key", longValue, file));
    QString out;
    EXPECT_EQ(GetPrivateProfileString("Long", "Key", "", out, 1000, file), 999);
    EXPECT_EQ(out, longValue.left(999));
    EXPECT_EQ(GetPrivateProfileString("Long", "Nope", "default", out, 4, file), 3);
    EXPECT_EQ(out, "def");
    EXPECT_EQ(GetPrivateProfileString("Long", "Key", "", out, 0, file), 0);
}

TEST_F(Profile, UnchangedWritesKeepTheFileByteForByte) {
    EXPECT_TRUE(WritePrivateProfileString("Configurations", "CommPort", "1", file));
    EXPECT_TRUE(WritePrivateProfileString("DRIVE", "ramp", "2.5", file));
    EXPECT_TRUE(WritePrivateProfileString("Drive", "Quoted", "\"  padded  \"", file));
    EXPECT_TRUE(DeleteProfileKey("Drive", "NotThere", file));
    EXPECT_TRUE(DeleteProfileSection("NotThere", file));
    EXPECT_EQ(ReadBytes(file), kSample);
}

TEST_F(Profile, WriteReplacesInPlaceAndAppendsToItsSection) {
    ASSERT_TRUE(WritePrivateProfileString("configurations", "commport", "3", file));
    ASSERT_TRUE(WritePrivateProfileString("Drive", "NewKey", "v", file));
    ASSERT_TRUE(WritePrivateProfileString("Configurations", "Title", QString::fromUtf8("Grüße"), file));
    QByteArray expected = kSample;
    expected.replace("CommPort=1\r\n", "CommPort=3\r\n");
    expected.replace("  Title = Pr\xFC" "fstand \x80 5 \r\n", "  Title =Gr\xFC\xDF" "e\r\n");
    expected.replace("; a comment=not a key\r\n", "; a comment=not a key\r\nNewKey=v\r\n");
    EXPECT_EQ(ReadBytes(file), expected);
    EXPECT_EQ(Get(file, "Configurations", "Title"), QString::fromUtf8("Grüße"));
}

TEST_F(Profile, NewSectionGoesAtTheEndWithCrLf) {
    WriteBytes(file, "[A]\nx=1");  // LF only, no final line end
    EXPECT_EQ(Get(file, "A", "x"), "1");
    ASSERT_TRUE(WritePrivateProfileString("B", "y", "2", file));
    ASSERT_TRUE(WritePrivateProfileString("A", "z", "3", file));
    EXPECT_EQ(ReadBytes(file), QByteArray("[A]\nx=1\r\nz=3\r\n[B]\r\ny=2\r\n"));

    const QString fresh = dir.filePath("fresh.ini");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", fresh));
    EXPECT_EQ(ReadBytes(fresh), QByteArray("[S]\r\nk=v\r\n"));
}

// A UTF-8 byte-order mark (as some editors save the file) is read past and written back.
TEST_F(Profile, AByteOrderMarkAtTheStartIsReadPastAndKept) {
    const QByteArray bom("\xEF\xBB\xBF");
    struct Case {
        const char* what;
        QByteArray bytes;
        std::function<bool()> edit;
        QByteArray after;
    };
    const Case cases[] = {
        {"value replaced", bom + kSample, [&] { return WritePrivateProfileString("configurations", "CommPort", "3", file); },
         bom + QByteArray(kSample).replace("CommPort=1\r\n", "CommPort=3\r\n")},
        {"section added", bom + "[A]\r\nx=1\r\n", [&] { return WritePrivateProfileString("B", "y", "2", file); },
         bom + "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"every section deleted", bom + "[A]\r\nx=1\r\n", [&] { return DeleteProfileSection("A", file); }, bom},
        {"nothing but the mark", bom, [&] { return WritePrivateProfileString("A", "x", "1", file); }, bom + "[A]\r\nx=1\r\n"},
    };
    for (const Case& c : cases) {
        WriteBytes(file, c.bytes);
        ASSERT_TRUE(c.edit()) << c.what;
        EXPECT_EQ(ReadBytes(file), c.after) << c.what;
    }
    WriteBytes(file, bom + "[A]\r\nx=1\r\n");
    EXPECT_EQ(ProfileSectionNames(file), QStringList{"A"});
    EXPECT_EQ(Get(file, "a", "X", "<missing>"), "1");
    // Only at the start: the same bytes elsewhere belong to their line.
    WriteBytes(file, "[A]\r\n" + bom + "x=1\r\n");
    EXPECT_EQ(Get(file, "A", "x", "<missing>"), "<missing>");
    EXPECT_EQ(Get(file, "A", QString::fromLatin1("\xEF\xBB\xBFx"), "<missing>"), "1");
}

TEST_F(Profile, WrittenValuesReadBackUnchangedAndStandInTheFileAsGiven) {
    // Fixed-length texts keep their padding ("DriveType=5 "), and nothing is quoted or trimmed.
    struct Case { QString value; QByteArray line; };
    const Case cases[] = {
        {"5 ", "Key=5 \r\n"},             {"", "Key=\r\n"},
        {" lead", "Key= lead\r\n"},       {"\"quoted\"", "Key=\"quoted\"\r\n"},
        {"'single'", "Key='single'\r\n"}, {"\"5 ", "Key=\"5 \r\n"},
        {"a=b", "Key=a=b\r\n"},           {"; not a comment", "Key=; not a comment\r\n"},
        {"[x]", "Key=[x]\r\n"},           {"€", "Key=\x80\r\n"},
    };
    const QString fresh = dir.filePath("fresh.ini");
    for (const Case& c : cases) {
        ASSERT_TRUE(WritePrivateProfileString("RoundTrip", "Key", c.value, fresh)) << c.value.toStdString();
        EXPECT_EQ(ReadBytes(fresh), "[RoundTrip]\r\n" + c.line) << c.value.toStdString();
        EXPECT_EQ(Get(fresh, "RoundTrip", "Key", "<def>"), c.value);
        ASSERT_TRUE(WritePrivateProfileString("RoundTrip", "Key", c.value, file));
        EXPECT_EQ(Get(file, "RoundTrip", "Key", "<def>"), c.value);
    }
}

TEST_F(Profile, SeveralWritesAreOneChange) {
    const QList<ProfileWrite> writes = {
        {"Configurations", "CommPort", "2"}, {"drive", "RAMP", "4"}, {"New", "A", "1"}, {"new", "a", "x "}};
    ASSERT_TRUE(WritePrivateProfileStrings(writes, file));
    QByteArray expected = kSample;
    expected.replace("CommPort=1\r\n", "CommPort=2\r\n").replace("Ramp=2.5", "Ramp=4");
    EXPECT_EQ(ReadBytes(file), expected + "[New]\r\nA=x \r\n");

    // One text with a line break refuses the whole change.
    const QByteArray before = ReadBytes(file);
    EXPECT_FALSE(WritePrivateProfileStrings({{"Drive", "Ramp", "5"}, {"Drive", "Bad", "a\nb"}}, file));
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_F(Profile, WritesAsOneChangeLandAsTheSameWritesOneByOne) {
    // Runs of writes to one section, new keys that move the later sections down, sections met again
    // in another letter case, sections added on the way, and values the file holds already.
    const QStringList sections = {"Configurations", "DRIVE", "drive", "New", "new", "Other"};
    const QStringList keys = {"CommPort", "Ramp", "ramp", "Title", "Empty", "K1", "k1", "K2", ";c"};
    const QStringList values = {"1", "2.5", "x", ""};
    uint32_t seed = 7;
    const auto next = [&seed](qsizetype n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<qsizetype>((seed >> 16) % static_cast<uint32_t>(n));
    };
    const QString single = dir.filePath("single.ini");
    for (int round = 0; round < 200; ++round) {
        QList<ProfileWrite> writes;
        QString section = sections[next(sections.size())];
        for (qsizetype n = 1 + next(12); n > 0; --n) {
            if (next(3) == 0) section = sections[next(sections.size())];
            writes.append({section, keys[next(keys.size())], values[next(values.size())]});
        }
        const QByteArray start = ReadBytes(file);
        WriteBytes(single, start);
        for (const ProfileWrite& w : writes) ASSERT_TRUE(WritePrivateProfileString(w.section, w.key, w.value, single));
        ASSERT_TRUE(WritePrivateProfileStrings(writes, file));
        ASSERT_EQ(ReadBytes(file), ReadBytes(single)) << "round " << round;
    }
}

TEST_F(Profile, AKeyWrittenAfterACommentLikeKeyIsAKeyOfItsOwn) {
    // A key text that makes a comment line is no key; the next write does not land in that line.
    WriteBytes(file, "[S]\r\nk=0\r\n");
    ASSERT_TRUE(WritePrivateProfileStrings({{"S", ";note", "x"}, {"S", "", "1"}}, file));
    EXPECT_EQ(ReadBytes(file), QByteArray("[S]\r\nk=0\r\n;note=x\r\n=1\r\n"));
    EXPECT_EQ(Get(file, "S", "", "<def>"), "1");
}

TEST_F(Profile, LineBreaksAreRefusedAndNothingIsWritten) {
    struct Case { QString section, key, value; };
    const Case cases[] = {
        {"Sec\r\n[Evil]", "k", "v"}, {"Sec", "k\nx", "v"}, {"Sec", "k", "line1\r\nline2=3"}, {"Sec", "k", "cr\r"},
    };
    const QString fresh = dir.filePath("none.ini");
    for (const Case& c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file));
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, fresh));
    }
    EXPECT_EQ(ReadBytes(file), kSample);
    EXPECT_FALSE(QFile::exists(fresh));
}

TEST_F(Profile, UnsetOrRelativePathReadsAsMissingAndCannotBeWritten) {
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const QString& p : {QString(), QString("Settings.ini"), QString("C:\\WINDOWS\\WIN.INI"), QString("sub/x.ini")}) {
        EXPECT_EQ(Get(p, "Configurations", "CommPort", "d"), "d") << p.toStdString();
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", p)) << p.toStdString();
        EXPECT_FALSE(DeleteProfileSection("Configurations", p));
        EXPECT_TRUE(ProfileSectionNames(p).isEmpty());
    }
    QDir::setCurrent(cwd);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Settings.ini"});
    EXPECT_EQ(ReadBytes(file), kSample);
}

namespace {
// True when file permissions do not bind this user (root): probes by writing into a read-only folder.
bool PermissionsIgnored(const QString& roFolder) {
    QFile probe(roFolder + "/probe");
    if (!probe.open(QIODevice::WriteOnly)) return false;
    probe.remove();
    return true;
}
}  // namespace

TEST_F(Profile, WriteFailsWhenTheFileCannotBeCreated) {
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", dir.filePath("no/such/folder/x.ini")));
    EXPECT_FALSE(QDir(dir.filePath("no")).exists());
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", dir.path()));  // a folder, not a file
    if (QDir("/proc/self").exists()) {
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", "/proc/self/x.ini"));
    }
}

TEST_F(Profile, WriteFailsWithoutHarmInAReadOnlyFolder) {
    const QString ro = dir.filePath("ro");
    ASSERT_TRUE(QDir().mkdir(ro));
    const QString inRo = ro + "/x.ini";
    WriteBytes(inRo, "[S]\r\nk=old\r\n");
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
    if (PermissionsIgnored(ro)) {
        QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "folder permissions are not enforced for this user";
    }
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", inRo));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", ro + "/created.ini"));
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadBytes(inRo), QByteArray("[S]\r\nk=old\r\n"));
    EXPECT_EQ(QDir(ro).entryList(QDir::Files), QStringList{"x.ini"});
}

TEST_F(Profile, ReadOnlyFileIsNotReplaced) {
    // Read-only for every user, as the read-only attribute is: even one whom permissions do not bind.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_FALSE(WritePrivateProfileString("Drive", "Ramp", "9", file));
    EXPECT_FALSE(WritePrivateProfileString("Drive", "Ramp", "2.5", file));
    EXPECT_FALSE(WritePrivateProfileStrings({{"Drive", "Ramp", "9"}}, file));
    EXPECT_FALSE(DeleteProfileKey("Drive", "Ramp", file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(ReadBytes(file), kSample);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Settings.ini"});
}

TEST_F(Profile, AFullDiskIsReportedAndTheOldFileStays) {
    // A replaced value, a new section, a batch, a deletion, and a file made new.
    const QString fresh = dir.filePath("fresh.ini");
    struct Case { QString path; std::function<bool()> write; };
    const Case cases[] = {
        {file, [&] { return WritePrivateProfileString("Configurations", "CommPort", "3", file); }},
        {file, [&] { return WritePrivateProfileString("Appended", "Key", QString(300, 'v'), file); }},
        {file, [&] { return WritePrivateProfileStrings({{"Drive", "Ramp", "7"}, {"Drive", "Step", "1"}}, file); }},
        {file, [&] { return DeleteProfileKey("Configurations", "Empty", file); }},
        {fresh, [&] { return WritePrivateProfileString("S", "k", "v", fresh); }},
    };
    for (const Case& c : cases) {
        const auto r = testing_support::CheckFullDiskWrite(c.path, c.write);
        EXPECT_TRUE(r.ProbeSucceeded()) << r.Describe().toStdString();
        EXPECT_TRUE(r.Held()) << r.Describe().toStdString();
    }
    EXPECT_EQ(ReadBytes(file), kSample);
    EXPECT_FALSE(QFile::exists(fresh));
}

TEST_F(Profile, DeletesKeysAndSections) {
    ASSERT_TRUE(WritePrivateProfileString("Drive", "Ramp", nullptr, file));
    EXPECT_EQ(Get(file, "Drive", "Ramp", "gone"), "gone");
    EXPECT_EQ(ProfileKeys("drive", file), QStringList{"Quoted"});
    ASSERT_TRUE(WritePrivateProfileString("CONFIGURATIONS", nullptr, nullptr, file));  // both copies
    EXPECT_EQ(ProfileSectionNames(file), QStringList{"Drive"});
    EXPECT_EQ(ReadBytes(file), QByteArray("; settings\r\n[Drive]\r\nQuoted=\"  padded  \"\r\n; a comment=not a key\r\n\r\n"));
    EXPECT_TRUE(DeleteProfileKey("A", "B", dir.filePath("missing.ini")));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.ini")));
}

TEST_F(Profile, ListsSectionsAndKeysInFileOrder) {
    EXPECT_EQ(ProfileSectionNames(file), (QStringList{"Configurations", "Drive", "configurations"}));
    EXPECT_EQ(ProfileKeys("Configurations", file), (QStringList{"CommPort", "Title", "Empty"}));
    EXPECT_TRUE(ProfileKeys("Nowhere", file).isEmpty());
}

TEST_F(Profile, BackslashPathsResolveWithoutRegardToCase) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("Configurations"));
    const QString real = dir.filePath("Configurations/Drive.DPF");
    WriteBytes(real, "[Group 0]\r\nP001=5\r\n");
    const QString asGiven = QDir::toNativeSeparators(dir.path()) + "\\CONFIGURATIONS\\drive.dpf";
    EXPECT_EQ(Get(asGiven, "group 0", "p001"), "5");
    ASSERT_TRUE(WritePrivateProfileString("Group 0", "P002", "6", asGiven));
    EXPECT_EQ(ReadBytes(real), QByteArray("[Group 0]\r\nP001=5\r\nP002=6\r\n"));
    EXPECT_EQ(QDir(dir.filePath("Configurations")).entryList(QDir::Files), QStringList{"Drive.DPF"});
}

TEST_F(Profile, AResolvedPathFollowsFilesThatComeAndGo) {
    const QString asGiven = QDir::toNativeSeparators(dir.path()) + "\\Drive.DPF";
    const QString exact = dir.filePath("Drive.DPF");
    const QString other = dir.filePath("DRIVE.dpf");
    WriteBytes(other, "[G]\r\nk=other\r\n");
    EXPECT_EQ(ProfilePath(asGiven), other);
    EXPECT_EQ(Get(asGiven, "G", "k"), "other");
    WriteBytes(exact, "[G]\r\nk=exact\r\n");  // the name as given now exists: it is the one
    EXPECT_EQ(ProfilePath(asGiven), exact);
    EXPECT_EQ(Get(asGiven, "G", "k"), "exact");
    ASSERT_TRUE(QFile::remove(exact));
    EXPECT_EQ(ProfilePath(asGiven), other);
    ASSERT_TRUE(QFile::remove(other));
    EXPECT_EQ(ProfilePath(asGiven), exact);  // nothing there: the name as given, to be created
    EXPECT_EQ(Get(asGiven, "G", "k", "<def>"), "<def>");
}

TEST_F(Profile, ASnapshotAnswersAsTheOneKeyReadsDo) {
    const QString tricky = dir.filePath("Tricky.ini");
    WriteBytes(tricky,
               "Top=before any section\r\n"
               "[Main]\r\n"
               "Key=1\r\n"
               "key=2\r\n"
               "  Spaced Key  =  v  \r\n"
               "Empty=\r\n"
               "Eq=a=b\r\n"
               "; Comment=no\r\n"
               "NoEquals\r\n"
               "CrOnly=x\ry=z\r\n"
               "Trail=t\r\r\n"
               "Lf=unix\n"
               "\r\n"
               "[ main ]\r\n"
               "Key=3\r\n"
               "Other=only in the second copy\r\n"
               "[Gr\xF6\xDF" "e \xB5]\r\n"
               "\xFF=y\r\n"
               "[Empty Section]\r\n"
               "[Unclosed\r\n"
               "A=1\r\n"
               "[Last]\r\n"
               "End=no line end");
    struct Case { QString section; QString key; QString expected; };
    const Case cases[] = {
        {"Main", "Key", "1"},                               // first of duplicate keys
        {"MAIN", "KEY", "1"},
        {"main", "spaced key", "  v  "},                    // name trimmed, value as the line holds it
        {"Main", "Empty", ""},
        {"Main", "Eq", "a=b"},
        {"Main", "; Comment", "<def>"},
        {"Main", "NoEquals", "<def>"},
        {"Main", "CrOnly", "x\ry=z"},                       // a CR alone ends no line
        {"Main", "y", "<def>"},
        {"Main", "Trail", "t\r"},
        {"Main", "Lf", "unix"},
        {"Main", "Other", "<def>"},                         // later copies of a section are not looked at
        {"Main", "Top", "<def>"},
        {QString::fromUtf8("GRÖßE µ"), QString::fromUtf8("ÿ"), "y"},
        {QString::fromUtf8("größe \u039C"), QString::fromUtf8("Ÿ"), "y"},  // Greek capital mu folds as the micro sign
        {QString::fromUtf8("GROESSE µ"), QString::fromUtf8("ÿ"), "<def>"},
        {"Empty Section", "Key", "<def>"},
        {"unclosed", "a", "1"},
        {"Last", "End", "no line end"},
        {"Missing", "Key", "<def>"},
        {"", "Top", "<def>"},
    };
    const ProfileSnapshot snapshot(tricky);
    for (const Case& c : cases) {
        SCOPED_TRACE((c.section + "/" + c.key).toStdString());
        QString fromSnapshot;
        snapshot.GetString(c.section, c.key, "<def>", fromSnapshot, 1000);
        EXPECT_EQ(Get(tricky, c.section, c.key, "<def>"), c.expected);
        EXPECT_EQ(fromSnapshot, c.expected);
    }
    QString cut;
    EXPECT_EQ(snapshot.GetString("Last", "End", "", cut, 3), 2);
    EXPECT_EQ(cut, "no");

    // Made once: later changes to the file are not seen; inside a batch, the batch's copy is read.
    ASSERT_TRUE(WritePrivateProfileString("Main", "Key", "changed", tricky));
    EXPECT_EQ(snapshot.Value("Main", "Key"), QString("1"));
    {
        common::WriteBatch batch;
        ASSERT_TRUE(WritePrivateProfileString("Main", "New", "in batch", tricky));
        EXPECT_EQ(ProfileSnapshot(tricky).Value("main", "new"), QString("in batch"));
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_FALSE(ProfileSnapshot(dir.filePath("missing.ini")).Value("Main", "Key"));
    EXPECT_FALSE(ProfileSnapshot("Tricky.ini").Value("Main", "Key"));  // relative path
}

TEST_F(Profile, PropertyBagOverOneSection) {
    IniPropertyBag bag(file, "Drive");
    EXPECT_TRUE(bag.Contains("ramp"));
    EXPECT_FLOAT_EQ(bag.ReadSingle("Ramp", 0), 2.5f);
    EXPECT_EQ(bag.ReadLong("Missing", 42), 42);
    bag.WriteBool("Enabled", true, false);
    bag.WriteLong("Count", 7, 0);
    EXPECT_TRUE(bag.ReadBool("Enabled", false));
    EXPECT_EQ(bag.ReadInt("Count", 0), 7);
    bag.WriteBool("Enabled", false, false);  // equal to its default: removed
    EXPECT_FALSE(bag.Contains("Enabled"));
    EXPECT_EQ(Get(file, "Drive", "Count"), "7");
    EXPECT_TRUE(bag.WritesSucceeded());
    bag.WriteString("Text", "two\nlines", "");
    EXPECT_FALSE(bag.WritesSucceeded());
    EXPECT_FALSE(bag.Contains("Text"));
}

TEST_F(Profile, ABatchReadsEachFileOnceAndSavesEachChangedFileOnce) {
    const QString other = dir.filePath("Other.ini");
    const QString untouched = dir.filePath("Untouched.ini");
    WriteBytes(untouched, "[S]\r\nk=1\r\n");
    QStringList saves;
    SetSaveObserver([&](const QString& path) { saves << QFileInfo(path).fileName(); });
    {
        common::WriteBatch batch;
        ASSERT_TRUE(WritePrivateProfileString("Drive", "Ramp", "7", file));
        ASSERT_TRUE(WritePrivateProfileString("New", "A", "1", file));
        {
            common::WriteBatch inner;  // joins the outer batch
            ASSERT_TRUE(WritePrivateProfileString("New", "B", "2", file));
            EXPECT_TRUE(inner.Commit());
        }
        ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", other));
        ASSERT_TRUE(DeleteProfileKey("Configurations", "Empty", file));
        // Reads inside the batch see its writes; nothing is on disk yet.
        EXPECT_EQ(Get(file, "drive", "ramp"), "7");
        EXPECT_EQ(ProfileKeys("New", file), (QStringList{"A", "B"}));
        EXPECT_EQ(Get(untouched, "S", "k"), "1");
        EXPECT_EQ(ReadBytes(file), kSample);
        EXPECT_FALSE(QFile::exists(other));
        EXPECT_TRUE(saves.isEmpty());
        QString error;
        EXPECT_TRUE(batch.Commit(&error)) << error.toStdString();
    }
    SetSaveObserver({});
    EXPECT_EQ(saves, (QStringList{"Settings.ini", "Other.ini"}));
    EXPECT_EQ(Get(file, "Drive", "Ramp"), "7");
    EXPECT_EQ(Get(file, "New", "B"), "2");
    EXPECT_EQ(Get(file, "Configurations", "Empty", "gone"), "gone");
    EXPECT_EQ(ReadBytes(other), QByteArray("[S]\r\nk=v\r\n"));
    // After the batch every call goes to the disk again.
    WriteBytes(other, "[S]\r\nk=disk\r\n");
    EXPECT_EQ(Get(other, "S", "k"), "disk");
}

namespace {
// The file the exit handler writes: plain bytes, which no destructor takes away before it runs.
char gExitFile[4096];

// Run at exit, after the thread's storage is destroyed: a batch and a write of their own, read back.
void WriteAtExit() {
    const QString file = QString::fromUtf8(gExitFile);
    bool ok = true;
    {
        common::WriteBatch batch;
        ok = WritePrivateProfileString("Exit", "Lap", "12", file) && ok;
        ok = WritePrivateProfileString("Exit", "Done", "1", file) && ok;
        ok = batch.Commit() && ok;
    }
    ok = WritePrivateProfileString("Exit", "After", "2", file) && ok;
    std::fprintf(stderr, "at exit: %s %s %s %s\n", ok ? "written" : "failed", qPrintable(Get(file, "Exit", "Lap")),
                 qPrintable(Get(file, "exit", "done")), qPrintable(ProfileSectionNames(file).join(',')));
}
}  // namespace

// The program's exit handlers still read and write settings (the lap time, the last stop): with and
// without a batch their writes land whole once the thread's own storage is gone.
TEST_F(Profile, WritesInAnExitHandlerLandAfterTheThreadsStorageIsGone) {
    const QByteArray name = file.toUtf8();
    ASSERT_LT(name.size(), qsizetype(sizeof gExitFile));
    std::memcpy(gExitFile, name.constData(), size_t(name.size()) + 1);
    EXPECT_EXIT(
        {
            // The thread's caches and a batch in use before the exit, as a run leaves them.
            {
                common::WriteBatch batch;
                WritePrivateProfileString("Drive", "Ramp", "3", file);
                batch.Commit();
            }
            Get(file, "Drive", "Ramp");
            ProfileSnapshot(file).Value("Drive", "Ramp");
            std::atexit(WriteAtExit);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "at exit: written 12 1 Configurations,Drive,configurations,Exit");
    EXPECT_EQ(Get(file, "Exit", "After"), "2");
}

// A kind's whole save through this layer is told to the keeper at its commit, in a batch or not, and
// also when the file holds every value already (the file keeps its bytes): it ends the file's hold.
// The same writes as a part end none.
TEST_F(Profile, AWholeSaveEndsTheHoldEvenWhenTheFileHoldsItsValues) {
    const QString backups = dir.filePath("Backup");
    const QString backup = backups + "/Settings.ini";
    const auto forget = [] { common::KeepBackups(QString(), {}); };
    for (const bool batched : {false, true}) {
        for (const bool changes : {false, true}) {
            for (const bool whole : {false, true}) {
                SCOPED_TRACE(testing::Message() << (batched ? "batched" : "at once") << (changes ? ", a change" : ", no change")
                                                << (whole ? ", whole" : ", part"));
                WriteBytes(file, kSample);
                QDir(backups).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(backups));
                WriteBytes(backup, "[Drive]\r\nRamp=9\r\n");
                common::KeepBackups(backups, {{file, "Settings.ini", "settings", [](const QByteArray&) { return common::ReadVerdict{}; },
                                               common::FileKind::Settings}});
                common::HoldBackup(file);
                common::NoteFileAsRead(file);
                common::SetSavesEndHolds(true);
                const common::WriteNote note = whole ? common::WholeSaveBy(common::FileKind::Settings) : common::kPartWritten;
                const QList<ProfileWrite> writes{{"Drive", "Ramp", changes ? "3" : "2.5"}};
                {
                    std::optional<common::WriteBatch> batch;
                    if (batched) batch.emplace();
                    ASSERT_TRUE(WritePrivateProfileStrings(writes, file, nullptr, note));
                }
                EXPECT_EQ(ReadBytes(file) == kSample, !changes);
                EXPECT_EQ(common::SavedThisSession(file), whole);
                common::BeginUnload();
                EXPECT_TRUE(common::BackUpAll().isEmpty());
                EXPECT_EQ(common::BackupHeld(file), !whole);
                EXPECT_EQ(ReadBytes(backup) == ReadBytes(file), whole);
                forget();
            }
        }
    }
}

TEST_F(Profile, ABatchSavesWhenAnErrorUnwindsIt) {
    try {
        common::WriteBatch batch;
        ASSERT_TRUE(WritePrivateProfileString("Drive", "Ramp", "8", file));
        throw std::runtime_error("overflow");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Get(file, "Drive", "Ramp"), "8");
}

TEST_F(Profile, ABatchThatCannotSaveReportsItAndLeavesTheFiles) {
    // A read-only file fails at the write itself.
    {
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup);
        common::WriteBatch batch;
        EXPECT_FALSE(WritePrivateProfileString("Drive", "Ramp", "9", file));
        EXPECT_TRUE(batch.Commit());
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(ReadBytes(file), kSample);
    }
    // A full disk shows at the end of the batch: reported, naming the file, and the file stays.
    const auto r = testing_support::CheckFullDiskWrite(
        file,
        [&] {
            common::WriteBatch batch;
            if (!WritePrivateProfileString("Appended", "Key", QString(300, 'v'), file)) return true;
            QString error;  // a failure counts as reported only when it names the file
            return batch.Commit(&error) || !error.contains("Settings.ini");
        });
    EXPECT_TRUE(r.ProbeSucceeded()) << r.Describe().toStdString();
    EXPECT_TRUE(r.Held()) << r.Describe().toStdString();
    EXPECT_EQ(ReadBytes(file), kSample);
}

// A file just written is read from the document that wrote it: every read must answer as a read of
// the same bytes from disk does, also where a written text parses other than it was written.
TEST_F(Profile, AFileJustWrittenReadsAsTheSameBytesReadFromDisk) {
    const auto everything = [](const QString& path) {
        QStringList out;
        for (const QString& section : ProfileSectionNames(path)) {
            out << "[" + section + "]";
            for (const QString& key : ProfileKeys(section, path)) out << key + "=" + Get(path, section, key, "(none)");
        }
        return out.join('\n').toStdString();
    };
    const QList<QList<ProfileWrite>> cases = {
        {{"Drive", "[Hidden", "1"}},                       // a key that reads as a header
        {{"Drive", "a=b", "c"}},                           // a key holding "="
        {{"New]x", "k", "v"}},                             // a section name cut at "]"
        {{"Configurations", "Fresh", "1"}},                // a key inserted before the sections after it
        {{"Drive", "Ramp", "3"}, {"Later", " k ", "x"}},   // a value replaced, a padded key in a new section
        {{"configurations", ";c", "1"}, {"Drive", "[Drive]", "2"}, {"Drive", "After", "3"}},
    };
    for (const QList<ProfileWrite>& writes : cases) {
        WriteBytes(file, kSample);
        ASSERT_TRUE(WritePrivateProfileStrings(writes, file));
        const QString copy = dir.filePath("Copy.ini");
        QFile::remove(copy);
        WriteBytes(copy, ReadBytes(file));
        EXPECT_EQ(everything(file), everything(copy)) << writes.first().key.toStdString();
        // And once more after a second change of the file written.
        ASSERT_TRUE(WritePrivateProfileString("Drive", "Second", "x", file));
        QFile::remove(copy);
        WriteBytes(copy, ReadBytes(file));
        EXPECT_EQ(everything(file), everything(copy)) << writes.first().key.toStdString();
    }
}

// The damage every INI kind's reader tells alike, from the one read of the bytes; a missing file is
// whole and a folder cannot be read, in one wording for every kind.
TEST(ProfileRead, TellsEachKindOfDamageAndNothingOfAWholeFile) {
    const QStringList sections = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    const struct {
        QByteArray bytes;
        const char* damage;  // part of the text; "" for whole
    } cases[] = {
        {"[A]\r\nx=1\r\n[b]\r\n[C]\r\ny=2\r\n", ""},
        {"", "it is empty"},
        {"\x01\xff garbage = 3\n\x7f", "holds none of the sections of a test file"},
        {"[A]\r\nx=1\r\n[B]\r\n", "it is cut short: [C] is missing"},
        {"[A]\r\nx=1\r\n", "[B], [C] are missing"},
        {"[A]\r\n[B]\r\n[C]\r\nyes", "its last line stops in the middle"},
        {"[A]\r\n[B]\r\n[C]\r\ny=2", "its last line stops in the middle"},  // cut inside the value
        {"[A]\r\n[B]\r\n[C]", "its last line stops in the middle"},
        {"[A]\r\n[B]\r\n[C]\r", ""},
        // Lines that end in CR alone are told as that, not as sections or keys missing.
        {"[A]\rx=1\r[B]\r[C]\ry=2\r", "its lines end in CR alone"},
    };
    for (const auto& c : cases) {
        const QString damage = ProfileRead(c.bytes).Damage(sections, QStringLiteral("test"));
        if (*c.damage == 0) EXPECT_TRUE(damage.isEmpty()) << damage.toStdString();
        else EXPECT_TRUE(damage.contains(QLatin1String(c.damage))) << c.bytes.toStdString() << ": " << damage.toStdString();
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const common::KindReader read = [&](const QByteArray& bytes) {
        return common::ReadVerdict{ProfileRead(bytes).Damage(sections, QStringLiteral("test")), {}};
    };
    EXPECT_TRUE(common::FileDamage(dir.filePath("missing"), read).isEmpty());
    EXPECT_EQ(common::FileDamage(dir.path(), read), "it cannot be read (it is a folder)");
}

// The names a kind's reader reads values by are those this engine reads: for every form of one file
// (a UTF-8 byte-order mark, LF or CRLF, names in any case, a section or key given twice, a comment, a
// key before the first section) the first section of each name with the first key of each name in
// it, in file order, as the reader's own lookups find them; a last line cut in its key or value, or in
// a header, names nothing.
TEST(ProfileRead, NamesAreWhatTheReaderReads) {
    const QByteArray body = "Loose=1\r\n[Configurations]\r\nMaxRPM=5000\r\nAlarmStopTime=5000\r\n;TurnOnTime2=1\r\n"
                            "[Rig]\r\nName = Bench 7\r\nname=Bench 8\r\nno key\r\n[CONFIGURATIONS]\r\nTurnOnTime2=500\r\n";
    const QList<std::pair<QString, QStringList>> expected = {{"Configurations", {"MaxRPM", "AlarmStopTime"}},
                                                             {"Rig", {"Name"}}};
    const struct {
        const char* what;
        QByteArray bytes;
    } forms[] = {
        {"as written", body},
        {"behind a byte-order mark", "\xEF\xBB\xBF" + body},
        {"with LF line ends", QByteArray(body).replace("\r\n", "\n")},
        {"mark and LF", "\xEF\xBB\xBF" + QByteArray(body).replace("\r\n", "\n")},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        const ProfileRead read(f.bytes);
        EXPECT_EQ(read.Names(), expected);
        EXPECT_EQ(read.Value("rig", "NAME"), "Bench 7");
        EXPECT_TRUE(read.Value("configurations", "turnontime2").isEmpty());
        EXPECT_TRUE(read.HasSection("CONFIGURATIONS"));
        EXPECT_FALSE(read.HasSection("Loose"));
    }
    const QList<std::pair<QString, QStringList>> cut = {{"Configurations", {"MaxRPM"}}};
    for (const QByteArray& bytes : {QByteArray("[Configurations]\r\nMaxRPM=5000\r\nAlarmSt"),
                                    QByteArray("[Configurations]\r\nMaxRPM=5000\r\nAlarmStopTime=50"),
                                    QByteArray("[Configurations]\r\nMaxRPM=5000\r\n[Ri")})
        EXPECT_EQ(ProfileRead(bytes).Names(), cut) << bytes.toStdString();
    // A last line that ends in CR alone is whole.
    EXPECT_EQ(ProfileRead("[Configurations]\r\nMaxRPM=5000\r").Names(), cut);
}

// The engine's document of a file's bytes is the one its reads keep: a judge of the bytes the reader
// read (or is about to read) does not parse them again, and other bytes get their own document.
TEST(ProfileRead, TheDocumentOfBytesIsTheOneTheReadsKeep) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Settings.ini"));
    const QByteArray bytes = "[Configurations]\r\nMaxRPM=5000\r\n";
    WriteBytes(file, bytes);
    const ProfileSnapshot snapshot(file);
    ASSERT_EQ(snapshot.Value("Configurations", "MaxRPM"), QStringLiteral("5000"));
    const std::shared_ptr<const ProfileDocument> judged = DocumentOf(bytes);
    EXPECT_EQ(judged.get(), DocumentOf(QByteArray(bytes.constData(), bytes.size())).get());
    EXPECT_EQ(judged->Value("configurations", "maxrpm"), QStringLiteral("5000"));
    // Bytes of the same size that differ are another document.
    const std::shared_ptr<const ProfileDocument> other = DocumentOf("[Configurations]\r\nMaxRPM=7000\r\n");
    EXPECT_NE(other.get(), judged.get());
    EXPECT_EQ(other->Value("Configurations", "MaxRPM"), QStringLiteral("7000"));
    // A document judged first is the one a read of a file holding those bytes takes.
    const QByteArray later = "[Rig]\r\nName=Bench 7\r\n";
    const std::shared_ptr<const ProfileDocument> first = DocumentOf(later);
    WriteBytes(file, later);
    EXPECT_EQ(ProfileSnapshot(file).Value("Rig", "Name"), QStringLiteral("Bench 7"));
    EXPECT_EQ(ProfileRead(later).Document().Original(), later);
    EXPECT_EQ(&ProfileRead(later).Document(), first.get());
}
