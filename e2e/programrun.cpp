/*
 * Runs the built program as a separate process in a temporary copy of its tree and watches it
 * through the files it writes there. The constructor prepares the folder and the environment,
 * Start hands both to the process, and the waits then poll the caption and dialog logs. The
 * environment is the shared state: SetEnv and StartRig change it, and a process sees only what was
 * set before it was started. So the rig, when wanted, comes up before the program. The destructor
 * ends the program first, then the rig, then removes the shared-memory block.
 */
#include "programrun.h"

#include "platform/dasshl32/rigshm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <sys/mman.h>

namespace {
// The program's tree: the program, its libraries and its data folder (test programs stay behind).
void CopyTree(const QString& from, const QString& to, bool all = false) {
    QDir src(from);
    QDir().mkpath(to);
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir()) {
            // Only these two folders are entered, and inside them every file is copied. The name
            // test holds at each depth, so a differently named folder within them is still left
            // out.
            if (fi.fileName() == QLatin1String("images") || fi.fileName() == QLatin1String("Configurations"))
                CopyTree(fi.filePath(), target, true);
        } else if (all || fi.fileName() == QLatin1String("morvanel") || fi.fileName() == QLatin1String("morvanel-operator") ||
                   fi.fileName().endsWith(QLatin1String(".so")) ||
                   fi.fileName() == QLatin1String("ANALOG.CFG")) {
            QFile::copy(fi.filePath(), target);
            QFile(target).setPermissions(QFile(fi.filePath()).permissions());
        }
    }
}

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs, int pollMs = 50) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (cond()) return true;
        QThread::msleep(static_cast<unsigned long>(pollMs));
    }
    // One last look after the deadline: the condition may have come true during the final sleep,
    // and a timeout of 0 still gets one check.
    return cond();
}

const QString kShmPrefix = QStringLiteral("morvanel-e2e-");
}  // namespace

ProgramRun::ProgramRun() {
    CopyTree(QStringLiteral(MORVANEL_BIN_DIR), dir_.path());
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The settings folder lies inside the temporary copy, so runs share no settings with each
    // other or with the user's account.
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome());
    env_.insert(QStringLiteral("MORVANEL_DIALOG_SCRIPT"), Path(QStringLiteral("dialogs.script")));
    env_.insert(QStringLiteral("MORVANEL_DIALOG_LOG"), Path(QStringLiteral("dialogs.log")));
    env_.insert(QStringLiteral("MORVANEL_CAPTION_LOG"), Path(QStringLiteral("captions.log")));
    static int runs = 0;
    rigshm::RemoveBlocksOfEndedProcesses(kShmPrefix.toStdString());  // left by killed test processes
    // The process id keeps test processes apart and the counter keeps runs within one process
    // apart: process 4711 names its first block "/morvanel-e2e-4711-0" and its second
    // "/morvanel-e2e-4711-1".
    shmName_ = QLatin1Char('/') + kShmPrefix + QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(runs++);
    env_.insert(QStringLiteral("MORVANEL_RIG_SHM"), shmName_);
    // A port inherited from the surrounding environment must not reach the program; only StartRig
    // sets one.
    env_.remove(QStringLiteral("MORVANEL_COM1"));
    WriteFile(QStringLiteral("dialogs.script"), QByteArray());
    // Error output joins standard output, so ReadOutput and Output return both.
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

ProgramRun::~ProgramRun() {
    if (Running()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    if (rig_) {
        // Asked to end, the rig removes its block itself; one that does not end in time is killed.
        if (rig_->state() != QProcess::NotRunning) {
            rig_->terminate();
            if (!rig_->waitForFinished(2000)) {
                rig_->kill();
                rig_->waitForFinished(5000);
            }
        }
    }
    // Whatever became of the rig, its block goes with the run.
    ::shm_unlink(shmName_.toLocal8Bit().constData());
}

QString ProgramRun::Path(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }

void ProgramRun::WriteFile(const QString& relative, const QByteArray& content) {
    const QString p = Path(relative);
    // Parent folders are made as needed, so relative may name a file in a folder that does not
    // exist yet.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
}

QByteArray ProgramRun::ReadFile(const QString& relative) const {
    QFile f(Path(relative));
    // A file that cannot be opened reads as empty, so a log the program has not written yet simply
    // has no lines.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool ProgramRun::Exists(const QString& relative) const { return QFileInfo::exists(Path(relative)); }

bool ProgramRun::StartRig(const QStringList& extraArgs) {
    // The rig runs from the build folder, since CopyTree does not bring it along.
    const QString rig = QStringLiteral(MORVANEL_BIN_DIR) + QStringLiteral("/morvanel-rig");
    if (!QFileInfo::exists(rig)) return false;
    rig_ = std::make_unique<QProcess>();
    rig_->setProcessEnvironment(env_);
    rig_->start(rig, extraArgs);
    if (!rig_->waitForStarted(5000)) return false;
    QByteArray line;
    // The rig's first output line names its terminal and may arrive in pieces, so they are
    // gathered until a newline shows. The poll pause is 0 because waitForReadyRead already does
    // the waiting.
    WaitUntil([&] {
        rig_->waitForReadyRead(pollMs_);
        line += rig_->readAll();
        return line.contains('\n');
    }, 10000, 0);
    const QString pty = QString::fromUtf8(line.left(line.indexOf('\n'))).trimmed();
    if (pty.isEmpty()) return false;
    // Start and RunSecondInstance pass this on; a program already running does not see it.
    env_.insert(QStringLiteral("MORVANEL_COM1"), pty);
    return true;
}

// Reports no failure itself: a program that did not start shows in Running and in the error text
// of Diagnostics.
void ProgramRun::Start(const QStringList& args) {
    process_.setProcessEnvironment(env_);
    process_.setWorkingDirectory(dir_.path());
    process_.start(Path(program_), args);
    process_.waitForStarted(10000);
}

QByteArray ProgramRun::ReadOutput(int waitMs) {
    // Blocks only when nothing is buffered and the program still runs; after its end the remaining
    // output is returned at once.
    if (process_.bytesAvailable() == 0 && Running()) process_.waitForReadyRead(waitMs);
    return process_.readAll();
}

int ProgramRun::RunSecondInstance(const QStringList& args, int timeoutMs) {
    QProcess second;
    second.setProcessEnvironment(env_);
    second.start(Path(QStringLiteral("morvanel")), args);
    if (!second.waitForFinished(timeoutMs)) {
        second.kill();
        second.waitForFinished(5000);
        return -1;
    }
    return second.exitCode();
}

bool ProgramRun::WaitForCaption(const QString& caption, int timeoutMs) {
    // The whole log is read at each look and a line must match in full, so a caption shown before
    // the call counts too.
    return WaitUntil([&] { return Captions().contains(caption); }, timeoutMs, pollMs_);
}

bool ProgramRun::WaitForTrace(const QString& text, int timeoutMs) {
    return WaitUntil(
        [&] {
            if (Captions().contains(text)) return true;
            // Fields count from 0, so field 3 is the text in kind, title, icon, text, answer.
            for (const QString& line : DialogLog())
                if (line.section(QLatin1Char('\t'), 3, 3) == text) return true;
            return false;
        },
        timeoutMs, pollMs_);
}

// Qt also returns false for a process already known to have ended, so false alone does not mean
// the time ran out.
bool ProgramRun::WaitForExit(int timeoutMs) { return process_.waitForFinished(timeoutMs); }

void ProgramRun::Terminate() {
    // The check matters: without a process the id is 0, and kill with 0 would signal the test's
    // own process group. The end is not awaited here; WaitForExit does that.
    if (Running()) ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
}

void ProgramRun::Kill() {
    if (!Running()) return;
    process_.kill();
    process_.waitForFinished(10000);
}

// A process still starting counts as running. Qt updates the state in its event loop or in a
// waitFor call, so it can lag behind the real end.
bool ProgramRun::Running() const { return process_.state() != QProcess::NotRunning; }

QStringList ProgramRun::Captions() const {
    return QString::fromUtf8(ReadFile(QStringLiteral("captions.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList ProgramRun::DialogLog() const {
    return QString::fromUtf8(ReadFile(QStringLiteral("dialogs.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Reading takes the output out of the buffer, hence the cast in a const method; a second call
// returns only what came since.
QString ProgramRun::Output() const { return QString::fromUtf8(const_cast<QProcess&>(process_).readAll()); }

QString ProgramRun::Diagnostics() const {
    // Uses Output, so text already fetched by ReadOutput is not repeated here, and the text shown
    // here is gone for later reads.
    return QStringLiteral("running=%1 exit=%2 error=%3\noutput:\n%4\ndialogs:\n%5\nfiles: %6")
        .arg(Running())
        .arg(process_.exitCode())
        .arg(process_.errorString())
        .arg(Output())
        .arg(DialogLog().join(QLatin1Char('\n')))
        .arg(QDir(dir_.path()).entryList().join(QLatin1Char(' ')));
}
