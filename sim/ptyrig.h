#pragma once
// The simulated drive on a pseudo-terminal: a line thread reads FC telegrams from the master side,
// lets the DriveModel answer them and writes the replies back, optionally paced at 9600 baud 8E1
// and late by the fault settings. Every telegram can be logged.
#include "sim/drivemodel.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace rigsim {

struct RigOptions {
    int address = 1;
    bool pacing = false;   // bytes at the pace of 9600 baud, 11 bits per byte
    QString logFile;       // one line per telegram and reply; empty: no log
    Faults faults;
    QMap<int, double> settings;  // parameters set at start, in engineering values
    QString settingsFile;        // lines "parameter=value", applied again on SIGUSR2
};

// The line thread's name among the process's threads.
inline constexpr char kLineThreadName[] = "rig line";

class PtyRig {
public:
    explicit PtyRig(RigOptions options = {});
    ~PtyRig();
    PtyRig(const PtyRig&) = delete;
    PtyRig& operator=(const PtyRig&) = delete;

    // Opens the pseudo-terminal and starts the line thread; false with *error on failure.
    bool Start(QString* error = nullptr);
    void Stop();
    // The slave side: the device a serial port opens.
    QString SlavePath() const { return slavePath_; }

    DriveModel& Model() { return model_; }
    // Milliseconds on the rig's clock (the motor model runs on it).
    qint64 NowMs() const;
    double MotorRPM() { return model_.MotorRPM(NowMs()); }
    // Called from the line thread with the motor speed in RPM, at least every 20 ms.
    void SetSpeedListener(std::function<void(double rpm)> listener);

    // Whole telegrams received so far, in order.
    QList<QByteArray> Received() const;
    int ReceivedCount() const;
    void ClearReceived();

    // Wire time of n bytes at 9600 baud, 8 data bits, even parity, 1 stop bit.
    static double WireMs(int bytes) { return bytes * 11 * 1000.0 / 9600.0; }

    // A line in the telegram log that is not a telegram ("NOTE ..."): a change the rig took.
    void Note(const QString& text);

private:
    void Run();
    void Answer(const QByteArray& telegram);
    void Log(const char* dir, const QByteArray& bytes);
    void WriteAll(const QByteArray& bytes);

    RigOptions options_;
    DriveModel model_;
    int master_ = -1;
    int slaveKeep_ = -1;
    QString slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    QList<QByteArray> received_;
    std::function<void(double)> listener_;
    FILE* log_ = nullptr;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace rigsim
