/*
 * Shows a numbered edit box for each lift level, filled from the levels given to the constructor,
 * and turns the texts back into numbers only when TypedLevels is called. The buttons merely set
 * the dialog's result and nothing is stored, so the caller must read TypedLevels after acceptance,
 * while the dialog still exists.
 */
#include "database/frmdynamicdurationsetup.h"

#include "common/aboutdialog.h"
#include "common/vbtext.h"
#include "core/toolplacement.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmDynamicDurationSetup::frmDynamicDurationSetup(const Levels& levels, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmDynamicDurationSetup"));
    setWindowTitle(QStringLiteral("Dynamic Duration Setup..."));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Lift"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Value"), this), 0, 1);
    for (int i = 0; i < records::kDurationLevels; ++i) {
        grid->addWidget(new QLabel(QString::number(i + 1), this), i + 1, 0);
        txtLift[i] = new QLineEdit(records::DurationLevelText(levels[i]), this);
        // The names count from 0 and the visible numbers from 1: txtLift0 is the box beside "1".
        txtLift[i]->setObjectName(QStringLiteral("txtLift%1").arg(i));
        grid->addWidget(txtLift[i], i + 1, 1);
    }
    auto* save = new QPushButton(QStringLiteral("&Save"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    save->setObjectName(QStringLiteral("cmdSave"));
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(save, records::kDurationLevels + 1, 0);
    grid->addWidget(cancel, records::kDurationLevels + 1, 1);
    core::FitTitle(this, windowTitle());
    adjustSize();
    // Centred last, since a change of size afterwards would leave the dialog off centre.
    common::CenterForm(this);
}

// Text after the leading number is ignored: "0.05 in" gives 0.05. The levels come back in box
// order, neither sorted nor checked for duplicates.
frmDynamicDurationSetup::Levels frmDynamicDurationSetup::TypedLevels() const
{
    Levels out{};
    for (int i = 0; i < records::kDurationLevels; ++i)
        out[i] = vb::ToSingle(vb::Val(txtLift[i]->text()));
    return out;
}
