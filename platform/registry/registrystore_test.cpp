/*
 * Drives the registry store through its public calls and checks both the result codes and the
 * exact bytes left in the store file. The fixture points the configuration folder at a temporary
 * directory, so a default Store works on a file of the test's own. Tests of damaged or unusual
 * input first write the file by hand, then query or change it and compare the bytes, since
 * rewriting untouched lines would lose data without any error code. The later tests make writes
 * fail or group them in a batch, and check that the old file survives or that it is saved once.
 */
#include "platform/registry/registrystore.h"

#include "common/fulldisk_testing.h"
#include "common/writebatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace registry;

namespace {

// GoogleTest builds a new fixture object for each test, so each starts with an empty directory and
// no store file.
class RegistryStoreTest : public ::testing::Test {
protected:
    // Must run before a test builds a Store or asks for DefaultPath, because that path is derived
    // from this environment variable.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    }
    // Gives empty bytes both for a missing file and for an empty one, so tests that care about the
    // file's absence ask QFile::exists instead.
    QByteArray FileBytes() const {
        QFile f(Store::DefaultPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Owns the directory: it is deleted with the fixture, together with the store and any file set
    // aside next to it.
    QTemporaryDir dir;
};

// Leaves bytes empty on purpose: a REG_SZ value that carries raw bytes is written in the raw form,
// not as text.
Value Sz(const QString& s) {
    Value v;
    v.type = REG_SZ;
    v.text = s;
    return v;
}

}  // namespace

TEST_F(RegistryStoreTest, DefaultPathFollowsXdgConfigHome) {
    EXPECT_EQ(Store::DefaultPath(), dir.path() + QStringLiteral("/morvanel/registry.txt"));
}

// Writes through one Store and reads through another, so what is compared has passed through the
// file's text format and not through memory.
TEST_F(RegistryStoreTest, TypedValuesRoundTripThroughTheFile) {
    Store s;
    Value dw;
    dw.type = REG_DWORD;
    // The largest 32-bit number: a reader that parsed into a signed 32-bit integer would lose it.
    dw.number = 0xFFFFFFFFu;
    Value bin;
    bin.type = REG_BINARY;
    // The length is given because the data starts with a zero byte; without it QByteArray would
    // stop there and hold nothing.
    bin.bytes = QByteArray("\x00\x01\xff", 3);
    // The file keeps one value per line, so a raw line feed or quote would break the line apart.
    // The text comes back whole only if writing and reading agree on the escapes and on the
    // encoding of the accented letter.
    const QString odd = QStringLiteral("a \"quoted\" \\ text\nwith lines\tand \u00e9");
    ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", "Text", Sz(odd)), Success);
    ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", "Number", dw), Success);
    ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", "Blob", bin), Success);
    ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", "Empty", Sz(QString())), Success);

    Store again;  // a fresh reader sees what the file holds
    Value v;
    ASSERT_EQ(again.QueryValue(LocalMachine, "Software\\M", "Text", &v), Success);
    EXPECT_EQ(v.type, REG_SZ);
    EXPECT_EQ(v.text, odd);
    ASSERT_EQ(again.QueryValue(LocalMachine, "Software\\M", "Number", &v), Success);
    EXPECT_EQ(v.type, REG_DWORD);
    EXPECT_EQ(v.number, 0xFFFFFFFFu);
    ASSERT_EQ(again.QueryValue(LocalMachine, "Software\\M", "Blob", &v), Success);
    EXPECT_EQ(v.type, REG_BINARY);
    EXPECT_EQ(v.bytes, bin.bytes);
    // An empty text is still a stored value: the answer is Success with empty text, not NotFound.
    ASSERT_EQ(again.QueryValue(LocalMachine, "Software\\M", "Empty", &v), Success);
    EXPECT_TRUE(v.text.isEmpty());
}

TEST_F(RegistryStoreTest, KeysAndNamesMatchWithoutCaseAndRootsAreSeparate) {
    Store s;
    ASSERT_EQ(s.SetValue(CurrentUser, "Software\\Morvanel\\Settings", "FormWidth", Sz("12000")), Success);
    // Same key as the line before, spelled with other case, a forward slash and a trailing
    // separator. It must replace 12000 by 9000 and not add a second value.
    ASSERT_EQ(s.SetValue(CurrentUser, "SOFTWARE/morvanel\\settings\\", "FORMWIDTH", Sz("9000")), Success);
    Value v;
    ASSERT_EQ(s.QueryValue(CurrentUser, "software\\MORVANEL\\Settings", "formwidth", &v), Success);
    EXPECT_EQ(v.text, "9000");
    // The root is part of the key's identity, so the same path under another root holds nothing.
    EXPECT_EQ(s.QueryValue(LocalMachine, "Software\\Morvanel\\Settings", "FormWidth", &v), NotFound);
    EXPECT_EQ(s.QueryValue(CurrentUser, "Software\\Morvanel\\Settings", "Other", &v), NotFound);
    EXPECT_EQ(s.DeleteValue(CurrentUser, "Software\\Morvanel\\Settings", "formWIDTH"), Success);
    EXPECT_EQ(s.QueryValue(CurrentUser, "Software\\Morvanel\\Settings", "FormWidth", &v), NotFound);
}

TEST_F(RegistryStoreTest, CreateKeyMakesAKeyWithoutValues) {
    Store s;
    ASSERT_EQ(s.CreateKey(Users, "A\\B"), Success);
    // The query below answers NotFound for a missing key as well as for a missing value, so only
    // the file's bytes prove that the key was made. They also show that the key keeps the case it
    // was created with.
    EXPECT_TRUE(FileBytes().contains("[HKEY_USERS\\A\\B]"));
    Value v;
    EXPECT_EQ(s.QueryValue(Users, "a\\b", "x", &v), NotFound);
}

TEST_F(RegistryStoreTest, AnUnknownRootIsAnInvalidHandle) {
    Store s;
    Value v;
    EXPECT_EQ(s.CreateKey(0, "K"), InvalidHandle);
    EXPECT_EQ(s.QueryValue(0, "K", "V", &v), InvalidHandle);
    // One past Users (0x80000003), the nearest value above the valid range.
    EXPECT_EQ(s.SetValue(0x80000004u, "K", "V", Sz("1")), InvalidHandle);
    // The root is checked before anything is written, so a rejected call leaves no empty store
    // behind.
    EXPECT_FALSE(QFile::exists(Store::DefaultPath()));
}

TEST_F(RegistryStoreTest, AFileWithoutAKeyIsReportedAndNeverOverwritten) {
    QDir().mkpath(dir.path() + "/morvanel");
    // The second file has a well-formed value line but no key above it. A value without a key does
    // not make the file a store, so both cases must give BadStore.
    for (const QByteArray& bytes : {QByteArray("garbage line\n"), QByteArray("; Morvanel registry store\n\"V\"=sz:\"1\"\n")}) {
        ASSERT_TRUE(testing_support::WriteBytes(Store::DefaultPath(), bytes));
        Store s;
        Value v;
        EXPECT_EQ(s.QueryValue(LocalMachine, "K", "V", &v), BadStore);
        EXPECT_EQ(s.SetValue(LocalMachine, "K", "V", Sz("2")), BadStore);
        EXPECT_EQ(s.CreateKey(LocalMachine, "New"), BadStore);
        // Both refused changes must leave the bytes alone; writing a new store here would destroy
        // content that someone may still want to recover.
        EXPECT_EQ(FileBytes(), bytes);
    }
}

// One line the store cannot read costs that line alone: the rest is read and changed as ever, and
// the line stays in the file as it was.
TEST_F(RegistryStoreTest, ALineThatCannotBeReadIsSkippedAndKept) {
    // One sample of each kind of damage among good lines. The numbers in the remarks count from 1
    // and include the leading comment line, as SkippedLines does.
    const QByteArray file =
        "; Morvanel registry store\n"
        "stray\n"                                      // 2: before any key
        "[HKEY_LOCAL_MACHINE\\Software\\M]\n"
        "\"Width\"=sz:\"15000\"\n"
        "\"Folder\"=sz:\"/data\"\r\r\n"                // 5: the text's line ends CR CR
        "\"Sweep\"=sz:\"True\"\n"
        "\"\"=dword:zz\xff\n"                             // 7: no number, not UTF-8
        "[HKEY_CURRENT_USER\\Other\n"                  // 8: a key without its "]"
        "\"Left\"=dword:0000000a\n";
    QDir().mkpath(dir.path() + "/morvanel");
    ASSERT_TRUE(testing_support::WriteBytes(Store::DefaultPath(), file));
    Store s;
    EXPECT_EQ(s.SkippedLines(), (QList<int>{2, 5, 7, 8}));
    Value v;
    ASSERT_EQ(s.QueryValue(LocalMachine, "Software\\M", "Width", &v), Success);
    EXPECT_EQ(v.text, "15000");
    ASSERT_EQ(s.QueryValue(LocalMachine, "Software\\M", "Left", &v), Success);  // after the skipped lines
    EXPECT_EQ(v.number, 10u);
    EXPECT_EQ(s.QueryValue(LocalMachine, "Software\\M", "Folder", &v), NotFound);
    EXPECT_EQ(s.QueryValue(LocalMachine, "Software\\M", "", &v), NotFound);  // a skipped line is no value

    ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", "Width", Sz("12000")), Success);
    ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", "Folder", Sz("/tests")), Success);
    ASSERT_EQ(s.DeleteValue(LocalMachine, "Software\\M", "Sweep"), Success);
    EXPECT_EQ(s.DeleteValue(LocalMachine, "Software\\M", ""), NotFound);
    // Built from the original by the three changes made: Width is replaced in place, Sweep's line
    // goes, and Folder is added at the end of the key, because the unreadable Folder line does not
    // count as an existing value.
    QByteArray expected = file;
    expected.replace("\"Width\"=sz:\"15000\"", "\"Width\"=sz:\"12000\"");
    expected.replace("\"Sweep\"=sz:\"True\"\n", "");
    expected += "\"Folder\"=sz:\"/tests\"\n";
    EXPECT_EQ(FileBytes(), expected);
    EXPECT_EQ(s.SkippedLines(), (QList<int>{2, 5, 6, 7}));
    // A store file that does not exist has no skipped lines; it is not an error.
    EXPECT_TRUE(Store(dir.filePath("none.txt")).SkippedLines().isEmpty());
}

// Lines that cannot be read are moved beside the store once: the store then reads clean with every
// other value as it was, and a value written again is not kept twice.
TEST_F(RegistryStoreTest, LinesThatCannotBeReadAreSetAsideOnce) {
    const QByteArray file =
        "; Morvanel registry store\n"
        "stray\n"
        "[HKEY_LOCAL_MACHINE\\Software\\M]\n"
        "\"Width\"=sz:\"15000\"\n"
        "\"Folder\"=sz:\"/data\"\r\r\n"
        "\"Left\"=dword:0000000a\n";
    QDir().mkpath(dir.path() + "/morvanel");
    ASSERT_TRUE(testing_support::WriteBytes(Store::DefaultPath(), file));
    Store s;
    const QString aside = Store::DefaultPath() + ".unread";
    EXPECT_EQ(s.UnreadLinesPath(), aside);

    // Where the lines cannot be kept (a folder stands in the way), both files stay as they were.
    ASSERT_TRUE(QDir().mkpath(aside));
    QString error;
    // The lines must be safe in the other file before they leave the store. When that file cannot
    // be written, nothing is removed and the error text is the sign that tells this empty list
    // from "nothing to move".
    EXPECT_TRUE(s.SetUnreadLinesAside(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(FileBytes(), file);
    ASSERT_TRUE(QDir(aside).removeRecursively());

    EXPECT_EQ(s.SetUnreadLinesAside(), (QList<int>{2, 5}));
    // The moved bytes are exact, down to the doubled carriage return that made the Folder line
    // unreadable.
    EXPECT_EQ(testing_support::ReadBytes(aside), QByteArray("stray\n\"Folder\"=sz:\"/data\"\r\r\n"));
    EXPECT_TRUE(s.SkippedLines().isEmpty());
    Value v;
    ASSERT_EQ(s.QueryValue(LocalMachine, "Software\\M", "Left", &v), Success);
    EXPECT_EQ(v.number, 10u);
    // Writes "0" and then "1": the second must find and replace the first, leaving a single Folder
    // line.
    for (int unload = 0; unload < 2; ++unload)
        ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", "Folder", Sz(QString::number(unload))), Success);
    EXPECT_EQ(FileBytes(), QByteArray("; Morvanel registry store\n[HKEY_LOCAL_MACHINE\\Software\\M]\n\"Width\"=sz:\"15000\"\n"
                                      "\"Left\"=dword:0000000a\n\"Folder\"=sz:\"1\"\n"));
    // Nothing more to move: the next start asks nothing of either file.
    EXPECT_TRUE(s.SetUnreadLinesAside().isEmpty());
    // With nothing to move, the second call must not append the same lines again.
    EXPECT_EQ(testing_support::ReadBytes(aside), QByteArray("stray\n\"Folder\"=sz:\"/data\"\r\r\n"));
}

// Where the lines went: their numbers in the file beside the store, after what it held (a last line
// without its line end included). A store of which no line reads as a key goes aside whole, line for
// line, and the next change makes a new store.
TEST_F(RegistryStoreTest, LinesSetAsideAreNumberedAsTheFileBesideHoldsThem) {
    QDir().mkpath(dir.path() + "/morvanel");
    const QString aside = Store::DefaultPath() + ".unread";
    // The last line has no line feed. It must be ended before anything is appended, or "stray"
    // would run on from it and the numbering would be off by one.
    ASSERT_TRUE(testing_support::WriteBytes(aside, "earlier\nno line end"));
    ASSERT_TRUE(testing_support::WriteBytes(Store::DefaultPath(), "stray\n[HKEY_LOCAL_MACHINE\\K]\n\"V\"=sz:\"1\"\nbad\n"));
    Store s;
    QList<int> there;
    EXPECT_EQ(s.SetUnreadLinesAside(nullptr, &there), (QList<int>{1, 4}));
    EXPECT_EQ(there, (QList<int>{3, 4}));
    EXPECT_EQ(testing_support::ReadBytes(aside), QByteArray("earlier\nno line end\nstray\nbad\n"));

    const QByteArray garbage = "; a comment\ngarbage\n\n\"V\"=sz:\"2\"";  // a value, but under no key
    ASSERT_TRUE(testing_support::WriteBytes(Store::DefaultPath(), garbage));
    EXPECT_EQ(s.SetUnreadLinesAside(nullptr, &there), (QList<int>{2, 4}));
    EXPECT_EQ(there, (QList<int>{6, 8}));
    EXPECT_EQ(testing_support::ReadBytes(aside), QByteArray("earlier\nno line end\nstray\nbad\n") + garbage + "\n");
    // The store is removed, not left empty. That is what lets the SetValue below start a new one
    // where the old content would have given BadStore.
    EXPECT_FALSE(QFile::exists(Store::DefaultPath()));
    ASSERT_EQ(s.SetValue(LocalMachine, "K", "V", Sz("3")), Success);
    Value v;
    ASSERT_EQ(s.QueryValue(LocalMachine, "K", "V", &v), Success);
    EXPECT_EQ(v.text, "3");
    EXPECT_TRUE(s.SkippedLines().isEmpty());

    // The lines cannot be kept beside (a folder stands in the way): nothing moves, and the reason is
    // given.
    ASSERT_TRUE(testing_support::WriteBytes(Store::DefaultPath(), garbage));
    // The file has to go first, since a folder cannot be made under a name already taken.
    QFile::remove(aside);
    ASSERT_TRUE(QDir().mkpath(aside));
    QString error;
    EXPECT_TRUE(s.SetUnreadLinesAside(&error, &there).isEmpty());
    EXPECT_TRUE(error.contains(aside)) << error.toStdString();
    EXPECT_EQ(FileBytes(), garbage);
}

// The obstacle is a file where a folder is needed, not a permission, so the failure does not
// depend on which user runs the test.
TEST_F(RegistryStoreTest, AFailedWriteIsVisible) {
    // The store's folder cannot be made: a plain file stands where it should be.
    QFile blocker(dir.path() + QStringLiteral("/morvanel"));
    // Opening for writing is enough to create the file; it stays empty.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Store s;
    EXPECT_EQ(s.SetValue(LocalMachine, "K", "V", Sz("1")), CannotWrite);
    EXPECT_EQ(s.CreateKey(LocalMachine, "K"), CannotWrite);
}

TEST_F(RegistryStoreTest, ValuesAChangeDoesNotTouchAreWrittenBackAsTheyWereRead) {
    // Every form the parser takes, including texts and numbers held as raw bytes.
    const QByteArray kept =
        "[HKEY_LOCAL_MACHINE\\Software\\M]\n"
        "\"Dword4\"=hex(4):01\n"
        "\"Sz1\"=hex(1):41,00\n"
        "\"Short\"=dword:1\n"
        "\"Multi\"=hex(7):61,00,00,00\n"
        "\"None\"=hex(0):\n"
        "\"Text\"=sz:\"a\\\"b\\\\c\\t\"\n";
    QDir().mkpath(dir.path() + "/morvanel");
    ASSERT_TRUE(testing_support::WriteBytes(Store::DefaultPath(), "; Morvanel registry store\n" + kept));
    Store s;
    Value v;
    ASSERT_EQ(s.QueryValue(LocalMachine, "Software\\M", "Dword4", &v), Success);
    EXPECT_EQ(v.type, REG_DWORD);
    // The number was stored as a single raw byte. The query hands that byte over in bytes, which
    // is what allows the copy below to be written in the same raw form.
    EXPECT_EQ(v.bytes, QByteArray("\x01", 1));

    ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", "Added", Sz("x")), Success);
    // Compares the whole file, so even a harmless-looking change such as padding dword:1 to eight
    // digits would fail.
    EXPECT_EQ(FileBytes(), "; Morvanel registry store\n" + kept + "\"Added\"=sz:\"x\"\n");

    // A value copied elsewhere keeps its bytes too.
    ASSERT_EQ(s.SetValue(LocalMachine, "Software\\Copy", "Dword4", v), Success);
    Value copy;
    ASSERT_EQ(s.QueryValue(LocalMachine, "Software\\Copy", "Dword4", &copy), Success);
    EXPECT_EQ(copy.type, REG_DWORD);
    EXPECT_EQ(copy.bytes, v.bytes);

    // A value set anew takes its typed form.
    ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", "sz1", Sz("B")), Success);
    // The value was set as "sz1", yet the line keeps the spelling "Sz1" it already had; only the
    // data changes, from hex(1) to the text form.
    EXPECT_TRUE(FileBytes().contains("\"Sz1\"=sz:\"B\"\n"));
}

TEST_F(RegistryStoreTest, AValueLineEndingInCarriageReturnsKeepsThemWhenAnotherValueIsAdded) {
    // The number's text ends in a CR the line end does not take: the file must keep it.
    QDir().mkpath(dir.path() + "/morvanel");
    ASSERT_TRUE(testing_support::WriteBytes(Store::DefaultPath(),
                                            "[HKEY_LOCAL_MACHINE\\S]\n\"Last\"=dword:1\r\r"));
    Store s;
    ASSERT_EQ(s.SetValue(LocalMachine, "S", "Added", Sz("x")), Success);
    const QByteArray once = FileBytes();
    // The line had two carriage returns and no line feed. Writing it back adds the line feed and
    // must keep both returns.
    EXPECT_TRUE(once.contains("\"Last\"=dword:1\r\r\n")) << once.toHex().constData();
    Value v;
    ASSERT_EQ(s.QueryValue(LocalMachine, "S", "Last", &v), Success);
    // Returns after a number do not make the line unreadable, unlike the doubled return after a
    // quoted text in the skipped-line test.
    EXPECT_EQ(v.number, 1u);
    // Setting "x" again would write nothing, so the value goes to "y" and back. That forces two
    // more rewrites, after which the count of carriage returns must neither grow nor shrink.
    ASSERT_EQ(s.SetValue(LocalMachine, "S", "Added", Sz("y")), Success);
    ASSERT_EQ(s.SetValue(LocalMachine, "S", "Added", Sz("x")), Success);
    EXPECT_EQ(FileBytes(), once);
}

TEST_F(RegistryStoreTest, AFullDiskOrAReadOnlyStoreFailsAndTheStoreStays) {
    Store s;
    ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", "FormWidth", Sz("12000")), Success);
    const QByteArray before = FileBytes();
    // write returns true when the store claims success, which is the wrong answer on a full disk;
    // what labels the case in a failure message.
    struct Case { const char* what; std::function<bool()> write; };
    const Case cases[] = {
        {"set", [&] { return s.SetValue(LocalMachine, "Software\\M", "FormWidth", Sz(QString(200, 'w'))) == Success; }},
        {"add", [&] { return s.SetValue(LocalMachine, "Software\\M", "FormHeight", Sz("9000")) == Success; }},
        {"key", [&] { return s.CreateKey(LocalMachine, "Software\\Other") == Success; }},
        {"delete", [&] { return s.DeleteValue(LocalMachine, "Software\\M", "FormWidth") == Success; }},
    };
    // Deleting is among the cases although it makes the file shorter: a change replaces the file
    // with a new one, so it needs free space too.
    for (const Case& c : cases) {
        const auto r = testing_support::CheckFullDiskWrite(Store::DefaultPath(), c.write);
        EXPECT_TRUE(r.ProbeSucceeded()) << c.what;
        EXPECT_TRUE(r.Held()) << c.what << ": " << r.Describe().toStdString();
    }
    EXPECT_EQ(FileBytes(), before);

    // On POSIX systems, replacing a file by renaming needs write permission on its folder and not
    // on the file, so CannotWrite for a read-only store does not follow by itself from atomic
    // replacement.
    QFile::setPermissions(Store::DefaultPath(), QFile::ReadOwner);
    EXPECT_EQ(s.SetValue(LocalMachine, "Software\\M", "FormWidth", Sz("1")), CannotWrite);
    QFile::setPermissions(Store::DefaultPath(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(RegistryStoreTest, ABatchSavesTheStoreOnceAndASameValueNotAtAll) {
    int saves = 0;
    // The lambda refers to the local counter, so the observer must be taken off again before this
    // test ends.
    SetSaveObserver([&](const QString&) { ++saves; });
    Store s;
    {
        common::WriteBatch batch;
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", QStringLiteral("V%1").arg(i), Sz(QString::number(i))), Success);
        ASSERT_EQ(s.CreateKey(LocalMachine, "Software\\Empty"), Success);
        ASSERT_EQ(s.DeleteValue(LocalMachine, "Software\\M", "V4"), Success);
        Value v;
        ASSERT_EQ(s.QueryValue(LocalMachine, "Software\\M", "v3", &v), Success);  // sees the batch
        EXPECT_EQ(v.text, "3");
        // Seven changes so far (five values, a key and a deletion) and no save: they exist only in
        // the batch's copy, which the query above already reads.
        EXPECT_EQ(saves, 0);
        EXPECT_FALSE(QFile::exists(Store::DefaultPath()));
        EXPECT_TRUE(batch.Commit());
    }
    // Ending the scope after Commit must not save a second time. V4 was set and deleted within the
    // batch, so the file below shows no trace of it.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(FileBytes(), QByteArray("; Morvanel registry store\n[HKEY_LOCAL_MACHINE\\Software\\M]\n\"V0\"=sz:\"0\"\n"
                                      "\"V1\"=sz:\"1\"\n\"V2\"=sz:\"2\"\n\"V3\"=sz:\"3\"\n[HKEY_LOCAL_MACHINE\\Software\\Empty]\n"));
    // Values the store already holds: nothing to write.
    ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", "v1", Sz("1")), Success);
    {
        // This batch ends without Commit. Its only change sets a value the store already holds, so
        // the save count must stay at 1.
        common::WriteBatch batch;
        ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", "V2", Sz("2")), Success);
    }
    EXPECT_EQ(saves, 1);
    SetSaveObserver({});
}

TEST_F(RegistryStoreTest, ABatchThatCannotSaveReportsItAndTheStoreStays) {
    Store s;
    ASSERT_EQ(s.SetValue(LocalMachine, "Software\\M", "FormWidth", Sz("12000")), Success);
    const QByteArray before = FileBytes();
    const auto r = testing_support::CheckFullDiskWrite(Store::DefaultPath(), [&] {
        common::WriteBatch batch;
        // Inside a batch the disk is not written yet, so setting the value must still succeed.
        // Returning true, the mark of claimed success, makes an early failure here fail the test
        // instead of passing for the expected one.
        if (s.SetValue(LocalMachine, "Software\\M", "FormWidth", Sz(QString(200, 'w'))) != Success) return true;
        QString error;  // a failure counts as reported only when it names the store
        return batch.Commit(&error) || !error.contains("registry.txt");
    });
    EXPECT_TRUE(r.ProbeSucceeded());
    EXPECT_TRUE(r.Held()) << r.Describe().toStdString();
    EXPECT_EQ(FileBytes(), before);

    QFile::setPermissions(Store::DefaultPath(), QFile::ReadOwner);
    {
        common::WriteBatch batch;
        // A read-only store is refused at SetValue itself, even within a batch, while a full disk
        // shows up only at Commit.
        EXPECT_EQ(s.SetValue(LocalMachine, "Software\\M", "FormWidth", Sz("1")), CannotWrite);
    }
    QFile::setPermissions(Store::DefaultPath(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(FileBytes(), before);
}
