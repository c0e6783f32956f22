/*
 * Tests the serial layer from port names up to real reads and writes. The fake link runs on a fake
 * clock, so its delays pass without waiting. The QSerialPort link talks to a pseudo-terminal: the
 * test holds the master side as the far end, and a MORVANEL_COM variable leads the link to the
 * slave side. Those variables are shared by the whole process, so the tests unset them when done.
 */
#include "common/testing.h"
#include "platform/serial/comport.h"
#include "platform/serial/fakeseriallink.h"
#include "platform/serial/qserialportlink.h"

#include "common/clock.h"
#include "common/vberror.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using testing_support::ErrorOf;

TEST(ComPort, EnvironmentNamesTheDeviceElseTtyS) {
    // Cleared first, so that a value inherited from the calling shell cannot change the ttyS
    // result.
    qunsetenv("MORVANEL_COM7");
    EXPECT_EQ(serial::ResolveComPort(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(serial::ResolveComPort(7), QStringLiteral("/dev/ttyS6"));
    qputenv("MORVANEL_COM7", "/dev/pts/42");
    EXPECT_EQ(serial::ResolveComPort(7), QStringLiteral("/dev/pts/42"));
    qunsetenv("MORVANEL_COM7");
}

TEST(SerialSettings, ParsesTheClassicText) {
    serial::LineSettings s;
    ASSERT_TRUE(serial::ParseSettings(QStringLiteral("9600,E,8,1"), &s));
    EXPECT_EQ(s.baud, 9600);
    EXPECT_EQ(s.parity, 'E');
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.stopBits, 1);
    // Covers a missing part, a baud that is no number, an unknown parity letter, nine data bits
    // and a stop count of 3.
    for (const char* bad : {"9600,E,8", "x,E,8,1", "9600,Q,8,1", "9600,E,9,1", "9600,E,8,3", ""})
        EXPECT_FALSE(serial::ParseSettings(QString::fromLatin1(bad), nullptr)) << bad;
}

TEST(FakeSerialLink, DeliversRepliesOnTheClockAndDiscards) {
    common::FakeClock clock;
    common::ScopedClock scoped(clock);
    serial::FakeSerialLink link;
    // The refusal comes before the telegram is recorded, which is why "x" is not in the Sent list
    // checked at the end.
    EXPECT_EQ(ErrorOf([&] { link.Output("x"); }), serial::PortNotOpen);
    link.SetInputLen(3);
    link.SetPortOpen(true);
    link.QueueReply("abcdef", 50);
    link.Output("t1");
    // The reply is due at the sending tick plus 50, so nothing has arrived until the clock moves.
    EXPECT_EQ(link.InBufferCount(), 0);
    clock.Advance(50);
    EXPECT_EQ(link.InBufferCount(), 6);
    // The input length of 3 cuts the six waiting bytes; "def" stays behind and is what the discard
    // below removes.
    EXPECT_EQ(link.Input(), QByteArray("abc"));
    EXPECT_EQ(link.InBufferCount(), 3);
    link.SetInBufferCount(0);
    EXPECT_EQ(link.InBufferCount(), 0);
    // The queue is empty by now, so the responder gets asked. Its delay of 0 lets Output deliver
    // the reply before it returns.
    link.SetResponder([](const QByteArray& t) { return serial::FakeSerialLink::Reply{t + "!", 0}; });
    link.Output("t2");
    EXPECT_EQ(link.Input(), QByteArray("t2!"));
    EXPECT_EQ(link.Sent(), (QList<QByteArray>{"t1", "t2"}));
    link.SetPortOpen(false);
    EXPECT_EQ(ErrorOf([&] { link.SetPortOpen(false); }), serial::DeviceNotOpen);
}

// A pseudo-terminal whose slave side stands in for a COM port.
class Pty {
public:
    // Raw mode turns off echo, line buffering and character translation, so binary bytes pass
    // unchanged and without waiting for a newline.
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        termios t{};
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
        slave = QString::fromLocal8Bit(ptsname(master));
    }
    ~Pty() { ::close(master); }
    // Collects until at least n bytes are there. The timeout applies to each wait, not to the
    // whole call; on a timeout the result is shorter than n, and one read may bring it above n.
    QByteArray ReadMaster(int n, int timeoutMs) {
        QByteArray out;
        while (out.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) break;
            char buf[64];
            const ssize_t r = ::read(master, buf, sizeof buf);
            if (r <= 0) break;
            out.append(buf, static_cast<int>(r));
        }
        return out;
    }
    int master = -1;
    QString slave;
};

TEST(QSerialPortLink, OpensAPseudoTerminalWithEvenParityAndPollsWithoutEvents) {
    Pty pty;
    qputenv("MORVANEL_COM9", pty.slave.toLocal8Bit());
    // Declared after pty, so the link is destroyed, and its port closed, while the master is still
    // open, also when an ASSERT leaves the test early.
    serial::QSerialPortLink link;
    link.SetCommPort(9);
    link.SetSettings(QStringLiteral("9600,E,8,1"));
    link.SetInputLen(4);
    link.SetPortOpen(true);
    ASSERT_TRUE(link.PortOpen());
    EXPECT_EQ(ErrorOf([&] { link.SetPortOpen(true); }), serial::PortAlreadyOpen);

    link.Output(QByteArray::fromHex("02060106"));
    EXPECT_EQ(pty.ReadMaster(4, 1000), QByteArray::fromHex("02060106"));

    ASSERT_EQ(::write(pty.master, "hello!", 6), 6);
    int waiting = 0;
    // Up to 200 rounds of 5 ms, so the bytes get about a second to arrive.
    for (int i = 0; i < 200 && waiting < 6; ++i) {  // no event loop runs here
        waiting = link.InBufferCount();
        if (waiting < 6) usleep(5000);
    }
    EXPECT_EQ(waiting, 6);
    // The input length of 4 leaves "o!" waiting, which gives the discard below something to
    // remove.
    EXPECT_EQ(link.Input(), QByteArray("hell"));
    link.SetInBufferCount(0);
    EXPECT_EQ(link.InBufferCount(), 0);
    link.SetPortOpen(false);
    EXPECT_FALSE(link.PortOpen());
    EXPECT_EQ(ErrorOf([&] { link.InBufferCount(); }), serial::PortNotOpen);
    qunsetenv("MORVANEL_COM9");
}

TEST(QSerialPortLink, AReplyArrivingWhileEventsRunIsDeliveredWholeAndInOrder) {
    // The port keeps only a little on its own between pulls; the rest waits in the device.
    Pty pty;
    qputenv("MORVANEL_COM9", pty.slave.toLocal8Bit());
    serial::QSerialPortLink link;
    link.SetCommPort(9);
    link.SetSettings(QStringLiteral("9600,E,8,1"));
    link.SetPortOpen(true);
    QByteArray sent;
    // The second round shows that the link still takes in bytes correctly after a full pull and
    // read.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 40; ++i) {
            // Shifted by one letter per round, so bytes left over from the first round would not
            // match: round 0 starts at A, round 1 at B.
            const char c = static_cast<char>('A' + (i + round) % 26);
            ASSERT_EQ(::write(pty.master, &c, 1), 1);
            sent.append(c);
            // Lets the port's own notifier take in bytes between pulls, so the reply is split
            // between the port's buffer and the device.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        int waiting = 0;
        for (int i = 0; i < 200 && waiting < sent.size(); ++i) {
            waiting = link.InBufferCount();
            if (waiting < sent.size()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        EXPECT_EQ(waiting, sent.size());
        EXPECT_EQ(link.Input(), sent);
        sent.clear();
    }
    link.SetPortOpen(false);
    qunsetenv("MORVANEL_COM9");
}

TEST(QSerialPortLink, RefusesBadPortsAndSettings) {
    serial::QSerialPortLink link;
    EXPECT_EQ(ErrorOf([&] { link.SetCommPort(0); }), serial::InvalidPortNumber);
    EXPECT_EQ(ErrorOf([&] { link.SetSettings(QStringLiteral("fast")); }), serial::InvalidPropertyValue);
    qputenv("MORVANEL_COM12", "/nonexistent/tty");
    link.SetCommPort(12);
    // The path comes back from the variable as it is, and the open is refused because no such file
    // exists.
    EXPECT_EQ(ErrorOf([&] { link.SetPortOpen(true); }), serial::InvalidPortNumber);
    EXPECT_FALSE(link.PortOpen());
    EXPECT_EQ(ErrorOf([&] { link.SetPortOpen(false); }), serial::DeviceNotOpen);
    qunsetenv("MORVANEL_COM12");
}

}  // namespace
