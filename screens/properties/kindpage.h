#pragma once
// One kind's share of the properties dialog: its pages and preview, how they are filled from the
// item's record, how they check and store the edits, and how the item on the screen takes them.
#include "screens/screenenv.h"
#include "records/controlinfo.h"

#include <QObject>
#include <QString>

class ContainerDragSize;
class QWidget;

namespace screens::properties {

class PreviewSlider;

// What a page may ask of the dialog around it.
class PropertiesFrame {
public:
    virtual ~PropertiesFrame() = default;
    // True while code fills the fields: change handlers then mark nothing.
    virtual bool Loading() const = 0;
    virtual void SetLoading(bool on) = 0;
    // An edit: unless loading, the dialog counts as changed and Apply is enabled.
    virtual void MarkChanged() = 0;
    // An edit is pending since the opening or the last apply.
    virtual bool Changed() const = 0;
    virtual PreviewSlider& Slider() = 0;
    virtual const ScreenEnv& Env() const = 0;
    // The kind text of the item edited.
    virtual QString Kind() const = 0;
    // The parent of the pickers the pages open.
    virtual QWidget* DialogWidget() = 0;
};

// The live item the dialog's Apply updates: its container and, for kinds with one, its display element.
struct LiveItem {
    ContainerDragSize* box = nullptr;
    QWidget* element = nullptr;
};

class KindPage : public QObject {
    Q_OBJECT
public:
    explicit KindPage(PropertiesFrame& frame) : frame_(frame) {}

    // Creates the page's widgets on the General and Special panels and its preview on the Preview panel,
    // and fills its lists.
    virtual void Build(QWidget* general, QWidget* special, QWidget* preview) = 0;
    // Fills the page and the preview from the record (the frame holds the loading flag).
    virtual void Load(const records::ControlInfo& r) = 0;
    // Empty when every field can be stored; else the message naming the first that cannot.
    virtual QString Validate() const { return QString(); }
    // Writes the page into the record; runs only after Validate found nothing.
    virtual void Store(records::ControlInfo& r) const = 0;
    // Gives the live item the stored record.
    virtual void ApplyLive(const records::ControlInfo& r, const LiveItem& live) = 0;
    // The operator moved the preview slider.
    virtual void SliderScrolled(int /*v*/) {}
    // The dialog's timers: the flash timer (500 ms) and the strip-chart timer (1 ms).
    virtual bool UsesFlashTimer() const { return false; }
    virtual bool UsesStripTimer() const { return false; }
    virtual void FlashTick() {}
    virtual void StripTick() {}
    // After the load, with the loading flag still set (the counter signals of the gauge page).
    virtual void AfterLoad() {}

protected:
    PropertiesFrame& frame_;
};

}  // namespace screens::properties
