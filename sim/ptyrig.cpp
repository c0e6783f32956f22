/*
 * Puts the drive model behind a pseudo-terminal. One thread polls the master side, cuts the bytes
 * into telegrams, hands each to the model and writes the reply, so a delayed or paced reply also
 * holds up reading and the speed reports. mutex_ guards the received list and the listener, which
 * other threads use; the model has its own lock. Start opens everything before it creates the
 * thread, and Stop joins the thread before it closes anything.
 */
#include "sim/ptyrig.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace rigsim {
namespace {

// Also bounds how long an idle line thread takes to notice stop_, and the gap between speed
// reports on a quiet line.
constexpr int kPollMs = 20;
constexpr int kStaleMs = 100;  // a partial telegram older than this is dropped

}  // namespace

PtyRig::PtyRig(RigOptions options) : options_(std::move(options)), model_(options_.address) {
    model_.SetFaults(options_.faults);
    for (auto it = options_.settings.cbegin(); it != options_.settings.cend(); ++it) model_.SetValue(it.key(), it.value());
    // NowMs counts from here on a clock that can't be set back, so the model gets non-negative
    // times; it keeps -1 for no time seen yet.
    start_ = std::chrono::steady_clock::now();
}

PtyRig::~PtyRig() { Stop(); }

qint64 PtyRig::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

bool PtyRig::Start(QString* error) {
    auto fail = [&](const char* what) {
        // The error text is built before Stop, whose close calls could overwrite errno.
        if (error) *error = QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(strerror(errno)));
        Stop();
        return false;
    };
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("grantpt");
    const char* name = ptsname(master_);
    if (!name) return fail("ptsname");
    slavePath_ = QString::fromLocal8Bit(name);
    termios t{};
    tcgetattr(master_, &t);
    // Without raw mode the terminal would echo bytes and treat some of them, such as 0x03 or 0x0D,
    // as control characters.
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
    // Holding the slave open keeps the master readable while no client has the port open.
    slaveKeep_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slaveKeep_ < 0) return fail("open slave");
    if (!options_.logFile.isEmpty()) {
        log_ = std::fopen(options_.logFile.toLocal8Bit().constData(), "w");
        if (!log_) return fail("log file");
    }
    // Must come before the thread starts, or after an earlier Stop the new loop would end at once.
    stop_ = false;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), kLineThreadName);  // found by name in the process's threads
        Run();
    });
    return true;
}

void PtyRig::Stop() {
    stop_ = true;
    // Run uses master_ and log_ without a lock, so the thread has to be gone before they are
    // closed.
    if (thread_.joinable()) thread_.join();
    if (slaveKeep_ >= 0) ::close(slaveKeep_);
    if (master_ >= 0) ::close(master_);
    // Marks both as closed, so a second Stop, as from the destructor, does nothing.
    slaveKeep_ = master_ = -1;
    if (log_) std::fclose(log_);
    log_ = nullptr;
}

void PtyRig::SetSpeedListener(std::function<void(double)> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

QList<QByteArray> PtyRig::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

int PtyRig::ReceivedCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(received_.size());
}

void PtyRig::ClearReceived() {
    std::lock_guard lock(mutex_);
    received_.clear();
}

void PtyRig::Log(const char* dir, const QByteArray& bytes) {
    if (!log_) return;
    std::fprintf(log_, "%10lld %s %s\n", static_cast<long long>(NowMs()), dir, bytes.toHex(' ').constData());
    // Flushed line by line, so the log is complete up to the last entry if the process is killed.
    std::fflush(log_);
}

void PtyRig::Note(const QString& text) {
    if (!log_) return;
    std::fprintf(log_, "%10lld NOTE %s\n", static_cast<long long>(NowMs()), text.toLocal8Bit().constData());
    std::fflush(log_);
}

void PtyRig::WriteAll(const QByteArray& bytes) {
    using clock = std::chrono::steady_clock;
    const auto byteTime = std::chrono::microseconds(static_cast<long long>(WireMs(1) * 1000.0));
    auto due = clock::now();
    for (int i = 0; i < bytes.size();) {
        const int n = options_.pacing ? 1 : static_cast<int>(bytes.size()) - i;
        if (options_.pacing) {
            // Steps from the previous due time and not from now, so late wake-ups don't add up
            // over a reply.
            due += byteTime;
            std::this_thread::sleep_until(due);
        }
        const ssize_t w = ::write(master_, bytes.constData() + i, n);
        if (w < 0) {
            // An interrupted or refused write is tried again from the same byte; other errors give
            // up the rest of the reply.
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        i += static_cast<int>(w);
    }
}

void PtyRig::Answer(const QByteArray& telegram) {
    // Comes before the list, so a cut telegram doesn't count as received.
    if (model_.GetFaults().lineCut) {
        Log("CUT", telegram);
        return;
    }
    {
        // The block releases the lock before the model is called and the delays begin, so other
        // threads can read the list meanwhile.
        std::lock_guard lock(mutex_);
        received_ << telegram;
    }
    Log("RX", telegram);
    const QByteArray reply = model_.Handle(telegram, NowMs());
    if (reply.isEmpty()) return;
    const Faults f = model_.GetFaults();
    if (options_.pacing)  // the telegram itself took its wire time to arrive
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(WireMs(telegram.size()) * 1000.0)));
    if (f.lateMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f.lateMs));
    Log("TX", reply);
    WriteAll(reply);
}

void PtyRig::Run() {
    QByteArray buffer;
    qint64 partialSince = 0;
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        const int ready = poll(&p, 1, kPollMs);
        {
            std::function<void(double)> listener;
            {
                std::lock_guard lock(mutex_);
                // Copied under the lock and called outside it, so a listener may use methods that
                // lock mutex_.
                listener = listener_;
            }
            if (listener) listener(MotorRPM());
        }
        if (ready <= 0 || !(p.revents & POLLIN)) {
            // On a hangup or error poll returns at once, and without this pause the loop would
            // spin.
            if (ready > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            // Drops a broken-off telegram so that the next one isn't joined to its remains.
            if (!buffer.isEmpty() && NowMs() - partialSince > kStaleMs) buffer.clear();
            continue;
        }
        char chunk[256];
        const ssize_t r = ::read(master_, chunk, sizeof chunk);
        if (r <= 0) continue;
        if (buffer.isEmpty()) partialSince = NowMs();
        buffer.append(chunk, static_cast<int>(r));
        // Frame: STX, LGE, then LGE more bytes (8 or 16 in all).
        for (;;) {
            const int stx = buffer.indexOf(char(0x02));
            if (stx < 0) {
                buffer.clear();
                break;
            }
            buffer.remove(0, stx);
            if (buffer.size() < 2) break;
            const int total = static_cast<uint8_t>(buffer.at(1)) + 2;
            if (total != 8 && total != 16) {
                // This 0x02 was not a start byte. Only it is dropped, as a real start may lie in
                // the bytes behind it.
                buffer.remove(0, 1);
                continue;
            }
            if (buffer.size() < total) break;
            Answer(buffer.left(total));
            buffer.remove(0, total);
            // Answer may have slept longer than kStaleMs, so bytes left over from the next
            // telegram get a new age.
            partialSince = NowMs();
        }
    }
}

}  // namespace rigsim
