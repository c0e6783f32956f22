/*
 * Compares the two line readers on one shared set of data and caps. ReadLineAtMost is held against
 * Qt's own readLine, and ReadFirstLines is then held against ReadLineAtMost, so both are tied to
 * Qt's behaviour.
 */
#include "common/readline.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct LineCase {
    QByteArray data;
    qint64 cap;
};

// Lines of every shape: empty, unterminated, CR LF, longer than the cap, around a 1 KB block, NULs.
QList<LineCase> LineCases() {
    // The first line is 3002 bytes with its CR LF. A cap of 3001 stops before the CR, and 3002
    // stops between CR and LF, leaving "\n" as a line of its own.
    const QByteArray longLine = QByteArray(3000, 'x') + "\r\nnext\n";
    return {
        {"", 100},           {"one\ntwo\n", 100}, {"no end", 100},        {"one\r\ntwo", 100},
        {"abcdef\n", 3},     {"abc\ndef", 4},      {"\n\n", 100},          {longLine, 64 * 1024},
        {longLine, 2500},    {longLine, 1025},    {longLine, 3001},       {longLine, 3002},
        {QByteArray("a\0b\nc", 5), 100},
    };
}

}  // namespace

TEST(ReadLineAtMost, ReadsAsReadLineWithTheSameCap) {
    for (const LineCase& c : LineCases()) {
        QByteArray copy = c.data;
        // Two buffers over the same bytes, each with its own read position.
        QBuffer mine(&copy), qt(&copy);
        ASSERT_TRUE(mine.open(QIODevice::ReadOnly) && qt.open(QIODevice::ReadOnly));
        // Four reads run past the end of the shorter data, so the empty result there is compared
        // too.
        for (int line = 0; line < 4; ++line)
            EXPECT_EQ(common::ReadLineAtMost(mine, c.cap), qt.readLine(c.cap)) << c.data.left(20).constData() << " cap "
                                                                               << c.cap << " line " << line;
    }
}

TEST(ReadFirstLines, GivesTheLinesReadLineAtMostGives) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f"));
    for (const LineCase& c : LineCases()) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.data);
        // Closing writes out what is buffered before the file is opened again for reading.
        out.close();
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QList<QByteArray> expected;
        // An empty result can only mean the end, since a blank line still carries its "\n".
        for (QByteArray l; expected.size() < 3 && !(l = common::ReadLineAtMost(in, c.cap)).isEmpty();)
            expected.append(l);
        EXPECT_EQ(common::ReadFirstLines(path, 3, c.cap), expected) << c.data.left(20).constData() << " cap " << c.cap;
    }
    EXPECT_TRUE(common::ReadFirstLines(dir.filePath(QStringLiteral("missing")), 2, 100).isEmpty());
}
