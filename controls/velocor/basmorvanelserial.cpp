#include "controls/velocor/basmorvanelserial.h"

#include "controls/velocor/drivescaling.h"
#include "controls/velocor/telegram.h"

#include "common/clock.h"
#include "common/eventwait.h"
#include "common/vberror.h"
#include "common/vbtext.h"
#include "platform/serial/seriallink.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

namespace basMorvanelSerial {
namespace {

// A telegram sent whose reply has not come.
struct Owed {
    QByteArray telegram;
    qint64 sentAt;
    quint64 exchange;  // the exchange that sent it
};

struct ModuleState {
    QByteArray lastTelegram;
    QByteArray lastReply;
    int lastRefusal = -1;
    quint64 exchange = 0;     // the number of the exchange under way, or of the last one
    std::deque<Owed> owed;    // oldest first
    QByteArray received;      // bytes read from the line that make no whole frame yet
    bool exchangeActive = false;
    bool promptReplies = false;
    std::vector<std::function<void()>> afterExchange;  // asked while the line was held
    common::WaitFlag delayFlag;    // SerialDelay
    common::WaitFlag attemptFlag;  // the waits of an exchange (never nested: exchanges do not overlap)
};

ModuleState& Module() {
    static ModuleState m;
    return m;
}

// Nothing that came before is an answer on a line opened or reset now.
void ForgetLine() {
    Module().owed.clear();
    Module().received.clear();
}

// Marks an exchange as running for its whole extent, also when the line raises; user input and
// window closes wait until it ends.
class ExchangeGuard {
public:
    ExchangeGuard() { Module().exchangeActive = true; }
    ~ExchangeGuard() { Module().exchangeActive = false; }
    ExchangeGuard(const ExchangeGuard&) = delete;
    ExchangeGuard& operator=(const ExchangeGuard&) = delete;

private:
    common::InputHold hold_;
};

// What was asked while the line was held, in order, before the exchange's caller goes on.
void RunAfterExchange() {
    auto work = std::exchange(Module().afterExchange, {});
    for (auto& f : work) {
        try {
            f();
        } catch (const common::VbError&) {
        }
    }
}

// Whether an exchange gives way to a stop: speed and parameter telegrams do, the stop command and
// the stop's own polls do not; the status poll does while the drive has not confirmed the stop.
enum class OnStop { GiveWay, GoOn, GiveWayUntilConfirmed };

// A stop is pending: asked by the host (its request flag or its answer), or queued for the end of the exchange.
bool StopPending() { return LinkState().StopHeld() || !Module().afterExchange.empty(); }
// A stop is pending that the drive has not confirmed.
bool UnconfirmedStopPending() {
    return (LinkState().StopHeld() && !LinkState().Stopped) || !Module().afterExchange.empty();
}

// How long after its telegram a reply may still come. The drive answers every telegram it takes at
// most once and in order, so a reply answers the oldest telegram sent in that time that it can
// answer; older ones it passed over are never answered. A short reply names no telegram: one that
// comes for a telegram of an earlier exchange (a late reply to a speed command given up, or given
// way to a stop) is that telegram's, not an answer to the one waiting now.
constexpr qint64 kReplyWindowMs = 250;
constexpr size_t kMaxOwed = 64;

void Send(serial::SerialLink& port, const QByteArray& telegram) {
    ModuleState& m = Module();
    // A reply cut short is never made whole by the bytes of the next one.
    m.received.clear();
    port.Output(telegram);
    m.owed.push_back({telegram, common::TickCount(), m.exchange});
    if (m.owed.size() > kMaxOwed) m.owed.pop_front();
}

// Reads what came on the line and gives each whole reply to the telegram it answers. Returns the first
// reply that answers a telegram of the exchange under way, empty when none came; the others (late
// replies to telegrams of earlier exchanges, replies that answer nothing sent) are dropped.
QByteArray Collect(serial::SerialLink& port) {
    ModuleState& m = Module();
    constexpr int kMostReads = 16;  // of InputLen bytes each; more waiting is read at the next look
    for (int n = 0; n < kMostReads && port.InBufferCount() > 0; ++n) m.received += port.Input();
    const qint64 now = common::TickCount();
    // The exchange under way keeps its own telegrams: a reply to any of them is its answer, however late.
    const auto expired = [&](const Owed& o) {
        return o.exchange != m.exchange && (now - o.sentAt > kReplyWindowMs || now < o.sentAt);
    };
    while (!m.owed.empty() && expired(m.owed.front())) m.owed.pop_front();
    QByteArray answer;
    for (const QByteArray& frame : TakeFrames(m.received)) {
        // A damaged frame tells nothing, not even which telegram it would answer: it may be noise, and
        // taken as a reply it would leave the real one to be taken for a later telegram.
        const auto it = std::find_if(m.owed.begin(), m.owed.end(), [&](const Owed& o) { return CouldAnswer(frame, o.telegram); });
        if (it == m.owed.end()) continue;
        const bool ours = it->exchange == m.exchange;
        m.owed.erase(m.owed.begin(), std::next(it));
        if (ours && answer.isEmpty()) answer = frame;
    }
    return answer;
}

// Waits up to one attempt, in short turns, until a reply to the exchange's telegram has come; returns
// it (empty when none came) and in *rest what is left of the attempt. The line is polled between the
// turns, so its bytes need not wake the wait.
QByteArray WaitForReply(serial::SerialLink& port, qint64* rest) {
    constexpr qint64 kTurnMs = 2;
    const qint64 start = common::TickCount();
    for (;;) {
        *rest = std::max<qint64>(kAttemptMs - (common::TickCount() - start), 0);
        const QByteArray reply = Collect(port);
        if (*rest <= 0 || !reply.isEmpty()) return reply;
        if (common::WaitForEvents(std::min(*rest, kTurnMs), {}, &Module().attemptFlag, false) ==
            common::WaitResult::Reentered) {
            *rest = 0;
            return Collect(port);
        }
    }
}

// Sends the telegram and waits for its reply: each attempt waits 50 ms; when no reply to it came, or
// only unusable bytes and replies to other telegrams, the telegram is sent again, up to 11 sends. An
// error reply answers the telegram as any reply does: the drive refused it, and sending it again
// would not change that. With prompt replies on, an exchange that gives way to a stop takes its reply
// as soon as it has come. Returns the reply, or empty when the drive gave none. An exchange that gives
// way to a stop sends nothing more once a stop is asked (the stop is then the next telegram).
QByteArray ExchangeOnce(serial::SerialLink& port, const QByteArray& telegram, OnStop onStop) {
    ModuleState& m = Module();
    const auto stopWins = [&] {
        return onStop == OnStop::GiveWay ? StopPending() : onStop == OnStop::GiveWayUntilConfirmed && UnconfirmedStopPending();
    };
    // While the operator leaves, an exchange that gives way ends at its first unanswered attempt: no
    // exchange with a silent drive holds the way out (one that answers is not cut short).
    const auto leaveWins = [&] { return onStop != OnStop::GoOn && LinkState().Leaving; };
    if (stopWins()) return {};
    m.lastTelegram = telegram;
    m.lastReply.clear();
    // Late replies to earlier exchanges that came meanwhile go to their own telegrams.
    Collect(port);
    ++m.exchange;
    Send(port, telegram);
    const bool prompt = m.promptReplies && onStop != OnStop::GoOn;
    int count = 0;
    for (;;) {
        qint64 rest = kAttemptMs;
        QByteArray reply;
        if (prompt) {
            reply = WaitForReply(port, &rest);
        } else {
            // The line is read when the attempt ends, so its bytes need not wake the wait.
            common::WaitForEvents(rest, {}, &m.attemptFlag, false);
            reply = Collect(port);
        }
        if (!reply.isEmpty()) {
            m.lastReply = reply;
            return reply;
        }
        // Unusable bytes that came early: the telegram goes again at the attempt's usual pace.
        if (rest > 0 && prompt) common::WaitForEvents(rest, {}, &m.attemptFlag, false);
        ++count;
        if (stopWins() || leaveWins()) return {};
        Send(port, telegram);
        if (count >= kMaxResends) return {};
    }
}

// One exchange holding the line: the reply that answers the telegram, empty when none came. An error
// reply leaves its error number in lastRefusal and returns empty: the drive gave no value.
QByteArray Exchange(serial::SerialLink& port, const QByteArray& telegram, OnStop onStop) {
    ExchangeGuard guard;
    Module().lastRefusal = -1;
    const QByteArray reply = ExchangeOnce(port, telegram, onStop);
    if (!reply.isEmpty() && CheckReply(reply, telegram) == ReplyCheck::ErrorResponse) {
        Module().lastRefusal = DecodeValue(reply);
        return {};
    }
    return reply;
}

// What was asked while the line was held runs after the exchange; its own exchanges (a stop and
// its polls) leave the refusal of this one as it was.
void RunAfterExchangeKeepingRefusal() {
    const int refusal = Module().lastRefusal;
    RunAfterExchange();
    Module().lastRefusal = refusal;
}

// Runs an exchange and the decoding of its reply; what was asked while the line was held runs right
// after, also when the line raised.
template <typename F>
auto ThenWhatWasAsked(F&& exchange) {
    try {
        auto result = exchange();
        RunAfterExchangeKeepingRefusal();
        return result;
    } catch (const common::VbError&) {
        RunAfterExchangeKeepingRefusal();
        throw;
    }
}

void SetStatusFlags(uint16_t word) {
    DriveLinkState& s = LinkState();
    const StatusBits b = SplitStatusBits(word);
    s.ControlReady = b.bit[0];
    s.VLTReady = b.bit[1];
    s.Fault = b.bit[3];
    s.Warning = b.bit[7];
    if (!s.FeedbackOn) s.AtReference = b.bit[8];
    s.BusControl = b.bit[9];
    s.FrequencyOk = b.bit[10];
    if (!s.FeedbackOn) s.Running = b.bit[11];
    s.TemperatureOk = !b.bit[12];
    s.VoltageOk = !b.bit[13];
    s.TorqueOk = !b.bit[14];
    s.TimerOk = !b.bit[15];
}

void DecodeProcessData(uint16_t status, uint16_t mainActual) {
    DriveLinkState& s = LinkState();
    SetStatusFlags(status);
    s.NotResponding = false;
    s.Frequency = static_cast<float>(mainActual / 16384.0 * 100.0);
    s.StatusWord = status;
    s.MainActual = mainActual;
    s.StatusTick = common::TickCount();
}

// A checked long reply: its value scaled by the parameter's read factor.
double DecodeLongReply(const QByteArray& reply, int parameter) {
    DecodeProcessData(LongStatusWord(reply), LongMainActual(reply));
    return DecodeValue(reply) * FactorsFor(parameter).read;
}

void DecodeShortReply(const QByteArray& reply) { DecodeProcessData(ShortStatusWord(reply), ShortMainActual(reply)); }

// A parameter number text as the number PKE carries; raises when it does not fit PKE.
int ParameterNumber(const QString& text) {
    const double v = vb::RoundHalfEven(vb::Val(text));
    if (v < 0 || v > kMaxParameterNumber) throw common::VbError::MakeInvalidCall();
    return static_cast<int>(v);
}

}  // namespace

DriveLinkState& LinkState() {
    static DriveLinkState state;
    return state;
}

void ResetLinkState() {
    LinkState() = DriveLinkState{};
    Module().promptReplies = false;
    ForgetLine();
}

void SerialDelay(float seconds) {
    // Inside an exchange's wait a delay returns at once, as inside another delay.
    if (Module().attemptFlag.busy) return;
    const qint64 ms = std::llround(static_cast<double>(seconds) * 1000.0);
    common::WaitForEvents(ms, {}, &Module().delayFlag);
}

bool ExchangeInProgress() { return Module().exchangeActive; }

void SetPromptReplies(bool on) { Module().promptReplies = on; }
bool PromptReplies() { return Module().promptReplies; }

void AfterExchange(std::function<void()> then) {
    if (ExchangeInProgress()) Module().afterExchange.push_back(std::move(then));
    else then();
}
void ReleaseLine() {
    ModuleState& m = Module();
    m.exchangeActive = false;
    m.attemptFlag.busy = false;
    m.delayFlag.busy = false;
    m.afterExchange.clear();
    LinkState().ReadBusy = false;
    LinkState().WriteBusy = false;
}

QByteArray LastTelegram() { return Module().lastTelegram; }
QByteArray LastReply() { return Module().lastReply; }
int LastRefusal() { return Module().lastRefusal; }

double NumberOf(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) throw common::VbError::MakeTypeMismatch();
    return v;
}

QString ValueText(double value) { return vb::DoubleText(value); }

int AddressByte(const QString& address) {
    const double v = vb::RoundHalfEven(vb::Val(address));
    if (v < 0 || v > 255) throw common::VbError::MakeOverflow();
    return static_cast<int>(v);
}

int16_t SpeedReference(double rpm, int16_t maxRpm) {
    if (maxRpm == 0) throw common::VbError::MakeDivisionByZero();
    const double ref = vb::Int(rpm / maxRpm * 16384.0);
    if (ref < -32768 || ref > 32767) throw common::VbError::MakeOverflow();
    return static_cast<int16_t>(ref);
}

int16_t OpenPort(serial::SerialLink& port, const QString& portNumber) {
    ForgetLine();
    try {
        port.SetCommPort(vb::CIntText(portNumber));
        port.SetSettings(kSettings);
        port.SetInputLen(kInputLen);
        port.SetPortOpen(true);
    } catch (const common::VbError& e) {
        if (port.PortOpen()) {
            try {
                port.SetPortOpen(false);
            } catch (const common::VbError&) {
            }
        }
        return static_cast<int16_t>(e.Number());
    }
    return 0;
}

void ClosePort(serial::SerialLink& port) { port.SetPortOpen(false); }

QString ReadDriveParameter(serial::SerialLink& port, const QString& parameter, bool givesWayToStop) {
    Module().lastRefusal = -1;
    if (ExchangeInProgress() || LinkState().WriteBusy) return kNoResponse;
    const int pnu = ParameterNumber(parameter);
    const QByteArray telegram =
        BuildLongTelegram(AddressByte(LinkState().DriveAddress), kTaskRead + pnu, 0, 0, 0, 0);
    return ThenWhatWasAsked([&]() -> QString {
        const QByteArray reply = Exchange(port, telegram, givesWayToStop ? OnStop::GiveWay : OnStop::GoOn);
        if (reply.isEmpty()) return kNoResponse;
        return ValueText(DecodeLongReply(reply, pnu));
    });
}

QString WriteDriveParameter(serial::SerialLink& port, const QString& parameter, const QString& value) {
    Module().lastRefusal = -1;
    if (ExchangeInProgress()) return kNoResponse;
    const int pnu = ParameterNumber(parameter);
    const int32_t pwe = vb::CLng(vb::Val(value) * FactorsFor(pnu).write);
    const QByteArray telegram =
        BuildLongTelegram(AddressByte(LinkState().DriveAddress), kTaskWrite + pnu, 0, pwe, 0, 0);
    return ThenWhatWasAsked([&]() -> QString {
        const QByteArray reply = Exchange(port, telegram, OnStop::GiveWay);
        if (reply.isEmpty()) return kNoResponse;
        return ValueText(DecodeLongReply(reply, pnu));
    });
}

QString SendSpeedCommand(serial::SerialLink& port, const QString& rpm) {
    if (ExchangeInProgress()) return kNoResponse;
    const DriveLinkState& s = LinkState();
    const int16_t reference = SpeedReference(NumberOf(rpm), s.MaxRPM);
    const QByteArray telegram = BuildShortTelegram(AddressByte(s.DriveAddress),
                                                   s.RotateClockwise ? kRunClockwise : kRunCounterClockwise, reference);
    return ThenWhatWasAsked([&]() -> QString {
        const QByteArray reply = Exchange(port, telegram, OnStop::GiveWay);
        if (reply.isEmpty()) return kNoResponse;
        DecodeShortReply(reply);
        return QStringLiteral("0");
    });
}

bool SendStatusPoll(serial::SerialLink& port) {
    if (ExchangeInProgress()) return false;
    const QByteArray telegram = BuildShortTelegram(AddressByte(LinkState().DriveAddress), kNoFunctionWord, 0);
    return ThenWhatWasAsked([&] {
        const QByteArray reply = Exchange(port, telegram, OnStop::GiveWayUntilConfirmed);
        if (reply.isEmpty()) return false;
        DecodeShortReply(reply);
        return true;
    });
}

QString SendStopCommand(serial::SerialLink& port, common::StopKey, bool* answered) {
    if (answered) *answered = false;
    if (ExchangeInProgress()) return {};
    const QByteArray telegram = BuildShortTelegram(AddressByte(LinkState().DriveAddress), kStopWord, 0);
    ThenWhatWasAsked([&] {
        const QByteArray reply = Exchange(port, telegram, OnStop::GoOn);
        if (reply.isEmpty()) return false;
        DecodeShortReply(reply);
        // Taken: the drive runs on the line's control word (bit 9) and not at a reference (bits 11
        // and 8 together would be a ramp ended at the reference it had).
        const uint16_t status = LinkState().StatusWord;
        constexpr uint16_t kBusControl = 0x0200, kRunning = 0x0800, kAtReference = 0x0100;
        if ((status & kBusControl) && (status & (kRunning | kAtReference)) != (kRunning | kAtReference))
            LinkState().StopTakenTick = LinkState().StatusTick;
        if (answered) *answered = true;
        return true;
    });
    return {};
}

}  // namespace basMorvanelSerial
