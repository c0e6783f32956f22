/*
 * Builds a grid of labels, a row per lift level under four bold headings, and afterwards changes
 * only their texts. The constructor and ClearFields both fill it through ShowRows, so cleared and
 * computed rows take the same path. The window's position lives in shared variables kept in twips:
 * PlaceAtSavedPosition hands them to the placement code, and KeepPosition overwrites them from the
 * window.
 */
#include "database/frmdynamicduration.h"

#include "common/olecolor.h"
#include "core/registrysettings.h"
#include "core/toolplacement.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>

frmDynamicDuration::frmDynamicDuration(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmDynamicDuration"));
    setWindowTitle(QStringLiteral("Dynamic Durations..."));
    auto* grid = new QGridLayout(this);
    const char* headings[] = {"Lift", "Open", "Close", "Delta"};
    for (int c = 0; c < 4; ++c) {
        auto* h = new QLabel(QLatin1String(headings[c]), this);
        h->setAlignment(Qt::AlignCenter);
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        grid->addWidget(h, 0, c);
    }
    // Same order as the headings: column c of the grid is filled from entry c, so the two lists
    // must change together.
    std::array<QLabel*, records::kDurationLevels>* columns[] = {&lblLift, &LblOpen, &lblClose, &lblDelta};
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < records::kDurationLevels; ++k) {
            auto* l = new QLabel(this);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setMinimumWidth(common::TwipsToPixels(800));
            (*columns[c])[k] = l;
            // Row 0 holds the headings, so level k goes to row k + 1.
            grid->addWidget(l, k + 1, c);
        }
    }
    ClearFields(Levels{});
    // Fixed only after ClearFields has put texts in the labels, because the size hint is worked
    // out from them.
    setFixedSize(sizeHint());
    core::FitTitle(this, windowTitle());
}

void frmDynamicDuration::ClearFields(const Levels& levels)
{
    ShowRows(records::ClearedDurationRows(levels));
}

void frmDynamicDuration::ShowRows(const records::DurationRows& rows)
{
    for (int k = 0; k < records::kDurationLevels; ++k) {
        lblLift[k]->setText(rows[k].lift);
        LblOpen[k]->setText(rows[k].open);
        lblClose[k]->setText(rows[k].close);
        lblDelta[k]->setText(rows[k].delta);
    }
}

void frmDynamicDuration::PlaceAtSavedPosition(const QWidget* owner, const core::ToolWindowRoom& room)
{
    core::PlaceToolWindow(this, owner, basMorvanel::DynamicDurationLeft, basMorvanel::DynamicDurationTop, room);
}

bool frmDynamicDuration::event(QEvent* e)
{
    switch (e->type()) {
    // The position is only read here; the event still goes on to QWidget, which does the real
    // handling.
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
    case QEvent::Close:
        KeepPosition();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void frmDynamicDuration::KeepPosition()
{
    basMorvanel::DynamicDurationLeft = static_cast<float>(common::PixelsToTwips(x()));
    basMorvanel::DynamicDurationTop = static_cast<float>(common::PixelsToTwips(y()));
}
