// The save question's box answered from the keyboard of a real X server (Xvfb, keys through XTEST by
// xdotool): Esc takes neither Yes nor No. The test runs this program again as a child on the X
// server, where the boxes are real windows.
#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace dialogs;

namespace {

constexpr const char* kChildVariable = "MORVANEL_DIALOGS_X_CHILD";

// The key pressed on the X server with the pointer over the box, as an operator would.
bool PressOn(QMessageBox& box, const char* key) {
    const QPoint centre = box.mapToGlobal(box.rect().center());
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()),
                                              QString::number(centre.y()), QStringLiteral("key"), QString::fromLatin1(key)});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

}  // namespace

// Run only in the child, on the X server.
TEST(DialogsOnX, ChildEscapeAndNo) {
    if (qEnvironmentVariable(kChildVariable) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the test below";
    Provider* scripted = &CurrentProvider();
    SetProvider(nullptr);
    qApp->setProperty("realModalWindows", true);
    const std::pair<const char*, int> cases[] = {{"Escape", vbCancel}, {"n", vbNo}, {"y", vbYes}};
    for (const auto& [key, answer] : cases) {
        bool pressed = false;
        QTimer poll;
        int ticks = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            if (!pressed && box->windowHandle() && box->windowHandle()->isExposed()) pressed = PressOn(*box, key);
            if (++ticks > 400) box->done(0);  // 20 s at the most; the test then fails on the answer
        });
        poll.start(50);
        EXPECT_EQ(MsgBox(QStringLiteral("Do you want to save the changes you\r\nmade to the screen?"), vbYesNo + vbQuestion), answer)
            << key;
        EXPECT_TRUE(pressed) << key;
    }
    qApp->setProperty("realModalWindows", false);
    SetProvider(scripted);
}

TEST(DialogsOnX, EscapeFromTheKeyboardTakesNeitherAnswer) {
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    const QString xvfbExe = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfbExe.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    QProcess xvfb;
    xvfb.start(xvfbExe, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForStarted(5000) && xvfb.waitForReadyRead(10000));
    const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine()).trimmed();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    env.remove(QStringLiteral("MORVANEL_DIALOG_SCRIPT"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DialogsOnX.ChildEscapeAndNo")});
    const bool ended = child.waitForFinished(90000);
    if (!ended) child.kill();
    const QByteArray output = child.readAll();
    EXPECT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}
