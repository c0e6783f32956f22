// morvanel-rig: the simulated drive on a pseudo-terminal. Prints the terminal's path on the first
// line of its output and answers FC telegrams there until it is interrupted.
#include "platform/dasshl32/rigshm.h"
#include "sim/ptyrig.h"
#include "sim/rigoptions.h"

#include "controls/velocor/telegram.h"

#include <QFile>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_quit = 0;
volatile std::sig_atomic_t g_toggleReads = 0;
volatile std::sig_atomic_t g_toggleLine = 0;
volatile std::sig_atomic_t g_applySettings = 0;
void OnSignal(int) { g_quit = 1; }
void OnToggleReads(int) { g_toggleReads = 1; }
void OnToggleLine(int) { g_toggleLine = 1; }
void OnApplySettings(int) { g_applySettings = 1; }

void ApplySettingsFile(const QString& path, rigsim::PtyRig& rig, int address) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QMap<int, double> settings;
    double runPercent = -1;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        if (!rigsim::ParseKeypadRun(line, &runPercent)) rigsim::ParseSetting(line, &settings);
    }
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) rig.Model().SetValue(it.key(), it.value());
    // A run command at the keypad: the drive takes it as it takes one from the line, unanswered.
    if (runPercent >= 0) {
        rig.Model().Handle(basMorvanelSerial::BuildShortTelegram(address, basMorvanelSerial::kRunClockwise,
                                                                 static_cast<int32_t>(runPercent / 100.0 * 16384)),
                           rig.NowMs());
        rig.Note(QStringLiteral("keypad run at %1 %").arg(runPercent));
    }
}
}  // namespace

int main(int argc, char** argv) {
    rigsim::RigOptions options;
    QString error;
    if (!rigsim::ParseRigOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "%s\n%s", error.toLocal8Bit().constData(), rigsim::RigUsage().toLocal8Bit().constData());
        return 2;
    }
    rigsim::PtyRig rig(options);
    if (!rig.Start(&error)) {
        std::fprintf(stderr, "morvanel-rig: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // The motor speed goes to the simulated board through the shared block named by MORVANEL_RIG_SHM.
    rigshm::RigShmPublisher speed;
    rig.SetSpeedListener([&speed](double rpm) { speed.Publish(rpm); });
    std::printf("%s\n", rig.SlavePath().toLocal8Bit().constData());
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGUSR1, OnToggleReads);
    std::signal(SIGUSR2, OnApplySettings);
    std::signal(SIGURG, OnToggleLine);
    while (!g_quit) {
        usleep(5000);
        if (g_applySettings) {
            g_applySettings = 0;
            if (!options.settingsFile.isEmpty()) ApplySettingsFile(options.settingsFile, rig, options.address);
        }
        if (!g_toggleReads && !g_toggleLine) continue;
        rigsim::Faults f = rig.Model().GetFaults();
        if (g_toggleReads) f.silentReads = !f.silentReads;
        if (g_toggleLine) f.lineCut = !f.lineCut;
        g_toggleReads = 0;
        g_toggleLine = 0;
        rig.Model().SetFaults(f);
        rig.Note(QStringLiteral("reads %1, line %2").arg(f.silentReads ? "silent" : "answered", f.lineCut ? "cut" : "whole"));
    }
    rig.Stop();
    return 0;
}
