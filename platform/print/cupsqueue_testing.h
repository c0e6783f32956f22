#pragma once
// A private print scheduler for tests: cupsd with its own configuration, spool and socket in a
// temporary folder (no system service, no network port), and one PDF queue of its own, the default,
// whose jobs land in one file. The program's print system (Qt's, through the C library of the print
// system) is pointed at it while it runs.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <dlfcn.h>

namespace print_testing {

class PrivateQueue {
public:
    static constexpr const char* kName = "morvanel-pdf";

    // Starts the scheduler with the queue, its default paper `paper` (a name of the queue's PPD).
    explicit PrivateQueue(const QString& paper = QStringLiteral("A4")) {
        const QString cupsd = Find(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
        const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
        if (cupsd.isEmpty() || Find(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin")}).isEmpty()) {
            why_ = QStringLiteral("cupsd or lpadmin is not installed (scripts/install-deps installs cups)");
            return;
        }
        if (!QFileInfo::exists(ppd) || !QFileInfo::exists(QStringLiteral("/usr/lib/cups/filter/pdftopdf"))) {
            why_ = QStringLiteral("the PDF printer's description or the PDF filter is not installed (printer-driver-cups-pdf, cups-filters)");
            return;
        }
        if (!dir_.isValid()) {
            why_ = QStringLiteral("no temporary folder");
            return;
        }
        const QString d = dir_.path();
        for (const char* sub : {"spool", "tmp", "cache", "state", "log", "out", "ppd"}) QDir(d).mkpath(QLatin1String(sub));
        QFile::setPermissions(d + QStringLiteral("/out"), QFileDevice::Permissions(0x7777));
        QFile::setPermissions(d + QStringLiteral("/tmp"), QFileDevice::Permissions(0x7777));
        socket_ = d + QStringLiteral("/cups.sock");
        Write(QStringLiteral("cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(socket_));
        Write(QStringLiteral("cups-files.conf"),
              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\nStateDir %1/state\n"
                             "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nAccessLog %1/log/access_log\n"
                             "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\nFileDevice Yes\nSandboxing Relaxed\n")
                  .arg(d));
        // The PDF printer's description, its output kept as PDF (the filter that applies page set,
        // pages per sheet, ranges and copies is the last one), the copies made by the filter.
        QFile in(ppd);
        if (!in.open(QIODevice::ReadOnly)) {
            why_ = QStringLiteral("cannot read ") + ppd;
            return;
        }
        QByteArray text = in.readAll();
        text.replace("*% cupsFilter:", "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n*cupsManualCopies: True\n*% cupsFilter:");
        Write(QStringLiteral("queue.ppd"), QString::fromLatin1(text));

        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        cupsd_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                             d + QStringLiteral("/cups-files.conf")});
        if (!cupsd_.waitForStarted(5000) || !WaitFor([&] { return QFileInfo::exists(socket_) || cupsd_.state() != QProcess::Running; }, 10000) ||
            cupsd_.state() != QProcess::Running) {
            why_ = QStringLiteral("cupsd did not start: ") + QString::fromLocal8Bit(cupsd_.readAll()).trimmed();
            Stop();
            return;
        }
        output_ = d + QStringLiteral("/out/job.pdf");
        QString err;
        if (!Lp(QStringLiteral("lpadmin"), {QStringLiteral("-p"), QString::fromLatin1(kName), QStringLiteral("-E"), QStringLiteral("-v"),
                                            QStringLiteral("file://") + output_, QStringLiteral("-P"), d + QStringLiteral("/queue.ppd"),
                                            QStringLiteral("-o"), QStringLiteral("PageSize=") + paper},
                &err) ||
            !Lp(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QString::fromLatin1(kName)}, &err)) {
            why_ = QStringLiteral("the queue could not be set up: ") + err;
            Stop();
            return;
        }
        // The print system's C library asks the server named here, in this thread, from now on.
        qputenv("CUPS_SERVER", socket_.toLocal8Bit());
        if (auto set = SetServer()) set(socket_.toLocal8Bit().constData());
        started_ = true;
    }
    ~PrivateQueue() { Stop(); }
    PrivateQueue(const PrivateQueue&) = delete;
    PrivateQueue& operator=(const PrivateQueue&) = delete;

    bool Started() const { return started_; }
    QString WhyNot() const { return why_; }
    // The file the queue's jobs land in (each job replaces it).
    QString Output() const { return output_; }
    // Removes the output of the jobs before.
    void ClearOutput() { QFile::remove(output_); }

    // Waits until the queue has finished `jobs` more jobs than when last asked and holds no other;
    // false when that does not happen within the time-out.
    bool WaitForJobs(int jobs = 1, int timeoutMs = 20000) {
        const bool done = WaitFor([&] { return Completed() >= completed_ + jobs && Pending() == 0; }, timeoutMs);
        completed_ = Completed();
        return done;
    }
    // The jobs the queue has finished in all.
    int Completed() const { return Lines(Lpstat({QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), QString::fromLatin1(kName)})); }
    int Pending() const { return Lines(Lpstat({QStringLiteral("-o"), QString::fromLatin1(kName)})); }

private:
    using SetServerFn = void (*)(const char*);
    static SetServerFn SetServer() {
        void* lib = dlopen("libcups.so.2", RTLD_NOW);
        return lib ? reinterpret_cast<SetServerFn>(dlsym(lib, "cupsSetServer")) : nullptr;
    }
    static QString Find(const QString& name, const QStringList& extra) {
        const QString found = QStandardPaths::findExecutable(name);
        return found.isEmpty() ? QStandardPaths::findExecutable(name, extra) : found;
    }
    static bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(50);
        }
        return true;
    }
    static int Lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(); }
    void Write(const QString& name, const QString& text) {
        QFile f(dir_.filePath(name));
        if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    }
    QProcessEnvironment Env() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), socket_);
        return env;
    }
    bool Lp(const QString& program, const QStringList& args, QString* err) const {
        QProcess p;
        p.setProcessEnvironment(Env());
        p.start(Find(program, {QStringLiteral("/usr/sbin")}), args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(2000);
            *err = program + QStringLiteral(" did not answer");
            return false;
        }
        *err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QString Lpstat(const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(Env());
        p.start(Find(QStringLiteral("lpstat"), {}), args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(2000);
            return QStringLiteral("no answer\n");
        }
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }
    void Stop() {
        if (started_) {
            qunsetenv("CUPS_SERVER");
            if (auto set = SetServer()) set(nullptr);
        }
        started_ = false;
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(5000)) cupsd_.kill();
            cupsd_.waitForFinished(2000);
        }
    }

    QTemporaryDir dir_;
    QProcess cupsd_;
    QString socket_;
    QString output_;
    QString why_;
    bool started_ = false;
    int completed_ = 0;
};

}  // namespace print_testing
