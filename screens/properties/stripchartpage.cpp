/*
 * Edits a strip chart's general settings and its signals, with a running preview. Signal edits go
 * at once into SCspc, a working copy, at the data set named by SCspcSignalIndex, and from there to
 * the preview's channels; the record changes only in Store. Showing a data set sets the same
 * controls the user edits, so showing_ and Editing() keep the change handlers from storing what is
 * merely being displayed. Load must follow Build, and it fills the working copy before it shows
 * data set 1.
 */
#include "screens/properties/stripchartpage.h"

#include "screens/properties/pagekit.h"
#include "screens/properties/previewslider.h"

#include "screens/stripchartitem.h"

#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/strip.h"
#include "widgets/linewidth.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace screens::properties {

using records::ControlInfo;

namespace {
// The most signals the list offers. The working copy has room for records::kDataSets, so loops
// over data sets are bounded by that constant instead.
constexpr int kMaxSignals = 14;
QString Trim(const records::FixedField& f) { return f.Trimmed().trimmed(); }

// The ten fields of data set k.
void CopyDataSet(const ControlInfo& from, ControlInfo& to, int k) {
    to.DataSetDescription(k) = from.DataSetDescription(k).Raw();
    to.DataSetSignal(k) = from.DataSetSignal(k);
    to.DataSetType(k) = from.DataSetType(k);
    to.DataSetVoltage(k) = from.DataSetVoltage(k);
    to.DataSetInvert(k) = from.DataSetInvert(k);
    to.DataSetLow(k) = from.DataSetLow(k);
    to.DataSetHigh(k) = from.DataSetHigh(k);
    to.DataSetLineWidth(k) = from.DataSetLineWidth(k);
    to.DataSetLineStyle(k) = from.DataSetLineStyle(k);
    to.DataSetColor(k) = from.DataSetColor(k);
}
}  // namespace

void StripChartPage::Build(QWidget* general, QWidget* special, QWidget* preview) {
    BuildGeneral(general);
    BuildSpecial(special);
    picStripChart = new StripChartFrame(preview);
    // Within the preview panel, so the lowest scale label shows.
    PlaceTwips(picStripChart, 0, 0, 5190, 3780);
    // Each double click moves the scale labels on to the next signal.
    connect(picStripChart, &StripChartFrame::DblClick, this, [this] { ChangeStripChartLabels(true); });

    RefillList(cmbXTic, records::TicPlacementTexts());
    cmbXTic->setCurrentIndex(1);
    RefillList(cmbYTic, records::TicPlacementTexts());
    cmbYTic->setCurrentIndex(1);
    for (int n = 1; n <= kMaxSignals; ++n) cmbNumSignals->addItem(QString::number(n));
    // No count is selected until Load picks one; Validate refuses a page still at -1.
    cmbNumSignals->setCurrentIndex(-1);
    RefillList(cmbSCspcSignal, records::StripSignalTexts());
    RefillList(cmbSCspcInvert, records::YesNoTexts());
    RefillList(cmbSCspcLineType, records::StripLineStyleTexts());
    // Must come before the type list is filled: the index change caused by filling it is what
    // loads the voltage ranges, and without the connection that list would stay empty.
    ConnectSpecial();
    RefillList(cmbSCspcType, records::SignalTypeTexts());  // fills the voltage list
}

void StripChartPage::BuildGeneral(QWidget* general) {
    picStripChartGeneral = new QWidget(general);
    PlaceTwips(picStripChartGeneral, 60, 60, 5565, 3630);
    QWidget* p = picStripChartGeneral;
    AddCaption(p, QStringLiteral("Description:"), 0, 30, 975);
    txtStripChartDescription = AddFieldBox(p, BlankRecord().Description, 1020, 0, 3525);
    AddCaption(p, QStringLiteral("X Tic:"), 0, 390, 975);
    cmbXTic = AddList(p, {}, 1020, 345, 2025);
    AddCaption(p, QStringLiteral("Y Tic:"), 0, 765, 975);
    cmbYTic = AddList(p, {}, 1020, 720, 2025);
    picXTicColor = new ColorBox(p, 3000, 345);
    picYTicColor = new ColorBox(p, 3000, 720);
    // The ticks have no colour of their own here: PutTrack draws them in the grid colour and Store
    // writes the grid colour to both tick fields.
    picXTicColor->hide();
    picYTicColor->hide();
    AddCaption(p, QStringLiteral("Grid Line Color:"), 1020, 1470, 1935);
    picGridColor = new ColorBox(p, 3000, 1425);
    optTrack[0] = new QRadioButton(QStringLiteral("Track Back Color"), p);
    PlaceTwips(optTrack[0], 1020, 1785, 1815, 360);
    optTrack[0]->setChecked(true);
    picTrackBackColor = new ColorBox(p, 3000, 1800);
    optTrack[1] = new QRadioButton(QStringLiteral("Track back Picture"), p);
    PlaceTwips(optTrack[1], 1020, 2115, 1815, 360);
    btnTrackPicture = AddButton(p, QStringLiteral(">>"), 2980, 2160, 370, 320);
    AddCaption(p, QStringLiteral("Path:"), 0, 2535, 975);
    lblTrackBackPicture = new QLabel(p);
    lblTrackBackPicture->setFrameShape(QFrame::Box);
    PlaceTwips(lblTrackBackPicture, 1020, 2505, 4350, 285);
    AddCaption(p, QStringLiteral("Num Signals:"), 0, 2970, 975);
    cmbNumSignals = AddList(p, {}, 1020, 2925, 1110);

    connect(txtStripChartDescription, &QLineEdit::textChanged, this, &StripChartPage::UpdateStripChart);
    connect(cmbXTic, &QComboBox::currentIndexChanged, this, &StripChartPage::UpdateStripChart);
    connect(cmbYTic, &QComboBox::currentIndexChanged, this, &StripChartPage::UpdateStripChart);
    connect(picGridColor, &ColorBox::doubleClicked, this, [this] {
        if (const auto colour = ChooseColour(*picGridColor)) {
            picGridColor->SetColor(*colour);
            UpdateStripChart();
        }
    });
    connect(picTrackBackColor, &ColorBox::clicked, this, [this] {
        if (const auto colour = ChooseColour(*picTrackBackColor)) {
            picTrackBackColor->SetColor(*colour);
            UpdateStripChart();
        }
    });
    // clicked comes from the user only, not from setChecked, so Load can select this option
    // without wiping a path.
    connect(optTrack[0], &QRadioButton::clicked, this, [this] {
        lblTrackBackPicture->clear();
        lblTrackBackPicture->setToolTip(QString());
        UpdateStripChart();
    });
    connect(optTrack[1], &QRadioButton::clicked, this, &StripChartPage::UpdateStripChart);
    connect(btnTrackPicture, &QPushButton::clicked, this, &StripChartPage::ChooseTrackPicture);
    connect(cmbNumSignals, &QComboBox::currentIndexChanged, this, [this](int pos) {
        // pos is -1 when the list loses its selection, which names no count.
        if (frame_.Loading() || pos < 0) return;
        SCspcSignalIndex = pos + 1;
        // Needs the old SCspcNumSignals to know which data sets are new, so the count is updated
        // only afterwards.
        LoadSCspcDefaults();
        SCspcNumSignals = SCspcSignalIndex;
        UpDateStripChartSpecial(SCspcSignalIndex, true);
        // The channel count has changed, so the traces start again from the first position.
        StripChart()->Clear();
        StripChart()->setPointPosition(0);
        frame_.MarkChanged();
    });
}

void StripChartPage::ChooseTrackPicture() {
    dialogs::FileRequest request;
    request.folder = frame_.Env().appPath;
    request.filter = dialogs::QtFilter(QStringLiteral("Bitmap Files(*.bmp)|*.bmp"));
    request.filterIndex = 1;
    const QString path = dialogs::OpenFile(request);
    // An empty path means no file was chosen; the page stays as it was.
    if (path.isEmpty()) return;
    lblTrackBackPicture->setText(path);
    lblTrackBackPicture->setToolTip(path);
    UpdateStripChart();
}

void StripChartPage::BuildSpecial(QWidget* special) {
    picSCSpecial = new QWidget(special);
    PlaceTwips(picSCSpecial, 60, 60, 5565, 3630);
    QWidget* p = picSCSpecial;
    auto* heading = new QLabel(QStringLiteral("Signal Number"), p);
    PlaceTwips(heading, 60, 60, 2085, 225);
    lstSCspcSigNum = new QListWidget(p);
    QFont f(QStringLiteral("Courier New"));
    f.setPointSizeF(8.25);
    lstSCspcSigNum->setFont(f);
    PlaceTwips(lstSCspcSigNum, 60, 315, 2085, 3000);
    // As on the other pages' captions, the top passed is that of the field, and the text sits 30
    // twips lower.
    const auto caption = [p](const char* text, double top) { AddCaption(p, QLatin1String(text), 2160, top + 30, 1050); };
    caption("Description:", 15);
    txtSCspcDescription = AddFieldBox(p, BlankRecord().DataSetDescription(1), 3255, 15, 2025);
    caption("Signal:", 360);
    cmbSCspcSignal = AddList(p, {}, 3255, 360, 2025);
    caption("Type:", 735);
    cmbSCspcType = AddList(p, {}, 3255, 735, 2025);
    caption("Voltage:", 1110);
    cmbSCspcVoltage = AddList(p, {}, 3255, 1110, 2025);
    caption("Invert Signal:", 1485);
    cmbSCspcInvert = AddList(p, {}, 3255, 1485, 1350);
    caption("Line Type:", 1860);
    cmbSCspcLineType = AddList(p, {}, 3255, 1860, 1350);
    caption("Low Value:", 2235);
    txtSCspcLow = AddTextBox(p, 3255, 2235, 1020);
    caption("High Value:", 2580);
    txtSCspcHigh = AddTextBox(p, 3255, 2580, 1020);
    caption("Line Width:", 2925);
    txtSCspcLineWidth = AddTextBox(p, 3255, 2925, 1020);
    caption("Signal Color:", 3240);
    picSCspcSignalColor = new ColorBox(p, 3255, 3240);
}

// Index 0 means no data set has been selected yet. Data sets count from 1, so a write at 0 would
// fall outside them.
bool StripChartPage::Editing() const { return !frame_.Loading() && !showing_ && SCspcSignalIndex >= 1; }

// Connects the signal controls so that each accepted edit lands in SCspc straight away. Qt calls
// the slots of one signal in the order they were connected, and the type and line style handlers
// below depend on that.
void StripChartPage::ConnectSpecial() {
    connect(lstSCspcSigNum, &QListWidget::currentRowChanged, this, [this] {
        // Rebuilding the list in UpDateStripChartSpecial also changes the current row; that is no
        // choice by the user.
        if (showing_) return;
        // Leaving a data set whose value box holds no number: it kept its value, and says so.
        if (const QString refused = NumberRefusal(); !refused.isEmpty() && SCspcSignalIndex >= 1)
            dialogs::MsgBox(refused, dialogs::vbExclamation, dialogs::AppTitle());
        // Comes after the check because it moves SCspcSignalIndex and replaces the texts the check
        // reads.
        UpdateSCspcListInfo();
    });
    // The position in the list is itself the stored code, so the order of the list texts must
    // match the codes in the record. A position of -1, as when a list is emptied for refilling, is
    // not stored.
    const auto storeIndex = [this](QComboBox* list, records::SetArray<int16_t> ControlInfo::*field) {
        connect(list, &QComboBox::currentIndexChanged, this, [this, field](int pos) {
            if (!Editing() || pos < 0) return;
            (SCspc.*field)(SCspcSignalIndex) = static_cast<int16_t>(pos);
            frame_.MarkChanged();
        });
    };
    storeIndex(cmbSCspcSignal, &ControlInfo::DataSetSignal);
    storeIndex(cmbSCspcType, &ControlInfo::DataSetType);
    storeIndex(cmbSCspcVoltage, &ControlInfo::DataSetVoltage);
    storeIndex(cmbSCspcInvert, &ControlInfo::DataSetInvert);
    storeIndex(cmbSCspcLineType, &ControlInfo::DataSetLineStyle);
    // A new type offers its own ranges, the first selected (stored unless a data set is only being shown).
    connect(cmbSCspcType, &QComboBox::currentIndexChanged, this, [this](int pos) {
        if (pos >= 0) RefillList(cmbSCspcVoltage, records::VoltageRangeTexts(pos));
    });
    // The new style is in SCspc by now, since the storing handler was connected first; this call
    // only has to carry it to the chart.
    connect(cmbSCspcLineType, &QComboBox::currentIndexChanged, this, [this] {
        if (Editing()) UpDateStripChartSpecial(SCspcSignalIndex, false);
    });
    connect(txtSCspcDescription, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!Editing()) return;
        SCspc.DataSetDescription(SCspcSignalIndex) = t;
        // Leaves the text boxes alone, so the cursor stays where the user is typing. Passing false
        // also keeps the signal list and its selected row.
        UpDateStripChartSpecial(SCspcSignalIndex, false);
        ChangeStripChartLabels(false);
        frame_.MarkChanged();
    });
    const auto numberBox = [this](QLineEdit* box, records::SetArray<float> ControlInfo::*field) {
        connect(box, &QLineEdit::textChanged, this, [this, field](const QString& t) {
            if (!Editing()) return;
            // Only a number a Single holds is stored (letters are no 0, and the chart could not scale
            // or label a larger one); the scale follows it. Apply names the field of anything else.
            if (const auto v = WholeSingle(t)) {
                (SCspc.*field)(SCspcSignalIndex) = *v;
                UpDateStripChartSpecial(SCspcSignalIndex, false);
                ChangeStripChartLabels(false);
            }
            // Marks the change even when the text was not stored, because the box no longer shows
            // what the data set holds.
            frame_.MarkChanged();
        });
    };
    numberBox(txtSCspcLow, &ControlInfo::DataSetLow);
    numberBox(txtSCspcHigh, &ControlInfo::DataSetHigh);
    connect(txtSCspcLineWidth, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!Editing()) return;
        // Only a width the graphs draw is stored; an empty box is refused at Apply.
        if (const auto width = widgets::LineWidthOf(t)) {
            SCspc.DataSetLineWidth(SCspcSignalIndex) = *width;
            UpDateStripChartSpecial(SCspcSignalIndex, false);
        }
        frame_.MarkChanged();
    });
    connect(txtSCspcLineWidth, &QLineEdit::textEdited, this, [this](const QString& t) {
        // An empty box is let through so that the old width can be deleted before a new one is
        // typed.
        if (!Editing() || t.trimmed().isEmpty() || widgets::LineWidthOf(t)) return;
        // SCspc still holds the last accepted width, since the textChanged handler stores no
        // other.
        widgets::RefuseLineWidth(txtSCspcLineWidth, SCspc.DataSetLineWidth(SCspcSignalIndex));
    });
    connect(picSCspcSignalColor, &ColorBox::doubleClicked, this, [this] {
        const auto colour = ChooseColour(*picSCspcSignalColor);
        if (!colour) return;
        picSCspcSignalColor->SetColor(*colour);
        // With no data set selected the box shows the colour, but there is nowhere to store it.
        if (SCspcSignalIndex < 1) return;
        SCspc.DataSetColor(SCspcSignalIndex) = static_cast<int32_t>(*colour);
        UpDateStripChartSpecial(SCspcSignalIndex, false);
        ChangeStripChartLabels(false);
        frame_.MarkChanged();
    });
}

void StripChartPage::Load(const ControlInfo& r) {
    txtStripChartDescription->setText(Trim(r.Description));
    picXTicColor->SetColor(static_cast<uint32_t>(r.TrackXTicColor));
    picYTicColor->SetColor(static_cast<uint32_t>(r.TrackYTicColor));
    picGridColor->SetColor(static_cast<uint32_t>(r.XGridColor));
    // The record has no flag for colour or picture: a path that is not blank means picture. Store
    // keeps to this by emptying the path for a colour.
    const bool picture = !Trim(r.TrackBackPicture).isEmpty();
    optTrack[picture ? 1 : 0]->setChecked(true);
    lblTrackBackPicture->setText(Trim(r.TrackBackPicture));
    lblTrackBackPicture->setToolTip(lblTrackBackPicture->text());
    picTrackBackColor->SetColor(static_cast<uint32_t>(r.TrackBackColor));
    cmbXTic->setCurrentIndex(r.TrackXTics);
    cmbYTic->setCurrentIndex(r.TrackYTics);
    // The list holds 1 to 14, so a record with 0 signals shows 1 and one with 20 shows 14.
    cmbNumSignals->setCurrentIndex(std::clamp<int>(r.NumSignals, 1, kMaxSignals) - 1);
    // Bounded by the data sets a record holds, not by the list, so the copy never indexes past the
    // arrays.
    const int n = std::clamp<int>(r.NumSignals, 0, records::kDataSets);
    for (int k = 1; k <= n; ++k) CopyDataSet(r, SCspc, k);
    // Set here because the list's handler returns early while the frame is loading. It takes the
    // count as clamped by the list.
    SCspcNumSignals = cmbNumSignals->currentIndex() + 1;
    // Puts valid texts in the boxes before the row is selected below, since the row handler checks
    // them for numbers.
    ShowTexts(1);
    UpDateStripChartSpecial(1, true);
    // Fires the row handler, which sets SCspcSignalIndex to 1; on a fresh page Editing() is false
    // until then.
    lstSCspcSigNum->setCurrentRow(0);
    display::Strip& chart = *StripChart();
    // PutTrack reads the grid colour from picGridColor, so that box has to be filled first, as it
    // is above.
    PutTrack(chart, !picture, static_cast<uint32_t>(r.TrackBackColor), Trim(r.TrackBackPicture));
    chart.setXTicPlacement(r.TrackXTics);
    chart.setYTicPlacement(r.TrackYTics);
    chart.setXMin(0);
    chart.setXMax(99);
    // Needs the channel count set by UpDateStripChartSpecial. On a fresh page it moves the label
    // index from 0 to 1.
    ChangeStripChartLabels(true);
    frame_.Slider().SetupSliderMinMax(0, 100);
    frame_.Slider().SetValueQuietly(0);
    // The preview advances by StripTick, so the slider has nothing to scroll.
    frame_.Slider().hide();
}

// Setting a text fires the same textChanged handlers as typing, and showing_ makes them return.
// The old value is restored rather than cleared, so a caller that is itself showing stays
// protected.
void StripChartPage::ShowTexts(int k) {
    const bool was = showing_;
    showing_ = true;
    txtSCspcDescription->setText(Trim(SCspc.DataSetDescription(k)));
    txtSCspcLow->setText(vb::SingleText(SCspc.DataSetLow(k)));
    txtSCspcHigh->setText(vb::SingleText(SCspc.DataSetHigh(k)));
    txtSCspcLineWidth->setText(QString::number(SCspc.DataSetLineWidth(k)));
    showing_ = was;
}

// Row 2 is data set 3. The list is not rebuilt, as that would drop the very row just selected.
void StripChartPage::UpdateSCspcListInfo() {
    const int row = lstSCspcSigNum->currentRow();
    if (row < 0) return;
    SCspcSignalIndex = row + 1;
    ShowTexts(SCspcSignalIndex);
    UpDateStripChartSpecial(SCspcSignalIndex, false);
}

// With SCspcNumSignals 3 and SCspcSignalIndex 5, data sets 4 and 5 are set to defaults and 1 to 3
// are untouched. Going down from 5 to 3 changes nothing here, but going up to 5 again resets 4 and
// 5, because the count in between was 3.
void StripChartPage::LoadSCspcDefaults() {
    if (SCspcNumSignals >= SCspcSignalIndex) return;
    for (int k = SCspcNumSignals + 1; k <= SCspcSignalIndex && k <= records::kDataSets; ++k) {
        SCspc.DataSetDescription(k) = QStringLiteral("Signal %1").arg(k);
        SCspc.DataSetSignal(k) = 0;
        SCspc.DataSetType(k) = 0;
        SCspc.DataSetVoltage(k) = 0;
        SCspc.DataSetInvert(k) = 0;
        SCspc.DataSetLineStyle(k) = 0;
        SCspc.DataSetLow(k) = 0;
        SCspc.DataSetHigh(k) = 10;
        SCspc.DataSetLineWidth(k) = 1;
        SCspc.DataSetColor(k) = 255;
    }
}

// Low is checked before High, and only the first bad box is named.
QString StripChartPage::NumberRefusal() const {
    for (const auto& [box, name] : {std::pair<QLineEdit*, const char*>{txtSCspcLow, "Low Value:"}, {txtSCspcHigh, "High Value:"}}) {
        if (!WholeSingle(box->text())) return InvalidValueMessage(QLatin1String(name), box->text());
    }
    return QString();
}

// Only the boxes on show need checking: an edit to another data set reached SCspc only if its text
// was accepted. The first refusal found is returned, and an empty string means the page can be
// stored.
QString StripChartPage::Validate() const {
    if (!widgets::LineWidthOf(txtSCspcLineWidth->text())) return widgets::LineWidthRefusal();
    if (QString refused = NumberRefusal(); !refused.isEmpty()) return refused;
    if (cmbNumSignals->currentIndex() < 0) return InvalidValueMessage(QStringLiteral("Num Signals:"), QString());
    return QString();
}

void StripChartPage::Store(ControlInfo& r) const {
    r.Description = txtStripChartDescription->text();
    r.TrackYTicColor = r.TrackXTicColor = r.XGridColor = static_cast<int32_t>(picGridColor->Color());
    if (optTrack[0]->isChecked()) {
        r.TrackBackColor = static_cast<int32_t>(picTrackBackColor->Color());
        // An empty path is what makes Load select the colour option next time. In the picture case
        // the record's track colour is left as it was.
        r.TrackBackPicture = QString();
    } else {
        r.TrackBackPicture = lblTrackBackPicture->text();
    }
    r.TrackXTics = static_cast<int16_t>(cmbXTic->currentIndex());
    r.TrackYTics = static_cast<int16_t>(cmbYTic->currentIndex());
    r.NumSignals = static_cast<int16_t>(cmbNumSignals->currentIndex() + 1);
    // Copies only the data sets in use; those above the count keep what the record already had.
    for (int k = 1; k <= r.NumSignals; ++k) CopyDataSet(SCspc, r, k);
}

}  // namespace screens::properties
