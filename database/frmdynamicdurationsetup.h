#pragma once
// The "Dynamic Duration Setup..." dialog: the eight lift levels, each in a box formatted ".000" (or
// finer, as the level was typed).
// "&Save" accepts the dialog (Levels() then gives the typed numbers), "&Cancel" rejects it.
#include "records/valvetrainanalysis.h"

#include <QDialog>
#include <array>

class QLineEdit;

class frmDynamicDurationSetup : public QDialog {
    Q_OBJECT
public:
    using Levels = std::array<float, records::kDurationLevels>;
    explicit frmDynamicDurationSetup(const Levels& levels, QWidget* parent = nullptr);

    std::array<QLineEdit*, records::kDurationLevels> txtLift{};
    // The number each box begins with, in single precision (0 when a box holds no number).
    Levels TypedLevels() const;

};
