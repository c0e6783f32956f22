// The "Signal Options" frame of the valve-train options page: one set of controls for the
// displacement and the velocity signal, stored into the working copy when the shown signal switches
// and before the options are saved.
#include "testruns/valvetrainoptionspage.h"

#include "common/vbtext.h"
#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "platform/dialogs/dialogs.h"
#include "records/valvetraininfo.h"
#include "testruns/optionspagekit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <optional>

namespace testruns {

using basMorvanel::LoadingControls;

namespace {
// The position in these lists is what Voltage and VelVoltage store, and its meaning depends on the
// type: index 1 is 0-5 Volts here and -5 - 5 Volts in the bipolar list. Reordering or inserting
// entries would change what stored configurations mean.
const char* const kUnipolar[] = {"0-10 Volts", "0-5 Volts", "1-6 Volts"};
const char* const kBipolar[] = {"-10 - 10 Volts", "-5 - 5 Volts"};

// The range the configuration file keeps for a key.
const records::ValveTrainValue& FileValue(const char* key)
{
    for (const records::ValveTrainValue& v : records::kValveTrainValues)
        if (qstrcmp(v.key, key) == 0)
            return v;
    // Each key passed in must match a table entry exactly, case included. A misspelt key reaches
    // this point, which is undefined behaviour and not a reported error.
    Q_UNREACHABLE();
}

// Stores a box's value into its field when the file keeps it; otherwise the box shows the field
// again and the refusal is told with the range.
void StoreSingle(QLineEdit* box, const QString& caption, const char* key, std::optional<float> value, float& field)
{
    const records::ValveTrainValue& range = FileValue(key);
    // Both ends of the range are accepted. An empty optional and a NaN, which fails both
    // comparisons, fall through to the refusal.
    if (value && *value >= static_cast<float>(range.min) && *value <= static_cast<float>(range.max)) {
        field = *value;
        return;
    }
    // The field has not been touched on this path, so the box and the message both show the value
    // that stays in use.
    box->setText(vb::SingleText(field));
    dialogs::MsgBox(QStringLiteral("%1 takes a number from %2 to %3; it stays %4.")
                        .arg(caption, QString::number(range.min), QString::number(range.max), vb::SingleText(field)),
                    dialogs::vbExclamation, dialogs::AppTitle());
}

// The whole trimmed text must be a number with a decimal point: "2.5" gives 2.5, while "2.5x",
// "2,5" and an empty box give nullopt, which StoreSingle refuses.
std::optional<float> StrictNumber(const QLineEdit* box)
{
    bool ok = false;
    const float v = box->text().trimmed().toFloat(&ok);
    return ok ? std::optional<float>(v) : std::nullopt;
}
}  // namespace

// Creates the controls first and connects them afterwards. The frame is a child of the host widget
// and the controls are children of the frame, so Qt deletes them and the page's pointers own
// nothing.
void ValveTrainOptionsPage::BuildSignal()
{
    FrameVTOptions = new QGroupBox(QStringLiteral("Signal Options"), ctx_.host);
    FrameVTOptions->setGeometry(TwipsRect(75, 1005, 4440, 2745));
    QWidget* f = FrameVTOptions;
    lstVTSignal = new QListWidget(f);
    lstVTSignal->setObjectName(QStringLiteral("lstVTSignal"));
    lstVTSignal->setGeometry(TwipsRect(135, 300, 1365, 1950));
    QFont courier(QStringLiteral("Courier New"));
    courier.setPointSizeF(8.25);
    lstVTSignal->setFont(courier);
    lstVTSignal->addItems({QStringLiteral("Displacement"), QStringLiteral("Velocity")});
    lblTotalTravel = MakeLabel(QStringLiteral("Total Travel:"), f, TwipsRect(1530, 270, 1125, 225), true);
    txtVTTotalTravel = new QLineEdit(f);
    txtVTTotalTravel->setObjectName(QStringLiteral("txtVTTotalTravel"));
    txtVTTotalTravel->setGeometry(TwipsRect(2700, 270, 1125, 315));
    MakeLabel(QStringLiteral("Signal Channel:"), f, TwipsRect(1500, 630, 1170, 225), true);
    cmbVTChannel = new QComboBox(f);
    cmbVTChannel->setObjectName(QStringLiteral("cmbVTChannel"));
    cmbVTChannel->setGeometry(TwipsRect(2700, 585, 1350, 315));
    MakeLabel(QStringLiteral("Type:"), f, TwipsRect(1530, 990, 1125, 225), true);
    cmbVTType = new QComboBox(f);
    cmbVTType->setObjectName(QStringLiteral("cmbVTType"));
    cmbVTType->setGeometry(TwipsRect(2700, 945, 1350, 315));
    MakeLabel(QStringLiteral("Voltage:"), f, TwipsRect(1530, 1320, 1125, 225), true);
    cmbVTVoltage = new QComboBox(f);
    cmbVTVoltage->setObjectName(QStringLiteral("cmbVTVoltage"));
    cmbVTVoltage->setGeometry(TwipsRect(2700, 1275, 1350, 315));
    MakeLabel(QStringLiteral("Invert Signal:"), f, TwipsRect(1530, 1650, 1125, 225), true);
    cmbVTInvertSignal = new QComboBox(f);
    cmbVTInvertSignal->setObjectName(QStringLiteral("cmbVTInvertSignal"));
    cmbVTInvertSignal->setGeometry(TwipsRect(2700, 1605, 1350, 315));
    MakeLabel(QStringLiteral("Line Width:"), f, TwipsRect(1530, 1995, 1125, 225), true);
    txtVTDataLineWidth = new QLineEdit(f);
    txtVTDataLineWidth->setObjectName(QStringLiteral("txtVTDataLineWidth"));
    txtVTDataLineWidth->setGeometry(TwipsRect(2700, 1950, 450, 330));
    MakeLabel(QStringLiteral("Data Color:"), f, TwipsRect(3150, 1995, 850, 225), true);
    picVTDataColor = new QFrame(f);
    picVTDataColor->setObjectName(QStringLiteral("picVTDataColor"));
    picVTDataColor->setFrameShape(QFrame::Box);
    picVTDataColor->setAutoFillBackground(true);
    picVTDataColor->setGeometry(TwipsRect(4050, 1950, 330, 330));
    // A QFrame has no click signal, so the page has to watch the colour box through its event
    // filter.
    picVTDataColor->installEventFilter(this);
    lblLowLimit = MakeLabel(QStringLiteral("Limit Low:"), f, TwipsRect(1530, 2355, 1125, 225), true);
    txtVTLowLimit = new QLineEdit(f);
    txtVTLowLimit->setObjectName(QStringLiteral("txtVTLowLimit"));
    txtVTLowLimit->setGeometry(TwipsRect(2700, 2310, 600, 330));
    lblHighLimit = MakeLabel(QStringLiteral("High:"), f, TwipsRect(3300, 2355, 420, 225), true);
    txtVTHighLimit = new QLineEdit(f);
    txtVTHighLimit->setObjectName(QStringLiteral("txtVTHighLimit"));
    txtVTHighLimit->setGeometry(TwipsRect(3750, 2310, 600, 330));
    chkVTLaserOnly = new QCheckBox(QStringLiteral("Displacement Only"), f);
    chkVTLaserOnly->setObjectName(QStringLiteral("chkVTLaserOnly"));
    chkVTLaserOnly->setGeometry(TwipsRect(150, 2385, 1710, 240));

    txtVTDataLineWidth->installEventFilter(this);
    connect(lstVTSignal, &QListWidget::currentRowChanged, this, [this](int row) {
        // Qt reports row -1 when the list has no current row; that is not a signal to switch to.
        if (!LoadingControls && row >= 0)
            SignalSwitched(row);
    });
    // Only a user's click emits clicked; the setChecked in LoadValveTrainSignalData does not, so
    // loading never runs LaserOnlyClicked.
    connect(chkVTLaserOnly, &QCheckBox::clicked, this, [this] { LaserOnlyClicked(); });
    OnClick(cmbVTType, [this] { TypeClicked(); });
    for (QComboBox* c : {cmbVTChannel, cmbVTVoltage, cmbVTInvertSignal})
        OnClick(c, [this] {
            if (!LoadingControls)
                MarkChanged();
        });
    ConnectLineWidth(txtVTDataLineWidth);
    for (QLineEdit* t : {txtVTTotalTravel, txtVTLowLimit, txtVTHighLimit})
        connect(t, &QLineEdit::textChanged, this, [this] {
            // textChanged also fires for setText, so without this test filling the boxes would
            // mark the options as changed.
            if (!LoadingControls)
                MarkChanged();
        });
    OnRightRelease(this, {FrameVTOptions, lstVTSignal, picVTDataColor}, [this](QWidget* c, QPoint at) {
        if (ctx_.optionsMenu)
            ctx_.optionsMenu(c, at);
    });
}

// Any type other than Bipolar gets the unipolar list. The box is left with nothing selected, so
// the caller has to choose an entry afterwards.
void ValveTrainOptionsPage::FillVoltages(int type)
{
    cmbVTVoltage->clear();
    if (type == records::Bipolar)
        for (const char* v : kBipolar)
            cmbVTVoltage->addItem(QString::fromLatin1(v));
    else
        for (const char* v : kUnipolar)
            cmbVTVoltage->addItem(QString::fromLatin1(v));
    // Qt selects the first item added to an empty combo box; this undoes it, so a range shows as
    // chosen only when a caller sets it.
    cmbVTVoltage->setCurrentIndex(-1);
}

// With useTempValues the values come from the working copy, otherwise from the configuration in
// force. Only the controls are filled: Edit is not changed, and VTSignalShown decides which
// signal's fields are read.
void ValveTrainOptionsPage::LoadValveTrainSignalData(bool useTempValues)
{
    const records::ValveTrainInfo& src = useTempValues ? Edit : ctx_.current->info;
    // Must come before the first control is set. Otherwise the type box's handler could take the
    // fill for an edit, mark the options changed and reset the voltage to the first entry.
    const common::Filling::Scope loading(LoadingControls);
    chkVTLaserOnly->setChecked(!src.DoVelocity);
    const bool vel = VTSignalShown == 1;
    txtVTTotalTravel->setText(vb::SingleText(vel ? src.VelTotalTravel : src.TotalTravel));
    cmbVTChannel->setCurrentIndex(vel ? src.VelSignal : src.Signal);
    const int type = vel ? src.VelType : src.Type;
    cmbVTType->setCurrentIndex(type);
    // The list has to match the type before the stored index is applied, because refilling it
    // clears the selection.
    FillVoltages(type);
    cmbVTVoltage->setCurrentIndex(vel ? src.VelVoltage : src.Voltage);
    cmbVTInvertSignal->setCurrentIndex((vel ? src.VelInvertSignal : src.InvertSignal) ? 1 : 0);
    SetBoxColor(picVTDataColor, static_cast<uint32_t>(vel ? src.VelDataLineColor : src.DataLineColor));
    txtVTDataLineWidth->setText(QString::number(vel ? src.VelDataLineWidth : src.DataLineWidth));
    if (vel) {
        txtVTLowLimit->setText(vb::SingleText(src.VelLowLimit));
        txtVTHighLimit->setText(vb::SingleText(src.VelHighLimit));
    }
}

// Stores into the signal named by VTSignalShown, not the list's current row, which has already
// moved on when a switch calls this.
void ValveTrainOptionsPage::UpdateValveTrainSignalData()
{
    Edit.DoVelocity = !chkVTLaserOnly->isChecked();
    const bool vel = VTSignalShown == 1;
    // A value the file would not keep is refused at once with its range, never dropped in silence.
    const float travel = vb::ToSingle(vb::Val(txtVTTotalTravel->text()));
    StoreSingle(txtVTTotalTravel, QStringLiteral("Total Travel"), vel ? "VelTotalTravel" : "TotalTravel", travel,
                vel ? Edit.VelTotalTravel : Edit.TotalTravel);
    // An index of -1 means nothing is selected; the stored value is then kept, here and for the
    // type and voltage below.
    if (cmbVTChannel->currentIndex() >= 0)
        (vel ? Edit.VelSignal : Edit.Signal) = static_cast<int16_t>(cmbVTChannel->currentIndex());
    if (cmbVTType->currentIndex() >= 0)
        (vel ? Edit.VelType : Edit.Type) = static_cast<int16_t>(cmbVTType->currentIndex());
    if (cmbVTVoltage->currentIndex() >= 0)
        (vel ? Edit.VelVoltage : Edit.Voltage) = static_cast<int16_t>(cmbVTVoltage->currentIndex());
    (vel ? Edit.VelInvertSignal : Edit.InvertSignal) = cmbVTInvertSignal->currentIndex() > 0;
    if (vel) {
        StoreSingle(txtVTLowLimit, QStringLiteral("Limit Low"), "VelLowLimit", StrictNumber(txtVTLowLimit), Edit.VelLowLimit);
        StoreSingle(txtVTHighLimit, QStringLiteral("High"), "VelHighLimit", StrictNumber(txtVTHighLimit), Edit.VelHighLimit);
    }
    (vel ? Edit.VelDataLineColor : Edit.DataLineColor) = static_cast<int32_t>(BoxColor(picVTDataColor));
    StoreLineWidths();
}

void ValveTrainOptionsPage::SignalSwitched(int item)
{
    // The order matters: the boxes still hold the old signal, so they are stored before
    // VTSignalShown changes. Going from displacement to velocity, they go to the displacement
    // fields, then the velocity fields are loaded from Edit, which keeps unsaved edits.
    UpdateValveTrainSignalData();
    const bool vel = item == 1;
    VTSignalShown = vel ? 1 : 0;
    LoadValveTrainSignalData(true);
    for (QWidget* c : {static_cast<QWidget*>(txtVTLowLimit), static_cast<QWidget*>(txtVTHighLimit),
                       static_cast<QWidget*>(lblLowLimit), static_cast<QWidget*>(lblHighLimit)})
        c->setVisible(vel);
    // Hidden for velocity, the box still carries VelTotalTravel: loading fills it and
    // UpdateValveTrainSignalData reads it back.
    txtVTTotalTravel->setVisible(!vel);
    lblTotalTravel->setVisible(!vel);
}

void ValveTrainOptionsPage::LaserOnlyClicked()
{
    if (LoadingControls)
        return;
    if (chkVTLaserOnly->isChecked()) {
        // If velocity was shown, this runs SignalSwitched, which stores its boxes and sets
        // DoVelocity to false from the ticked box before the reload sets the tick again from
        // DoVelocity.
        lstVTSignal->setCurrentRow(0);
        lstVTSignal->setEnabled(false);
    } else {
        lstVTSignal->setEnabled(true);
    }
    MarkChanged();
}

void ValveTrainOptionsPage::TypeClicked()
{
    if (LoadingControls)
        return;
    MarkChanged();
    // No selection (-1) is treated as type 0.
    FillVoltages(std::max(0, cmbVTType->currentIndex()));
    // The old index belonged to the other list, and unipolar index 2 has no bipolar counterpart,
    // so a type change starts again at the first range.
    cmbVTVoltage->setCurrentIndex(0);
}

}  // namespace testruns
