/*
 * Checks that ReadFileBytes returns a file's exact bytes, and an empty optional for a missing path
 * or a folder.
 */
#include "common/filebytes.h"
#include "common/testing.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FileBytes, ReadsEveryByteOfAFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray big(100000, 'x');
    // Steps of 7 share no factor with 256, so the first 1792 bytes already hold every byte value,
    // zero included.
    for (int i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i % 256);
    // The explicit length 6 keeps the bytes after the embedded zero.
    const QByteArray cases[] = {QByteArray(), QByteArray("a\r\n\0b\n", 6), big};
    for (const QByteArray& bytes : cases) {
        const QString path = dir.filePath("f.bin");
        ASSERT_TRUE(testing_support::WriteBytes(path, bytes));
        const auto read = common::ReadFileBytes(path);
        // An empty file must still give a value, one holding no bytes.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, bytes);
    }
}

TEST(FileBytes, MissingFilesAndFoldersAreNotRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(common::ReadFileBytes(dir.filePath("missing.txt")).has_value());
    EXPECT_FALSE(common::ReadFileBytes(dir.path()).has_value());
}

TEST(FileBytes, ReadsAFileWithoutASize) {
    // /proc files report no size; their bytes are read all the same.
    if (!QFile::exists(QStringLiteral("/proc/self/status"))) GTEST_SKIP() << "no /proc";
    const auto read = common::ReadFileBytes(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->startsWith("Name:"));
}
