#pragma once
// The items of the test screen: the container pool (Container 1 to 400), the display elements of each
// kind (1 to 20) with their in-use tables, building an item from its record, moving all items between
// the design surface and the cycle page, and unloading items.
#include "screens/screenenv.h"
#include "screens/screenfile.h"
#include "screens/screenstate.h"
#include "records/controlinfo.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class ContainerDragSize;

namespace screens {

class StripChartFrame;

constexpr int kMaxElements = 20;  // display elements per kind

class ScreenItems : public QObject {
    Q_OBJECT
public:
    ScreenItems(ScreenState& state, QWidget* designSurface, QWidget* cycleSurface, QObject* parent = nullptr);
    ~ScreenItems() override;

    // What the set-up procedures read of the program; the host refreshes it before building.
    ScreenEnv& Env() { return env_; }
    const ScreenEnv& Env() const { return env_; }
    // Where build problems are logged (one line each); the default writes a warning.
    void SetLog(std::function<void(const QString&)> log) { log_ = std::move(log); }

    QWidget* DesignSurface() const { return design_; }
    QWidget* CycleSurface() const { return cycle_; }

    // Container(i), i from 1 to kMaxControls; nullptr when not loaded.
    ContainerDragSize* Container(int i) const;
    // Element c of a kind's array (the frame for a strip chart); nullptr when not loaded.
    QWidget* Element(records::ControlKind kind, int c) const;
    template <typename T>
    T* ElementAs(records::ControlKind kind, int c) const { return qobject_cast<T*>(Element(kind, c)); }

    // In-use tables: container i, element c of a kind.
    bool ContainerSlotUsed(int i) const;
    bool ElementSlotUsed(records::ControlKind kind, int c) const;
    // Lowest free container index / element number, marked used; 0 when none is free.
    int NextContainerIndex();
    int NextControlIndex(records::ControlKind kind);
    int FreeContainerCount() const;
    bool HasFreeElement(records::ControlKind kind) const;

    // Builds record index of ActiveControls into Container(index).
    void SetupScreenAddControl(int index);
    // Builds every record of ActiveControls on the design surface.
    void SetupDesignScreen();
    // Moves every item in use to the cycle page (locked) or the design surface (unlocked), at the
    // place ActiveControls holds.
    void TransferControls(bool passToCycle);

    // Creates container i (hidden, on the design surface) and element c of a kind.
    ContainerDragSize* LoadContainer(int i);
    QWidget* LoadElement(records::ControlKind kind, int c);
    // Puts a loaded element into its container at (0, 0) and records its number there.
    void PlaceElement(ContainerDragSize* container, records::ControlKind kind, int c);
    // Unloads container i and, when it holds one, its display element; frees both slots.
    // Returns false when no container was loaded at i. The widgets leave the screen at once and are
    // freed once their pending events are done (now: freed at once).
    bool UnloadItem(int i);
    bool UnloadItem(int i, bool now);
    // Unloads every container and element.
    void UnloadAll();

    // The element created first for each kind (its design size in twips, as the prototype's).
    static QSizeF PrototypeSize(records::ControlKind kind);

signals:
    // A container or a display element was created (so the designer can take its events).
    void containerLoaded(int index, ContainerDragSize* container);
    void elementLoaded(records::ControlKind kind, int c, QWidget* element);

private:
    int TableOf(records::ControlKind kind) const;
    void Log(const QString& text) const;

    ScreenState& state_;
    QPointer<QWidget> design_;
    QPointer<QWidget> cycle_;
    ScreenEnv env_;
    std::function<void(const QString&)> log_;
    std::array<QPointer<ContainerDragSize>, kMaxControls + 1> containers_{};
    std::array<bool, kMaxControls> containerSlots_{};
    static constexpr int kTables = 10;
    std::array<std::array<QPointer<QWidget>, kMaxElements + 1>, kTables> elements_{};
    std::array<std::array<bool, kMaxElements>, kTables> elementSlots_{};
};

}  // namespace screens
