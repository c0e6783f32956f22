/*
 * Checks the cycle file code against byte offsets worked out by hand, against a separately built
 * fixture, and against damaged or oversized input. AutomaticTest supplies a small finished test
 * whose encoded size is 6978 bytes, and several tests reuse it as known content. CountingDevice
 * stands in for very large files: it claims a size, serves a short head followed by zeros, and
 * records how much was asked for, so the tests can prove what was left unread. The patched header
 * offsets follow the field order of CycleInfo's WritePacked and must move with it.
 */
#include "records/cyclefile.h"

#include "common/vbtext.h"
#include "records/datafolder_fixtures.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace records;

namespace {
// An automatic test of 3 steps and 2 cycles on a screen with one strip chart, as the run leaves it.
CycleFile AutomaticTest()
{
    CycleInfo current;
    current.NumberOfSteps = 3;
    current.NumberOfCycles = 2;
    current.NumberStepsComplete = 3;
    current.CycleType = AutomaticStep;
    ControlInfo chart;
    chart.ChildType = QStringLiteral("StripChart");
    CycleSteps steps;
    steps.Resize(3);
    // Element 0 is the unused slot of the 1-based step arrays; the file must hold only the three
    // entries after it.
    steps.RPM = {0, 1000, 2000, 3000};
    steps.CollectData = {false, true, false, true};
    CycleTestData data;
    // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns a CycleFile.
    EXPECT_TRUE(data.Dimension(3, 2));
    // Only the step number and the commanded RPM of cycle 1 are set, so other elements stay zero
    // and a misplaced value would show.
    for (int s = 1; s <= 3; ++s) {
        data.Set(9, s, 1, s);
        data.Set(15, s, 1, 1000.0f * s);
    }
    // The screen list may hold more elements than the item count: exactly the count is stored.
    const CycleFile f = CycleFileOfTest(current, CheckInfo(), {chart, ControlInfo()}, 1, steps, data,
                                        QDateTime(QDate(2026, 12, 14), QTime(7, 5, 9)));
    // The header passed in is changed as well as the returned file, so both the count and the
    // stamp must be visible in current.
    EXPECT_EQ(current.NumberOfControls, 1);
    EXPECT_EQ(current.Date, "12-14-2026");
    return f;
}
}  // namespace

TEST(CycleFile, AutomaticTestIsStoredInTheFileLayout)
{
    const CycleFile f = AutomaticTest();
    const QByteArray bytes = EncodeCycleFile(f);
    ASSERT_EQ(bytes.size(), 638 + 1724 + 3836 + 6 + 6 + 64 * 4 * 3);  // 6978
    EXPECT_EQ(CycleFileSize(f.info), 6978);
    EXPECT_EQ(bytes.left(20), QByteArray("Morvanel Cycle      "));
    EXPECT_EQ(bytes.mid(20, 10), QByteArray("3.3       "));
    // Date and time lie side by side without a separator: 20 + 10 bytes come before them, and they
    // take 10 + 8.
    EXPECT_EQ(bytes.mid(30, 18), QByteArray("12-14-202607:05:09"));
    // The RPMs 1000, 2000 and 3000 as 16-bit little-endian numbers; 1000 is 0x03E8 and so is
    // stored as e8 03.
    EXPECT_EQ(bytes.mid(2362 + 3836, 6), QByteArray::fromHex("e803d007b80b"));
    // A true flag takes two bytes with all bits set, a false one two zero bytes.
    EXPECT_EQ(bytes.mid(2362 + 3836 + 6, 6), QByteArray::fromHex("ffff0000ffff"));
    // Commanded RPM (value 15) of step 2, cycle 1 lies 4 x ((15 x 4 + 2) x 3 + 1) bytes into the data.
    const int data = 2362 + 3836 + 12;
    EXPECT_EQ(bytes.mid(data + 748, 4), QByteArray::fromHex("0000fa44"));  // 2000.0f

    CycleFile back;
    QString error;
    ASSERT_TRUE(DecodeCycleFile(bytes, back, &error)) << error.toStdString();
    EXPECT_EQ(back, f);
}

TEST(CycleFile, FixtureBuiltFromTheLayoutOpens)
{
    const QByteArray bytes = fixtures::CycleFile(2, 5, 3);
    CycleFile f;
    QString error;
    ASSERT_TRUE(DecodeCycleFile(bytes, f, &error)) << error.toStdString();
    EXPECT_TRUE(CycleHeaderAccepted(f.info, 5));
    EXPECT_EQ(f.info.NumberOfSteps, 5);
    EXPECT_EQ(f.info.NumberCyclesComplete, 3);
    EXPECT_EQ(vb::TrimFixed(f.checkInfo.TestNumber), "T-17");
    ASSERT_EQ(f.controls.size(), 2u);
    EXPECT_EQ(KindOf(f.controls[0]), ControlKind::StripChart);
    EXPECT_EQ(f.stepRPM, (std::vector<int16_t>{1000, 2000, 3000, 4000, 5000}));
    EXPECT_EQ(f.collectData, (std::vector<bool>{true, false, true, false, true}));
    // The index 0 row and column count too: 3 cycles give 4, 5 steps give 6.
    EXPECT_EQ(f.data.Values().size(), 4u * 6 * 16);
    // The expected numbers spell out their own position as value x 10000 + step x 100 + cycle:
    // 150201 is value 15, step 2, cycle 1. Swapped indexes would therefore give a different
    // number.
    EXPECT_EQ(f.data.At(15, 2, 1), 150201.0f);
    EXPECT_EQ(f.data.At(0, 5, 3), 503.0f);
    EXPECT_EQ(EncodeCycleFile(f), bytes) << "what is read writes back byte for byte";
}

TEST(CycleFile, DamagedFilesGiveAMessageAndLeaveTheRecordsAlone)
{
    const QByteArray good = fixtures::CycleFile(1, 3, 2);
    // Overwrites one 16-bit header field. The five texts take 20 + 10 + 10 + 8 + 50 = 98 bytes, so
    // steps lie at 98, completed steps at 100, cycles at 102, completed cycles at 104 and the item
    // count at 130.
    auto withCount = [&](int offset, int v) {
        QByteArray b = good;
        qToLittleEndian<int16_t>(static_cast<int16_t>(v), b.data() + offset);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The large step and cycle counts stay under the data limit: 30000 steps of 2 cycles need
    // about 5.8 MB. It is the size of the file that refuses them.
    const Case cases[] = {
        {"zero length", QByteArray()},
        {"shorter than the header", good.left(600)},
        {"truncated data block", good.left(good.size() - 1)},
        {"steps too large", withCount(98, 30000)},
        {"cycles too large", withCount(102, 32767)},
        {"items too large", withCount(130, 20000)},
        {"negative steps", withCount(98, -1)},
        {"negative items", withCount(130, -5)},
        {"more cycles complete than cycles", withCount(104, 3)},
        {"negative cycles complete", withCount(104, -1)},
        {"more steps complete than steps", withCount(100, 4)},
    };
    // A filled record serves as the starting value, since an untouched default one could not show
    // that a failed read had cleared it.
    const CycleFile before = AutomaticTest();
    for (const Case& c : cases) {
        CycleFile f = before;
        QString error;
        EXPECT_FALSE(DecodeCycleFile(c.bytes, f, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(f, before) << c.name;
    }
    CycleFile f;
    EXPECT_TRUE(DecodeCycleFile(good + QByteArray(10, 'x'), f, nullptr)) << "a tail past the last block is ignored";
}

TEST(CycleFile, DataBlockIsBoundedAndIndexesStayInside)
{
    QString message;
    EXPECT_TRUE(CheckCycleDataSize(3, 2, &message));
    EXPECT_TRUE(CheckCycleDataSize(100, 40000, &message));  // about 247 MB: inside the limit
    // One step row over 32768 cycle slots takes 2 MiB, so 10001 rows come to 20002 MB.
    EXPECT_FALSE(CheckCycleDataSize(10000, 32767, &message));
    EXPECT_TRUE(message.contains("256 MB")) << message.toStdString();
    EXPECT_FALSE(CheckCycleDataSize(-1, 2, &message));

    CycleTestData d;
    EXPECT_FALSE(d.Dimension(10000, 32767));
    EXPECT_EQ(d.Steps(), -1) << "a refused size leaves the block as it was";
    ASSERT_TRUE(d.Dimension(3, 2));
    // Each write misses one bound. Without the check on each index, (0, 4, 1) would compute to
    // element 13, which is (1, 0, 1), and land silently in another value.
    d.Set(16, 1, 1, 5);
    d.Set(0, 4, 1, 5);
    d.Set(0, 1, 3, 5);
    d.Set(-1, 0, 0, 5);
    for (float v : d.Values())
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(d.At(0, 4, 0), 0.0f);
}

TEST(CycleFile, RewritingAShorterFileLeavesNoOldTail)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.CYC");
    CycleFile big = AutomaticTest();
    big.info.NumberOfCycles = 20;
    // The block is dimensioned to the new cycle count, which makes this file 11586 bytes against
    // the 6978 of the one written over it.
    big.data.Dimension(3, 20);
    QString error;
    ASSERT_TRUE(WriteCycleFile(path, big, &error)) << error.toStdString();
    const CycleFile small = AutomaticTest();
    ASSERT_TRUE(WriteCycleFile(path, small, &error));
    EXPECT_EQ(QFileInfo(path).size(), 6978);
    CycleFile back;
    ASSERT_TRUE(ReadCycleFile(path, back, &error));
    EXPECT_EQ(back, small);

    EXPECT_FALSE(ReadCycleFile(dir.filePath("missing.CYC"), back, &error));
    EXPECT_TRUE(error.contains("missing.CYC"));
    // The folder does not exist, so the writer has to fail and give a reason.
    EXPECT_FALSE(WriteCycleFile(dir.filePath("no/such/folder/T.CYC"), small, &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {
// A device of a given size whose first bytes are a header and the rest zeros; counts what is read.
class CountingDevice : public QIODevice {
public:
    CountingDevice(QByteArray head, qint64 size) : head_(std::move(head)), size_(size) {}
    qint64 size() const override { return size_; }
    bool isSequential() const override { return false; }
    qint64 read_ = 0;
    qint64 largestRequest_ = 0;

protected:
    qint64 readData(char* data, qint64 maxlen) override
    {
        largestRequest_ = std::max(largestRequest_, maxlen);
        // Past the claimed end the count becomes 0, never negative, however much is asked for.
        const qint64 at = pos(), n = std::max<qint64>(0, std::min(maxlen, size_ - at));
        for (qint64 i = 0; i < n; ++i)
            data[i] = at + i < head_.size() ? head_[at + i] : '\0';
        read_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_;
    qint64 size_;
};

QByteArray HeaderOf(int items, int steps, int cycles, int cyclesComplete)
{
    // The fixture without steps or cycles is cut after its items, and the counts are then patched
    // in. Completed steps are set to 0 so that this check passes and another one decides.
    QByteArray b = fixtures::CycleFile(items, 0, 0).left(2362 + 3836 * items);
    qToLittleEndian<int16_t>(static_cast<int16_t>(steps), b.data() + 98);
    qToLittleEndian<int16_t>(0, b.data() + 100);
    qToLittleEndian<int16_t>(static_cast<int16_t>(cycles), b.data() + 102);
    qToLittleEndian<int16_t>(static_cast<int16_t>(cyclesComplete), b.data() + 104);
    return b;
}

QByteArray ItemsOf(int items)
{
    // The item count is raised without adding any item bytes; the device supplies zeros in their
    // place.
    QByteArray b = HeaderOf(0, 0, 0, 0);
    qToLittleEndian<int16_t>(static_cast<int16_t>(items), b.data() + 130);
    return b;
}
}  // namespace

TEST(CycleFile, CraftedHeadersAreRefusedFromTheHeaderAlone)
{
    struct Case {
        const char* name;
        QByteArray head;
        qint64 size;
        const char* message;
    };
    // Each size equals what the header calls for, so the check against the file size cannot be the
    // one that refuses. The message text shows which check did.
    const Case cases[] = {
        // 32767 steps of one cycle fit 2.2 MB, but 32767 completed cycles would be drawn.
        {"cycles complete past the cycles", HeaderOf(1, 32767, 0, 32767), 2362 + 3836 + 4 * 32767 + 64LL * 32768,
         "32767 of 0 cycles"},
        // A data block over the limit in a file as large as the header says: refused unread.
        {"data block over the limit", HeaderOf(0, 10000, 32767, 1), 2362 + 40000 + 64LL * 10001 * 32768,
         "larger than a test may hold"},
        // More screen items than a screen holds: refused before any item is read.
        {"items past a screen", ItemsOf(32767), 2362 + 3836LL * 32767 + 64, "32767 screen items"},
    };
    for (const Case& c : cases) {
        CountingDevice device(c.head, c.size);
        // Unbuffered keeps QIODevice from reading ahead into its own buffer, which would raise the
        // counters beyond what the reader asked for.
        ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        CycleFile f;
        QString error;
        EXPECT_FALSE(ReadCycleFile(device, f, &error)) << c.name;
        EXPECT_TRUE(error.contains(c.message)) << c.name << ": " << error.toStdString();
        EXPECT_LE(device.read_, 2362) << c.name << ": only the header is read";
        EXPECT_EQ(f, CycleFile()) << c.name;
    }
}

TEST(CycleFile, ValuesAreReadAChunkAtATime)
{
    // 100 steps and 800 cycles: a data block of 5.2 MB, read in pieces of at most 1 MiB.
    QByteArray head = HeaderOf(1, 100, 800, 800);
    // The 400 bytes are the RPMs and flags of 100 steps. The device is made 5000 bytes longer so
    // that reading on past the last block would be noticed.
    const qint64 size = 2362 + 3836 + 400 + 64LL * 101 * 801;
    CountingDevice device(head, size + 5000);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    CycleFile f;
    QString error;
    ASSERT_TRUE(ReadCycleFile(device, f, &error)) << error.toStdString();
    EXPECT_EQ(device.read_, size) << "nothing past the last block is read";
    EXPECT_LE(device.largestRequest_, 1 << 20);
    EXPECT_EQ(f.data.Values().size(), 16u * 101 * 801);
    EXPECT_EQ(f.info.NumberCyclesComplete, 800);
}
