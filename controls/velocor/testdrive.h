#pragma once
// Test helpers: a scripted frequency converter behind the fake serial link, and a fixture that
// gives each test a fresh link state, a fake clock and an opened DriveControl.
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "controls/velocor/telegram.h"

#include "common/clock.h"
#include "common/stopkey_testing.h"
#include "platform/serial/fakeseriallink.h"

#include <QMap>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace testdrive {

using basMorvanelSerial::BuildLongTelegram;
using basMorvanelSerial::BuildShortTelegram;

inline QByteArray Hex(const char* hex) { return QByteArray::fromHex(QByteArray(hex).replace(' ', "")); }

// Answers long reads and writes from a store of drive integers and short telegrams with the status.
struct ScriptedDrive {
    QMap<int, int32_t> values;
    uint16_t status = 0x0303;
    uint16_t mainActual = 0;
    bool silent = false;
    qint64 replyDelayMs = 0;  // from the telegram to the whole reply (at 9600 baud about 37 ms)
    // A read of the parameter takes its value from here when set (called once per answered read).
    std::function<std::optional<int32_t>(int)> onRead;
    // The drive keeps a written value changed by this (for example to its resolution).
    std::function<int32_t(int, int32_t)> onWrite;
    QList<int> writes;  // parameter numbers in write order
    QList<int> reads;

    std::optional<serial::FakeSerialLink::Reply> Answer(const QByteArray& t) {
        if (silent) return std::nullopt;
        const int adr = static_cast<uint8_t>(t.at(2));
        if (t.size() == basMorvanelSerial::kShortLength)
            return serial::FakeSerialLink::Reply{BuildShortTelegram(adr, status, mainActual), replyDelayMs};
        const int pke = static_cast<uint8_t>(t.at(3)) * 256 + static_cast<uint8_t>(t.at(4));
        const int pnu = pke & 0x7FF;
        if ((pke >> 12) == 14) {
            int32_t v = basMorvanelSerial::DecodeValue(t);
            if (onWrite) v = onWrite(pnu, v);
            values[pnu] = v;
            writes << pnu;
        } else {
            reads << pnu;
            if (onRead) {
                const auto v = onRead(pnu);
                if (!v) return std::nullopt;
                values[pnu] = *v;
            }
        }
        return serial::FakeSerialLink::Reply{BuildLongTelegram(adr, 0x2000 + pnu, 0, values.value(pnu), status, mainActual),
                                             replyDelayMs};
    }
};

class DriveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        basMorvanelSerial::ResetLinkState();
        link = std::make_shared<serial::FakeSerialLink>();
        link->SetResponder([this](const QByteArray& t) { return drive.Answer(t); });
        DriveControl::SetLinkFactory([this] { return link; });
        control = std::make_unique<DriveControl>();
        control->SetManualStopWatch(true);
        control->setDriveConnected(true);
        control->setCommPort(QStringLiteral("1"));
        control->setDriveAddress(QStringLiteral("01"));
        ASSERT_TRUE(control->OpenSerialPort());
    }
    void TearDown() override {
        control.reset();
        DriveControl::SetLinkFactory(nullptr);
        basMorvanelSerial::ResetLinkState();
    }
    int SentCount() const { return static_cast<int>(link->Sent().size()); }
    // Telegrams sent of the short form with this control word.
    int CountShort(uint16_t word) const {
        int n = 0;
        for (const QByteArray& t : link->Sent())
            if (t.size() == 8 && static_cast<uint8_t>(t.at(3)) * 256 + static_cast<uint8_t>(t.at(4)) == word) ++n;
        return n;
    }

    common::FakeClock clock{1000, 1};
    common::ScopedClock scoped{clock};
    ScriptedDrive drive;
    std::shared_ptr<serial::FakeSerialLink> link;
    std::unique_ptr<DriveControl> control;
};

}  // namespace testdrive
