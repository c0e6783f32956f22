// The one stop sequence (testruns/stopsequence.cpp) alone sends the drive its stop: no other source
// file of the program calls the drive's stop itself. The drive control and the links that carry the
// call to it are the plumbing under the sequence.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

TEST(WaysOut, OnlyTheStopSequenceCallsTheDrivesStop) {
    const QDir root(QStringLiteral(MORVANEL_SOURCE_DIR));
    // A drive, link or control's Stop() or StopDrive(): the stop command itself.
    const QRegularExpression call(QStringLiteral(R"(\b\w*(drive|Drive|link|Link|control|Control)\w*\s*(->|\.)\s*(Stop|StopDrive)\s*\(\s*\))"));
    const QStringList allowed = {
        QStringLiteral("testruns/stopsequence.cpp"),   // the stop sequence
        QStringLiteral("core/drivecontrollink.h"),     // the link to the drive control
        QStringLiteral("core/guardeddrivelink.h"),     // the link's guard
    };
    QStringList found;
    int files = 0;
    for (const QString& folder : {"app", "core", "testruns", "drive", "screens", "checkinfo", "database", "reports",
                                  "widgets", "records"}) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = root.relativeFilePath(path);
            // Tests and their helpers stand in for the program's parts.
            if (QFileInfo(path).fileName().contains(QLatin1String("test"))) continue;
            if (allowed.contains(relative)) continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
            ++files;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                const QString line = lines[i].trimmed();
                if (line.startsWith(QLatin1String("//"))) continue;
                if (call.match(line).hasMatch()) found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(line);
            }
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(found.isEmpty()) << "the drive's stop called around the stop sequence:\n"
                                 << found.join(QLatin1Char('\n')).toStdString();
}
