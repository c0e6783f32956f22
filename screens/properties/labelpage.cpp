/*
 * Edits a text item through a sample label that serves as the working copy. Build creates the
 * widgets and must run before Load, UpdateLabel or Store. Load fills the sample, the input boxes
 * and cmd from a record. Text and colour edits then pass through UpdateLabel, which rewrites the
 * sample from those inputs, while the font dialog writes to the sample directly. Store reads the
 * sample, not the inputs, so an edit that does not reach the sample is not saved.
 */
#include "screens/properties/labelpage.h"

#include "screens/properties/pagekit.h"

#include "screens/itemsetup.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace screens::properties {

using records::ControlInfo;

QString FontSummary(const QString& name, float size, bool bold, bool italic) {
    QString s = name + QStringLiteral(", ") + vb::SingleText(size);
    if (bold) s += QStringLiteral(", Bold");
    if (italic) s += QStringLiteral(", Italic");
    return s;
}

// The label's present font goes along in a blank record, so a new font must be set before this
// call, as Load and UpdateLabel do.
void SetLabelColours(QLabel& label, uint32_t foreColor, uint32_t backColor) {
    const QFont f = label.font();
    ControlInfo look;
    look.FontName = f.family();
    look.FontSize = static_cast<float>(f.pointSizeF());
    look.FontBold = f.bold();
    look.FontItalic = f.italic();
    ApplyLabelLook(label, foreColor, backColor, look);
}

// A label that was never given colours has no such property and reads as 0.
uint32_t LabelForeColor(const QLabel& label) { return label.property("ForeColor").toUInt(); }
uint32_t LabelBackColor(const QLabel& label) { return label.property("BackColor").toUInt(); }

void ShowLabelProperties(PropertiesFrame& frame, QLabel& display, QLabel& summary, FontChoice& cmd) {
    const QFont before = display.font();
    // Starting from the current font makes a cancelled dialog compare equal below, so cancelling
    // marks nothing as changed.
    cmd = {before.family(), static_cast<float>(before.pointSizeF()), before.bold(), before.italic()};
    QFont chosen = before;
    if (dialogs::ChooseFont(chosen))
        cmd = {chosen.family(), static_cast<float>(chosen.pointSizeF()), chosen.bold(), chosen.italic()};
    // Built from the old font, so only family, size, bold and italic are taken over; an underline
    // picked in the dialog is dropped.
    QFont after = before;
    after.setFamily(cmd.name);
    after.setBold(cmd.bold);
    after.setItalic(cmd.italic);
    // pointSizeF gives -1 for a font sized in pixels; the old size then stays.
    if (cmd.size > 0) after.setPointSizeF(cmd.size);
    display.setFont(after);
    // Sizes are compared as floats: 8.1 as a double differs from 8.1 as a float and would count as
    // a change.
    const bool differs = before.family() != cmd.name || before.bold() != cmd.bold || before.italic() != cmd.italic ||
                         static_cast<float>(before.pointSizeF()) != cmd.size;
    if (differs) frame.MarkChanged();
    if (!frame.Changed()) return;
    summary.setText(FontSummary(cmd.name, cmd.size, cmd.bold, cmd.italic));
}

void LabelPage::Build(QWidget* general, QWidget*, QWidget*) {
    picLabelGeneral = new QWidget(general);
    PlaceTwips(picLabelGeneral, 60, 60, 5565, 3630);
    QWidget* p = picLabelGeneral;
    AddCaption(p, QStringLiteral("Text:"), 45, 30, 885);
    txtText = AddFieldBox(p, BlankRecord().Description, 1020, 0, 3525);
    AddCaption(p, QStringLiteral("Font:"), 45, 405, 885);
    lblFont = new QLabel(p);
    lblFont->setFrameShape(QFrame::Box);
    PlaceTwips(lblFont, 1020, 375, 3525, 285);
    SetLabelColours(*lblFont, common::SysButtonText, common::SysTitleBarText);
    btnChangeFont = AddButton(p, QStringLiteral(">>"), 4635, 375, 370, 320);
    btnChangeFont->setToolTip(QStringLiteral("Change Font"));
    AddCaption(p, QStringLiteral("Text Color:"), 45, 750, 885);
    picLabelForeColor = new ColorBox(p, 1020, 720);
    AddCaption(p, QStringLiteral("Back Color:"), 45, 1125, 885);
    picLabelBackColor = new ColorBox(p, 1020, 1095);
    y = new QGroupBox(QStringLiteral(" Sample "), p);
    PlaceTwips(y, 2145, 1815, 3180, 1515);
    Label = new QLabel(QStringLiteral("Morvanel"), y);
    Label->setFrameShape(QFrame::Box);
    PlaceTwips(Label, 165, 345, 2790, 975);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(20.25);
    Label->setFont(f);
    SetLabelColours(*Label, common::SysButtonText, common::SysTitleBarText);

    // textChanged also fires for setText from code, so Load reaches UpdateLabel through this
    // connection too.
    connect(txtText, &QLineEdit::textChanged, this, &LabelPage::UpdateLabel);
    connect(btnChangeFont, &QPushButton::clicked, this, [this] { ShowLabelProperties(frame_, *Label, *lblFont, cmd); });
    connect(picLabelForeColor, &ColorBox::clicked, this, [this] { ChooseColour(picLabelForeColor); });
    connect(picLabelBackColor, &ColorBox::doubleClicked, this, [this] { ChooseColour(picLabelBackColor); });
}

void LabelPage::ChooseColour(ColorBox* box) {
    // The qualifier is needed because the member of the same name hides the free function. The box
    // takes the colour first, since UpdateLabel reads it from there.
    if (const auto colour = properties::ChooseColour(*box)) {
        box->SetColor(*colour);
        UpdateLabel();
    }
}

void LabelPage::Load(const ControlInfo& r) {
    Label->setText(r.Description.Trimmed().trimmed());
    QFont f(r.FontName.Trimmed().trimmed());
    if (r.FontSize > 0) f.setPointSizeF(r.FontSize);
    f.setBold(r.FontBold);
    f.setItalic(r.FontItalic);
    Label->setFont(f);
    SetLabelColours(*Label, static_cast<uint32_t>(r.ForeColor), static_cast<uint32_t>(r.BackColor));
    cmd = {r.FontName.Trimmed().trimmed(), r.FontSize, r.FontBold, r.FontItalic};
    lblFont->setText(FontSummary(cmd.name, r.FontSize, r.FontBold, r.FontItalic));
    picLabelForeColor->SetColor(static_cast<uint32_t>(r.ForeColor));
    picLabelBackColor->SetColor(static_cast<uint32_t>(r.BackColor));
    txtText->setText(r.Description.Trimmed().trimmed());
    // Setting the text emits nothing when the box already holds it, for example an empty
    // description in a new box, so the update is also called directly.
    UpdateLabel();
}

// Bold and italic are left as the sample has them: Load and the font dialog set them there
// whenever they fill cmd. An empty name or a size of 0 in cmd leaves that part of the font alone.
void LabelPage::UpdateLabel() {
    Label->setText(txtText->text());
    QFont f = Label->font();
    if (!cmd.name.isEmpty()) f.setFamily(cmd.name);
    if (cmd.size > 0) f.setPointSizeF(cmd.size);
    Label->setFont(f);
    SetLabelColours(*Label, picLabelForeColor->Color(), picLabelBackColor->Color());
    frame_.MarkChanged();
}

// QFont::family returns the name asked for, not the substitute drawn, so a font missing on this
// machine keeps its name in the record.
void LabelPage::Store(ControlInfo& r) const {
    const QFont f = Label->font();
    r.Description = Label->text();
    r.FontName = f.family();
    r.FontSize = static_cast<float>(f.pointSizeF());
    r.FontBold = f.bold();
    r.FontItalic = f.italic();
    // The cast keeps the bit pattern: a system colour such as 0x80000012 is stored as -2147483630
    // and Load casts it back.
    r.ForeColor = static_cast<int32_t>(LabelForeColor(*Label));
    r.BackColor = static_cast<int32_t>(LabelBackColor(*Label));
}

void LabelPage::ApplyLive(const ControlInfo& r, const LiveItem& live) {
    auto* label = qobject_cast<QLabel*>(live.element);
    if (!label) return;
    // The setup comes first so that the sample's text, set after it, is the one that stays.
    SetupLabelProperties(*label, r);
    label->setText(Label->text());  // the whole text, also beyond the record's 100 characters
}

}  // namespace screens::properties
