/*
 * Builds the controls of the cycle options page on a host widget and keeps what the operator
 * enters in Edit, a working copy separate from the configuration in force.
 * SetupCycleConfigurations fills Edit, the step list and the controls from that configuration; the
 * control handlers then write changes back into Edit and mark the page as changed. The handlers
 * share the LoadingControls flag, which keeps a fill from the program from counting as an edit.
 * SaveCycleOptions joins Edit with the step list through Shown, writes the file and puts the old
 * configuration back if the write fails. The controls must exist before the step parts, and both
 * before any fill.
 */
#include "testruns/cycleoptionspage.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "controls/plotvane/graph.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "common/backupkeeper.h"
#include "core/registrysettings.h"
#include "core/savequestion.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/optionspagekit.h"
#include "testruns/steplistcontrols.h"
#include "testruns/steplistedit.h"
#include "widgets/taborder.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <utility>

namespace testruns {

using basMorvanel::LoadingControls;

namespace {
// The position of a caption is the mode number: the same index picks the radio button, goes to
// ModeClicked and is stored in Edit.CycleType. Reordering the captions alone would make a button
// store another mode than it names.
const char* const kModeCaptions[] = {"Manual Step", "Automatic Step", "Real Time"};
// A typed delay is taken from 0.01 s up to what the configuration file keeps.
constexpr float kDelayReadMin = 0.01f;
// Also the last entry of the drop-down list, so a picked delay cannot exceed what a typed one may
// be.
constexpr int kDelayReadMax = 50;
}  // namespace

// The order matters: BuildSteps hands cmbCycleNumberSteps and frameCycleOption, both made in
// Build, to the step parts and the menu, and ends with a Layout that reads the geometry of a Build
// control.
CycleOptionsPage::CycleOptionsPage(CycleOptionsContext ctx, QObject* parent)
    : QObject(parent), ctx_(std::move(ctx))
{
    Build();
    BuildSteps();
}

CycleOptionsPage::~CycleOptionsPage() = default;

// The flag belongs to basMorvanel and not to this page, so a fill elsewhere that raises it
// silences these handlers as well.
bool CycleOptionsPage::Loading() const { return static_cast<bool>(LoadingControls); }

void CycleOptionsPage::Build()
{
    // The controls are children of the host, which deletes them; the page keeps plain pointers and
    // must not use them once the host is gone.
    QWidget* p = ctx_.host;
    MakeLabel(QStringLiteral("Test Description:"), p, TwipsRect(0, 90, 1350, 225), true);
    txtCycleTestDescription = new QLineEdit(p);
    txtCycleTestDescription->setObjectName(QStringLiteral("txtCycleTestDescription"));
    txtCycleTestDescription->setGeometry(TwipsRect(1395, 45, 3120, 285));
    txtCycleTestDescription->setMaxLength(records::kCycleDescriptionWidth);  // as much as is stored
    MakeLabel(QStringLiteral("Number Of Steps:"), p, TwipsRect(0, 450, 1350, 225), true);
    cmbCycleNumberSteps = new QComboBox(p);
    cmbCycleNumberSteps->setObjectName(QStringLiteral("cmbCycleNumberSteps"));
    cmbCycleNumberSteps->setGeometry(TwipsRect(1395, 390, 780, 315));
    z1 = MakeLabel(QStringLiteral("Number Of Cycles:"), p, TwipsRect(2190, 450, 1425, 225), true);
    cmbCycleNumberCycles = new QComboBox(p);
    cmbCycleNumberCycles->setObjectName(QStringLiteral("cmbCycleNumberCycles"));
    cmbCycleNumberCycles->setGeometry(TwipsRect(3630, 390, 900, 315));

    frameCycleOption = new QGroupBox(QStringLiteral(" Cycle Options "), p);
    frameCycleOption->setGeometry(TwipsRect(60, 735, 4440, 2025));
    const QRect modePlaces[] = {TwipsRect(150, 300, 1395, 210), TwipsRect(1590, 300, 1440, 210),
                                TwipsRect(3240, 300, 1050, 210)};
    for (int i = 0; i < 3; ++i) {
        optCycleCycleOption[i] = new QRadioButton(QString::fromLatin1(kModeCaptions[i]), frameCycleOption);
        optCycleCycleOption[i]->setGeometry(modePlaces[i]);
        connect(optCycleCycleOption[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // Switching modes toggles two buttons, the one going off and the one going on. Acting
            // on the second alone runs ModeClicked once for each switch.
            if (on)
                ModeClicked(i);
        });
    }
    z2 = MakeLabel(QStringLiteral("Delay Before Read:"), frameCycleOption, TwipsRect(105, 615, 1590, 225), true);
    cmbCycleDelayRead = new QComboBox(frameCycleOption);
    cmbCycleDelayRead->setObjectName(QStringLiteral("cmbCycleDelayRead"));
    cmbCycleDelayRead->setEditable(true);
    // Text confirmed with Enter must not become a list entry: CycleDelayReadChanged takes the
    // index of an entry as its delay, which holds only while the list is exactly 0, 1, 2 and so
    // on.
    cmbCycleDelayRead->setInsertPolicy(QComboBox::NoInsert);
    cmbCycleDelayRead->setGeometry(TwipsRect(1755, 570, 900, 315));
    z3 = MakeLabel(QStringLiteral("Number To Average:"), frameCycleOption, TwipsRect(105, 945, 1590, 225), true);
    cmbCycleNumberAverage = new QComboBox(frameCycleOption);
    cmbCycleNumberAverage->setObjectName(QStringLiteral("cmbCycleNumberAverage"));
    cmbCycleNumberAverage->setGeometry(TwipsRect(1755, 915, 900, 315));
    // Radio buttons under one parent exclude each other. The two stop rules get a parent of their
    // own, since directly in the frame choosing one would uncheck the test mode.
    w = new QWidget(frameCycleOption);
    w->setGeometry(TwipsRect(180, 1260, 4095, 720));
    optStopTest[0] = new QRadioButton(QStringLiteral("Stop Test Every"), w);
    optStopTest[0]->setGeometry(TwipsRect(0, 30, 1530, 210));
    cmbCycleStopMin = new QComboBox(w);
    cmbCycleStopMin->setObjectName(QStringLiteral("cmbCycleStopMin"));
    cmbCycleStopMin->setGeometry(TwipsRect(1575, 0, 900, 315));
    z44 = MakeLabel(QStringLiteral("Minutes"), w, TwipsRect(2535, 60, 735, 225), false);
    optStopTest[1] = new QRadioButton(QStringLiteral("Stop Test Every"), w);
    optStopTest[1]->setGeometry(TwipsRect(0, 345, 1530, 210));
    cmbCycleStopCycles = new QComboBox(w);
    cmbCycleStopCycles->setObjectName(QStringLiteral("cmbCycleStopCycles"));
    cmbCycleStopCycles->setGeometry(TwipsRect(1575, 345, 900, 315));
    z43 = MakeLabel(QStringLiteral("Cycles"), w, TwipsRect(2535, 405, 735, 225), false);
    for (int i = 0; i < 2; ++i)
        connect(optStopTest[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                StopStyleClicked(i);
        });

    connect(txtCycleTestDescription, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (Loading())
            return;
        Edit.Description = vb::FixedText(t, records::kCycleDescriptionWidth);
        MarkChanged();
    });
    OnClick(cmbCycleNumberCycles, [this] { CycleNumberCyclesChanged(); });
    OnClick(cmbCycleDelayRead, [this] { CycleDelayReadChanged(true); });
    // textEdited comes from typing and not from setEditText, so EndDelayReadEntry can put the old
    // text back without starting a new entry.
    connect(cmbCycleDelayRead->lineEdit(), &QLineEdit::textEdited, this, [this] { CycleDelayReadChanged(false); });
    connect(cmbCycleDelayRead->lineEdit(), &QLineEdit::editingFinished, this, [this] { EndDelayReadEntry(); });
    OnClick(cmbCycleNumberAverage, [this] { CycleNumberAverageChanged(); });
    OnClick(cmbCycleStopMin, [this] {
        if (Loading())
            return;
        // The list starts at 0, so the index is the number of minutes; with nothing selected the
        // index is -1 and 0 is stored.
        Edit.StopMinute = static_cast<int16_t>(std::max(0, cmbCycleStopMin->currentIndex()));
        MarkChanged();
    });
    OnClick(cmbCycleStopCycles, [this] {
        if (Loading())
            return;
        Edit.StopCycle = static_cast<int16_t>(std::max(0, cmbCycleStopCycles->currentIndex()));
        MarkChanged();
    });
    // Lets eventFilter see the host's resizes and lay the page out again.
    p->installEventFilter(this);
}

// Fills the page from the configuration in force and drops what the working copy held. With
// clearList the two count boxes are emptied before they are filled again.
void CycleOptionsPage::SetupCycleConfigurations(bool clearList)
{
    // Held until the method returns. Without it each setText or selection below would run its
    // handler, write half-filled values into Edit and mark the page as changed.
    const common::Filling::Scope loading(LoadingControls);
    CycleStepsChanged = false;
    if (clearList) {
        cmbCycleNumberSteps->clear();
        cmbCycleNumberCycles->clear();
    }
    const records::CycleConfiguration& current = *ctx_.current;
    // Must come before the lists are filled: mostSteps and the cycle limits below read their
    // maximum from Edit.
    Edit = current.info;
    const int n = current.info.NumberOfSteps;
    records::CycleSteps steps;
    steps.Resize(n);
    // Steps are counted from 1. When the configuration states more steps than it holds, say 5
    // against 3, steps 1 to 3 are copied and 4 and 5 keep what Resize gave them.
    for (int i = 1; i <= std::min(n, current.steps.Count()); ++i) {
        steps.RPM[i] = current.steps.RPM[i];
        steps.Ramp[i] = current.steps.Ramp[i];
        steps.RampNoFeedback[i] = current.steps.RampNoFeedback[i];
        steps.CollectData[i] = current.steps.CollectData[i];
        steps.DwellTime[i] = current.steps.DwellTime[i];
    }
    Steps().Replace(steps, n, ctx_.held ? *ctx_.held : StepsHeldToMaximum());
    txtCycleTestDescription->setText(vb::TrimFixed(Edit.Description).trimmed());
    FillNumbers(cmbCycleNumberSteps, 1, steps_->mostSteps());
    SelectNumber(cmbCycleNumberSteps, n);
    FillNumbers(cmbCycleNumberCycles, 1, Edit.MaxNumberCycles);
    SelectNumber(cmbCycleNumberCycles, Edit.NumberOfCycles);
    // The number indexes an array of three buttons, so a value out of range is brought to the
    // nearest end: -1 checks button 0 and 5 checks button 2.
    const int mode = std::clamp<int>(Edit.CycleType, 0, 2);
    optCycleCycleOption[mode]->setChecked(true);
    // ModeClicked returns at once during a fill, so the enabling that goes with the mode is done
    // here by hand.
    const bool realTime = Edit.CycleType == records::RealTime;
    for (QWidget* c : {static_cast<QWidget*>(cmbCycleDelayRead), static_cast<QWidget*>(cmbCycleNumberAverage),
                       static_cast<QWidget*>(z2), static_cast<QWidget*>(z3)})
        c->setEnabled(!realTime);
    if (!realTime)
        cmbCycleNumberCycles->setCurrentIndex(cmbCycleNumberCycles->count() > 0 ? 0 : -1);
    cmbCycleNumberCycles->setEnabled(realTime);
    z1->setEnabled(realTime);
    FillNumbers(cmbCycleDelayRead, 0, kDelayReadMax);
    // Forgets an entry left unfinished before the fill; otherwise the next EndDelayReadEntry would
    // put its old delay into the freshly loaded options.
    DelayReadRefused = false;
    DelayAtEntryStart.reset();
    // The list has whole numbers, so a fraction is rounded half to even to find an entry: 2.5
    // looks for 2 and 3.5 for 4. Edit keeps the exact delay.
    SelectNumber(cmbCycleDelayRead, static_cast<long long>(vb::RoundHalfEven(Edit.DelayBeforeRead)));
    FillNumbers(cmbCycleNumberAverage, 1, 100);
    SelectNumber(cmbCycleNumberAverage, Edit.NumberToAverage);
    FillNumbers(cmbCycleStopMin, 0, Edit.MaxNumberSteps);
    SelectNumber(cmbCycleStopMin, Edit.StopMinute);
    FillNumbers(cmbCycleStopCycles, 0, Edit.MaxNumberCycles);
    SelectNumber(cmbCycleStopCycles, Edit.StopCycle);
    optStopTest[std::clamp<int>(Edit.CycleStopStyle, 0, 1)]->setChecked(true);
    // Called directly because setChecked sends no signal when the button is already checked, and
    // the boxes beside the buttons still have to be enabled to match.
    StopStyleClicked(std::clamp<int>(Edit.CycleStopStyle, 0, 1));
    // Hiding the stop rule does not reset it: the values stay in Edit and are saved with the rest.
    const bool pause = basMorvanel::EnableExtraPauseCycleTest;
    for (QWidget* c : {static_cast<QWidget*>(optStopTest[0]), static_cast<QWidget*>(optStopTest[1]),
                       static_cast<QWidget*>(cmbCycleStopMin), static_cast<QWidget*>(cmbCycleStopCycles),
                       static_cast<QWidget*>(z43), static_cast<QWidget*>(z44)})
        c->setVisible(pause);
    steps_->SetupGraph();
    ShowFileNote();
}

void CycleOptionsPage::ShowFileNote()
{
    ShowNotReadNote(lblCycleNotRead, basMorvanel::CycleConfigurationsFile);
    // The note may just have appeared or gone, and the graph's placing takes the note into
    // account, so it is done again.
    PlaceGraphAtFoot(steps_->StepGraph(), lblCycleNotRead, 0);
}

// Puts default values on the page and in the working copy. The configuration in force and the file
// stay as they are until a save.
void CycleOptionsPage::ClearCycleOptionScreen()
{
    // The boxes' own handlers carry the new values into the working copy.
    txtCycleTestDescription->setText(QStringLiteral("Morvanel Cycle Options"));
    if (cmbCycleNumberCycles->count() > 0)
        cmbCycleNumberCycles->setCurrentIndex(0);
    // Set directly as well, because a box already at its first entry sends no change and Edit
    // could keep an older count. The assignments further down cover the other controls in the same
    // way.
    Edit.NumberOfCycles = 1;
    optCycleCycleOption[0]->setChecked(true);
    SelectNumber(cmbCycleDelayRead, 1);
    SelectNumber(cmbCycleNumberAverage, 1);
    SelectNumber(cmbCycleStopMin, 0);
    SelectNumber(cmbCycleStopCycles, 0);
    optStopTest[0]->setChecked(true);
    Edit.DelayBeforeRead = 1;
    Edit.NumberToAverage = 1;
    Edit.StopMinute = 0;
    Edit.StopCycle = 0;
    Edit.CycleStopStyle = records::StopByMinutes;
    Edit.CycleType = records::ManualStep;
    steps_->SetDefaults();
}

// Returns Written, Declined or Failed; the changed mark is cleared only on Written, so edits
// survive the other two.
core::WriteResult CycleOptionsPage::SaveCycleOptions()
{
    // A save can come while the delay box still has the focus. Ending the entry first puts a
    // refused delay back before Shown copies Edit.
    EndDelayReadEntry();
    const QString path = basMorvanel::CycleConfigurationsFile;
    if (!core::MayWriteOverUnread(path, QStringLiteral("the cycle options")))
        return core::WriteResult::Declined;  // nothing written; the edits stay marked as unsaved
    records::CycleConfiguration& current = *ctx_.current;
    // Kept so that a failed write can be undone, as current is overwritten before the file is
    // written.
    const records::CycleConfiguration previous = current;
    current = Shown();
    QString error;
    records::CycleConfiguration written = current;
    // The file gets the RPMs from AsSet, while the configuration in force keeps those the step
    // list gives through Steps.
    written.steps.RPM = Steps().AsSet();
    // A file not read is no configuration to update: the save writes the page whole.
    if (!SaveCycleInfo(path, written, ctx_.fileContext ? ctx_.fileContext() : CycleFileContext{}, &error,
                       common::FileNotRead(path) ? CycleSave::Replace : CycleSave::Update)) {
        // Nothing else changes: the options in force and the test screen stay as saved, the edits
        // stay marked as unsaved.
        current = previous;
        dialogs::MsgBox(dialogs::FailureText(QStringLiteral("The cycle options were not saved."), error), dialogs::vbCritical,
                        dialogs::AppTitle());
        return core::WriteResult::Failed;
    }
    CycleOptionsChanged = false;
    ShowFileNote();
    // The holds are handed back before afterSave runs, so the callback finds both them and the
    // configuration up to date.
    if (ctx_.held)
        *ctx_.held = Steps().Held();
    if (ctx_.afterSave)
        ctx_.afterSave(current, CycleStepsChanged);
    return core::WriteResult::Written;
}

// Builds a fresh configuration and leaves Edit alone. The step count comes from the step list,
// since the count in Edit is not updated as steps are added or removed. CycleInitialRamp has no
// control here and is carried over from the configuration in force.
records::CycleConfiguration CycleOptionsPage::Shown() const
{
    records::CycleConfiguration shown;
    shown.info = Edit;
    shown.info.NumberOfSteps = static_cast<int16_t>(Steps().Count());
    shown.steps = Steps().Steps();
    shown.CycleInitialRamp = ctx_.current->CycleInitialRamp;
    // More than a copy: the calculator is given the drive's parameter reader along with the
    // connection state. With no driveConnected callback the drive counts as not connected.
    if (ctx_.ramps) {
        RampCalculator::Settings s{basMorvanel::WorkingMaxRPM(), basMorvanel::MaxFrequency, basMorvanel::RatedMotorSpeed};
        ctx_.ramps->CalculateRampNumbers(shown.steps, shown.info.NumberOfSteps, s,
                                         ctx_.driveConnected && ctx_.driveConnected(), ctx_.readParameter);
    }
    return shown;
}

void CycleOptionsPage::ModeClicked(int mode)
{
    if (Loading())
        return;
    MarkChanged();
    Edit.CycleType = static_cast<int16_t>(mode);
    const bool realTime = mode == records::RealTime;
    for (QWidget* c : {static_cast<QWidget*>(cmbCycleDelayRead), static_cast<QWidget*>(cmbCycleNumberAverage),
                       static_cast<QWidget*>(z2), static_cast<QWidget*>(z3)})
        c->setEnabled(!realTime);
    // Outside real time the cycle count is 1. With 5 cycles chosen, moving the box from index 4 to
    // 0 runs its handler, which stores 0 + 1. A box already at 0 sends no change, so Edit is set
    // here.
    if (!realTime && cmbCycleNumberCycles->count() > 0) {
        if (cmbCycleNumberCycles->currentIndex() == 0)
            Edit.NumberOfCycles = 1;
        cmbCycleNumberCycles->setCurrentIndex(0);
    }
    for (QWidget* c : {static_cast<QWidget*>(cmbCycleNumberCycles), static_cast<QWidget*>(z1),
                       static_cast<QWidget*>(optStopTest[0]), static_cast<QWidget*>(optStopTest[1]),
                       static_cast<QWidget*>(cmbCycleStopMin), static_cast<QWidget*>(cmbCycleStopCycles),
                       static_cast<QWidget*>(z43), static_cast<QWidget*>(z44)})
        c->setEnabled(realTime);
}

void CycleOptionsPage::StopStyleClicked(int style)
{
    // Only the storing is skipped during a fill; the enabling below must follow the style then
    // too.
    if (!Loading()) {
        MarkChanged();
        Edit.CycleStopStyle = static_cast<int16_t>(style);
    }
    cmbCycleStopMin->setEnabled(style == 0);
    z44->setEnabled(style == 0);
    cmbCycleStopCycles->setEnabled(style == 1);
    z43->setEnabled(style == 1);
}

// Serves both ways of entry: clickEvent is true for a pick from the list and false for each
// keystroke.
void CycleOptionsPage::CycleDelayReadChanged(bool clickEvent)
{
    if (Loading())
        return;
    MarkChanged();
    if (clickEvent) {
        // A pick replaces whatever was being typed, so a pending refusal and its fallback value
        // are dropped. Index 7 is a delay of 7; index -1 leaves the delay as it was.
        DelayReadRefused = false;
        DelayAtEntryStart.reset();
        if (cmbCycleDelayRead->currentIndex() >= 0)
            Edit.DelayBeforeRead = static_cast<float>(cmbCycleDelayRead->currentIndex());
        return;
    }
    // Taken at the first keystroke only, before any typed value reaches Edit, so later keystrokes
    // cannot overwrite the value to return to.
    if (!DelayAtEntryStart)
        DelayAtEntryStart = Edit.DelayBeforeRead;
    // Above the file's limit a delay would be cut at the next read; a refusal is told when the entry ends.
    const float v = vb::ToSingle(vb::Val(cmbCycleDelayRead->currentText()));
    // Judged anew at each keystroke: on the way to 0.5 the leading 0 is refused, then 0.5 clears
    // the refusal and is stored.
    DelayReadRefused = !(v >= kDelayReadMin && v <= kDelayReadMax);
    if (!DelayReadRefused)
        Edit.DelayBeforeRead = v;
}

void CycleOptionsPage::EndDelayReadEntry()
{
    // Both marks are cleared before the message box opens. The box takes the focus, which can end
    // the entry a second time, and that call then finds nothing to report.
    const std::optional<float> atStart = std::exchange(DelayAtEntryStart, std::nullopt);
    if (!std::exchange(DelayReadRefused, false))
        return;
    // What was typed on the way (5 and 50 before 500) goes with the refused value.
    if (atStart)
        Edit.DelayBeforeRead = *atStart;
    const QString kept = vb::SingleText(Edit.DelayBeforeRead);
    cmbCycleDelayRead->setEditText(kept);
    dialogs::MsgBox(QStringLiteral("Delay Before Read takes a number from %1 to %2; it stays %3.")
                        .arg(vb::SingleText(kDelayReadMin), QString::number(kDelayReadMax), kept),
                    dialogs::vbExclamation, dialogs::AppTitle());
}

void CycleOptionsPage::CycleNumberAverageChanged()
{
    if (Loading())
        return;
    MarkChanged();
    // The list starts at 1, so index 0 means an average of 1; no selection keeps the old number.
    if (cmbCycleNumberAverage->currentIndex() >= 0)
        Edit.NumberToAverage = static_cast<int16_t>(cmbCycleNumberAverage->currentIndex() + 1);
}

void CycleOptionsPage::CycleNumberCyclesChanged()
{
    if (Loading())
        return;
    MarkChanged();
    // A new cycle count is reported to afterSave in the same flag as a new step count.
    CycleStepsChanged = true;
    if (cmbCycleNumberCycles->currentIndex() >= 0)
        Edit.NumberOfCycles = static_cast<int16_t>(cmbCycleNumberCycles->currentIndex() + 1);
    Graph* graph = steps_->StepGraph();
    // The graph is drawn as a loop from two cycles up, the same test as the loop callback given to
    // the step parts.
    graph->setLoopGraph(Edit.NumberOfCycles > 1);
    graph->DrawGraph();
}

// Needs the step parts and the note label, so it can first run at the end of BuildSteps. It runs
// again whenever the host is resized.
void CycleOptionsPage::Layout()
{
    QWidget* p = ctx_.host;
    steps_->List()->setColumnHidden(StepListModel::SecondsColumn, !basMorvanel::EnableCycleNumberSeconds);
    // QRect::right is the last pixel inside the box, hence the + 1 to reach the first one beside
    // it before the gap is added.
    steps_->PlaceList(cmbCycleNumberCycles->geometry().right() + 1 + common::TwipsToPixels(50));
    PlaceGraphAtFoot(steps_->StepGraph(), lblCycleNotRead, 0);
    // Tab goes as the page reads, the step list in its column last.
    widgets::TabInReadingOrder(p);
}

}  // namespace testruns
