// Command-line switches and the splash window.
#include "core/basmorvanel.h"
#include "app/frmsplash.h"
#include "app/startup.h"
#include "common/clock.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLockFile>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(StartUp, CommandLineSwitches) {
    struct Case {
        const char* line;
        bool splash;
        int level;
    };
    const Case cases[] = {
        {"", true, 0},          {"/NS", false, 0},        {"/ns", false, 0},        {"  /NS", false, 0},
        {"/NS /X", true, 0},    {"/DEBUG:3", false, 3},   {"/debug:50", false, 50}, {"/DEBUG:", false, 0},
        {"/DEBUG:abc", false, 0}, {"/DEBUG: 2.5", false, 2}, {"/DEBUG:99999", false, 32767}, {"/OTHER", true, 0},
    };
    for (const Case& c : cases) {
        bool splash = true;
        int16_t level = 0;
        basMorvanel::ParseCommandLine(QString::fromLatin1(c.line), splash, level);
        EXPECT_EQ(splash, c.splash) << c.line;
        EXPECT_EQ(level, c.level) << c.line;
    }
}

TEST(StartUp, SplashSpinsElevenFramesOneAtATime) {
    basMorvanel::ShowSplash = true;
    frmSplash splash;
    splash.Form_Load();
    EXPECT_EQ(splash.AnimationFrame(), 0);
    EXPECT_EQ(splash.VisibleFrameCount(), 1);
    for (int i = 1; i <= 10; ++i) splash.tmrSpin_Timer();
    EXPECT_EQ(splash.AnimationFrame(), 10);
    splash.tmrSpin_Timer();
    EXPECT_EQ(splash.AnimationFrame(), 0);
    EXPECT_EQ(splash.VisibleFrameCount(), 1);
    EXPECT_EQ(frmSplash::VersionCaption(3, 3, 6), "Version 3.3.6");
}

TEST(StartUp, SplashTextsFitInsideTheWindow) {
    basMorvanel::ShowSplash = true;
    frmSplash splash;
    splash.Form_Load();
    int texts = 0;
    for (QLabel* l : splash.findChildren<QLabel*>()) {
        if (l->text().isEmpty()) continue;
        ++texts;
        EXPECT_TRUE(splash.rect().contains(l->geometry())) << l->text().toStdString();
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();  // nothing cut off
    }
    EXPECT_EQ(texts, 3);
}

// While the start-up reads a file the splash names it, on a line inside its frame (a long path cut in
// its middle, not past the frame); the line goes when the load ends, and with no splash there is none.
TEST(StartUp, TheSplashNamesTheFileBeingRead) {
    basMorvanel::ShowSplash = true;
    basMorvanel::ShowStartUpSplash();
    ASSERT_TRUE(basMorvanel::SplashShown());
    const QString longPath = QStringLiteral("/data/") + QString(400, QLatin1Char('d')) + QStringLiteral("/MORVANEL.REG");
    for (const QString& text : {QStringLiteral("Reading /data/MORVANEL.REG..."), QStringLiteral("Reading %1...").arg(longPath)}) {
        basMorvanel::SplashMessage(text);
        EXPECT_EQ(basMorvanel::SplashMessageShown(), text);
    }
    QWidget* splash = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("frmSplash")) splash = w;
    ASSERT_NE(splash, nullptr);
    bool shown = false;
    for (QLabel* l : splash->findChildren<QLabel*>()) {
        if (!l->text().startsWith(QLatin1String("Reading"))) continue;
        shown = true;
        EXPECT_TRUE(splash->rect().contains(l->geometry()));
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
    }
    EXPECT_TRUE(shown);
    basMorvanel::SplashMessage(QString());
    EXPECT_TRUE(basMorvanel::SplashMessageShown().isEmpty());
    basMorvanel::EndSplash();
    basMorvanel::SplashMessage(QStringLiteral("Reading /data/MORVANEL.REG..."));
    EXPECT_TRUE(basMorvanel::SplashMessageShown().isEmpty());
}

// The splash's last seconds over the main window: inside the window and the screen wherever the
// window stands, and gone at the window's first click (or key, or wheel turn).
TEST(StartUp, SplashStandsInsideTheMainWindowAndGoesAtItsFirstInput) {
    basMorvanel::ShowSplash = true;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.show();
    const QRect places[] = {screen, QRect(screen.right() - 560, screen.bottom() - 420, 560, 420),
                            QRect(screen.left() - 100, screen.top() - 60, 700, 560)};
    for (const QRect& place : places) {
        window.setGeometry(place);
        QPointer<frmSplash> splash = new frmSplash;
        splash->Form_Load();
        splash->show();
        splash->StandOver(&window);
        const QRect at = splash->frameGeometry();
        EXPECT_TRUE(screen.contains(at)) << at.x() << "," << at.y() << " in window at " << place.x() << "," << place.y();
        EXPECT_TRUE(window.frameGeometry().contains(at)) << at.x() << "," << at.y() << " in window at " << place.x() << "," << place.y();
        const QPointF in(20, 20);
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(window.windowHandle(), new QMouseEvent(type, in, in, window.mapToGlobal(in), Qt::LeftButton,
                                                                               Qt::LeftButton, Qt::NoModifier));
        for (int i = 0; i < 20 && splash; ++i) common::DoEvents();
        EXPECT_TRUE(!splash || !splash->isVisible()) << "the splash stayed over the window after its first click";
        delete splash;
    }
}

namespace {
// Records whether the splash was shown at the moment each box was asked of the dialogs.
struct SplashWatchedDialogs : dialogs::ScopedScriptedDialogs {
    QList<bool> splashAtBox;
    void OnRecord(const dialogs::Record&) override { splashAtBox << basMorvanel::SplashShown(); }
};
}  // namespace

// The splash never covers a box: whatever box opens while it shows (a motor found turning told by a
// notice, a start-up message box), in the load or in its last seconds over the window, the splash is
// gone before the box is asked, and it does not come back over the window after a box of the load.
TEST(StartUp, TheSplashGivesWayToEveryBoxAndDoesNotComeBackOverOne) {
    basMorvanel::ShowSplash = true;
    QWidget window;
    window.resize(800, 600);
    const auto notice = [] {
        dialogs::ShowNotice(QStringLiteral("The drive reports the motor turning at 2000 RPM."), dialogs::vbExclamation);
    };
    const auto message = [] { dialogs::MsgBox(QStringLiteral("The settings file could not be read.")); };
    const struct {
        const char* what;
        std::function<void()> inLoad;      // a box while the program loads; none: empty
        std::function<void()> overWindow;  // a box in the splash's last seconds over the window
        bool splashOverWindow;             // the splash comes over the window once the load ended
    } cases[] = {
        {"no box", {}, {}, true},
        {"a notice in the load", notice, {}, false},
        {"a message box in the load", message, {}, false},
        {"a notice over the window", {}, notice, true},
        {"a message box over the window", {}, message, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SplashWatchedDialogs script;
        basMorvanel::ShowStartUpSplash();
        ASSERT_TRUE(basMorvanel::SplashShown());
        if (c.inLoad) c.inLoad();
        window.show();
        basMorvanel::SplashOverWindow(&window);
        EXPECT_EQ(basMorvanel::SplashShown(), c.splashOverWindow);
        if (c.overWindow) c.overWindow();
        EXPECT_EQ(script.splashAtBox.size(), c.inLoad || c.overWindow ? 1 : 0);
        EXPECT_FALSE(script.splashAtBox.contains(true)) << "a box was asked with the splash over it";
        if (c.overWindow) EXPECT_FALSE(basMorvanel::SplashShown());
        basMorvanel::EndSplash();
        window.hide();
    }
}

TEST(StartUp, InstanceLockTellsAnotherCopyFromAFolderThatCannotHoldTheLock) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral(".morvanel.lock"));
    QLockFile first(path);
    EXPECT_EQ(basMorvanel::TakeInstanceLock(first), basMorvanel::InstanceLock::Taken);

    dialogs::ScopedScriptedDialogs script;
    struct Case {
        QString lockPath;
        bool runs;
        int exitCode;
        int messages;
    };
    const Case cases[] = {
        {path, false, 2, 1},  // another copy holds it: this one says so and ends, refused
        {dir.filePath(QStringLiteral("missing/.morvanel.lock")), false, 1, 1},  // no lock can be made
        {dir.filePath(QStringLiteral("other.lock")), true, 0, 0},
    };
    for (const Case& c : cases) {
        script.Clear();
        QLockFile lock(c.lockPath);
        int exitCode = -1;
        EXPECT_EQ(basMorvanel::CheckSingleInstance(lock, dir.path(), exitCode), c.runs) << c.lockPath.toStdString();
        EXPECT_EQ(exitCode, c.exitCode) << c.lockPath.toStdString();
        ASSERT_EQ(script.MessageBoxes().size(), c.messages) << c.lockPath.toStdString();
        if (c.messages) EXPECT_TRUE(script.MessageBoxes().first().text.contains(QDir::toNativeSeparators(dir.path())));
        if (c.lockPath == path) {
            EXPECT_TRUE(script.MessageBoxes().first().text.startsWith("Morvanel is already running in this data folder:"));
            EXPECT_EQ(script.MessageBoxes().first().icon, QStringLiteral("information"));
        }
    }
}

namespace {
// The start's lock check in a child process whose view of the folder cannot be written (a read-only
// mount of it, or its permissions for a user other than root): the exit code, and whether the first
// box said another copy runs (2) or that no lock can be made (3); -1 when the folder stayed writable.
int CheckInAFolderThatCannotBeWritten(const QString& folder) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const QByteArray path = QFile::encodeName(folder);
        bool readOnly = false;
        if (::geteuid() == 0) {
            readOnly = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0 &&
                       ::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        } else {
            readOnly = ::chmod(path.constData(), 0555) == 0;
        }
        if (!readOnly || ::access(path.constData(), W_OK) == 0) ::_exit(100);
        dialogs::ScopedScriptedDialogs script;
        QLockFile lock(folder + QStringLiteral("/.morvanel.lock"));
        int exitCode = -1;
        const bool runs = basMorvanel::CheckSingleInstance(lock, folder, exitCode);
        const QStringList told = script.MessageTexts();
        int said = 0;
        if (!told.isEmpty() && told.first().startsWith(QLatin1String("Morvanel is already running"))) said = 2;
        else if (!told.isEmpty() && told.first().contains(QLatin1String("could not create its lock file"))) said = 3;
        ::_exit(runs ? 50 : exitCode * 10 + said);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    return code == 100 ? -1 : code;
}
}  // namespace

// A copy that ended while its data folder could not be written left its lock file behind. While the
// folder still cannot be written, the next start says so, not that another copy runs; once it can,
// the start takes the lock.
TEST(StartUp, ALockLeftInAFolderThatCannotBeWrittenIsNoOtherCopy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral(".morvanel.lock"));
    const pid_t ended = ::fork();
    if (ended == 0) {
        QLockFile lock(path);
        ::_exit(lock.tryLock(0) ? 0 : 1);  // ends holding it, as a copy whose unlock failed
    }
    int status = 0;
    ::waitpid(ended, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(path));
    const int outcome = CheckInAFolderThatCannotBeWritten(dir.path());
    if (outcome == -1) GTEST_SKIP() << "the folder could not be made read-only here";
    EXPECT_EQ(outcome, 13) << "exit code * 10 + what the box said (2: another copy runs, 3: no lock can be made)";

    dialogs::ScopedScriptedDialogs script;
    QLockFile lock(path);
    int exitCode = -1;
    EXPECT_TRUE(basMorvanel::CheckSingleInstance(lock, dir.path(), exitCode));
    EXPECT_TRUE(script.MessageTexts().isEmpty()) << script.MessageTexts().join('\n').toStdString();
}

// Lock files in a folder that cannot be written, each judged by what holds it: only a copy of this
// program that still runs is told as another copy; a lock that names no running copy (garbage, empty,
// or a process id a program of another name now has) is told as the folder.
TEST(StartUp, OnlyARunningCopyHoldsALockInAFolderThatCannotBeWritten) {
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const auto child = [](const std::function<void()>& run) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            run();
            ::_exit(0);
        }
        return pid;
    };
    // Another program whose process id a lock names; a copy of this one that holds the lock until killed.
    int execed[2];
    ASSERT_EQ(::pipe2(execed, O_CLOEXEC), 0);
    const pid_t other = child([&] { ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr)); });
    ::close(execed[1]);
    char none = 0;
    ASSERT_EQ(::read(execed[0], &none, 1), 0);  // the end of the pipe: the child runs the other program
    ::close(execed[0]);
    const struct {
        const char* what;
        std::function<QByteArray(const QString& lockPath, pid_t& holder)> put;
        int outcome;  // exit code * 10 + what the box said (2: another copy runs, 3: no lock can be made)
    } cases[] = {
        {"garbage", [](const QString&, pid_t&) { return QByteArray("\x01\xff garbage\0\x7f", 13); }, 13},
        {"empty", [](const QString&, pid_t&) { return QByteArray(); }, 13},
        {"another program's process id",
         [&](const QString&, pid_t&) {
             return QByteArray::number(other) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
                    QSysInfo::machineHostName().toUtf8() + '\n';
         },
         13},
        {"a copy still running",
         [&](const QString& lockPath, pid_t& holder) {
             holder = child([&] {
                 QLockFile lock(lockPath);
                 if (!lock.tryLock(0)) ::_exit(1);
                 const char ready = 1;
                 if (::write(started[1], &ready, 1) != 1) ::_exit(1);
                 ::pause();
             });
             char ready = 0;
             EXPECT_EQ(::read(started[0], &ready, 1), 1);
             return QByteArray();
         },
         22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral(".morvanel.lock"));
        pid_t holder = 0;
        const QByteArray bytes = c.put(path, holder);
        if (!holder) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        const int outcome = CheckInAFolderThatCannotBeWritten(dir.path());
        if (holder) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
        if (outcome == -1) GTEST_SKIP() << "the folder could not be made read-only here";
        EXPECT_EQ(outcome, c.outcome);
    }
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ::close(started[0]);
    ::close(started[1]);
}

// A lock file naming no process in a folder that can be written: an old one is no copy, and the
// start takes the lock; a new empty one may be a copy taking the lock this moment.
TEST(StartUp, AnOldLockNamingNoProcessIsNoOtherCopy) {
    const struct {
        const char* what;
        QByteArray bytes;
        int ageSeconds;
        bool runs;
    } cases[] = {
        {"garbage", QByteArray("\x01\xff garbage\0\x7f", 13), 60, true},
        {"empty", QByteArray(), 60, true},
        {"empty, just made", QByteArray(), 0, false},
        {"garbage, just made", QByteArray("\x01\xff garbage\0\x7f", 13), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.filePath(QStringLiteral(".morvanel.lock")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(c.bytes) == c.bytes.size() && f.flush());
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
        f.close();
        dialogs::ScopedScriptedDialogs script;
        QLockFile lock(f.fileName());
        int exitCode = -1;
        EXPECT_EQ(basMorvanel::CheckSingleInstance(lock, dir.path(), exitCode), c.runs);
        // A start refused ends with a code that says so.
        EXPECT_EQ(exitCode, c.runs ? 0 : 2);
        EXPECT_EQ(script.MessageTexts().size(), c.runs ? 0 : 1) << script.MessageTexts().join('\n').toStdString();
        if (c.runs) EXPECT_TRUE(lock.isLocked());
    }
}

// Every signal that ends the program (Ctrl+C, the session's end, the terminal closed, Ctrl+\) reaches
// the event loop, where the window stops the motor through the one stop, instead of ending the
// process where it stands.
TEST(StartUp, EverySignalThatEndsTheProgramReachesTheEventLoop) {
    QList<int> received;
    basMorvanel::WatchShutdownSignals([&received](int signal) { received.append(signal); });
    const auto unwatch = qScopeGuard([] {
        basMorvanel::WatchShutdownSignals({});
        for (int signal : basMorvanel::kShutdownSignals) std::signal(signal, SIG_DFL);
    });
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        received.clear();
        ASSERT_EQ(::raise(signal), 0);
        QElapsedTimer waited;
        waited.start();
        while (received.isEmpty() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(received, QList<int>{signal});
    }
}

// A data folder on a full disk: the start says the disk is full, not only that the folder must be
// writable, and ends with code 1. The disk is a small memory disk mounted over the folder in a child
// process (root only), filled to its last byte.
TEST(StartUp, ALockFileOnAFullDiskIsToldAsAFullDisk) {
    if (::geteuid() != 0) GTEST_SKIP() << "a disk can be mounted only by root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const pid_t pid = ::fork();
    if (pid == 0) {
        const QByteArray path = QFile::encodeName(dir.path());
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(100);
        QFile fill(dir.filePath(QStringLiteral("fill")));
        if (!fill.open(QIODevice::WriteOnly)) ::_exit(101);
        const QByteArray block(1024, 'x');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
        fill.close();
        if (!basMorvanel::DiskFull(dir.path())) ::_exit(102);
        dialogs::ScopedScriptedDialogs script;
        QLockFile lock(dir.filePath(QStringLiteral(".morvanel.lock")));
        int exitCode = -1;
        const bool runs = basMorvanel::CheckSingleInstance(lock, dir.path(), exitCode);
        const QStringList told = script.MessageTexts();
        const bool full = told.size() == 1 && told.first().contains(QLatin1String("the disk is full"));
        ::_exit(runs ? 50 : exitCode * 10 + (full ? 4 : 0));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    if (code == 100) GTEST_SKIP() << "no memory disk could be mounted here";
    EXPECT_EQ(code, 14) << "exit code * 10 + 4 when the box said the disk is full (101, 102: the disk could not be filled)";
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());  // all on the memory disk
}
