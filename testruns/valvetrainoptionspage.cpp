/*
 * Builds the valve train options page on a host widget and keeps a working record, Edit, in step
 * with its controls. SetupValveTrainConfigurations copies the current configuration into Edit and
 * the controls with LoadingControls raised, so that the change handlers do not store what is
 * merely being shown. After that an operator's change goes from the control's handler into Edit
 * and on to MarkChanged. Line widths take a longer way: typing marks the change, and the number is
 * stored once the entry is finished or StoreLineWidths runs. Colours and the host's resizing come
 * in through eventFilter.
 */
#include "testruns/valvetrainoptionspage.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "controls/plotvane/graph.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/ports/printing.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/optionspagekit.h"
#include "widgets/linewidth.h"
#include "widgets/taborder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace testruns {

using basMorvanel::LoadingControls;

namespace {
QFrame* ColorBox(QWidget* parent, const QRect& place, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::Box);
    // Needed for the colour to show: without it the frame does not paint its own Window colour,
    // which is what SetBoxColor changes.
    f->setAutoFillBackground(true);
    f->setGeometry(place);
    return f;
}

// The whole part of the number a text begins with.
double LeadingWhole(const QString& text) { return vb::Fix(vb::Val(text)); }
}  // namespace

ValveTrainOptionsPage::ValveTrainOptionsPage(ValveTrainOptionsContext ctx, QObject* parent)
    : QObject(parent), ctx_(std::move(ctx))
{
    Build();
    BuildSignal();
    BuildSteps();
}

ValveTrainOptionsPage::~ValveTrainOptionsPage() = default;

// Reads the colour back from the property SetBoxColor leaves on the box, not from the palette, so
// a system colour such as 0x8000000B comes back as it was given and not as the shade it was drawn
// in. A box that was never given a colour reads as 0.
uint32_t ValveTrainOptionsPage::BoxColor(const QFrame* box) { return box->property("ole").toUInt(); }

// Changes the box only. The matching field of Edit is the caller's to set, as ChooseColor and
// ClearValveTrainOptionScreen do.
void ValveTrainOptionsPage::SetBoxColor(QFrame* box, uint32_t ole)
{
    box->setProperty("ole", ole);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, common::OleToQColor(ole));
    box->setPalette(pal);
}

// The widgets are children of the host or of a group box on it, so Qt deletes them with the host.
// The handlers that follow rely on list positions: a list filled from 1 gives its number as index
// + 1, one filled from 0 as the index itself. Changing a range in SetupValveTrainConfigurations
// means changing the handler here too.
void ValveTrainOptionsPage::Build()
{
    QWidget* p = ctx_.host;
    MakeLabel(QStringLiteral("Test Description:"), p, TwipsRect(0, 75, 1425, 225), true);
    txtVTDescription = new QLineEdit(p);
    txtVTDescription->setObjectName(QStringLiteral("txtVTDescription"));
    txtVTDescription->setGeometry(TwipsRect(1470, 30, 3030, 285));
    txtVTDescription->setMaxLength(records::kValveTrainDescriptionWidth);  // as much as is stored
    MakeLabel(QStringLiteral("Number Of Steps:"), p, TwipsRect(0, 420, 1425, 225), true);
    cmbVTNumberSteps = new QComboBox(p);
    cmbVTNumberSteps->setObjectName(QStringLiteral("cmbVTNumberSteps"));
    cmbVTNumberSteps->setGeometry(TwipsRect(1470, 375, 750, 315));
    auto* revs = MakeLabel(QStringLiteral("Revs To Collect:"), p, TwipsRect(2235, 435, 1230, 225), true);
    cmbVTRevsCollect = new QComboBox(p);
    cmbVTRevsCollect->setObjectName(QStringLiteral("cmbVTRevsCollect"));
    cmbVTRevsCollect->setGeometry(TwipsRect(3510, 390, 990, 315));
    auto* dwell = MakeLabel(QStringLiteral("Dwell At RPM (Sec):"), p, TwipsRect(1935, 795, 1530, 225), true);
    cmbVTDwellAtRPM = new QComboBox(p);
    cmbVTDwellAtRPM->setObjectName(QStringLiteral("cmbVTDwellAtRPM"));
    cmbVTDwellAtRPM->setGeometry(TwipsRect(3510, 750, 990, 315));

    FrameVTProperties = new QGroupBox(QStringLiteral("Graph Properties"), p);
    FrameVTProperties->setGeometry(TwipsRect(75, 3735, 4440, 1365));
    MakeLabel(QStringLiteral("Baseline Color:"), FrameVTProperties, TwipsRect(60, 330, 1200, 225), true);
    picVTBaselineColor = ColorBox(FrameVTProperties, TwipsRect(1305, 285, 330, 330), "picVTBaselineColor");
    MakeLabel(QStringLiteral("Line Width:"), FrameVTProperties, TwipsRect(1700, 330, 900, 225), true);
    txtVTBaselineLineWidth = new QLineEdit(FrameVTProperties);
    txtVTBaselineLineWidth->setGeometry(TwipsRect(2640, 285, 450, 330));
    MakeLabel(QStringLiteral("Delta Color:"), FrameVTProperties, TwipsRect(60, 720, 1200, 225), true);
    picVTDeltaColor = ColorBox(FrameVTProperties, TwipsRect(1305, 675, 330, 330), "picVTDeltaColor");
    MakeLabel(QStringLiteral("Line Width:"), FrameVTProperties, TwipsRect(1700, 720, 900, 225), true);
    txtVTDeltaLineWidth = new QLineEdit(FrameVTProperties);
    txtVTDeltaLineWidth->setGeometry(TwipsRect(2640, 675, 450, 330));
    MakeLabel(QStringLiteral("Graph Color:"), FrameVTProperties, TwipsRect(3100, 330, 960, 225), true);
    picVTGraphColor = ColorBox(FrameVTProperties, TwipsRect(4080, 285, 330, 330), "picVTGraphColor");
    MakeLabel(QStringLiteral("Grid Color:"), FrameVTProperties, TwipsRect(3100, 720, 960, 225), true);
    picVTGridColor = ColorBox(FrameVTProperties, TwipsRect(4080, 675, 330, 330), "picVTGridColor");
    MakeLabel(QStringLiteral("# To Smooth:"), FrameVTProperties, TwipsRect(60, 1065, 1200, 225), true);
    txtVTSmooth = new QLineEdit(FrameVTProperties);
    txtVTSmooth->setObjectName(QStringLiteral("txtVTSmooth"));
    txtVTSmooth->setGeometry(TwipsRect(1305, 1020, 600, 300));

    FrameTestType = new QGroupBox(QStringLiteral(" Test Type "), p);
    FrameTestType->setGeometry(TwipsRect(6480, 6975, 1440, 1600));
    // The group stays hidden from here on as far as this setup goes, yet its controls are still
    // filled, and Listing reads them.
    FrameTestType->hide();
    optVTConfigType[0] = new QRadioButton(QStringLiteral("Normal"), FrameTestType);
    optVTConfigType[0]->setGeometry(TwipsRect(120, 270, 1200, 240));
    optVTConfigType[1] = new QRadioButton(QStringLiteral("Sweep"), FrameTestType);
    optVTConfigType[1]->setGeometry(TwipsRect(120, 540, 1200, 240));
    MakeLabel(QStringLiteral("Num Sec:"), FrameTestType, TwipsRect(60, 870, 700, 225), true);
    cmbVTSweepSec = new QComboBox(FrameTestType);
    cmbVTSweepSec->setGeometry(TwipsRect(780, 825, 600, 315));
    chkRefreshGraph = new QCheckBox(QStringLiteral("Refresh Graph"), FrameTestType);
    chkRefreshGraph->setGeometry(TwipsRect(120, 1230, 1300, 240));

    connect(txtVTDescription, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (LoadingControls)
            return;
        Edit.Description = vb::FixedText(t, records::kValveTrainDescriptionWidth);
        MarkChanged();
    });
    OnClick(cmbVTRevsCollect, [this] {
        if (LoadingControls || cmbVTRevsCollect->currentIndex() < 0)
            return;
        // The choice is tried on a copy, so a refused number never reaches Edit and the old one is
        // still there to be shown again. The third entry, index 2, asks for 3 revolutions.
        records::ValveTrainInfo chosen = Edit;
        chosen.RevsToCollect = static_cast<int16_t>(cmbVTRevsCollect->currentIndex() + 1);
        if (!CheckRevolutionsToAverage(chosen)) {
            // Putting the stored number back is itself a change of the list; with its signals
            // blocked it does not come round as a new choice.
            const QSignalBlocker block(cmbVTRevsCollect);
            SelectNumber(cmbVTRevsCollect, Edit.RevsToCollect);
            return;
        }
        Edit.RevsToCollect = chosen.RevsToCollect;
        MarkChanged();
    });
    OnClick(cmbVTDwellAtRPM, [this] { VTDelayReadChanged(); });
    ConnectLineWidth(txtVTBaselineLineWidth);
    ConnectLineWidth(txtVTDeltaLineWidth);
    // Keeps the smoothing number a whole number from 0 to 100. "12.7" stores 12 and leaves the
    // text alone; "150" has its text replaced by "100", which enters this handler a second time
    // and stores 100 there. An empty box counts as 0.
    connect(txtVTSmooth, &QLineEdit::textChanged, this, [this] {
        if (LoadingControls)
            return;
        const double v = LeadingWhole(txtVTSmooth->text());
        if (v > 100) {
            txtVTSmooth->setText(QStringLiteral("100"));
            return;  // the change of the text stores it
        }
        if (v < 0) {
            txtVTSmooth->setText(QStringLiteral("0"));
            return;
        }
        Edit.SmoothingNumber = static_cast<int16_t>(v);
        MarkChanged();
    });
    for (int i = 0; i < 2; ++i)
        connect(optVTConfigType[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of choice toggles two buttons, one off and one on; only the one going on is
            // acted upon.
            if (!on)
                return;
            // Only the storing waits for loading to end. The enabling below also runs while the
            // page is being filled, so the sweep controls match the button shown.
            if (!LoadingControls) {
                Edit.ConfigType = static_cast<int16_t>(i);
                MarkChanged();
            }
            // The seconds list and "Refresh Graph" serve the sweep only.
            cmbVTSweepSec->setEnabled(i == 1);
            chkRefreshGraph->setEnabled(i == 1);
        });
    OnClick(cmbVTSweepSec, [this] {
        if (LoadingControls || cmbVTSweepSec->currentIndex() < 0)
            return;
        Edit.SweepTime = static_cast<int16_t>(cmbVTSweepSec->currentIndex() + 1);
        MarkChanged();
    });
    // Uses clicked, which setChecked does not emit, so only the operator's own click gets here.
    connect(chkRefreshGraph, &QCheckBox::clicked, this, [this] {
        if (LoadingControls)
            return;
        Edit.RefreshGraph = chkRefreshGraph->isChecked() ? 1 : 0;
        MarkChanged();
    });
    // A QFrame has no signal for a double click, so the colour boxes report theirs through
    // eventFilter.
    for (QFrame* box : {picVTBaselineColor, picVTDeltaColor, picVTGraphColor, picVTGridColor})
        box->installEventFilter(this);
    // The host's Resize events are what make Layout run.
    p->installEventFilter(this);
    OnRightRelease(this, {p, revs, dwell, cmbVTRevsCollect, cmbVTDwellAtRPM, FrameVTProperties, picVTBaselineColor,
                          picVTDeltaColor, picVTGraphColor, picVTGridColor},
                   [this](QWidget* c, QPoint at) {
                       if (ctx_.optionsMenu)
                           ctx_.optionsMenu(c, at);
                   });
}

// Lets the operator pick a colour for the box and copies it to the field, if one is given. With a
// null field only the box changes, and the colour is read from it later.
void ValveTrainOptionsPage::ChooseColor(QFrame* box, int32_t* field)
{
    if (LoadingControls)
        return;
    // The dialog takes this variable as the colour to start from and leaves the chosen one in it,
    // so BoxColor still gives the old colour for the comparison below.
    uint32_t ole = BoxColor(box);
    // A cancelled dialog, or the colour the box has, changes nothing.
    if (!dialogs::ChooseColor(ole) || ole == BoxColor(box))
        return;
    SetBoxColor(box, ole);
    // The record holds colours as signed numbers with the same bits: 0x8000000B is kept as
    // -2147483637, and the cast in SetupValveTrainConfigurations turns it back.
    if (field)
        *field = static_cast<int32_t>(ole);
    MarkChanged();
}

// Finds the field of Edit that a width box stands for. The data line's box serves two signals, so
// its field depends on VTSignalShown: the velocity width at 1, the other one otherwise.
// VTSignalShown must therefore still name the signal on show when a width is stored. A box that is
// neither of the first two is taken for the data line's.
int16_t* ValveTrainOptionsPage::LineWidthField(const QLineEdit* box)
{
    if (box == txtVTBaselineLineWidth)
        return &Edit.BaselineWidth;
    if (box == txtVTDeltaLineWidth)
        return &Edit.DeltaLineWidth;
    return VTSignalShown == 1 ? &Edit.VelDataLineWidth : &Edit.DataLineWidth;
}

// The widths the boxes hold now, where they are widths; the others keep their fields.
void ValveTrainOptionsPage::StoreLineWidths()
{
    // A width still being typed has not reached Edit, since editingFinished comes only with Enter
    // or the loss of focus. This pass fetches it without waiting for either.
    for (const QLineEdit* box : {txtVTBaselineLineWidth, txtVTDeltaLineWidth, txtVTDataLineWidth})
        if (const auto width = widgets::LineWidthOf(box->text()))
            *LineWidthField(box) = *width;
}

// Two signals share the work. Each change of the text marks the page as changed at once, but the
// number is stored only when editing ends, because a half-typed or emptied box may hold no width.
void ValveTrainOptionsPage::ConnectLineWidth(QLineEdit* box)
{
    connect(box, &QLineEdit::textChanged, this, [this] {
        if (!LoadingControls)
            MarkChanged();
    });
    connect(box, &QLineEdit::editingFinished, this, [this, box] { LineWidthEntered(box); });
}

void ValveTrainOptionsPage::LineWidthEntered(QLineEdit* box)
{
    if (LoadingControls)
        return;
    int16_t* field = LineWidthField(box);
    // Nothing is marked here: the typing that led to this already did so through textChanged.
    if (const auto width = widgets::LineWidthOf(box->text())) {
        *field = *width;
        return;
    }
    // The field still has the last good width, which is handed over along with the box.
    widgets::RefuseLineWidth(box, *field);
}

void ValveTrainOptionsPage::VTDelayReadChanged()
{
    if (LoadingControls || cmbVTDwellAtRPM->currentIndex() < 0)
        return;
    // The list starts at 0 seconds, so the position is the number of seconds: index 3 is 3
    // seconds.
    Edit.DelayBeforeRead = static_cast<float>(cmbVTDwellAtRPM->currentIndex());
    MarkChanged();
}

// Shows the current configuration afresh and drops whatever Edit held before. With clearList the
// lists are emptied first and filled again; without it the fixed lists keep their entries.
void ValveTrainOptionsPage::SetupValveTrainConfigurations(bool clearList)
{
    // Holds the flag up until the function returns by any path. Without it, filling the controls
    // would write half-loaded values into Edit and mark an untouched page as changed.
    const common::Filling::Scope loading(LoadingControls);
    if (clearList) {
        for (QComboBox* c : {cmbVTNumberSteps, cmbVTChannel, cmbVTType, cmbVTVoltage, cmbVTInvertSignal,
                             cmbVTRevsCollect, cmbVTDwellAtRPM})
            c->clear();
    }
    const records::ValveTrainConfiguration& current = *ctx_.current;
    Edit = current.info;
    // A stored count outside 0 to kValveTrainMaxSteps is brought into that range before it sizes
    // anything.
    const int n = std::clamp<int>(current.info.NumberOfSteps, 0, records::kValveTrainMaxSteps);
    records::CycleSteps steps;
    steps.Resize(n);
    // Steps are numbered from 1, so element 0 is passed over. A speed table shorter than the count
    // ends the copy early: with 5 steps and a table of 4 elements, steps 1 to 3 are copied and 4
    // and 5 stay as Resize left them.
    for (int i = 1; i <= n && i < static_cast<int>(current.stepRPM.size()); ++i)
        steps.RPM[static_cast<size_t>(i)] = current.stepRPM[static_cast<size_t>(i)];
    Steps().Replace(steps, n, ctx_.held ? *ctx_.held : StepsHeldToMaximum());
    txtVTDescription->setText(vb::TrimFixed(Edit.Description).trimmed());
    FillNumbers(cmbVTNumberSteps, 1, steps_->mostSteps());
    SelectNumber(cmbVTNumberSteps, n);
    // Adds the fixed choices only to an empty list, so loading again without clearList does not
    // double them.
    if (cmbVTChannel->count() == 0) {
        for (int k = 0; k <= 7; ++k)
            cmbVTChannel->addItem(QStringLiteral("Channel %1").arg(k));
        cmbVTType->addItems({QStringLiteral("UNIPOLAR"), QStringLiteral("BIPOLAR")});
        cmbVTInvertSignal->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
    }
    // The signal options.
    lstVTSignal->setVisible(basMorvanel::EnableLaserVelocityFeatures);
    chkVTLaserOnly->setVisible(basMorvanel::EnableLaserVelocityFeatures);
    // The page opens on the displacement signal, which shows a total travel in place of the low
    // and high limits.
    for (QWidget* c : {static_cast<QWidget*>(txtVTLowLimit), static_cast<QWidget*>(txtVTHighLimit),
                       static_cast<QWidget*>(lblLowLimit), static_cast<QWidget*>(lblHighLimit)})
        c->hide();
    txtVTTotalTravel->show();
    lblTotalTravel->show();
    // Set ahead of the load, since the signal number decides which fields the data line's controls
    // stand for.
    VTSignalShown = 0;
    lstVTSignal->setCurrentRow(0);
    // Called outright because choosing row 0 emits nothing when it is already the current row.
    LoadValveTrainSignalData(false);
    if (basMorvanel::EnableLaserVelocityFeatures)
        lstVTSignal->setEnabled(!chkVTLaserOnly->isChecked());
    FillNumbers(cmbVTRevsCollect, 1, 40);
    SelectNumber(cmbVTRevsCollect, Edit.RevsToCollect);
    FillNumbers(cmbVTDwellAtRPM, 0, 50);
    // The list has whole seconds only, so a stored 2.5 is shown as 2 and 3.5 as 4. Edit keeps the
    // stored fraction until the operator chooses another entry.
    SelectNumber(cmbVTDwellAtRPM, static_cast<long long>(vb::RoundHalfEven(Edit.DelayBeforeRead)));
    SetBoxColor(picVTBaselineColor, static_cast<uint32_t>(Edit.BaselineColor));
    txtVTBaselineLineWidth->setText(QString::number(Edit.BaselineWidth));
    SetBoxColor(picVTDeltaColor, static_cast<uint32_t>(Edit.DeltaLineColor));
    txtVTDeltaLineWidth->setText(QString::number(Edit.DeltaLineWidth));
    SetBoxColor(picVTGraphColor, static_cast<uint32_t>(Edit.GraphBackColor));
    SetBoxColor(picVTGridColor, static_cast<uint32_t>(Edit.GridLineColor));
    txtVTSmooth->setText(QString::number(Edit.SmoothingNumber));
    if (basMorvanel::EnableSweepBox) {
        chkRefreshGraph->setChecked(Edit.RefreshGraph != 0);
        optVTConfigType[1]->setEnabled(true);
        optVTConfigType[std::clamp<int>(Edit.ConfigType, 0, 1)]->setChecked(true);
        FillNumbers(cmbVTSweepSec, 1, 50);
        SelectNumber(cmbVTSweepSec, Edit.SweepTime);
        // Set here as well as in the toggled handler, which stays silent when the right button was
        // already on.
        cmbVTSweepSec->setEnabled(Edit.ConfigType == records::SweepTest);
        chkRefreshGraph->setEnabled(Edit.ConfigType == records::SweepTest);
    } else {
        optVTConfigType[1]->setEnabled(false);
        // Shows Normal whatever was stored; LoadingControls keeps the toggled handler from writing
        // that into Edit.ConfigType.
        optVTConfigType[0]->setChecked(true);
        cmbVTSweepSec->clear();
        cmbVTSweepSec->setEnabled(false);
        chkRefreshGraph->setEnabled(false);
    }
    steps_->SetupGraph();
    ShowFileNote();
}

void ValveTrainOptionsPage::ShowFileNote()
{
    ShowNotReadNote(lblVTNotRead, basMorvanel::ValveTrainConfigurationsFile);
    // Comes after the note has been dealt with, because the graph's lower edge depends on whether
    // the note is there.
    PlaceGraphAtFoot(steps_->StepGraph(), lblVTNotRead, common::TwipsToPixels(300));
}

// Puts the defaults into the controls and into Edit. LoadingControls is not raised here, so
// handlers may store as the controls change. A control that already shows its default emits no
// change, however, which is why several fields are also written directly.
void ValveTrainOptionsPage::ClearValveTrainOptionScreen()
{
    txtVTDescription->setText(QStringLiteral("Morvanel ValveTrain Options"));
    txtVTTotalTravel->setText(QStringLiteral("0.65"));
    cmbVTChannel->setCurrentIndex(1);
    cmbVTType->setCurrentIndex(0);
    TypeClicked();
    cmbVTVoltage->setCurrentIndex(0);
    cmbVTInvertSignal->setCurrentIndex(0);
    SelectNumber(cmbVTRevsCollect, 20);
    Edit.RevsToCollect = 20;
    SelectNumber(cmbVTDwellAtRPM, 1);
    Edit.DelayBeforeRead = 1;
    // The limits belong to the velocity signal and are reset only while it is the one shown.
    if (VTSignalShown == 1) {
        txtVTLowLimit->setText(QStringLiteral("0"));
        txtVTHighLimit->setText(QStringLiteral("10"));
    }
    steps_->SetDefaults();
    // OLE colours keep red in the lowest byte and blue in the third: 16711680 is 0xFF0000, a full
    // blue, 255 is red and 65535 is red with green, yellow. The set top bit of 0x8000000B marks an
    // index into the system colours instead.
    SetBoxColor(picVTBaselineColor, 16711680);
    SetBoxColor(picVTDataColor, 255);
    SetBoxColor(picVTDeltaColor, 65535);
    SetBoxColor(picVTGraphColor, 0);
    SetBoxColor(picVTGridColor, 0x8000000B);
    Edit.BaselineColor = 16711680;
    Edit.DeltaLineColor = 65535;
    Edit.GraphBackColor = 0;
    Edit.GridLineColor = static_cast<int32_t>(0x8000000B);
    txtVTBaselineLineWidth->setText(QStringLiteral("1"));
    txtVTDataLineWidth->setText(QStringLiteral("1"));
    txtVTDeltaLineWidth->setText(QStringLiteral("1"));
    // Setting a box's text does not emit editingFinished, so the widths would keep their old
    // values in Edit without these two lines.
    Edit.BaselineWidth = 1;
    Edit.DeltaLineWidth = 1;
    txtVTSmooth->setText(QStringLiteral("0"));
    Edit.SmoothingNumber = 0;
    // Back to the displacement signal; from the velocity signal the switch first stores the defaults
    // the controls now hold into the velocity fields.
    lstVTSignal->setCurrentRow(0);
    MarkChanged();
}

// Takes the texts from the controls and not from Edit, so the listing matches the screen, changes
// not yet saved included. The step count and rows come from the step list.
ports::ValveTrainConfigurationListing ValveTrainOptionsPage::Listing() const
{
    ports::ValveTrainConfigurationListing l;
    l.description = txtVTDescription->text();
    l.numberOfSteps = QString::number(Steps().Count());
    l.totalTravel = txtVTTotalTravel->text();
    l.signal = cmbVTChannel->currentText();
    l.type = cmbVTType->currentText();
    l.voltage = cmbVTVoltage->currentText();
    l.invertSignal = cmbVTInvertSignal->currentText();
    l.revsToCollect = cmbVTRevsCollect->currentText();
    l.dwellAtRPM = cmbVTDwellAtRPM->currentText();
    l.sweep = optVTConfigType[1]->isChecked();
    l.sweepSeconds = cmbVTSweepSec->currentText();
    l.refreshGraph = chkRefreshGraph->isChecked();
    l.steps = steps_->Rows();
    return l;
}

void ValveTrainOptionsPage::Layout()
{
    QWidget* p = ctx_.host;
    // right() is the last pixel inside the rectangle, hence the + 1. At 15 twips to a pixel the
    // description box starts at 98 and is 202 wide, so right() is 299 and the gap before the step
    // list is counted from 300.
    steps_->PlaceList(txtVTDescription->geometry().right() + 1 + common::TwipsToPixels(50));
    // The step graph fills the page's height down to 100 twips above its bottom (or to the note there).
    PlaceGraphAtFoot(steps_->StepGraph(), lblVTNotRead, common::TwipsToPixels(300));
    // Made group by group: Tab goes as the page reads, the step list in its column last.
    widgets::TabInReadingOrder(p);
}

// Judges the record it is given and changes nothing. On false the operator has already seen the
// message, and the caller has only to keep its old number.
bool ValveTrainOptionsPage::CheckRevolutionsToAverage(const records::ValveTrainInfo& info)
{
    if (records::LeavesRevolutionsToAverage(info))
        return true;
    dialogs::MsgBox(QStringLiteral("Revs To Collect %1 with NumberPointsDrop %2\r\nleaves no revolution to average.\r\n"
                                   "Choose more revolutions to collect.")
                        .arg(info.RevsToCollect)
                        .arg(info.NumberPointsDrop),
                    dialogs::vbExclamation, dialogs::AppTitle());
    return false;
}

// Watches without consuming: the base class returns false, so the widget still gets each event
// after it was acted on here.
bool ValveTrainOptionsPage::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ctx_.host && e->type() == QEvent::Resize) {
        Layout();
    } else if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == picVTBaselineColor)
            ChooseColor(picVTBaselineColor, &Edit.BaselineColor);
        else if (watched == picVTDeltaColor)
            ChooseColor(picVTDeltaColor, &Edit.DeltaLineColor);
        else if (watched == picVTGraphColor)
            ChooseColor(picVTGraphColor, &Edit.GraphBackColor);
        else if (watched == picVTGridColor)
            ChooseColor(picVTGridColor, &Edit.GridLineColor);
        else if (watched == picVTDataColor)
            ChooseColor(picVTDataColor, nullptr);  // the field follows at the next store
    } else if (watched == txtVTDataLineWidth && e->type() == QEvent::KeyPress && basMorvanel::DebugLevel == 50) {
        // The debug key hook: the key goes on to the program's shortcut handler (F-keys as 112..123,
        // Ctrl as shift state 2).
        const auto* k = static_cast<QKeyEvent*>(e);
        // F5 becomes 116; a key outside F1 to F12 keeps Qt's own code.
        const int key = k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F12 ? 112 + (k->key() - Qt::Key_F1) : k->key();
        // The modifiers add up as bits, so Ctrl with Shift gives 3 and Alt alone 4.
        const int shift = (k->modifiers() & Qt::ShiftModifier ? 1 : 0) | (k->modifiers() & Qt::ControlModifier ? 2 : 0) |
                          (k->modifiers() & Qt::AltModifier ? 4 : 0);
        basMorvanel::ShortcutKeyHandler(static_cast<int16_t>(key), static_cast<int16_t>(shift));
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace testruns
