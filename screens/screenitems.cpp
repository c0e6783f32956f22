/*
 * Builds the widgets of a test screen from its records and takes them down again. An item is a
 * container, found by its item number, and for many kinds a display element inside it, found by
 * kind and number. Both come from fixed pools whose flags mark a number as taken, apart from
 * whether its widget exists yet. SetupDesignScreen builds item after item through
 * SetupScreenAddControl, TransferControls moves finished containers between the design and the
 * cycle surface, and UnloadItem gives an item's numbers back. The container itself carries the
 * kind and the element number, so unloading does not need the record.
 */
#include "screens/screenitems.h"

#include "screens/itemsetup.h"
#include "screens/elementlooks.h"
#include "screens/stripchartitem.h"

#include "common/olecolor.h"
#include "common/vberror.h"
#include "controls/plotvane/graph.h"
#include "controls/tessaro/containerdragsize.h"
#include "platform/display/car.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"

#include "common/clock.h"
#include "common/operation.h"

#include <QCoreApplication>
#include <QLabel>
#include <QtDebug>

namespace screens {

using records::ControlInfo;
using records::ControlKind;

namespace {

// On a container this property holds the item's kind as text, which UnloadItem reads back.
const char* const kTagProperty = "Tag";

// Runs one step of a build; a step that fails is skipped and the next one runs.
template <typename F>
void Step(F&& f) {
    // Only VbError and standard exceptions are swallowed; anything else passes through. What the
    // step did before it failed stays done, so work that must not be lost with a failure belongs
    // in a step of its own.
    try {
        f();
    } catch (const common::VbError&) {
    } catch (const std::exception&) {
    }
}

QSize Pixels(QSizeF twips) {
    return QSize(common::TwipsToPixels(twips.width()), common::TwipsToPixels(twips.height()));
}

QLabel* MakeLabel(Qt::Alignment align, const looks::Words& look) {
    auto* l = new QLabel(look.caption);
    l->setAlignment(align | Qt::AlignVCenter);
    QFont f(look.font);
    f.setPointSizeF(look.pointSize);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, common::OleToQColor(look.back));
    pal.setColor(QPalette::WindowText, common::OleToQColor(look.fore));
    l->setPalette(pal);
    // Without this the label would not paint its Window colour and would show its parent's
    // background.
    l->setAutoFillBackground(true);
    // The OLE numbers are kept as given beside the converted palette colours.
    l->setProperty("ForeColor", static_cast<uint>(look.fore));
    l->setProperty("BackColor", static_cast<uint>(look.back));
    return l;
}

// The range is 0 to 0 until the item's own setup. Only the style depends on the kind.
display::GTProgress* MakeBar(ControlKind kind) {
    auto* b = new display::GTProgress;
    b->setAppearance(looks::kBar.appearance);
    b->setBackColor(looks::kBar.back);
    b->setFloodColor(looks::kBar.flood);
    b->setForeColor(looks::kBar.fore);
    b->setOrientation(looks::kBar.orientation);
    b->setStyle(looks::BarStyle(kind));
    b->setCaption(QStringLiteral("50%"));
    b->setMin(0);
    b->setMax(0);
    b->setBorderStyle(0);
    return b;
}

display::NumLED* MakeReadout(ControlKind kind) {
    const looks::Readout& look = looks::ReadoutOf(kind);
    auto* n = new display::NumLED;
    n->setOnColor(look.digits);
    n->setBackColor(look.back);
    n->setDigits(look.digitCount);
    return n;
}

display::Car* MakeGauge() {
    const looks::Gauge& look = looks::kGauge;
    auto* c = new display::Car;
    // The index chooses which caption the next setCaption writes, so the pairs must stay in this
    // order: caption 0 is the gauge's title, caption 1 its unit.
    c->setCaptionIndex(0);
    c->setCaption(look.caption);
    c->setCaptionIndex(1);
    c->setCaption(look.unit);
    c->setScaleMin(look.scaleMin);
    c->setScaleMax(look.scaleMax);
    c->setWarningLimit(look.warning);
    c->setDangerLimit(look.danger);
    c->setTickStep(look.tickStep);
    c->setBackColor(look.back);
    return c;
}

// The widget comes back without a parent and belongs to the caller. Its class is tied to the kind:
// SetupScreenAddControl casts to that same class and uses the result unchecked, so the two
// switches must be changed together. Kinds without an element give null.
QWidget* MakeElement(ControlKind kind) {
    switch (kind) {
    case ControlKind::Car: return MakeGauge();
    case ControlKind::Text: {
        QLabel* l = MakeLabel(Qt::AlignRight, looks::kText);
        l->setProperty(kTagProperty, looks::kTextTag);
        return l;
    }
    case ControlKind::Label: return MakeLabel(Qt::AlignLeft, looks::kLabel);
    case ControlKind::LCD:
    case ControlKind::LED: return MakeReadout(kind);
    case ControlKind::Prog1:
    case ControlKind::Prog2:
    case ControlKind::Prog3: return MakeBar(kind);
    case ControlKind::RPMGraph: return new Graph;
    case ControlKind::StripChart: return new StripChartFrame;
    default: return nullptr;
    }
}

}  // namespace

ScreenItems::ScreenItems(ScreenState& state, QWidget* designSurface, QWidget* cycleSurface, QObject* parent)
    : QObject(parent), state_(state), design_(designSurface), cycle_(cycleSurface) {}

// Everything is deleted at once here and not left to the event loop.
ScreenItems::~ScreenItems() { UnloadAll(); }

void ScreenItems::Log(const QString& text) const {
    if (log_) log_(text);
    else qWarning().noquote() << text;
}

// Gives the row of a kind in elements_ and elementSlots_, or -1 for a kind without a display
// element. The callers take -1 as "no such element".
int ScreenItems::TableOf(ControlKind kind) const {
    switch (kind) {
    case ControlKind::Car: return 0;
    case ControlKind::Text: return 1;
    case ControlKind::LCD: return 2;
    case ControlKind::LED: return 3;
    case ControlKind::Label: return 4;
    case ControlKind::Prog1: return 5;
    case ControlKind::Prog2: return 6;
    case ControlKind::Prog3: return 7;
    case ControlKind::RPMGraph: return 8;
    case ControlKind::StripChart: return 9;
    default: return -1;
    }
}

// Sizes are in twips, of which 1440 make an inch. The default is the same 1515 by 1485 that a new
// container gets.
QSizeF ScreenItems::PrototypeSize(ControlKind kind) {
    switch (kind) {
    case ControlKind::Car: return {2790, 2175};
    case ControlKind::Text: case ControlKind::Label: return {1035, 360};
    case ControlKind::LCD: case ControlKind::LED: return {1950, 630};
    case ControlKind::StripChart: return {5190, 3960};
    case ControlKind::Prog1: case ControlKind::Prog2: case ControlKind::Prog3: return {1800, 435};
    case ControlKind::RPMGraph: return {1320, 1545};
    default: return {1515, 1485};
    }
}

// Widgets are stored under their own number, while the flags are stored one lower: item 1 is
// containers_[1] and containerSlots_[0]. Elements follow the same pattern. A number out of range
// gives null.
ContainerDragSize* ScreenItems::Container(int i) const {
    return i >= 1 && i <= kMaxControls ? containers_[static_cast<size_t>(i)].data() : nullptr;
}

QWidget* ScreenItems::Element(ControlKind kind, int c) const {
    const int t = TableOf(kind);
    if (t < 0 || c < 1 || c > kMaxElements) return nullptr;
    return elements_[static_cast<size_t>(t)][static_cast<size_t>(c)].data();
}

// A flag can be set before the widget exists, since NextContainerIndex takes a number without
// loading anything.
bool ScreenItems::ContainerSlotUsed(int i) const {
    return i >= 1 && i <= kMaxControls && containerSlots_[static_cast<size_t>(i - 1)];
}

bool ScreenItems::ElementSlotUsed(ControlKind kind, int c) const {
    const int t = TableOf(kind);
    return t >= 0 && c >= 1 && c <= kMaxElements && elementSlots_[static_cast<size_t>(t)][static_cast<size_t>(c - 1)];
}

// Takes the lowest free number at once, so two calls in a row give different numbers. 0 means that
// all are in use. SetupScreenAddControl accepts a container number already taken this way.
int ScreenItems::NextContainerIndex() {
    for (int i = 1; i <= kMaxControls; ++i) {
        if (!containerSlots_[static_cast<size_t>(i - 1)]) {
            containerSlots_[static_cast<size_t>(i - 1)] = true;
            return i;
        }
    }
    return 0;
}

// Works like NextContainerIndex, but each kind counts for itself: LCD 1 and LED 1 can exist side
// by side.
int ScreenItems::NextControlIndex(ControlKind kind) {
    const int t = TableOf(kind);
    if (t < 0) return 0;
    for (int c = 1; c <= kMaxElements; ++c) {
        bool& used = elementSlots_[static_cast<size_t>(t)][static_cast<size_t>(c - 1)];
        if (!used) {
            used = true;
            return c;
        }
    }
    return 0;
}

int ScreenItems::FreeContainerCount() const {
    int n = 0;
    for (bool used : containerSlots_) n += used ? 0 : 1;
    return n;
}

bool ScreenItems::HasFreeElement(ControlKind kind) const {
    const int t = TableOf(kind);
    if (t < 0) return false;
    for (bool used : elementSlots_[static_cast<size_t>(t)])
        if (!used) return true;
    return false;
}

// Asking again for the same number returns the container already there. It starts hidden and is
// shown once its item is built. The slot flag is left to the caller.
ContainerDragSize* ScreenItems::LoadContainer(int i) {
    if (i < 1 || i > kMaxControls) return nullptr;
    if (ContainerDragSize* existing = Container(i)) return existing;
    auto* c = new ContainerDragSize(design_);
    c->hide();
    c->setMinWidth(500);
    c->setAppearance(ContainerDragSize::ThreeD);
    c->SetExtent(1515, 1485);
    c->setBoarderSize(10);
    c->setProperty("Index", i);
    // Stored before the signal goes out, so a receiver can already find it through Container.
    containers_[static_cast<size_t>(i)] = c;
    emit containerLoaded(i, c);
    return c;
}

QWidget* ScreenItems::LoadElement(ControlKind kind, int c) {
    const int t = TableOf(kind);
    if (t < 0 || c < 1 || c > kMaxElements) return nullptr;
    auto& slot = elements_[static_cast<size_t>(t)][static_cast<size_t>(c)];
    if (slot) return slot.data();
    QWidget* w = MakeElement(kind);
    if (!w) return nullptr;
    w->setParent(design_);
    w->hide();
    w->resize(Pixels(PrototypeSize(kind)));
    w->setProperty("Index", c);
    slot = w;
    emit elementLoaded(kind, c, w);
    return w;
}

// The element number is noted on the container, because UnloadItem learns from there which element
// to free.
void ScreenItems::PlaceElement(ContainerDragSize* container, ControlKind kind, int c) {
    QWidget* w = Element(kind, c);
    if (!container || !w) return;
    w->setParent(container);
    w->move(0, 0);
    // Changing the parent hides a widget, so it has to be shown again.
    w->show();
    container->setChildIndex(c);
}

// Builds record index into a container. The container and element numbers used are written back to
// the record. An item that cannot be built has its ContainerInfoGood cleared, which makes
// TransferControls pass over it.
void ScreenItems::SetupScreenAddControl(int index) {
    if (index < 1 || index > state_.ActiveControls.Count()) return;
    ControlInfo& r = state_.ActiveControls(index);
    if (!state_.RebuildingScreen) ++state_.ControlCount;
    r.ContainerIndex = static_cast<int16_t>(index);
    const ControlKind kind = records::KindOf(r);
    const QString kindText = r.ChildType.Trimmed();
    if (index > kMaxControls) {
        Log(QStringLiteral("Screen item %1 (%2) dropped: beyond the %3 containers").arg(index).arg(kindText).arg(kMaxControls));
        r.ContainerInfoGood = false;
        return;
    }
    // A display element is taken once: a number outside the pool, or one already in use, gives the
    // item the lowest free element, and with none free the item is not built.
    int c = r.ChildIndex;
    if (records::HasDisplayElement(kind)) {
        const int t = TableOf(kind);
        // The range is tested first, so that a number of 0 never indexes the flags at -1. If two
        // LCD records both ask for element 3, the first gets it and the second gets the lowest
        // free one, such as 1.
        const bool fits = c >= 1 && c <= kMaxElements && !elementSlots_[static_cast<size_t>(t)][static_cast<size_t>(c - 1)];
        if (fits) {
            elementSlots_[static_cast<size_t>(t)][static_cast<size_t>(c - 1)] = true;
        } else {
            const int free = NextControlIndex(kind);
            if (free == 0) {
                Log(QStringLiteral("Screen item %1 (%2) dropped: no free display element").arg(index).arg(kindText));
                r.ContainerInfoGood = false;
                return;
            }
            Log(QStringLiteral("Screen item %1 (%2): element %3 taken, element %4 given").arg(index).arg(kindText).arg(c).arg(free));
            c = free;
            r.ChildIndex = static_cast<int16_t>(c);
        }
    }
    // The container is claimed only after an element was found, so a dropped item leaves no number
    // taken.
    containerSlots_[static_cast<size_t>(index - 1)] = true;
    ContainerDragSize* box = LoadContainer(index);
    // A step of its own: a border style that is refused does not keep the rest of the item from
    // being built.
    Step([&] { box->setAppearance(r.ContainerBorderStyle); });
    if (records::HasDisplayElement(kind)) {
        QWidget* w = LoadElement(kind, c);
        Step([&] {
            switch (kind) {
            case ControlKind::Car: SetupCarProperties(*qobject_cast<display::Car*>(w), r); break;
            case ControlKind::Text: SetupTextProperties(*qobject_cast<QLabel*>(w), r); break;
            case ControlKind::LCD:
            case ControlKind::LED: SetupLCDProperties(*qobject_cast<display::NumLED*>(w), r); break;
            case ControlKind::Label: SetupLabelProperties(*qobject_cast<QLabel*>(w), r); break;
            case ControlKind::Prog1:
            case ControlKind::Prog2:
            case ControlKind::Prog3: SetupProgProperties(*qobject_cast<display::GTProgress*>(w), r); break;
            case ControlKind::RPMGraph: SetupRPMGraphProperties(*qobject_cast<Graph*>(w), r, env_); break;
            case ControlKind::StripChart:
                // Set ahead of Setup, so it holds even when Setup fails, as the chart is placed on
                // the screen all the same.
                state_.StripChartOnScreen = true;
                qobject_cast<StripChartFrame*>(w)->Setup(r, env_);
                break;
            default: break;
            }
        });
        // Stands outside the step above: an element whose setup failed still appears, with
        // whatever was set before the failure.
        PlaceElement(box, kind, c);
    } else if (records::IsPictureKind(kind)) {
        Step([&] {
            // A visible picture also tells UnloadItem that this container has no display element
            // to free.
            box->setPicVisible(true);
            const auto [first, second] = ItemPictures(r, env_);
            box->setPictureState1(first);
            box->setPictureState2(second);
            box->setStateOfPicture(true);
        });
    }
    Step([&] { box->Move(r.Left, r.Top, r.Width, r.Height); });
    box->show();
    // Without the tag UnloadItem could not tell the kind, and the item's element would keep its
    // number.
    box->setProperty(kTagProperty, kindText);
    box->setResizeChild(true);
}

// Events are let through after each item, so handlers can run while the screen is only half built.
// LoadingControls is held by the scope for the whole loop and released by its destructor, also
// when the loop is left by an exception.
void ScreenItems::SetupDesignScreen() {
    const common::Operation work(common::OperationKind::FileWork);
    const common::Filling::Scope loading(state_.LoadingControls);
    for (int i = 1; i <= state_.NumberControls; ++i) {
        SetupScreenAddControl(i);
        common::DoEvents();
    }
}

// Moves the built items to the cycle surface and locks them, or back to the design surface and
// unlocks them. The widgets are kept, not rebuilt. The smaller of the two counts keeps the loop
// inside the records.
void ScreenItems::TransferControls(bool passToCycle) {
    const int n = std::min(state_.NumberControls, state_.ActiveControls.Count());
    for (int k = 1; k <= n; ++k) {
        const ControlInfo& r = state_.ActiveControls(k);
        if (!r.ContainerInfoGood) continue;
        ContainerDragSize* box = Container(r.ContainerIndex);
        if (!box) continue;
        QWidget* surface = passToCycle ? cycle_.data() : design_.data();
        if (surface && box->parentWidget() != surface) box->setParent(surface);
        box->setLocked(passToCycle);
        // A new parent puts a widget at its corner and hides it, so the place is taken from the
        // record again and the container is shown afterwards.
        Step([&] { box->Move(r.Left, r.Top, r.Width, r.Height); });
        box->show();
    }
}

namespace {
// An item may be unloaded from inside one of its own event handlers (a key on a gauge that deletes
// it): it is taken off the screen at once and freed once its events are done.
void Unload(QWidget* w, bool now) {
    // Deleting at once is only for callers that are not inside an event of the widget.
    if (now) {
        delete w;
        return;
    }
    w->hide();
    w->deleteLater();
}
}  // namespace

// The form for a single item uses the delayed way of freeing, so an item's own handler may call
// it.
bool ScreenItems::UnloadItem(int i) { return UnloadItem(i, false); }

// The element goes before its container, because the kind and the element number are read from the
// container. Returns false when no container is loaded under the number, and then changes nothing.
bool ScreenItems::UnloadItem(int i, bool now) {
    ContainerDragSize* box = Container(i);
    if (!box) return false;
    const ControlKind kind = records::KindOf(box->property(kTagProperty).toString());
    if (records::HasDisplayElement(kind) && !box->PicVisible()) {
        const int c = box->ChildIndex();
        const int t = TableOf(kind);
        if (c >= 1 && c <= kMaxElements) {
            elementSlots_[static_cast<size_t>(t)][static_cast<size_t>(c - 1)] = false;
            auto& slot = elements_[static_cast<size_t>(t)][static_cast<size_t>(c)];
            if (QWidget* w = slot.data()) Unload(w, now);
            // Cleared at once even if the widget is only freed later, so Element no longer finds
            // it and the number can get a new widget right away.
            slot = nullptr;
        }
        if (kind == ControlKind::StripChart) {
            bool another = false;
            // The removed chart has already left its slot, so only other charts are found and the
            // flag stays set just while one remains.
            for (int k = 1; k <= kMaxElements; ++k) another = another || Element(ControlKind::StripChart, k);
            state_.StripChartOnScreen = another;
        }
    }
    containers_[static_cast<size_t>(i)] = nullptr;
    Unload(box, now);
    containerSlots_[static_cast<size_t>(i - 1)] = false;
    return true;
}

void ScreenItems::UnloadAll() {
    for (int i = 1; i <= kMaxControls; ++i) UnloadItem(i, true);
    // Frees elements that were loaded but never placed in a container, which the loop above does
    // not reach.
    for (auto& table : elements_)
        for (auto& e : table) {
            delete e.data();
            e = nullptr;
        }
    // Also releases numbers that were taken without a widget being loaded for them.
    for (auto& table : elementSlots_) table.fill(false);
    containerSlots_.fill(false);
}

}  // namespace screens
