#pragma once
// The item properties dialog: General, Special and Preview tabs over the pages of the item's kind,
// the preview value slider, OK / Cancel / Apply. It edits a copy of the item's record; Apply checks
// every field, then writes the record and the item on the screen together, or nothing.
#include "screens/properties/kindpage.h"
#include "screens/screenitems.h"
#include "screens/screenstate.h"

#include <QDialog>
#include <array>
#include <memory>

class QPushButton;
class QTabBar;
class QTimer;

namespace screens::properties {

class frmProperties : public QDialog, private PropertiesFrame {
    Q_OBJECT
public:
    frmProperties(ScreenState& state, ScreenItems& items, QWidget* parent = nullptr);
    ~frmProperties() override;

    // Builds the dialog for the item of that kind text at that container index and fills it from the
    // item's record. False, with nothing built, when there is no such item on the screen.
    bool LoadItem(const QString& editControlType, int editControlIndex);
    // Shows the loaded dialog modally; the dialog's result.
    int ShowModal();

    // The apply protocol: checks the page, stores it in the item's record and on the screen. False (with
    // a message, and nothing written) when a field holds a value that cannot be stored.
    bool ApplyChanges();

    bool PropertiesChanged() const { return changed_; }
    bool LoadingProperties() const { return loading_; }
    KindPage* Page() const { return page_.get(); }
    template <typename T>
    T* PageAs() const { return dynamic_cast<T*>(page_.get()); }
    PreviewSlider* PreviewValueSlider() const { return slider_; }
    int EditControlIndex() const { return index_; }

    QTabBar* tabsProperties = nullptr;
    std::array<QWidget*, 3> picProperties{};
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;
    QTimer* tmrFlash = nullptr;
    QTimer* tmrStripChart = nullptr;

    // Selects tab i (0 General, 1 Special, 2 Preview): its panel in place, the others aside.
    void SelectTab(int i);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // PropertiesFrame
    bool Loading() const override { return loading_; }
    void SetLoading(bool on) override { loading_ = on; }
    void MarkChanged() override;
    bool Changed() const override { return changed_; }
    PreviewSlider& Slider() override { return *slider_; }
    const ScreenEnv& Env() const override { return items_.Env(); }
    QString Kind() const override { return kind_; }
    QWidget* DialogWidget() override { return this; }

    LiveItem FindLiveItem() const;

    ScreenState& state_;
    ScreenItems& items_;
    std::unique_ptr<KindPage> page_;
    PreviewSlider* slider_ = nullptr;
    QString kind_;
    int index_ = 0;
    bool changed_ = false;
    bool loading_ = false;
};

// Opens the properties dialog of an item (kind text, container index) over the parent, modally.
// False when there is no such item.
bool ShowItemProperties(ScreenState& state, ScreenItems& items, const QString& kind, int index, QWidget* parent);

}  // namespace screens::properties
