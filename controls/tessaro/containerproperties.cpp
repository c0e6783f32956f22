// Reading and writing the container's persisted properties.
#include "common/propertybag.h"
#include "common/vbtext.h"
#include "controls/tessaro/containerdragsize.h"

#include <limits>

using namespace tessaro;

namespace {
const QString kEnabled = QStringLiteral("Enabled");
const QString kHandleSize = QStringLiteral("HandleSize");
const QString kMinWidth = QStringLiteral("MinWidth");
const QString kMaxWidth = QStringLiteral("MaxWidth");
const QString kMinHeight = QStringLiteral("MinHeight");
const QString kMaxHeight = QStringLiteral("MaxHeight");
const QString kDraggable = QStringLiteral("Draggable");
const QString kBoarderSize = QStringLiteral("BoarderSize");
const QString kBoarderBackColor = QStringLiteral("BoarderBackColor");
const QString kResizeChild = QStringLiteral("ResizeChild");
const QString kAppearance = QStringLiteral("Appearance");
const QString kPicVisible = QStringLiteral("PicVisible");
const QString kLocked = QStringLiteral("Locked");

constexpr int32_t kDefaultBackColor = static_cast<int32_t>(0x8000000Fu);

// A colour variant as its 32-bit number, when it holds a whole number of 32 bits (signed or not).
bool ColorNumber(const QVariant& v, int32_t& out) {
    if (v.typeId() == QMetaType::QString || !v.isValid()) return false;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || d != static_cast<double>(static_cast<int64_t>(d))) return false;
    const int64_t n = static_cast<int64_t>(d);
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<uint32_t>::max()) return false;
    out = static_cast<int32_t>(static_cast<uint32_t>(n));
    return true;
}

QVariant ReadColorVariant(const common::PropertyBag& bag) {
    if (!bag.Contains(kBoarderBackColor)) return QVariant(kDefaultBackColor);
    const QString raw = bag.RawValue(kBoarderBackColor);
    if (raw.isEmpty()) return QVariant();
    bool ok = false;
    const qlonglong n = raw.trimmed().toLongLong(&ok);
    if (ok && n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
        return QVariant(static_cast<int32_t>(n));
    const double d = raw.trimmed().toDouble(&ok);
    if (ok) return QVariant(d);
    return QVariant(raw);
}

void WriteColorVariant(common::PropertyBag& bag, const QVariant& v) {
    int32_t n = 0;
    if (!v.isValid()) bag.SetRawValue(kBoarderBackColor, QString());
    else if (ColorNumber(v, n)) bag.WriteLong(kBoarderBackColor, n, kDefaultBackColor);
    else if (v.typeId() == QMetaType::QString) bag.SetRawValue(kBoarderBackColor, v.toString());
    else bag.SetRawValue(kBoarderBackColor, vb::DoubleText(v.toDouble()));
}
}  // namespace

void ContainerDragSize::ReadProperties(const common::PropertyBag& bag) {
    QWidget::setEnabled(bag.ReadBool(kEnabled, true));
    // Sizes are checked as their setters check them; a refused value leaves the field as it was.
    int32_t hs = bag.ReadLong(kHandleSize, 90);
    if (hs < 0) hs = 0;
    if (HandleSizeFits(hs)) handleSize_ = hs;
    minWidth_ = bag.ReadLong(kMinWidth, 1000);
    maxWidth_ = bag.ReadLong(kMaxWidth, 100000);
    minHeight_ = bag.ReadLong(kMinHeight, 500);
    maxHeight_ = bag.ReadLong(kMaxHeight, 100000);
    setDraggable(bag.ReadBool(kDraggable, false));
    // Taken as stored: the host may not have sized the control yet, so the frame limit applies when
    // the content is laid out, not here. Only a size no extent could take is refused.
    const int32_t b = bag.ReadLong(kBoarderSize, 60);
    if (BoarderSizeFits16(b) && b >= 1) boarderSize_ = static_cast<int16_t>(b);
    boarderBackColor_ = ReadColorVariant(bag);
    resizeChild_ = bag.ReadBool(kResizeChild, false);
    appearance_ = bag.ReadInt(kAppearance, 1);
    picVisible_ = bag.ReadBool(kPicVisible, false);
    locked_ = bag.ReadBool(kLocked, false);
    Relayout();
}

void ContainerDragSize::WriteProperties(common::PropertyBag& bag) const {
    bag.WriteBool(kEnabled, Enabled(), true);
    bag.WriteLong(kHandleSize, handleSize_, 90);
    bag.WriteLong(kMinWidth, minWidth_, 1000);
    bag.WriteLong(kMaxWidth, maxWidth_, 100000);
    bag.WriteLong(kMinHeight, minHeight_, 500);
    bag.WriteLong(kMaxHeight, maxHeight_, 100000);
    bag.WriteBool(kDraggable, draggable_, false);
    bag.WriteInt(kBoarderSize, boarderSize_, 60);
    WriteColorVariant(bag, boarderBackColor_);
    bag.WriteBool(kResizeChild, resizeChild_, false);
    bag.WriteInt(kAppearance, appearance_, 1);
    bag.WriteBool(kPicVisible, picVisible_, false);
    bag.WriteBool(kLocked, locked_, false);
}
