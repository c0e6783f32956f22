#pragma once
// The "Dynamic Durations..." tool window: for each of the eight lift levels the opening, closing and
// duration degrees of the step shown on the database page. It keeps its place in DynamicDurationLeft
// and DynamicDurationTop whenever it is activated, deactivated, hidden or closed.
#include "core/toolplacement.h"
#include "records/valvetrainanalysis.h"

#include <QWidget>
#include <array>

class QLabel;

class frmDynamicDuration : public QWidget {
    Q_OBJECT
public:
    explicit frmDynamicDuration(QWidget* parent = nullptr);

    using Levels = std::array<float, records::kDurationLevels>;
    std::array<QLabel*, records::kDurationLevels> lblLift{}, LblOpen{}, lblClose{}, lblDelta{};

    // The levels formatted ".000", open, close and delta "0".
    void ClearFields(const Levels& levels);
    void ShowRows(const records::DurationRows& rows);
    // Moves the window to the saved place; with none, into the room, clear of the other tool windows.
    void PlaceAtSavedPosition(const QWidget* owner, const core::ToolWindowRoom& room);

protected:
    bool event(QEvent* e) override;

private:
    void KeepPosition();
};
