/*
 * Checks the exact bytes the writer produces, the values read back from them, and what the reader
 * gives when the block is too short.
 */
#include "records/binaryrecord.h"

#include <gtest/gtest.h>

using namespace records;

TEST(BinaryRecord, FieldsAreLittleEndianAndReadBack)
{
    RecordWriter w;
    w.Int16(-2);
    w.Int32(0x01020304);
    w.Single(1.5f);
    w.Bool(true);
    w.Text(QString::fromUtf8("Ä1"), 4);
    ASSERT_EQ(w.Size(), 2 + 4 + 4 + 2 + 4);
    EXPECT_EQ(w.Data().left(6), QByteArray::fromHex("feff04030201"));
    EXPECT_EQ(w.Data().mid(6, 4), QByteArray::fromHex("0000c03f"));
    EXPECT_EQ(w.Data().mid(10, 2), QByteArray::fromHex("ffff"));
    // Ä is the single byte C4 in Windows-1252, so two blanks fill the width of 4. The literal is
    // split because "\xC41" would be read as one longer hex escape.
    EXPECT_EQ(w.Data().mid(12), QByteArray("\xC4" "1  "));

    RecordReader r(w.Data());
    EXPECT_EQ(r.Int16(), -2);
    EXPECT_EQ(r.Int32(), 0x01020304);
    EXPECT_EQ(r.Single(), 1.5f);
    EXPECT_TRUE(r.Bool());
    EXPECT_EQ(r.Text(4), QString::fromUtf8("Ä1  "));
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.Remaining(), 0);
}

TEST(BinaryRecord, ReadPastTheEndGivesZerosAndFails)
{
    const QByteArray bytes = QByteArray::fromHex("0100");
    RecordReader r(bytes);
    EXPECT_EQ(r.Int16(), 1);
    EXPECT_EQ(r.Int32(), 0);
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.Text(3), QString());
    // A new reader is needed, since the failure above stays set in the first one.
    RecordReader negative(bytes);
    negative.Skip(-1);
    EXPECT_TRUE(negative.Failed());
}

TEST(BinaryRecord, BlocksAreCutOrPaddedWithNuls)
{
    RecordWriter w;
    w.Block("abcdef", 4);
    w.Block("xy", 4);
    // The length is given because the text would otherwise end at the first NUL.
    EXPECT_EQ(w.Data(), QByteArray("abcdxy\0\0", 8));

    RecordReader r(w.Data());
    EXPECT_EQ(r.Block(4), QByteArray("abcd"));
    EXPECT_EQ(r.Block(6), QByteArray(6, '\0'));  // past the end: failed, NUL block of its width
    EXPECT_TRUE(r.Failed());
}
