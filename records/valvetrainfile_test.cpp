/*
 * Checks the valve-train data file against its byte layout, against damaged input and through real
 * files and devices. Most records come from TwoStepTest, which fills both arrays from Sample and
 * passes them through ValveTrainFileOfTest, as a stopped run would be. One test decodes bytes
 * built by a separate fixture instead, so that an error shared by encoder and decoder would still
 * show. The last two tests cover what is left on disk after a shorter save and how many bytes a
 * read takes from its device.
 */
#include "records/valvetrainfile.h"

#include "common/vbtext.h"
#include "records/datafolder_fixtures.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace records;

namespace {
// Neighbouring samples and columns get different values, so a swapped index or a shifted block
// shows up: column 1, degree 1 gives -199.
int Sample(int c, int d) { return 100 * c + d - 300; }  // negative counts too

// A test of two steps that has just stopped after its second step (NumberStepsComplete 2).
ValveTrainFile TwoStepTest(bool velocity, ValveTrainInfo* current = nullptr)
{
    ValveTrainInfo info;
    info.NumberOfSteps = 2;
    info.NumberStepsComplete = 2;
    info.EncoderResolution = 720;
    info.DoVelocity = velocity;
    info.InvertSignal = true;
    // Sixty characters go in to show the cut to the field's 50.
    info.Description = vb::FixedText(QString(60, 'd'), 50);
    SampleArray data, vel;
    for (int c = 0; c <= 1; ++c)
        for (int d = 0; d < 720; ++d) {
            data.Set(c, d, static_cast<int16_t>(Sample(c, d)));
            vel.Set(c, d, static_cast<int16_t>(Sample(c, d) + 1));
        }
    // Index 0 of the RPM list is a filler, as steps count from 1. The call changes info, which is
    // why it is copied to current afterwards.
    const ValveTrainFile f = ValveTrainFileOfTest(info, CheckInfo(), {0, 1500, 2500}, data, vel,
                                                  QDateTime(QDate(2026, 1, 2), QTime(23, 4, 5)));
    if (current)
        *current = info;
    return f;
}
}  // namespace

TEST(ValveTrainFile, StoppedTestIsStoredInTheFileLayout)
{
    for (bool velocity : {false, true}) {
        ValveTrainInfo current;
        const ValveTrainFile f = TwoStepTest(velocity, &current);
        EXPECT_EQ(current.NumberStepsComplete, 1) << "the decrease stays with the run";
        const QByteArray bytes = EncodeValveTrainFile(f);
        // Two bytes for each of 720 samples in two columns: 2880. The whole file is then 5282
        // bytes, or 8162 with velocity.
        const int samples = 2 * 720 * 2;  // K = 1
        ASSERT_EQ(bytes.size(), 672 + 1724 + 2 * 3 + samples * (velocity ? 2 : 1));
        // The four stamped texts have fixed widths of 20, 10, 10 and 8, with the month before the
        // day and no separator between date and time.
        EXPECT_EQ(bytes.left(48), QByteArray("Morvanel ValveTrain 3.3       01-02-202623:04:05"));
        // NumberStepsComplete follows 98 bytes of text and the two of NumberOfSteps; its low byte
        // comes first.
        EXPECT_EQ(bytes.mid(100, 2), QByteArray::fromHex("0100"));
        EXPECT_EQ(bytes.mid(112, 2), QByteArray::fromHex("ffff")) << "Booleans are stored as -1";
        EXPECT_EQ(bytes.mid(2396, 6), QByteArray::fromHex("dc05c4090000"));  // 1500, 2500, 0
        EXPECT_EQ(bytes.mid(2402, 2), QByteArray::fromHex("d4fe"));          // -300
        if (velocity) {
            // Skips the data block, then one column and one sample of the velocity block: 2402 +
            // 2880 + 1442 = 6724.
            EXPECT_EQ(bytes.mid(2402 + samples + 2 * 721, 2), QByteArray::fromHex("3aff"));  // column 1, degree 1: -198
        }
        ValveTrainFile back;
        QString error;
        ASSERT_TRUE(DecodeValveTrainFile(bytes, back, &error)) << error.toStdString();
        EXPECT_EQ(back, f);
    }
}

TEST(ValveTrainFile, FixtureBuiltFromTheLayoutOpens)
{
    const QByteArray bytes = fixtures::ValveTrainFile(5, 3, 720, true, Sample);
    ValveTrainFile f;
    QString error;
    ASSERT_TRUE(DecodeValveTrainFile(bytes, f, &error)) << error.toStdString();
    EXPECT_EQ(f.info.NumberOfSteps, 5);
    EXPECT_EQ(f.info.NumberStepsComplete, 3);
    EXPECT_EQ(f.info.EncoderResolution, 720);
    EXPECT_TRUE(f.info.DoVelocity);
    EXPECT_EQ(f.info.TotalTravel, 0.5f);
    EXPECT_EQ(vb::TrimFixed(f.checkInfo.ObjectOfTest), "Head B");
    EXPECT_EQ(f.rpm, (std::vector<int16_t>{1000, 1500, 2000, 2500, 3000, 0}));
    EXPECT_EQ(f.data.At(3, 719), Sample(3, 719));
    EXPECT_EQ(f.data.At(4, 0), 0) << "no column past K";
    EXPECT_EQ(f.velocity.At(2, 5), Sample(2, 5) + 1);
    // Encoding the decoded record has to restore each byte, which also covers header fields not
    // compared above.
    EXPECT_EQ(EncodeValveTrainFile(f), bytes);
}

TEST(ValveTrainFile, DamagedFilesGiveAMessageAndLeaveTheRecordsAlone)
{
    const QByteArray good = fixtures::ValveTrainFile(2, 1, 720, true, Sample);
    // Patches one 16-bit header count in a copy: offset 98 holds NumberOfSteps, 100
    // NumberStepsComplete and 144 EncoderResolution.
    auto with = [&](int offset, int v) {
        QByteArray b = good;
        qToLittleEndian<int16_t>(static_cast<int16_t>(v), b.data() + offset);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Index 81 fails on the array limit, whereas 60 fits the arrays and fails because the file is
    // too short for 61 columns.
    const Case cases[] = {
        {"zero length", QByteArray()},
        {"shorter than the header", good.left(2000)},
        {"velocity block cut", good.left(good.size() - 2)},
        {"steps too large", with(98, 32000)},
        {"columns beyond the arrays", with(100, 81)},
        {"columns too large for the file", with(100, 60)},
        {"resolution beyond a revolution", with(144, 721)},
        {"negative steps", with(98, -3)},
        {"negative columns", with(100, -1)},
        {"negative resolution", with(144, -720)},
    };
    // Starts from a filled record, so that a decoder writing into it before failing would be
    // noticed.
    const ValveTrainFile before = TwoStepTest(true);
    for (const Case& c : cases) {
        ValveTrainFile f = before;
        QString error;
        EXPECT_FALSE(DecodeValveTrainFile(c.bytes, f, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(f, before) << c.name;
    }
}

TEST(ValveTrainFile, RewritingAShorterFileLeavesNoOldTail)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("V.VLT");
    QString error;
    ASSERT_TRUE(WriteValveTrainFile(path, TwoStepTest(true), &error)) << error.toStdString();
    const ValveTrainFile small = TwoStepTest(false);
    // The second save is 2880 bytes shorter than the first, so an overwrite in place would leave
    // the old velocity block behind.
    ASSERT_TRUE(WriteValveTrainFile(path, small, &error));
    EXPECT_EQ(QFileInfo(path).size(), ValveTrainFileSize(small.info));
    ValveTrainFile back;
    ASSERT_TRUE(ReadValveTrainFile(path, back, &error));
    EXPECT_EQ(back, small);
}

TEST(ValveTrainFile, ReadingTakesTheRecordAndNoMore)
{
    // A device that counts what is read from it.
    struct Counting : QBuffer {
        qint64 read_ = 0;
        qint64 readData(char* data, qint64 maxlen) override
        {
            const qint64 got = QBuffer::readData(data, maxlen);
            // readData returns -1 on an error, which must not lower the count.
            read_ += std::max<qint64>(0, got);
            return got;
        }
    };
    const ValveTrainFile stored = TwoStepTest(true);
    const QByteArray record = EncodeValveTrainFile(stored);
    const std::pair<const char*, QByteArray> cases[] = {
        {"the record alone", record},
        {"4 MB after the record", record + QByteArray(4 << 20, 'x')},
    };
    for (const auto& [name, bytes] : cases) {
        Counting in;
        in.setData(bytes);
        // Without Unbuffered, QIODevice reads ahead into its own buffer and the count would exceed
        // what the reader asked for.
        ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        ValveTrainFile f;
        QString error;
        ASSERT_TRUE(ReadValveTrainFile(in, f, &error)) << name << ": " << error.toStdString();
        EXPECT_EQ(f, stored) << name;
        EXPECT_EQ(in.read_, record.size()) << name;
    }
    // A file shorter than its header says is refused after reading what there is.
    Counting in;
    // The header still asks for 8162 bytes and 8160 are there, so the size check refuses the file.
    in.setData(record.left(record.size() - 2));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    ValveTrainFile f;
    QString error;
    EXPECT_FALSE(ReadValveTrainFile(in, f, &error));
    EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
}
