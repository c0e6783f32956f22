/*
 * Puts a new item on the screen: a box, for some kinds a display element inside it, and a record
 * in WorkingControls that has to agree with both. A drop clears the paste state, so AddControl
 * fills the record through Defaults; a paste goes through CopyFromSource and PushSettings instead.
 * AddControl tests its limits before it changes anything, then places the box and writes the
 * resulting place and size back to the record. AddClear may afterwards move the box off its
 * neighbours, and TellRefused repeats the limit tests to word the message. Places and sizes are in
 * twips, while the design surface measures in pixels.
 */
#include "screens/additem.h"

#include "screens/elementlooks.h"
#include "screens/itemsetup.h"
#include "screens/stripchartitem.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "controls/plotvane/graph.h"
#include "controls/tessaro/containerdragsize.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/car.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"
#include "platform/display/strip.h"

#include <QLabel>

#include <algorithm>
#include <cmath>
#include <limits>

namespace screens {

using records::ControlInfo;
using records::ControlKind;

namespace {

// Red is the low byte and blue the third, the reverse of the usual RGB notation: 0x000000FF is
// red, and 0x0000FFFF, red with green, is yellow.
constexpr int32_t kYellow = 0x0000FFFF, kRed = 0x000000FF, kGreen = 0x0000FF00, kBlue = 0x00FF0000, kDarkRed = 0x80;

// The two pictures a new light, button or toggle shows.
std::pair<const char*, const char*> Pictures(ControlKind kind) {
    // AddControl shows these pictures on the box and Defaults stores the same pair in the record,
    // so both have to come from here. The default case serves the push button.
    switch (kind) {
    case ControlKind::Toggle: return {"ToggleL.bmp", "ToggleR.bmp"};
    case ControlKind::PilotLight: return {"Lt1.bmp", "Lt2.bmp"};
    case ControlKind::PilotLightSql: return {"SqLt1.bmp", "SqLt2.bmp"};
    case ControlKind::PilotLight3D: return {"Pl1.bmp", "Pl2.bmp"};
    default: return {"Pb1U.bmp", "Pb1D.bmp"};
    }
}

// The arguments run in rising order along the scale, not in the pairs low/high. The signal choice
// and the alarm actions are reset too, so a caller that wants another signal sets it after this
// call.
void Bands(ControlInfo& r, int32_t low, int32_t lowAlarm, int32_t highAlarm, int32_t high) {
    r.LowValue = low;
    r.LowAlarm = lowAlarm;
    r.HighAlarm = highAlarm;
    r.HighValue = high;
    r.LowAlarmAction = r.HighAlarmAction = 0;
    r.Signal = r.Type = r.Voltage = 0;
    r.Invert = 0;
}

// A value's or a label's font and colours.
void Words(ControlInfo& r, const looks::Words& look) {
    r.BackColor = static_cast<int32_t>(look.back);
    r.ForeColor = static_cast<int32_t>(look.fore);
    r.FontName = look.font;
    r.FontSize = static_cast<float>(look.pointSize);
    r.FontBold = false;
    r.FontItalic = false;
}

}  // namespace

QString ItemAdder::PasteToolTip(const ControlInfo& r) {
    const ControlKind kind = records::KindOf(r);
    if (records::IsPictureKind(kind)) {
        // For the picture kinds the channel is counted from signal 6, so signal 9 reads as channel
        // 3; below 6 the tooltip is just "0".
        if (r.Signal < 6) return QStringLiteral("0");
        return QStringLiteral("Channel: %1 - Low Value: %2 - Low Alarm: %3 - High Alarm: %4 - High Value: %5")
            .arg(r.Signal - 6).arg(r.LowValue).arg(r.LowAlarm).arg(r.HighAlarm).arg(r.HighValue);
    }
    // Signals outside 0 to 15 have no name to look up. The dash goes in with the name, so a
    // nameless signal shows the value text alone.
    const QString name = r.Signal >= 0 && r.Signal <= 15 ? SignalToolTipName(r.Signal) : QString();
    return (name.isEmpty() ? QString() : name + QStringLiteral(" - ")) + ValueToolTip(r);
}

void ItemAdder::DropKind(const QString& kindText, float x, float y) {
    state_.ScreenSetupChanged = true;
    const ControlKind kind = records::KindOf(kindText);
    // These two kinds are limited to one per screen: slot 1 in use means there is one already, and
    // the drop ends without a message and with the paste state kept.
    if ((kind == ControlKind::RPMGraph || kind == ControlKind::StripChart) && items_.ElementSlotUsed(kind, 1)) return;
    // With this cleared Pasting() is false, which makes AddControl take the kind's defaults. A
    // drop therefore also discards what was cut or copied before.
    paste_.PasteAvailable = false;
    paste_.CopiedControlIndex = 0;
    paste_.copied.reset();
    if (!AddClear(kindText, x, y)) TellRefused(kindText);
}

QPointF FreePlace(QPointF wanted, QSizeF size, const std::vector<QRectF>& others, QSizeF room) {
    const bool bounded = room.width() > 0 && room.height() > 0;
    // The largest left and top at which the item is still wholly inside. Without a room they are
    // as large as a double goes, so the same clamping and filtering serve both cases.
    const double maxLeft = bounded ? room.width() - size.width() : std::numeric_limits<double>::max();
    const double maxTop = bounded ? room.height() - size.height() : std::numeric_limits<double>::max();
    // Has to come before the clamp, which requires an upper bound not below its lower bound of 0.
    if (maxLeft < 0 || maxTop < 0) return wanted;
    wanted = {std::clamp(wanted.x(), 0.0, maxLeft), std::clamp(wanted.y(), 0.0, maxTop)};
    // QRectF::intersects is false for rectangles that share just an edge, which is what lets items
    // touch and makes a neighbour's edge a usable place.
    const auto covers = [&](double left, double top) {
        const QRectF r(left, top, size.width(), size.height());
        return std::any_of(others.begin(), others.end(), [&](const QRectF& o) { return r.intersects(o); });
    };
    if (!covers(wanted.x(), wanted.y())) return wanted;
    // The nearest free place has each side either where it was wanted, at a bound, or against the edge
    // of another item: those are the places to try, nearest first.
    std::vector<double> lefts{wanted.x(), 0}, tops{wanted.y(), 0};
    if (bounded) {
        lefts.push_back(maxLeft);
        tops.push_back(maxTop);
    }
    // Along each axis the item can start where the other ends, or end where the other starts. For
    // an item 20 x 10 wanted at (10, 0) over another of 40 x 10 at (0, 0), this adds lefts 40 and
    // -20 and tops 10 and -10.
    for (const QRectF& o : others) {
        lefts.insert(lefts.end(), {o.right(), o.left() - size.width()});
        tops.insert(tops.end(), {o.bottom(), o.top() - size.height()});
    }
    // Drops places outside the room, then sorts, because unique removes equal values just when
    // they are neighbours. In the example above lefts 0, 10 and 40 and tops 0 and 10 remain; the
    // nearest free pair is (10, 10), directly below.
    const auto keep = [](std::vector<double>& v, double most) {
        v.erase(std::remove_if(v.begin(), v.end(), [&](double a) { return a < 0 || a > most; }), v.end());
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    keep(lefts, maxLeft);
    keep(tops, maxTop);
    struct Place {
        double distance, left, top;
    };
    // Every left is paired with every top. With n other items that is up to (2n + 3) squared
    // places, each tested against up to n rectangles, so the cost grows quickly with the number of
    // items.
    std::vector<Place> places;
    places.reserve(lefts.size() * tops.size());
    for (double left : lefts)
        for (double top : tops)
            places.push_back({std::hypot(left - wanted.x(), top - wanted.y()), left, top});
    // Ties go to the higher place, then to the one further left, so equal distances give the same
    // answer on each run. With free places 20 to the right and 20 below, the right one wins.
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.distance != b.distance ? a.distance < b.distance : (a.top != b.top ? a.top < b.top : a.left < b.left);
    });
    for (const Place& p : places)
        if (!covers(p.left, p.top)) return {p.left, p.top};
    return wanted;
}

bool ItemAdder::AddClear(const QString& kindText, float x, float y) {
    // On a refusal added_ is null, so PlaceClear must not be reached.
    if (!AddControl(kindText, x, y)) return false;
    PlaceClear(added_);
    return true;
}

void ItemAdder::PlaceClear(ContainerDragSize* box) {
    QWidget* pane = box->parentWidget();
    std::vector<QRectF> others;
    // Containers are numbered from 1. Boxes in another parent are passed over because their
    // coordinates have a different origin, and isVisibleTo asks about visibility within the pane,
    // so it works even while the pane itself is not shown.
    for (int i = 1; i <= state_.ControlCount && i <= kMaxControls; ++i) {
        const ContainerDragSize* other = items_.Container(i);
        if (other && other != box && other->parentWidget() == pane && other->isVisibleTo(pane))
            others.emplace_back(other->Left(), other->Top(), other->Width(), other->Height());
    }
    // The room stays empty when the box lies in something other than the design surface; FreePlace
    // then sets no right or bottom bound.
    QSizeF room;
    if (const QWidget* surface = items_.DesignSurface(); surface && surface == pane)
        room = QSizeF(common::PixelsToTwips(surface->width()), common::PixelsToTwips(surface->height()));
    const QPointF at = FreePlace(QPointF(box->Left(), box->Top()), QSizeF(box->Width(), box->Height()), others, room);
    // An unchanged place means either that it was free or that no free place exists; in both cases
    // the item stays.
    if (at == QPointF(box->Left(), box->Top())) return;
    box->Move(static_cast<float>(at.x()), static_cast<float>(at.y()));
    // AddControl has already stored the earlier place in the record, so a move has to be repeated
    // there or the record and the box would disagree.
    const int i = box->property("Index").toInt();
    if (i < 1 || i > state_.WorkingControls.Count()) return;
    state_.WorkingControls(i).Left = box->Left();
    state_.WorkingControls(i).Top = box->Top();
}

void ItemAdder::TellRefused(const QString& kindText) {
    // The limit the add ran into, below the classic first line.
    const ControlKind kind = records::KindOf(kindText);
    // A refused add changes no counts, so asking the same questions here, in AddControl's order,
    // finds the limit that stopped it. An unknown kind matches neither test and gets the first
    // line alone.
    QString text = QStringLiteral("Error Load Control!");
    if (kind != ControlKind::Unknown && (state_.ControlCount + 1 > kMaxControls || items_.FreeContainerCount() == 0))
        text += QStringLiteral("\r\nA screen holds at most %1 items (deleted ones count until the screen is saved).")
                    .arg(kMaxControls);
    else if (records::HasDisplayElement(kind) && !items_.HasFreeElement(kind))
        text += QStringLiteral("\r\nA screen holds at most %1 items of the kind %2.").arg(kMaxElements).arg(kindText);
    dialogs::MsgBox(text, dialogs::vbOKOnly + dialogs::vbCritical, dialogs::AppTitle());
}

// The element must be of the class that belongs to the kind, as the casts below are used without a
// test. It is null for the kinds of the default case, which work on the record alone.
void ItemAdder::Defaults(ControlKind kind, QWidget* w, ControlInfo& r) {
    const ScreenEnv& env = items_.Env();
    switch (kind) {
    case ControlKind::Car: {
        const looks::Gauge& look = looks::kGauge;
        r.GaugeType = static_cast<int16_t>(look.gaugeType);
        r.ShowWarning = look.showWarning;
        r.ShowDanger = look.showDanger;
        r.Description = look.caption;
        r.Unit = look.unit;
        r.BackColor = static_cast<int32_t>(look.back);
        Bands(r, look.scaleMin, look.warning, look.danger, look.scaleMax);
        r.Delta = look.tickStep;
        r.LowAlarmColor = kYellow;
        r.NormalColor = kYellow;
        r.HighAlarmColor = kRed;
        break;
    }
    case ControlKind::Text: {
        r.Description = looks::kTextTag;
        Bands(r, 0, 6, 8, 10);
        r.LowAlarmColor = kYellow;
        r.NormalColor = kGreen;
        r.HighAlarmColor = kRed;
        Words(r, looks::kText);
        break;
    }
    case ControlKind::Label:
        r.Description = looks::kLabel.caption;
        Words(r, looks::kLabel);
        break;
    case ControlKind::LCD: case ControlKind::LED: {
        const looks::Readout& look = looks::ReadoutOf(kind);
        r.Description = QStringLiteral("LCD");
        Bands(r, 0, 8000, 9000, 10000);
        r.LowAlarmColor = kGreen;
        r.NormalColor = static_cast<int32_t>(look.digits);
        r.HighAlarmColor = kRed;
        r.BackColor = static_cast<int32_t>(look.back);
        break;
    }
    case ControlKind::Prog1: case ControlKind::Prog2: case ControlKind::Prog3: {
        const looks::Bar& look = looks::kBar;
        r.Description = QStringLiteral("Progress Bar");
        Bands(r, 0, 3000, 7000, 10000);
        r.LowAlarmColor = kYellow;
        r.NormalColor = kBlue;
        r.HighAlarmColor = kRed;
        // The bar's background is its record's fore and back colour, so the new bar shows at once what
        // the record will bring back when the screen is read again.
        r.ForeColor = r.BackColor = static_cast<int32_t>(look.back);
        r.FloodColor = static_cast<int32_t>(look.flood);
        r.Orientation = static_cast<int16_t>(look.orientation);
        r.Style = static_cast<int16_t>(looks::BarStyle(kind));
        r.Appearance = static_cast<int16_t>(look.appearance);
        r.PictureState1 = QString();
        r.PictureState2 = QString();
        // Reads the record, so it follows the last field set above.
        SetupProgProperties(*qobject_cast<display::GTProgress*>(w), r);
        break;
    }
    case ControlKind::RPMGraph: {
        // The horizontal axis runs from 0 to the number of steps, one data point per step, and the
        // vertical axis up to the environment's maximum RPM.
        const int n = env.numberOfSteps;
        r.NumDataSets = 1;
        r.NumDataPoints = n;
        r.DataSetNumber = 1;
        r.BackColor = 0;
        r.Appearance = 0;
        r.Style = 1;
        r.DataRevColor = 0xFFFFFF;
        r.DataSetColor(1) = kRed;
        r.DataSetLineWidth(1) = 1;
        r.DataSetLineStyle(1) = 0;
        r.DataSetStyle(1) = 0;
        r.NumXGridLines = 9;
        r.NumYGridLines = 9;
        r.DataPointNumber = 1;
        r.DrawXGrid = false;
        r.DrawYGrid = true;
        r.XGridColor = r.YGridColor = 0xFFFFFF;
        r.XMin = 0;
        r.XMax = n;
        r.YMax = env.maxRPM;
        r.YMin = 0;
        auto& g = *qobject_cast<Graph*>(w);
        ScreenEnv graphEnv = env;
        SetupRPMGraphProperties(g, r, graphEnv);
        g.setXmax(static_cast<float>(r.XMax));
        // Looping is turned on when there is more than one cycle to draw. The drawing itself is
        // left to AddControl, which calls DrawGraph after this for new and pasted graphs alike.
        g.setLoopGraph(env.numberOfCycles > 1);
        break;
    }
    case ControlKind::StripChart: {
        r.Description = looks::kStripCaption;
        r.TrackYTicColor = r.TrackXTicColor = r.XGridColor = static_cast<int32_t>(display::Strip::kDefaultGridColor);
        r.TrackBackPicture = ImagePath(env, QStringLiteral("MorvanelStripChart.bmp"));
        r.TrackXTics = r.TrackYTics = static_cast<int16_t>(display::Strip::kDefaultTics);
        auto& frame = *qobject_cast<StripChartFrame*>(w);
        frame.Chart()->LoadBackgroundPicture(r.TrackBackPicture.Trimmed());
        r.NumSignals = 1;
        // All 14 data sets get usable values although NumSignals is 1. Sets count from 1 and
        // signals from 0, so set 1 takes signal 0 and set 14 takes signal 13.
        for (int j = 1; j <= 14; ++j) {
            r.DataSetDescription(j) = QStringLiteral("Signal %1").arg(j);
            r.DataSetSignal(j) = static_cast<int16_t>(j - 1);
            r.DataSetColor(j) = kRed;
            r.DataSetLineWidth(j) = 1;
            r.DataSetHigh(j) = 10.0f;
        }
        // As the saved screen builds it: scale labels and the title of data set 1.
        frame.Setup(r, env);
        break;
    }
    default: {  // lights, buttons, toggles
        r.Description = QStringLiteral("Control");
        r.Signal = 0;
        r.LowAlarmColor = kYellow;
        r.NormalColor = kDarkRed;
        r.HighAlarmColor = kRed;
        // The low alarm's off colour is its on colour at about half strength: 0x00008080 against
        // 0x0000FFFF.
        r.LowAlarmColorOff = 0x00008080;
        r.NormalColorOff = 0x00008000;
        r.HighAlarmColorOff = kDarkRed;
        r.AlarmWhen = 0;
        r.OnColor = r.ButtonColor = kDarkRed;
        r.Behavior0 = r.Behavior1 = r.Behavior2 = 0;
        const auto [first, second] = Pictures(kind);
        r.PictureState1 = ImagePath(env, QLatin1String(first));
        r.PictureState2 = ImagePath(env, QLatin1String(second));
        break;
    }
    }
}

// Carries a finished record over to what is on screen, for pastes; new items are handled in
// Defaults. For the picture kinds w is null, so both the pictures and the tooltip go to the box.
void ItemAdder::PushSettings(ControlKind kind, QWidget* w, ContainerDragSize* box, const ControlInfo& r) {
    switch (kind) {
    case ControlKind::Car: SetupCarProperties(*qobject_cast<display::Car*>(w), r); break;
    case ControlKind::Prog1: case ControlKind::Prog2: case ControlKind::Prog3:
        SetupProgProperties(*qobject_cast<display::GTProgress*>(w), r);
        break;
    case ControlKind::LCD: case ControlKind::LED: SetupLCDProperties(*qobject_cast<display::NumLED*>(w), r); break;
    case ControlKind::Text:
        SetupTextProperties(*qobject_cast<QLabel*>(w), r);
        // Set after the properties, so that a pasted value starts from "0" whatever text the setup
        // left.
        qobject_cast<QLabel*>(w)->setText(QStringLiteral("0"));
        break;
    case ControlKind::Label: SetupLabelProperties(*qobject_cast<QLabel*>(w), r); break;
    case ControlKind::RPMGraph: SetupRPMGraphProperties(*qobject_cast<Graph*>(w), r, items_.Env()); break;
    case ControlKind::StripChart: qobject_cast<StripChartFrame*>(w)->Setup(r, items_.Env()); break;
    default:
        if (records::IsPictureKind(kind)) {
            const auto [first, second] = ItemPictures(r, items_.Env());
            box->setPictureState1(first);
            box->setPictureState2(second);
        }
        break;
    }
    // Labels, graphs and strip charts show no tooltip.
    if (kind == ControlKind::Label || kind == ControlKind::RPMGraph || kind == ControlKind::StripChart) return;
    (records::IsPictureKind(kind) ? static_cast<QWidget*>(box) : w)->setToolTip(PasteToolTip(r));
}

// The whole record is copied, including the source's place, size and index numbers. AddControl
// overwrites those at its end, so until then the record still describes the source.
void ItemAdder::CopyFromSource(ControlKind kind, QWidget* w, ContainerDragSize* box, int index) {
    // The item saved at the cut or copy is preferred because it does not depend on the source
    // still being there.
    if (const std::optional<CopiedItem>& item = paste_.copied) {
        state_.WorkingControls(index) = item->record;
        PushSettings(kind, w, box, state_.WorkingControls(index));
        box->setHeight(item->height);
        box->setWidth(item->width);
        box->setAppearance(item->appearance);
        return;
    }
    // With no saved item the live record is used. An index outside the records leaves the new
    // record as it was, and a source without a container leaves the new box at its own size.
    const int source = paste_.CopiedControlIndex;
    if (source >= 1 && source <= state_.WorkingControls.Count()) state_.WorkingControls(index) = state_.WorkingControls(source);
    PushSettings(kind, w, box, state_.WorkingControls(index));
    if (ContainerDragSize* from = items_.Container(source)) {
        box->setHeight(from->Height());
        box->setWidth(from->Width());
        box->setAppearance(from->Appearance());
    }
}

bool ItemAdder::AddControl(const QString& kindText, float x, float y) {
    // Cleared before the first test, so that Added() does not return the previous item after a
    // refusal.
    added_ = nullptr;
    const ControlKind kind = records::KindOf(kindText);
    if (kind == ControlKind::Unknown) return false;
    // This and the next two tests must stay ahead of the first change below, since nothing later
    // undoes the count, the container or the element.
    if (state_.ControlCount + 1 > kMaxControls) return false;
    if (items_.FreeContainerCount() == 0) return false;
    if (records::HasDisplayElement(kind) && !items_.HasFreeElement(kind)) return false;

    ++state_.ControlCount;
    state_.NumberControls = state_.ControlCount;
    const int i = items_.NextContainerIndex();
    ContainerDragSize* box = items_.LoadContainer(i);
    // The records must reach index i, which can differ from the count. The reference r is taken
    // after the resize, as one taken before might not survive it.
    state_.WorkingControls.Resize(std::max(state_.ControlCount, i));
    ControlInfo& r = state_.WorkingControls(i);
    const bool copy = Pasting();
    int c = 0;
    QWidget* element = nullptr;
    if (records::HasDisplayElement(kind)) {
        c = items_.NextControlIndex(kind);
        element = items_.LoadElement(kind, c);
        // The record is filled before the element goes into the box, and a paste also gives the
        // box its size here.
        if (copy) CopyFromSource(kind, element, box, i);
        else Defaults(kind, element, r);
        if (kind == ControlKind::StripChart) state_.StripChartOnScreen = true;
        if (kind == ControlKind::RPMGraph) qobject_cast<Graph*>(element)->DrawGraph();
        items_.PlaceElement(box, kind, c);
        // A new box is the kind's prototype size plus room for handles and border on both sides
        // and 40 twips more. A handle of 90 twips and a BoarderSize of 15 give 180 + 30 + 40 = 250
        // twips extra each way. A paste keeps the size copied from its source.
        if (!Pasting()) {
            const QSizeF proto = ScreenItems::PrototypeSize(kind);
            const double hx = common::PixelsToTwips(box->HandleSize());
            const double margin = 2 * hx + 2 * box->BoarderSize() + 40;
            box->SetExtent(static_cast<float>(proto.width() + margin), static_cast<float>(proto.height() + margin));
        }
    } else {
        // These kinds have no element of their own: the box draws the pictures. A paste then
        // replaces this starting pair through PushSettings.
        const auto [first, second] = Pictures(kind);
        box->setPicVisible(true);
        box->setPictureState1(ImagePath(items_.Env(), QLatin1String(first)));
        box->setPictureState2(ImagePath(items_.Env(), QLatin1String(second)));
        if (kind == ControlKind::PushButton) box->setStateOfPicture(true);
        if (copy) CopyFromSource(kind, nullptr, box, i);
        else Defaults(kind, nullptr, r);
    }
    // Centres the box on the point, which needs its final size. A box of 1000 x 600 dropped at
    // (3000, 2000) goes to (2500, 1700); dropped at (300, 2000) its left would be -200, so both
    // coordinates fall back and its corner lands on the point itself.
    float left = x - box->Width() / 2;
    float top = y - box->Height() / 2;
    if (left < 0 || top < 0) {
        left = x;
        top = y;
    }
    // The item stays on the design surface: one dropped near its right or bottom edge is moved in.
    if (const QWidget* surface = items_.DesignSurface(); surface && surface->width() > 0 && surface->height() > 0) {
        // On a surface 6000 twips wide a box of 1000 can start at 5000 at most. For a box wider
        // than the surface this is negative, and the outer max then puts it at 0.
        const float maxLeft = static_cast<float>(common::PixelsToTwips(surface->width())) - box->Width();
        const float maxTop = static_cast<float>(common::PixelsToTwips(surface->height())) - box->Height();
        left = std::max(0.0f, std::min(left, maxLeft));
        top = std::max(0.0f, std::min(top, maxTop));
    }
    // A place is a whole number of twips (half a width would leave half a twip).
    box->Move(static_cast<float>(vb::RoundHalfEven(left)), static_cast<float>(vb::RoundHalfEven(top)));
    box->show();
    box->setProperty("Tag", records::KindText(kind));
    box->setResizeChild(true);
    box->raise();
    // Place and size are read back from the box, not from left and top, so the record holds what
    // the box took on after rounding. This also replaces the source's values in a pasted record.
    ControlInfo& rec = state_.WorkingControls(i);
    rec.ContainerInfoGood = true;
    rec.Left = box->Left();
    rec.Top = box->Top();
    rec.Width = box->Width();
    rec.Height = box->Height();
    rec.ChildType = records::KindText(kind);
    // Stays 0 for the picture kinds, which take no display element.
    rec.ChildIndex = static_cast<int16_t>(c);
    rec.ContainerIndex = static_cast<int16_t>(i);
    rec.ContainerBorderStyle = static_cast<int16_t>(box->Appearance());
    added_ = box;
    // Every item that reaches the screen (a drop, a paste) is a change the leave, Open and Exit questions know.
    state_.ScreenSetupChanged = true;
    return true;
}

}  // namespace screens
