#pragma once
// Adding screen items: a kind dropped from the tool box onto the design surface gets its kind's
// default settings; a paste gets a copy of the item last cut or copied. Both go through AddControl,
// which takes a container and a display element, fills the item's design record and places it.
#include "controls/tessaro/containerdragsize.h"
#include "screens/screenitems.h"
#include "screens/screenstate.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace screens {

// An item as it was when it was cut or copied: a paste gives it back so, whatever became of its
// container and record since (deleted, its index taken again, the screen saved or another one read).
struct CopiedItem {
    records::ControlInfo record;
    float width = 0;
    float height = 0;
    int appearance = 0;
};

// The paste state the designer's Cut and Copy set.
struct PasteState {
    bool PasteAvailable = false;
    QString CopiedControlType;
    int CopiedControlIndex = 0;
    std::optional<CopiedItem> copied;
};

// The place nearest `wanted` (an item's top-left corner, twips) where an item of `size` covers none of
// `others` and stays within `room` (an empty room bounds neither the right nor the bottom): `wanted`
// itself, brought within the room, when it is free there, and also when the room holds no free place
// (or is too small for the item, which then stays where wanted). Items may touch.
QPointF FreePlace(QPointF wanted, QSizeF size, const std::vector<QRectF>& others, QSizeF room);

class ItemAdder {
public:
    ItemAdder(ScreenState& state, ScreenItems& items, PasteState& paste) : state_(state), items_(items), paste_(paste) {}

    // A kind dropped at (x, y) twips of the design surface (or taken from the tool box by keys), with its
    // kind's defaults and placed as AddClear places: refused silently for a second strip chart or RPM
    // graph; "Error Load Control!" with the limit when the item cannot be added. Marks the screen changed.
    void DropKind(const QString& kind, float x, float y);
    // The operator's adds, a drop and a paste alike: as AddControl, and then, when the item would cover
    // another there, moved to the free place nearest (FreePlace on the design surface).
    bool AddClear(const QString& kind, float x, float y);
    // Adds an item of the kind centred on (x, y) and marks the screen changed; false when nothing was
    // added. A failed add leaves nothing behind: the free container and element are found before anything is made.
    bool AddControl(const QString& kind, float x, float y);
    // "Error Load Control!" for an add that was refused, with the limit it ran into.
    void TellRefused(const QString& kind);
    // The item the last add made, in its place; null when that add made none or the item is gone since
    // (cut or deleted).
    ContainerDragSize* Added() const { return added_.data(); }

    // The tooltip a pasted item gets.
    static QString PasteToolTip(const records::ControlInfo& r);

private:
    bool Pasting() const { return paste_.PasteAvailable && paste_.CopiedControlIndex > 0; }
    // A new item's record from the elements' table of looks (and its element set up where the record
    // decides more than the look: a bar, an RPM graph, a strip chart).
    void Defaults(records::ControlKind kind, QWidget* element, records::ControlInfo& r);
    void PushSettings(records::ControlKind kind, QWidget* element, ContainerDragSize* box, const records::ControlInfo& r);
    void CopyFromSource(records::ControlKind kind, QWidget* element, ContainerDragSize* box, int index);
    void PlaceClear(ContainerDragSize* box);

    ScreenState& state_;
    ScreenItems& items_;
    PasteState& paste_;
    QPointer<ContainerDragSize> added_;
};

}  // namespace screens
