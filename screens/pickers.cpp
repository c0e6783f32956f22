/*
 * Runs two modal pickers whose answer is a number: a palette position from 1, with 0 for none, and
 * a gauge sample from 0, with -1 for none. In each, Pick clears the last answer and marks, centres
 * the dialog, runs it and returns selected_. The palette holds a click in lastClicked_ until OK
 * copies it, whereas the gauge picker writes selected_ at once and so has to undo it on Cancel.
 * Sizes are given in twips and turned to pixels by Px.
 */
#include "screens/pickers.h"

#include "common/aboutdialog.h"
#include "common/modal.h"
#include "common/olecolor.h"
#include "core/toolplacement.h"
#include "platform/display/car.h"
#include "widgets/box.h"

#include <QCloseEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>

namespace screens {

namespace {
using common::Px;
}  // namespace

frmColorPalette::frmColorPalette(const ScreenEnv& env, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Color Palette"));
    setFixedSize(Px(2250), Px(2715));
    // Swatches four to a row, 510 twips square and 30 apart; rows start at swatches 5, 9 and 13.
    for (int n = 1; n <= env.numberColors; ++n) {
        auto* s = new QFrame(this);
        // Swatch 7 gives column 2 and row 1, so it stands at 1110, 570 twips.
        const int col = (n - 1) % 4, row = (n - 1) / 4;
        s->setGeometry(Px(30 + 540 * col), Px(30 + 540 * row), Px(510), Px(510));
        s->setAutoFillBackground(true);
        QPalette pal = s->palette();
        // The palette is read at n itself, so it must reach index numberColors; its entry 0 is not
        // shown.
        pal.setColor(QPalette::Window, common::OleToQColor(static_cast<uint32_t>(env.colorPalette[static_cast<size_t>(n)])));
        s->setPalette(pal);
        s->setFrameShape(QFrame::Box);
        s->setFrameShadow(QFrame::Plain);
        s->installEventFilter(this);
        swatches_ << s;
    }
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setGeometry(Px(15), Px(2310), Px(900), Px(375));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(Px(1320), Px(2310), Px(900), Px(375));
    connect(btnOk, &QPushButton::clicked, this, [this] {
        selected_ = lastClicked_;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    core::FitTitle(this, windowTitle());
}

// The modal result is not needed: Cancel leaves selected_ at 0, because a single click sets only
// lastClicked_.
int frmColorPalette::Pick() {
    // Every opening starts afresh: nothing chosen, no swatch marked.
    selected_ = 0;
    lastClicked_ = 0;
    for (QFrame* s : swatches_) s->setFrameShape(QFrame::Box), s->setFrameShadow(QFrame::Plain);
    common::CenterForm(this);
    common::ExecModal(*this);
    return selected_;
}

void frmColorPalette::SwatchClick(int n) {
    if (n < 1 || n > swatches_.size()) return;
    for (QFrame* s : swatches_) {
        s->setFrameShape(QFrame::Box);
        s->setFrameShadow(QFrame::Plain);
    }
    swatches_[n - 1]->setFrameShape(QFrame::Panel);
    swatches_[n - 1]->setFrameShadow(QFrame::Raised);
    swatches_[n - 1]->setLineWidth(3);
    lastClicked_ = n;
}

void frmColorPalette::SwatchDblClick(int n) {
    if (n < 1 || n > swatches_.size()) return;
    selected_ = n;
    accept();
}

bool frmColorPalette::eventFilter(QObject* watched, QEvent* event) {
    // An object that is not a swatch gives indexOf -1, so n becomes 0 and the event just goes on
    // to QDialog.
    const int n = static_cast<int>(swatches_.indexOf(qobject_cast<QFrame*>(watched))) + 1;
    if (n >= 1) {
        // Qt sends a press before the double-click, so a double-clicked swatch is marked first and
        // then accepted.
        if (event->type() == QEvent::MouseButtonPress) SwatchClick(n);
        else if (event->type() == QEvent::MouseButtonDblClick) SwatchDblClick(n);
    }
    return QDialog::eventFilter(watched, event);
}

frmCarGauges::frmCarGauges(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Car Gauges"));
    setFixedSize(Px(6015), Px(3825));
    const int lefts[3] = {45, 2025, 4025};
    for (int k = 0; k < 6; ++k) {
        auto* box = new Box(this);
        // Three to a row: sample 4 takes lefts[1] and the lower row, so it stands at 2025, 1675
        // twips.
        box->setGeometry(Px(lefts[k % 3]), Px(k < 3 ? 30 : 1675), Px(1965), Px(1635));
        auto* car = new display::Car(box);
        car->setGeometry(Px(30), Px(15), Px(1905), Px(1590));
        const GaugeSample& sample = kGaugeSamples[static_cast<size_t>(k)];
        car->setGaugeType(sample.style);
        car->setShowWarning(sample.warning);
        car->setShowDanger(sample.danger);
        const QString title = k == 0 ? QStringLiteral("RPM") : k == 3 ? QString() : QStringLiteral("Description");
        const QString unit = k == 0 ? QStringLiteral("x 100") : k == 3 ? QString() : QStringLiteral("Unit");
        // setCaption writes the caption chosen by the index set just before, so each pair must
        // stay in this order.
        car->setCaptionIndex(0);
        car->setCaption(title);
        car->setCaptionIndex(1);
        car->setCaption(unit);
        connect(car, &display::Instrument::Click, this, [this, k] { SampleClick(k); });
        connect(car, &display::Instrument::DblClick, this, [this, k] { SampleDblClick(k); });
        boxes_[static_cast<size_t>(k)] = box;
        cars_[static_cast<size_t>(k)] = car;
    }
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setGeometry(Px(45), Px(3375), Px(1275), Px(420));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setGeometry(Px(4715), Px(3375), Px(1275), Px(420));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &frmCarGauges::reject);
}

int frmCarGauges::Pick() {
    selected_ = -1;
    cancelled_ = false;
    for (display::Car* c : cars_) {
        c->setMarkStyle(0);
        c->setMarkWidth(0);
    }
    common::CenterForm(this);
    common::ExecModal(*this);
    return selected_;
}

// k must be 0 to 5, as the constructor's connections give it. The marks are all cleared first, so
// one sample at most is marked.
void frmCarGauges::SampleClick(int k) {
    for (display::Car* c : cars_) {
        c->setMarkStyle(0);
        c->setMarkWidth(0);
    }
    cars_[static_cast<size_t>(k)]->setMarkStyle(1);
    cars_[static_cast<size_t>(k)]->setMarkWidth(2);
    selected_ = k;
}

void frmCarGauges::SampleDblClick(int k) {
    selected_ = k;
    accept();
}

// A click has already stored its sample in selected_, so it is cleared here before the dialog
// ends.
void frmCarGauges::reject() {
    selected_ = -1;
    QDialog::reject();
}

void frmCarGauges::closeEvent(QCloseEvent* e) {
    // The close box keeps the sample last clicked, as Ok does.
    e->accept();
    // QDialog's own closeEvent would call reject, which sets selected_ to -1, so the dialog is
    // ended here directly.
    QDialog::done(QDialog::Accepted);
}

}  // namespace screens
