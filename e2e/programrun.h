#pragma once
// The built program run in a temporary copy of its tree, with its own registry store, scripted dialogs
// and caption log; optionally against the rig simulator on a pseudo-terminal. The rig's shared-memory
// block is named for this run and removed when the run ends, also when the rig died or was killed;
// blocks that earlier test processes left behind are removed when a run is made.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class ProgramRun {
public:
    ProgramRun();
    ~ProgramRun();

    QString Dir() const { return dir_.path(); }
    QString Path(const QString& relative) const;
    void WriteFile(const QString& relative, const QByteArray& content);
    QByteArray ReadFile(const QString& relative) const;
    bool Exists(const QString& relative) const;
    void SetEnv(const QString& name, const QString& value) { env_.insert(name, value); }
    QString ConfigHome() const { return Path(QStringLiteral(".config")); }

    // Starts the rig simulator and points COM1 at it. False when it does not come up.
    bool StartRig(const QStringList& extraArgs = {});
    qint64 RigProcessId() const { return rig_ ? rig_->processId() : 0; }
    // The name of the rig's shared-memory block ("/morvanel-e2e-<pid>-<n>").
    QString RigShmName() const { return shmName_; }
    // How often the waits below look at the logs (50 ms unless set).
    void SetPollInterval(int ms) { pollMs_ = ms; }

    // The program started (default "morvanel"; "morvanel-operator" tells where its buttons are).
    void SetProgram(const QString& name) { program_ = name; }
    void Start(const QStringList& args);
    qint64 ProcessId() const { return process_.processId(); }
    // The program's output that came since the last call, waiting up to waitMs for some.
    QByteArray ReadOutput(int waitMs);
    // A second instance in the same folder; returns its exit code, or -1 when it did not end in time.
    int RunSecondInstance(const QStringList& args, int timeoutMs);
    bool WaitForCaption(const QString& caption, int timeoutMs);
    // A trace message of the program: shown in the caption, or in a message box when the registry
    // switch for trace boxes is on.
    bool WaitForTrace(const QString& text, int timeoutMs);
    bool WaitForExit(int timeoutMs);
    void Terminate();  // SIGTERM
    void Kill();       // SIGKILL, and the end awaited
    bool Running() const;
    int ExitCode() const { return process_.exitCode(); }
    QStringList Captions() const;
    QStringList DialogLog() const;  // one line per dialog: kind, title, icon, text, answer (tab-separated)
    QString Output() const;
    // State, exit code, output and the dialog log, for a failing test's message.
    QString Diagnostics() const;

private:
    QTemporaryDir dir_;
    QProcessEnvironment env_;
    QProcess process_;
    std::unique_ptr<QProcess> rig_;
    QString shmName_;
    int pollMs_ = 50;
    QString program_ = QStringLiteral("morvanel");
};
