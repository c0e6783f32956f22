// Seeded fault injection on the drive's line, on the fake clock: gated reads, parameter writes, speed
// commands, stop commands and the stop's polls, with and without prompt replies, while the drive
// answers late (past the exchange that sent the telegram), not at all, with damaged bytes or with
// an error reply, noise comes on the line, and stops are asked in the middle of exchanges. Every reply
// tells the send it answers; no exchange may take a reply made for a telegram another exchange sent.
// A failing run prints its seed.
#include "controls/velocor/testdrive.h"

#include <array>
#include <random>

namespace {

using namespace basMorvanelSerial;

class ReplyFaults : public testdrive::DriveFixture {
protected:
    struct Made {
        int send;     // 1-based among all telegrams sent
        qint64 due;   // when the reply is whole on the line
    };

    // Runs `count` exchanges; returns what went wrong.
    QStringList Run(uint32_t seed, int count) {
        std::mt19937 rng(seed);
        const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
        const auto between = [&](qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng); };
        QStringList failures;
        QList<Made> made;  // by tag - 1
        qint64 silentUntil = 0;
        qint64 lastDue = 0;
        link->SetResponder([&](const QByteArray& t) -> std::optional<serial::FakeSerialLink::Reply> {
            const qint64 now = common::TickCount();
            if (now < silentUntil || chance(12)) return std::nullopt;
            if (chance(2)) silentUntil = now + between(100, 1200);  // the line dies for a while
            const int tag = static_cast<int>(made.size()) + 1;
            const int adr = static_cast<uint8_t>(t.at(2));
            QByteArray reply;
            if (t.size() == kShortLength) {
                reply = BuildShortTelegram(adr, 0x0303, tag);
            } else {
                const int pnu = ParameterOf(t);
                const bool refused = chance(5);
                reply = BuildLongTelegram(adr, (refused ? 0x7000 : 0x2000) + pnu, 0, refused ? 4 : 1000 * tag, 0x0303, tag);
            }
            if (chance(8)) reply[reply.size() - 1] = static_cast<char>(reply.at(reply.size() - 1) ^ 0x21);  // damaged
            // Most replies come in time; many come late, past their attempt and often past their exchange.
            const qint64 delay = chance(60) ? between(2, 45) : between(50, 200);
            lastDue = std::max(lastDue, now + delay);  // the line keeps them in order
            made << Made{SentCount(), lastDue};
            return serial::FakeSerialLink::Reply{reply, delay};
        });
        LinkState().MaxRPM = 10000;
        int taken = 0, stale = 0;
        for (int i = 0; i < count; ++i) {
            SetPromptReplies(chance(50));
            if (chance(3)) link->Inject(QByteArray::fromHex("02 0E 55 02 06"));  // noise, some of it like a start
            if (chance(6)) {
                // Noise that has the form of a reply from the drive's address, its check byte wrong.
                const int pnu = std::array<int, 6>{517, 205, 100, 520, 207, 515}[static_cast<size_t>(between(0, 5))];
                QByteArray noise = chance(50) ? BuildShortTelegram(1, 0x0303, 0) : BuildLongTelegram(1, 0x2000 + pnu, 0, 0, 0x0303, 0);
                noise[noise.size() - 1] = static_cast<char>(noise.at(noise.size() - 1) ^ 0x5A);
                link->Inject(noise);
            }
            // A stop asked in the middle of an exchange ends a speed, write or gated read early.
            const qint64 stopAt = chance(20) ? common::TickCount() + between(1, 300) : -1;
            clock.onIdle = [&](qint64 now) {
                if (stopAt >= 0 && now >= stopAt && ExchangeInProgress()) LinkState().StopDriveRequest = true;
            };
            const int first = SentCount() + 1;
            const int kind = std::uniform_int_distribution<int>(0, 5)(rng);
            QString p = QString::number(std::array<int, 4>{517, 205, 100, 520}[static_cast<size_t>(i % 4)]);
            QString v = QStringLiteral("3");
            QString name;
            switch (kind) {
                case 0: name = "gated read " + p; control->ReadDrive(p); break;
                case 1: name = "read " + p; ReadDriveParameter(control->SerialPort(), p); break;
                case 2: p = QStringLiteral("207"); name = "write 207"; control->WriteDrive(p, v); break;
                case 3: name = "speed"; control->setRPM(QStringLiteral("1000")); control->ChangeRPM(); break;
                case 4: name = "stop"; SendStopCommand(control->SerialPort(), common::TestStopKey()); break;
                default: name = "stop's poll"; ReadDriveParameter(control->SerialPort(), QStringLiteral("515")); break;
            }
            clock.onIdle = nullptr;
            LinkState().StopDriveRequest = false;
            const int last = SentCount();
            const QByteArray reply = LastReply();
            if (!reply.isEmpty() && first <= last) {
                ++taken;
                const int tag = reply.size() == kShortLength ? ShortMainActual(reply) : LongMainActual(reply);
                const int send = tag >= 1 && tag <= made.size() ? made[tag - 1].send : -1;
                if (send < first || send > last)
                    failures << QStringLiteral("exchange %1 (%2, sends %3 to %4) took the reply to send %5")
                                    .arg(i).arg(name).arg(first).arg(last).arg(send);
            }
            for (const Made& m : made)
                if (m.send >= first && m.send <= last && m.due > common::TickCount()) ++stale;
            if (chance(50)) SerialDelay(static_cast<float>(between(0, 300)) / 1000.0f);
        }
        // The runs must mean something: many replies taken, many left to come after their exchange.
        if (taken < count / 3) failures << QStringLiteral("only %1 replies taken").arg(taken);
        if (stale < count / 10) failures << QStringLiteral("only %1 replies came after their exchange").arg(stale);
        SetPromptReplies(false);
        link->SetResponder(nullptr);
        return failures;
    }
};

TEST_F(ReplyFaults, NoExchangeTakesTheReplyToAnotherOnesTelegram) {
    const QByteArray only = qgetenv("MORVANEL_FAULT_SEED");
    const uint32_t firstSeed = only.isEmpty() ? 1 : only.toUInt();
    const uint32_t lastSeed = only.isEmpty() ? 20 : firstSeed;
    for (uint32_t seed = firstSeed; seed <= lastSeed; ++seed) {
        const QStringList failures = Run(seed * 7919u, 150);
        if (!failures.isEmpty())
            ADD_FAILURE() << "seed " << seed << ": " << failures.mid(0, 5).join("; ").toStdString();
    }
}

}  // namespace
