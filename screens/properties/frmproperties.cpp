/*
 * Runs the item properties dialog: the constructor builds the tabs, buttons, slider and timers,
 * and loading an item adds the page that suits its kind. Slider moves and timer ticks are passed
 * on to that page, which is null until loading succeeds. The page reports edits back through the
 * frame interface, and these marks are ignored while loading is set. Applying validates first,
 * then lets the page write into a copy of the record, puts the copy back and updates the item on
 * the screen. OK is an apply that also closes the dialog when it succeeds.
 */
#include "screens/properties/frmproperties.h"

#include "screens/properties/controlpage.h"
#include "screens/properties/gaugepage.h"
#include "screens/properties/labelpage.h"
#include "screens/properties/previewslider.h"
#include "screens/properties/rpmgraphpage.h"
#include "screens/properties/stripchartpage.h"

#include "common/aboutdialog.h"
#include "common/modal.h"
#include "common/olecolor.h"
#include "common/vberror.h"
#include "controls/tessaro/containerdragsize.h"
#include "platform/dialogs/dialogs.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>

namespace screens::properties {

using records::ControlInfo;
using records::ControlKind;

namespace {
using common::Px;

// Sizes here are in twips, and Px turns them into pixels: 210 twips become 14 pixels.
constexpr double kPanelLeft = 210, kPanelTop = 480, kPanelWidth = 5685, kPanelHeight = 3780;
// Panels not in use are moved this far to the left instead of being hidden; the dialog is only
// 6240 twips wide.
constexpr double kAside = -20000;
constexpr double kSliderWidth = 465, kSliderHeight = 3660;

// LoadItem uses the result without testing it, so a kind that passes its checks must have a case
// here.
std::unique_ptr<KindPage> MakePage(ControlKind kind, PropertiesFrame& frame) {
    switch (kind) {
    case ControlKind::Car: case ControlKind::LCD: case ControlKind::LED: case ControlKind::Prog1:
    case ControlKind::Prog2: case ControlKind::Prog3: case ControlKind::Text:
        return std::make_unique<GaugePage>(frame);
    case ControlKind::Label: return std::make_unique<LabelPage>(frame);
    case ControlKind::PilotLight: case ControlKind::PilotLightSql: case ControlKind::PilotLight3D:
    case ControlKind::PushButton: case ControlKind::Toggle:
        return std::make_unique<ControlPage>(frame);
    case ControlKind::RPMGraph: return std::make_unique<RPMGraphPage>(frame);
    case ControlKind::StripChart: return std::make_unique<StripChartPage>(frame);
    default: return nullptr;
    }
}
}  // namespace

frmProperties::frmProperties(ScreenState& state, ScreenItems& items, QWidget* parent)
    : QDialog(parent), state_(state), items_(items) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(Px(6240), Px(5295));
    // The layout is in twips for the classic 8-point dialog font.
    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(8);
    setFont(small);
    tabsProperties = new QTabBar(this);
    tabsProperties->addTab(QStringLiteral("General"));
    tabsProperties->addTab(QStringLiteral("Special"));
    tabsProperties->addTab(QStringLiteral("Preview"));
    tabsProperties->setTabToolTip(0, QStringLiteral("Set General Properties Value"));
    tabsProperties->setTabToolTip(1, QStringLiteral("Set Special Properties"));
    tabsProperties->setTabToolTip(2, QStringLiteral("Show Control with New Properties"));
    tabsProperties->setGeometry(Px(105), Px(105), Px(5895), Px(375));
    tabsProperties->setExpanding(false);
    for (size_t i = 0; i < picProperties.size(); ++i) {
        picProperties[i] = new QWidget(this);
        picProperties[i]->setGeometry(Px(kAside), Px(kPanelTop), Px(kPanelWidth), Px(kPanelHeight));
        // A disabled panel takes no keyboard focus, so Tab cannot lead into fields that are parked
        // out of view.
        picProperties[i]->setEnabled(false);
    }
    // Created before any page, as a child of the Preview panel, so LoadItem finds something on
    // that tab even if a page adds nothing to it.
    slider_ = new PreviewSlider(picProperties[2]);
    slider_->setGeometry(Px(kPanelWidth - kSliderWidth), 0, Px(kSliderWidth), Px(kSliderHeight));
    connect(slider_, &PreviewSlider::Scroll, this, [this](int v) {
        if (page_) page_->SliderScrolled(v);
    });

    const auto button = [this](const QString& caption, double left) {
        auto* b = new QPushButton(caption, this);
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
        // one of them.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setGeometry(Px(left), Px(4455), Px(1095), Px(375));
        return b;
    };
    btnOk = button(QStringLiteral("OK"), 2490);
    btnCancel = button(QStringLiteral("Cancel"), 3720);
    btnApply = button(QStringLiteral("Apply"), 4920);
    btnApply->setEnabled(false);
    // A refused value makes ApplyChanges return false, so the dialog stays open with what was
    // typed.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (ApplyChanges()) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, [this] { ApplyChanges(); });

    connect(tabsProperties, &QTabBar::currentChanged, this, &frmProperties::SelectTab);
    auto* nextTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    nextTab->setContext(Qt::WindowShortcut);
    connect(nextTab, &QShortcut::activated, this,
            [this] {
                const int n = tabsProperties->count();
                // Walks round the tabs until it finds a visible one. With Special hidden, index 0
                // tries 1, skips it and selects 2; from 2 it wraps to 0. Coming back to the start
                // ends the loop, so a lone visible tab stays selected.
                for (int t = (tabsProperties->currentIndex() + 1) % n; t != tabsProperties->currentIndex(); t = (t + 1) % n)
                    if (tabsProperties->isTabVisible(t)) {
                        tabsProperties->setCurrentIndex(t);
                        return;
                    }
            });

    tmrFlash = new QTimer(this);
    // The timers are only set up here; LoadItem starts the ones its page asks for.
    tmrFlash->setInterval(500);
    connect(tmrFlash, &QTimer::timeout, this, [this] {
        if (page_) page_->FlashTick();
    });
    tmrStripChart = new QTimer(this);
    tmrStripChart->setInterval(1);
    connect(tmrStripChart, &QTimer::timeout, this, [this] {
        if (page_) page_->StripTick();
    });
}

frmProperties::~frmProperties() = default;

// Moves the panels but not the tab bar, whose currentChanged signal normally leads here. LoadItem
// calls it directly because the bar already stands at 0 and would send no signal.
void frmProperties::SelectTab(int selected) {
    for (int i = 0; i < static_cast<int>(picProperties.size()); ++i) {
        QWidget* panel = picProperties[static_cast<size_t>(i)];
        panel->move(Px(i == selected ? kPanelLeft : kAside), Px(kPanelTop));
        panel->setEnabled(i == selected);
    }
}

bool frmProperties::LoadItem(const QString& editControlType, int editControlIndex) {
    // Only an item that exists: its record, its container, and its display element where its kind has one.
    const ControlKind kind = records::KindOf(editControlType);
    // A dialog loads one item in its life: once there is a page, another call is refused.
    if (kind == ControlKind::Unknown || page_) return false;
    // Item indexes start at 1, so 0 is out of range.
    if (editControlIndex < 1 || editControlIndex > state_.WorkingControls.Count()) return false;
    const ControlInfo& record = state_.WorkingControls(editControlIndex);
    if (records::KindOf(record) != kind) return false;
    ContainerDragSize* box = items_.Container(editControlIndex);
    if (!box) return false;
    if (records::HasDisplayElement(kind) && !items_.Element(kind, box->ChildIndex())) return false;

    kind_ = editControlType;
    index_ = editControlIndex;
    // Set before the page is built and filled, because filling widgets sends the same change
    // signals as editing and would enable Apply on an untouched dialog. It is lifted only after
    // the change marks have been cleared.
    loading_ = true;
    common::CenterForm(this);
    SelectTab(0);
    page_ = MakePage(kind, *this);
    // Has to come before the tabs are shown or hidden, since that choice looks at the widgets the
    // page has put on each panel.
    page_->Build(picProperties[0], picProperties[1], picProperties[2]);
    // A tab with nothing on it is not offered.
    for (int t = 0; t < tabsProperties->count(); ++t)
        tabsProperties->setTabVisible(t, !picProperties[static_cast<size_t>(t)]->findChildren<QWidget*>().isEmpty());
    slider_->move(picProperties[2]->width() - slider_->width(), 0);
    const ControlInfo copy = record;
    page_->Load(copy);
    page_->AfterLoad();
    if (page_->UsesFlashTimer()) tmrFlash->start();
    if (page_->UsesStripTimer()) tmrStripChart->start();
    changed_ = false;
    btnApply->setEnabled(false);
    loading_ = false;
    setWindowTitle(records::KindCaption(kind) + QStringLiteral(" Properties"));
    return true;
}

// LoadItem started the timers, and they are stopped here however the dialog was closed, so a
// closed dialog that still exists no longer ticks.
int frmProperties::ShowModal() {
    const int result = common::ExecModal(*this);
    tmrFlash->stop();
    tmrStripChart->stop();
    return result;
}

void frmProperties::MarkChanged() {
    if (loading_) return;
    changed_ = true;
    btnApply->setEnabled(true);
}

// Looks the item up afresh at each apply instead of keeping pointers from loading. The box may be
// null, and the element is null for a kind that has none.
LiveItem frmProperties::FindLiveItem() const {
    LiveItem live;
    live.box = items_.Container(index_);
    const ControlKind kind = records::KindOf(kind_);
    if (live.box && records::HasDisplayElement(kind)) live.element = items_.Element(kind, live.box->ChildIndex());
    return live;
}

bool frmProperties::ApplyChanges() {
    if (!page_ || index_ < 1 || index_ > state_.WorkingControls.Count()) return false;
    // Nothing has been written at this point, so returning on a problem leaves both the record and
    // the screen as they were.
    const QString problem = page_->Validate();
    if (!problem.isEmpty()) {
        dialogs::MsgBox(problem, dialogs::vbExclamation, windowTitle());
        return false;
    }
    // The page writes into a copy that starts from the stored record, so fields it does not set
    // keep their values.
    ControlInfo r = state_.WorkingControls(index_);
    page_->Store(r);
    // Stored before the live update, so the settings survive if that update throws.
    state_.WorkingControls(index_) = r;
    try {
        page_->ApplyLive(r, FindLiveItem());
    } catch (const common::VbError&) {
        // The record holds the settings; the item shows them at its next build.
    }
    if (!loading_) {
        changed_ = false;
        btnApply->setEnabled(false);
    }
    // Reached even when the live update threw, because the record has changed by then.
    state_.ScreenSetupChanged = true;
    return true;
}

void frmProperties::keyPressEvent(QKeyEvent* e) {
    // Enter presses no button; Esc cancels.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(e);
}

void frmProperties::closeEvent(QCloseEvent* e) {
    // The close box counts as Cancel.
    e->accept();
    reject();
}

// True means that the dialog was opened, whether it ended with OK or Cancel; a successful apply
// shows in the state's ScreenSetupChanged.
bool ShowItemProperties(ScreenState& state, ScreenItems& items, const QString& kind, int index, QWidget* parent) {
    frmProperties dialog(state, items, parent);
    if (!dialog.LoadItem(kind, index)) return false;
    dialog.ShowModal();
    return true;
}

}  // namespace screens::properties
