// The one stop sequence (testruns/stopsequence.cpp) alone sends the drive its stop. The rule is the
// compiler's: the drive link's Stop and the drive control's StopDrive take a key that only the
// sequence can make (common/stopkey.h), so a stop given anywhere else does not build. The checks
// below fail to compile when that door opens; the test keeps the way by name shut.
#include "common/stopkey.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "core/drivecontrollink.h"
#include "core/guardeddrivelink.h"
#include "core/ports/drivelink.h"
#include "platform/serial/seriallink.h"

#include <QMetaMethod>
#include <QStringList>
#include <gtest/gtest.h>
#include <type_traits>

namespace {

template <typename Link>
concept StopsWithoutKey = requires(Link& link) { link.Stop(); };
template <typename Link>
concept StopsWithKey = requires(Link& link, common::StopKey key) { link.Stop(key); };
template <typename Control>
concept StopDriveWithoutKey = requires(Control& control) { control.StopDrive(); };
template <typename Control>
concept StopDriveWithKey = requires(Control& control, common::StopKey key) { control.StopDrive(key); };
template <typename Control>
concept SendsStopFromOutside = requires(Control& control) { control.SendStop(); };
// The protocol layer's stop command itself, below the control.
template <typename Port>
concept StopCommandWithoutKey = requires(Port& port) { basMorvanelSerial::SendStopCommand(port); } ||
                                requires(Port& port, bool* answered) { basMorvanelSerial::SendStopCommand(port, answered); };
template <typename Port>
concept StopCommandWithKey = requires(Port& port, common::StopKey key, bool* answered) {
    basMorvanelSerial::SendStopCommand(port, key, answered);
};
template <typename Key>
concept MadeOutsideTheSequence = requires { Key{}; } || std::is_default_constructible_v<Key>;

// No key is made here, and every link passes on one it is handed.
static_assert(!MadeOutsideTheSequence<common::StopKey>);
static_assert(std::is_copy_constructible_v<common::StopKey>);
// The link, the guard the test runs put over it and the link to the control stop only with a key.
static_assert(StopsWithKey<drive::DriveLink> && !StopsWithoutKey<drive::DriveLink>);
static_assert(StopsWithKey<drive::GuardedDriveLink> && !StopsWithoutKey<drive::GuardedDriveLink>);
static_assert(StopsWithKey<drive::DriveControlLink> && !StopsWithoutKey<drive::DriveControlLink>);
// So does the control the main window holds, and its own pass is its own.
static_assert(StopDriveWithKey<DriveControl> && !StopDriveWithoutKey<DriveControl>);
static_assert(!SendsStopFromOutside<DriveControl>);
// The stop command on the line, exported from the control's library, takes the key too.
static_assert(StopCommandWithKey<serial::SerialLink> && !StopCommandWithoutKey<serial::SerialLink>);

}  // namespace

// Nothing reaches the control's stop by name through its meta-object, around the key.
TEST(WaysOut, TheDrivesStopIsNoInvokableMethod) {
    const QMetaObject& meta = DriveControl::staticMetaObject;
    QStringList stops;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QByteArray name = meta.method(i).name();
        if (name == "StopDrive" || name == "SendStop") stops << QString::fromLatin1(meta.method(i).methodSignature());
    }
    EXPECT_TRUE(stops.isEmpty()) << stops.join(QStringLiteral(", ")).toStdString();
}
