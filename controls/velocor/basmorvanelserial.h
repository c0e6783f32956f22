#pragma once
// The drive link's protocol layer: opens and closes the serial line, sends FC telegrams and waits
// for their replies with bounded re-sends, decodes replies into the shared link state, and scales
// parameter values. Exchanges never overlap: one asked for while another runs (or a read while a
// gated write is busy) fails at once without sending.
#include "common/stopkey.h"
#include "controls/velocor/drivelinkstate.h"
#include "controls/velocor/velocor_export.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace serial {
class SerialLink;
}

namespace basMorvanelSerial {

inline const QString kNoResponse = QStringLiteral("No Response");

constexpr int kAttemptMs = 50;     // one wait for a reply
constexpr int kMaxResends = 10;    // after the first send: 11 sends, 10 waits
constexpr int kInputLen = 50;
inline const QString kSettings = QStringLiteral("9600,E,8,1");

// Waits that long while window events go on; a delay started inside another returns at once.
VELOCOR_EXPORT void SerialDelay(float seconds);

// Port number, settings "9600,E,8,1", input length 50, open: stops at the first failing step, leaves
// the port closed and returns that step's error number; 0 on success.
VELOCOR_EXPORT int16_t OpenPort(serial::SerialLink& port, const QString& portNumber);
// Closes the port; an error of the line (port not open) reaches the caller as common::VbError.
VELOCOR_EXPORT void ClosePort(serial::SerialLink& port);

// Once a stop is asked (the link state's StopDriveRequest or the host's answer, or a stop waiting for
// the line) a speed command or a parameter write sends nothing more, and so does a read that gives way to a stop: it
// ends with "No Response" and the stop is the next telegram. The stop command and the stop's own
// polls go on.
//
// A reply is taken only for the telegram it answers: of its form, from the drive's address, a long
// one naming the parameter asked, and none that came for a telegram of an earlier exchange.
//
// One long read exchange: the decoded, scaled value as text, or "No Response".
VELOCOR_EXPORT QString ReadDriveParameter(serial::SerialLink& port, const QString& parameter,
                                          bool givesWayToStop = false);
// One long write exchange: the drive's echo, decoded and scaled back, or "No Response".
VELOCOR_EXPORT QString WriteDriveParameter(serial::SerialLink& port, const QString& parameter, const QString& value);
// One short exchange with the run word and the speed reference: "0" when answered, else
// "No Response". A speed that is not a number, MaxRPM 0 or a reference outside 16 bits raises
// common::VbError and sends nothing.
VELOCOR_EXPORT QString SendSpeedCommand(serial::SerialLink& port, const QString& rpm);
// One short exchange whose control word carries no valid data (bit 10 clear): the drive changes
// nothing and answers with its status word and main actual value. Gives way to a stop. True when the
// drive answered.
VELOCOR_EXPORT bool SendStatusPoll(serial::SerialLink& port);
// One short exchange with the stop word; returns empty text. True in *answered when the drive replied.
// Only a holder of the stop key sends it (the drive control's stop pass, handed the sequence's key).
VELOCOR_EXPORT QString SendStopCommand(serial::SerialLink& port, common::StopKey key, bool* answered = nullptr);

// Prompt replies: a speed command, a parameter write and a read that gives way to a stop take the
// drive's reply as soon as it is whole, instead of at the end of the 50 ms attempt (an unusable one
// is still sent again at the attempt's pace). The stop command and the stop's own polls keep their
// pace. Off unless set.
VELOCOR_EXPORT void SetPromptReplies(bool on);
VELOCOR_EXPORT bool PromptReplies();

// An exchange is running (a new one would be refused). User input and window closes are held
// meanwhile (common::InputHold).
VELOCOR_EXPORT bool ExchangeInProgress();
// Runs `then` right after the exchange that holds the line has ended, before its caller goes on and
// before anything else is sent; at once when the line is free. Errors of the line it raises are
// dropped.
VELOCOR_EXPORT void AfterExchange(std::function<void()> then);
// The exchange under way will never return (the program ends where it stands, its stack left as it
// is): the line and its busy flags are free for one last exchange, and what was asked for after it
// is dropped.
VELOCOR_EXPORT void ReleaseLine();
// The speed reference for an RPM: floor(rpm / maxRpm × 16384), raising on MaxRPM 0 or overflow.
VELOCOR_EXPORT int16_t SpeedReference(double rpm, int16_t maxRpm);
// The ADR byte for an address text; raises Overflow outside 0 to 255.
VELOCOR_EXPORT int AddressByte(const QString& address);
// A decimal text read strictly as a number; raises Type mismatch otherwise.
VELOCOR_EXPORT double NumberOf(const QString& text);
// The text form of a decoded value.
VELOCOR_EXPORT QString ValueText(double value);

// What the last exchange sent, and the reply it took as the answer (empty when none).
VELOCOR_EXPORT QByteArray LastTelegram();
VELOCOR_EXPORT QByteArray LastReply();
// The drive's error number when it answered the telegram of the last read or write with an error
// reply (the exchange then gave "No Response" at once, without sending again); -1 otherwise, also when
// nothing was sent. A stop run right after the exchange does not change it.
VELOCOR_EXPORT int LastRefusal();

}  // namespace basMorvanelSerial
