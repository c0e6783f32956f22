/*
 * Drives the registry control through its properties and compares the outcome with the store
 * underneath. Setting a command flag to true runs the read or write inside the setter, so results
 * can be checked on the next line. Each test works on a store in its own temporary directory, but
 * the control's value fields live as long as the thread and are reset before each test.
 */
#include "controls/vantrel/regedit.h"

#include "platform/registry/registrystore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("Software\\Morvanel\\Settings");

class RegEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The store's path follows this variable, so it must be set before anything opens a store.
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        // The shared fields outlive instances: start every test from a known state.
        reg.setPredefinedKey(RegEdit::H_KEY_LOCAL_MACHINE);
        reg.setKeyName(kKey);
        reg.setValueName(QString());
        reg.setDefaultValue(QString());
        reg.setValueToWrite(QVariant());
    }
    QString Read(const QString& name, const QString& def) {
        // Default and name have to be in place before the command, which runs as soon as the flag
        // is set.
        reg.setDefaultValue(def);
        reg.setValueName(name);
        reg.setReadRegistry(true);
        return reg.ValueRead();
    }
    // Goes past the control and asks the store itself, under the local machine root and kKey
    // whatever the control is set to. A caller that must tell a missing value from an empty one
    // passes rc.
    registry::Value Stored(const QString& name, int32_t* rc = nullptr) {
        registry::Value v;
        const int32_t r = registry::Store().QueryValue(registry::LocalMachine, kKey, name, &v);
        if (rc) *rc = r;
        return v;
    }
    QTemporaryDir dir;
    RegEdit reg;
};

}  // namespace

// The first query finds nothing, the default is written as text, and a second query supplies the
// result. The first query's failure is not kept, so LastError ends at 0.
TEST_F(RegEditTest, AMissingValueIsCreatedWithItsDefault) {
    EXPECT_EQ(Read("FormWidth", "12000"), "12000");
    const registry::Value v = Stored("FormWidth");
    EXPECT_EQ(v.type, registry::REG_SZ);
    EXPECT_EQ(v.text, "12000");
    EXPECT_EQ(reg.LastError(), 0);
    // The read leaves ValueToWrite at its default: a bare write stores it again.
    EXPECT_EQ(reg.ValueToWrite().toString(), "12000");
}

TEST_F(RegEditTest, AnEmptyDefaultStoresNothingButCreatesTheKey) {
    EXPECT_EQ(Read("Nothing", ""), "");
    int32_t rc = 0;
    Stored("Nothing", &rc);
    // An empty text is not written, so the value is still missing after the read.
    EXPECT_EQ(rc, registry::NotFound);
    EXPECT_EQ(registry::Store().CreateKey(registry::LocalMachine, kKey), registry::Success);
    QFile f(registry::Store::DefaultPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Software\\Morvanel\\Settings"));
}

// The default of 9 never appears, because all three values exist. Binary data has no text form
// here and reads as empty, and an empty string counts as a stored value, not a missing one. It is
// put in through the store because the control does not write empty texts.
TEST_F(RegEditTest, ValuesReadByTheirType) {
    registry::Store store;
    registry::Value dw;
    dw.type = registry::REG_DWORD;
    dw.number = 5;
    registry::Value bin;
    bin.type = registry::REG_BINARY;
    bin.bytes = "\x01\x02";
    registry::Value sz;
    sz.type = registry::REG_SZ;
    ASSERT_EQ(store.SetValue(registry::LocalMachine, kKey, "Dword", dw), 0);
    ASSERT_EQ(store.SetValue(registry::LocalMachine, kKey, "Binary", bin), 0);
    ASSERT_EQ(store.SetValue(registry::LocalMachine, kKey, "EmptySz", sz), 0);
    EXPECT_EQ(Read("Dword", "9"), "5");
    EXPECT_EQ(Read("Binary", "9"), "");
    EXPECT_EQ(Read("EmptySz", "9"), "");
}

// The read returns before it opens a store, so not even the file comes into being.
TEST_F(RegEditTest, EmptyNamesTouchNothing) {
    reg.setKeyName(QString());
    EXPECT_EQ(Read("FormWidth", "1"), "");
    EXPECT_FALSE(QFile::exists(registry::Store::DefaultPath()));
}

TEST_F(RegEditTest, AnUnsetRootReadsAsSix) {
    // SetUp has chosen a root, so the unset state must be made by hand.
    reg.setPredefinedKey(RegEdit::PredKey(0));
    EXPECT_EQ(Read("FormWidth", "12000"), "6");
    EXPECT_EQ(reg.LastError(), 6);
}

TEST_F(RegEditTest, AStoreErrorIsNeverHandedOverAsAValue) {
    QDir().mkpath(dir.path() + "/morvanel");
    QFile f(registry::Store::DefaultPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no store\n");
    // Closing flushes the text to disk before the control reads the file.
    f.close();
    EXPECT_EQ(Read("FormWidth", "12000"), "");
    EXPECT_EQ(reg.LastError(), registry::BadStore);
    reg.setValueToWrite(QStringLiteral("1"));
    reg.setWriteRegistry(true);
    EXPECT_EQ(reg.LastError(), registry::BadStore);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The failed write must leave a file it could not read exactly as it was.
    EXPECT_EQ(f.readAll(), QByteArray("this is no store\n"));
}

TEST_F(RegEditTest, AWriteThatStoresNothingLeavesNoEarlierError) {
    reg.setPredefinedKey(RegEdit::PredKey(0));
    EXPECT_EQ(Read("FormWidth", "12000"), "6");
    EXPECT_EQ(reg.LastError(), registry::InvalidHandle);
    reg.setPredefinedKey(RegEdit::H_KEY_LOCAL_MACHINE);
    // Key and value name are still set from the read above, so the empty value alone ends this
    // write early, after the error has been cleared.
    reg.setValueToWrite(QVariant());
    reg.setWriteRegistry(true);
    EXPECT_EQ(reg.LastError(), registry::Success);
}

// The zero shows that only an empty text is skipped, not a value that is false or nought. The
// float must be turned into text at single precision, as 0.9f widened to double would give
// 0.8999999761581421.
TEST_F(RegEditTest, WritesStoreTheTextOfTheValue) {
    reg.setValueName("V");
    reg.setValueToWrite(QVariant());
    reg.setWriteRegistry(true);
    int32_t rc = 0;
    Stored("V", &rc);
    EXPECT_EQ(rc, registry::NotFound);

    const struct {
        QVariant value;
        const char* text;
    } cases[] = {
        {QVariant(0), "0"},
        {QVariant(int16_t(-60)), "-60"},
        {QVariant(0.9f), "0.9"},
        {QVariant(true), "True"},
        {QVariant(false), "False"},
        {QVariant(QStringLiteral("/data/x")), "/data/x"},
    };
    for (const auto& c : cases) {
        reg.setValueToWrite(c.value);
        reg.setWriteRegistry(true);
        EXPECT_EQ(Stored("V").text, QString::fromLatin1(c.text)) << c.text;
        EXPECT_EQ(Stored("V").type, registry::REG_SZ);
    }
}

// The key, default and name set through one instance serve the read run by the other. The
// announcement comes only from the instance whose setter was called, after its flag has fallen
// back to false.
TEST_F(RegEditTest, FieldsAreSharedAndFlagsResetPerInstance) {
    RegEdit other;
    reg.setKeyName("Software\\Else");
    EXPECT_EQ(other.KeyName(), "Software\\Else");
    other.setKeyName(kKey);
    other.setDefaultValue("7");
    other.setValueName("Shared");
    QSignalSpy spy(&reg, &RegEdit::propertyChanged);
    reg.setReadRegistry(true);
    EXPECT_FALSE(reg.ReadRegistry());
    EXPECT_EQ(other.ValueRead(), "7");
    ASSERT_GE(spy.count(), 1);
    EXPECT_EQ(spy.last().at(0).toString(), "ReadRegistry");
    reg.setWriteRegistry(true);
    EXPECT_FALSE(reg.WriteRegistry());
    reg.setReadRegistry(false);  // only stores False
    EXPECT_FALSE(reg.ReadRegistry());
}

// Six sets give three announcements: the repeated name, the repeated 5 and the flag that was
// already false stay silent.
TEST_F(RegEditTest, OnlyASetThatChangesAMemberIsAnnounced) {
    QSignalSpy spy(&reg, &RegEdit::propertyChanged);
    reg.setKeyName("Software\\Once");
    reg.setKeyName("Software\\Once");
    reg.setValueToWrite(5);
    reg.setValueToWrite(5);
    reg.setValueToWrite(QStringLiteral("5"));  // another type is another value
    reg.setWriteRegistry(false);
    QStringList names;
    for (const auto& args : spy) names << args.at(0).toString();
    EXPECT_EQ(names, (QStringList{"KeyName", "ValueToWrite", "ValueToWrite"}));
}

// The constructor fixes minimum and maximum size alike, so a resize to 200 x 100 is held to 40 x
// 40.
TEST_F(RegEditTest, TheFaceStaysFortyPixels) {
    reg.resize(200, 100);
    EXPECT_EQ(reg.size(), QSize(40, 40));
}
