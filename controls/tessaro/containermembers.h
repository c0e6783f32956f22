/*
 * Gives each member name a single QString constant, so the code that announces a change and the
 * code that stores a value cannot drift apart in spelling. Changing a text here changes the
 * announced name, and a value stored under the old text is no longer found.
 */
#pragma once
// The container's member names, written once: the setters announce under them and the persisted
// ones are also the host store's keys.
#include <QString>

namespace tessaro::member {

// inline lets several source files include these definitions without duplicate symbols, and
// QStringLiteral builds the string data at compile time.
inline const QString Enabled = QStringLiteral("Enabled");
inline const QString HandleSize = QStringLiteral("HandleSize");
inline const QString MinWidth = QStringLiteral("MinWidth");
inline const QString MaxWidth = QStringLiteral("MaxWidth");
inline const QString MinHeight = QStringLiteral("MinHeight");
inline const QString MaxHeight = QStringLiteral("MaxHeight");
inline const QString Draggable = QStringLiteral("Draggable");
inline const QString BoarderSize = QStringLiteral("BoarderSize");
inline const QString BoarderBackColor = QStringLiteral("BoarderBackColor");
inline const QString ResizeChild = QStringLiteral("ResizeChild");
inline const QString Appearance = QStringLiteral("Appearance");
inline const QString PicVisible = QStringLiteral("PicVisible");
inline const QString Locked = QStringLiteral("Locked");
inline const QString ChildIndex = QStringLiteral("ChildIndex");
inline const QString StateOfPicture = QStringLiteral("StateOfPicture");
inline const QString PictureState1 = QStringLiteral("PictureState1");
inline const QString PictureState2 = QStringLiteral("PictureState2");

}  // namespace tessaro::member
