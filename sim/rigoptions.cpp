/*
 * Turns the command line of the simulated drive into a RigOptions, and single "name=value" lines
 * into drive parameters or a motor run command. The option parser fills a local copy and hands it
 * over only when every argument was accepted, passing each --set value through the same line
 * parser that can serve a settings file. Failures come back as false, with nothing thrown, and no
 * state is kept between calls.
 */
#include "sim/rigoptions.h"

#include <QStringList>

namespace rigsim {

QString RigUsage() {
    // The option list is plain text, separate from the comparisons in ParseRigOptions, so a new
    // option has to be added in both places.
    return QStringLiteral(
        "usage: morvanel-rig [--address N] [--log FILE] [--pace] [--late MS]\n"
        "                    [--silent] [--short] [--wrong-start] [--bad-check] [--error-response]\n"
        "                    [--never-reach] [--silent-stop-watch] [--silent-reads] [--line-cut]\n"
        "                    [--set PARAMETER=VALUE]... [--set-file FILE]\n"
        "SIGUSR1 turns the silence of parameter reads on and off.\n"
        "SIGURG cuts the line both ways (nothing reaches the drive, nothing comes back) and gives it back.\n"
        "SIGUSR2 sets the parameters listed in the --set-file (PARAMETER=VALUE a line), as from the keypad;\n"
        "a line run=PERCENT starts the motor there at that share of the maximum reference.\n");
}

bool ParseSetting(const QString& line, QMap<int, double>* settings) {
    const QStringList parts = line.trimmed().split(QLatin1Char('='));
    // Exactly one equals sign is accepted: "12=3.5" gives two parts, "12=3=4" gives three and is
    // refused. An empty side still counts as a part and fails the number conversion below.
    if (parts.size() != 2) return false;
    bool okP = false, okV = false;
    const int p = parts[0].trimmed().toInt(&okP);
    const double v = parts[1].trimmed().toDouble(&okV);
    if (!okP || !okV) return false;
    // Inserting replaces an earlier value for the same parameter, so the last of several settings
    // wins. A refused line leaves the map as it was.
    settings->insert(p, v);
    return true;
}

bool ParseKeypadRun(const QString& line, double* percent) {
    const QStringList parts = line.trimmed().split(QLatin1Char('='));
    // The word "run" is not an integer, so ParseSetting refuses such a line and no line can pass
    // as both kinds.
    if (parts.size() != 2 || parts[0].trimmed().compare(QLatin1String("run"), Qt::CaseInsensitive) != 0) return false;
    bool ok = false;
    const double v = parts[1].trimmed().toDouble(&ok);
    if (!ok || v < 0 || v > 100) return false;
    *percent = v;
    return true;
}

bool ParseRigOptions(int argc, char** argv, RigOptions* out, QString* error) {
    RigOptions o;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        // Captures i by reference, so taking the value also moves the loop past it: for "--late
        // 50" at i = 1 it reads argv[2], and the loop goes on at 3. With no argument left, ok
        // stays false and the option is refused.
        auto value = [&](int* target) {
            bool ok = false;
            if (i + 1 < argc) *target = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
            if (!ok || *target < 0) *error = QStringLiteral("bad value for %1").arg(a);
            return ok && *target >= 0;
        };
        if (a == QLatin1String("--address")) {
            if (!value(&o.address) || o.address > 255) return false;
        } else if (a == QLatin1String("--late")) {
            if (!value(&o.faults.lateMs)) return false;
        } else if (a == QLatin1String("--log")) {
            if (i + 1 >= argc) {
                *error = QStringLiteral("--log needs a file");
                return false;
            }
            o.logFile = QString::fromLocal8Bit(argv[++i]);
        } else if (a == QLatin1String("--set")) {
            // The bounds test comes first, so argv is not read past its end. Repeated --set
            // options add up in the same map.
            if (i + 1 >= argc || !ParseSetting(QString::fromLocal8Bit(argv[++i]), &o.settings)) {
                *error = QStringLiteral("--set needs PARAMETER=VALUE");
                return false;
            }
        } else if (a == QLatin1String("--set-file")) {
            if (i + 1 >= argc) {
                *error = QStringLiteral("--set-file needs a file");
                return false;
            }
            o.settingsFile = QString::fromLocal8Bit(argv[++i]);
        } else if (a == QLatin1String("--pace")) o.pacing = true;
        else if (a == QLatin1String("--silent")) o.faults.silent = true;
        else if (a == QLatin1String("--short")) o.faults.shortReply = true;
        else if (a == QLatin1String("--wrong-start")) o.faults.wrongStart = true;
        else if (a == QLatin1String("--bad-check")) o.faults.badCheck = true;
        else if (a == QLatin1String("--error-response")) o.faults.errorResponse = true;
        else if (a == QLatin1String("--never-reach")) o.faults.neverReachReference = true;
        else if (a == QLatin1String("--silent-stop-watch")) o.faults.silentDuringStopWatch = true;
        else if (a == QLatin1String("--silent-reads")) o.faults.silentReads = true;
        else if (a == QLatin1String("--line-cut")) o.faults.lineCut = true;
        else {
            *error = QStringLiteral("unknown option %1").arg(a);
            return false;
        }
    }
    *out = o;
    return true;
}

}  // namespace rigsim
