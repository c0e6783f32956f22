// Reading and writing the container's persisted properties.
#include "common/propertybag.h"
#include "common/vbtext.h"
#include "controls/tessaro/containerdragsize.h"
#include "controls/tessaro/containermembers.h"

#include <limits>

using namespace tessaro;

namespace {
namespace m = tessaro::member;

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
    if (!bag.Contains(m::BoarderBackColor)) return QVariant(kDefaultBackColor);
    const QString raw = bag.RawValue(m::BoarderBackColor);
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
    if (!v.isValid()) bag.SetRawValue(m::BoarderBackColor, QString());
    else if (ColorNumber(v, n)) bag.WriteLong(m::BoarderBackColor, n, kDefaultBackColor);
    else if (v.typeId() == QMetaType::QString) bag.SetRawValue(m::BoarderBackColor, v.toString());
    else bag.SetRawValue(m::BoarderBackColor, vb::DoubleText(v.toDouble()));
}
}  // namespace

void ContainerDragSize::ReadProperties(const common::PropertyBag& bag) {
    QWidget::setEnabled(bag.ReadBool(m::Enabled, true));
    // Sizes are checked as their setters check them; a refused value leaves the field as it was.
    int32_t hs = bag.ReadLong(m::HandleSize, 90);
    if (hs < 0) hs = 0;
    if (HandleSizeFits(hs)) handleSize_ = hs;
    minWidth_ = bag.ReadLong(m::MinWidth, 1000);
    maxWidth_ = bag.ReadLong(m::MaxWidth, 100000);
    minHeight_ = bag.ReadLong(m::MinHeight, 500);
    maxHeight_ = bag.ReadLong(m::MaxHeight, 100000);
    setDraggable(bag.ReadBool(m::Draggable, false));
    // Taken as stored: the host may not have sized the control yet, so the frame limit applies when
    // the content is laid out, not here. Only a size no extent could take is refused.
    const int32_t b = bag.ReadLong(m::BoarderSize, 60);
    if (BoarderSizeFits16(b) && b >= 1) boarderSize_ = static_cast<int16_t>(b);
    boarderBackColor_ = ReadColorVariant(bag);
    resizeChild_ = bag.ReadBool(m::ResizeChild, false);
    appearance_ = bag.ReadInt(m::Appearance, 1);
    picVisible_ = bag.ReadBool(m::PicVisible, false);
    locked_ = bag.ReadBool(m::Locked, false);
    Relayout();
}

void ContainerDragSize::WriteProperties(common::PropertyBag& bag) const {
    bag.WriteBool(m::Enabled, Enabled(), true);
    bag.WriteLong(m::HandleSize, handleSize_, 90);
    bag.WriteLong(m::MinWidth, minWidth_, 1000);
    bag.WriteLong(m::MaxWidth, maxWidth_, 100000);
    bag.WriteLong(m::MinHeight, minHeight_, 500);
    bag.WriteLong(m::MaxHeight, maxHeight_, 100000);
    bag.WriteBool(m::Draggable, draggable_, false);
    bag.WriteInt(m::BoarderSize, boarderSize_, 60);
    WriteColorVariant(bag, boarderBackColor_);
    bag.WriteBool(m::ResizeChild, resizeChild_, false);
    bag.WriteInt(m::Appearance, appearance_, 1);
    bag.WriteBool(m::PicVisible, picVisible_, false);
    bag.WriteBool(m::Locked, locked_, false);
}
