#pragma once
// The page of a label item: its text, font and colours, with a sample on the page itself.
#include "screens/properties/kindpage.h"

#include <QFont>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace screens::properties {

class ColorBox;

// "Arial, 20.25, Bold, Italic": name, size, and the styles that are set.
QString FontSummary(const QString& name, float size, bool bold, bool italic);

// The font last chosen in the font dialog, kept for the dialog's life.
struct FontChoice {
    QString name;
    float size = 0;
    bool bold = false;
    bool italic = false;
};

// Runs the font dialog for the label `display`: it takes the chosen font; each part that differs marks the
// dialog changed; once the dialog counts as changed, `summary` shows the font.
void ShowLabelProperties(PropertiesFrame& frame, QLabel& display, QLabel& summary, FontChoice& cmd);

class LabelPage : public KindPage {
    Q_OBJECT
public:
    using KindPage::KindPage;

    void Build(QWidget* general, QWidget* special, QWidget* preview) override;
    void Load(const records::ControlInfo& r) override;
    void Store(records::ControlInfo& r) const override;
    void ApplyLive(const records::ControlInfo& r, const LiveItem& live) override;

    // The sample brought up to date with the text, the font dialog's name and size and the colours.
    void UpdateLabel();

    QWidget* picLabelGeneral = nullptr;
    QLineEdit* txtText = nullptr;
    QLabel* lblFont = nullptr;
    QPushButton* btnChangeFont = nullptr;
    ColorBox* picLabelForeColor = nullptr;
    ColorBox* picLabelBackColor = nullptr;
    QGroupBox* y = nullptr;
    QLabel* Label = nullptr;  // the sample
    FontChoice cmd;

private:
    void ChooseColour(ColorBox* box);
};

// Label colours kept on a label as dynamic properties ("ForeColor", "BackColor", OLE colours).
void SetLabelColours(QLabel& label, uint32_t foreColor, uint32_t backColor);
uint32_t LabelForeColor(const QLabel& label);
uint32_t LabelBackColor(const QLabel& label);

}  // namespace screens::properties
