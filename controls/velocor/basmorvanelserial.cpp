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
#include <utility>
#include <vector>

namespace basMorvanelSerial {
namespace {

struct ModuleState {
    QByteArray lastTelegram;
    QByteArray lastReply;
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
// the stop's own polls do not.
enum class OnStop { GiveWay, GoOn };

// A stop is asked: by the host's request flag, or queued for the end of the exchange.
bool StopAsked() { return LinkState().StopDriveRequest || !Module().afterExchange.empty(); }

// A long reply names the parameter it answers: a late reply to an earlier telegram, which can come
// after its exchange has ended, is no answer to this one.
int ParameterOf(const QByteArray& longTelegram) {
    return (ReplyByte(longTelegram, 4) * 256 + ReplyByte(longTelegram, 5)) & kMaxParameterNumber;
}
bool Answers(const QByteArray& reply, const QByteArray& telegram) {
    return telegram.size() != kLongLength || ParameterOf(reply) == ParameterOf(telegram);
}

// Waits up to one attempt, in short turns, until `length` bytes have come; returns what is left of the
// attempt. The line is polled between the turns, so its bytes need not wake the wait.
qint64 WaitForReply(serial::SerialLink& port, int length) {
    constexpr qint64 kTurnMs = 2;
    const qint64 start = common::TickCount();
    for (;;) {
        const qint64 rest = kAttemptMs - (common::TickCount() - start);
        if (rest <= 0 || port.InBufferCount() >= length) return std::max<qint64>(rest, 0);
        if (common::WaitForEvents(std::min(rest, kTurnMs), {}, &Module().attemptFlag, false) == common::WaitResult::Reentered)
            return 0;
    }
}

// Sends the telegram and waits for a usable reply of `length` bytes: each attempt waits 50 ms, a
// missing, short or unusable reply is discarded and the telegram sent again, up to 11 sends. With
// prompt replies on, an exchange that gives way to a stop takes a whole reply as soon as it has come.
// Returns the reply, or empty when the drive gave none. An exchange that gives way to a stop sends
// nothing more once a stop is asked (the stop is then the next telegram).
QByteArray ExchangeOnce(serial::SerialLink& port, const QByteArray& telegram, int length, OnStop onStop) {
    ModuleState& m = Module();
    const auto stopWins = [&] { return onStop == OnStop::GiveWay && StopAsked(); };
    if (stopWins()) return {};
    m.lastTelegram = telegram;
    port.SetInBufferCount(0);
    port.Output(telegram);
    const bool prompt = m.promptReplies && onStop == OnStop::GiveWay;
    int count = 0;
    for (;;) {
        const qint64 rest = prompt ? WaitForReply(port, length) : kAttemptMs;
        // The line is read when the attempt ends, so its bytes need not wake the wait.
        if (rest > 0 && !prompt) common::WaitForEvents(rest, {}, &m.attemptFlag, false);
        if (port.InBufferCount() >= length) {
            m.lastReply = port.Input();
            if (CheckReply(m.lastReply, length) == ReplyCheck::Ok && Answers(m.lastReply, telegram)) return m.lastReply;
        }
        // An unusable reply that came early is sent again at the attempt's usual pace.
        if (rest > 0 && prompt) common::WaitForEvents(rest, {}, &m.attemptFlag, false);
        ++count;
        if (stopWins()) return {};
        port.SetInBufferCount(0);
        port.Output(telegram);
        if (count >= kMaxResends) return {};
    }
}

// One exchange holding the line.
QByteArray Exchange(serial::SerialLink& port, const QByteArray& telegram, int length, OnStop onStop) {
    ExchangeGuard guard;
    return ExchangeOnce(port, telegram, length, onStop);
}

// Runs an exchange and the decoding of its reply; what was asked while the line was held runs right
// after, also when the line raised.
template <typename F>
auto ThenWhatWasAsked(F&& exchange) {
    try {
        auto result = exchange();
        RunAfterExchange();
        return result;
    } catch (const common::VbError&) {
        RunAfterExchange();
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
QByteArray LastTelegram() { return Module().lastTelegram; }
QByteArray LastReply() { return Module().lastReply; }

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
    if (ExchangeInProgress() || LinkState().WriteBusy) return kNoResponse;
    const int pnu = ParameterNumber(parameter);
    const QByteArray telegram =
        BuildLongTelegram(AddressByte(LinkState().DriveAddress), kTaskRead + pnu, 0, 0, 0, 0);
    return ThenWhatWasAsked([&]() -> QString {
        const QByteArray reply = Exchange(port, telegram, kLongLength, givesWayToStop ? OnStop::GiveWay : OnStop::GoOn);
        if (reply.isEmpty()) return kNoResponse;
        return ValueText(DecodeLongReply(reply, pnu));
    });
}

QString WriteDriveParameter(serial::SerialLink& port, const QString& parameter, const QString& value) {
    if (ExchangeInProgress()) return kNoResponse;
    const int pnu = ParameterNumber(parameter);
    const int32_t pwe = vb::CLng(vb::Val(value) * FactorsFor(pnu).write);
    const QByteArray telegram =
        BuildLongTelegram(AddressByte(LinkState().DriveAddress), kTaskWrite + pnu, 0, pwe, 0, 0);
    return ThenWhatWasAsked([&]() -> QString {
        const QByteArray reply = Exchange(port, telegram, kLongLength, OnStop::GiveWay);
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
        const QByteArray reply = Exchange(port, telegram, kShortLength, OnStop::GiveWay);
        if (reply.isEmpty()) return kNoResponse;
        DecodeShortReply(reply);
        return QStringLiteral("0");
    });
}

QString SendStopCommand(serial::SerialLink& port, bool* answered) {
    if (answered) *answered = false;
    if (ExchangeInProgress()) return {};
    const QByteArray telegram = BuildShortTelegram(AddressByte(LinkState().DriveAddress), kStopWord, 0);
    ThenWhatWasAsked([&] {
        const QByteArray reply = Exchange(port, telegram, kShortLength, OnStop::GoOn);
        if (reply.isEmpty()) return false;
        DecodeShortReply(reply);
        if (answered) *answered = true;
        return true;
    });
    return {};
}

}  // namespace basMorvanelSerial
