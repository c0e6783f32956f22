/*
 * Builds and runs a fixed-size print dialog over a private copy of the request. The constructor
 * creates and connects the controls first and fills them from the request second, since filling
 * needs them to exist. Small handlers keep the dependent controls in step with the printer,
 * collate and range choices. OK reads everything back from the controls into the stored answer,
 * which ShowPrintDialog returns by value once the modal run is over.
 */
#include "platform/dialogs/frmprint.h"

#include "common/aboutdialog.h"
#include "common/modal.h"
#include "common/olecolor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace dialogs {
namespace {

using common::TwipsToPixels;

// Positions are in twips and relative to the widget's parent, so controls in a group box are
// measured from that frame's corner.
void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

// The collate pictures: stacks of numbered sheets, each stack drawn as overlapping pages.
QPixmap CollatePicture(bool collated) {
    // Sheets in a stack shift by 7 and 8 pixels, later ones covering earlier ones. A collated
    // stack of three is 2 * 7 + 16 = 30 wide and the next starts 46 further on; uncollated pairs
    // are 23 wide and 32 apart, so the third ends at 4 + 64 + 23 = 91, inside the 100 pixel
    // picture.
    QPixmap pm(100, 60);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 7));
    const QList<QList<int>> stacks = collated ? QList<QList<int>>{{1, 2, 3}, {1, 2, 3}} : QList<QList<int>>{{1, 1}, {2, 2}, {3, 3}};
    int x = 4;
    for (const QList<int>& stack : stacks) {
        for (int k = 0; k < stack.size(); ++k) {
            const QRect sheet(x + k * 7, 4 + k * 8, 16, 22);
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            p.drawRect(sheet);
            p.drawText(sheet, Qt::AlignCenter, QString::number(stack.at(k)));
        }
        x += collated ? 46 : 32;
    }
    return pm;
}

}  // namespace

frmPrint::frmPrint(const PrintDialogRequest& request, QWidget* parent) : QDialog(parent), request_(request) {
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("Print"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(TwipsToPixels(6030), TwipsToPixels(5475));
    BuildControls();
    Load();
}

void frmPrint::BuildControls() {
    auto* framePrinter = new QGroupBox(QStringLiteral("Printer"), this);
    Place(framePrinter, 75, 165, 5850, 1725);
    const char* captions[] = {"Name:", "Status:", "Type:", "Where:", "Comment:"};
    const int tops[] = {300, 585, 860, 1135, 1410};
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(QString::fromLatin1(captions[i]), framePrinter);
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        Place(l, 30, tops[i], 800, 255);
    }
    cmbPrinters = new QComboBox(framePrinter);
    cmbPrinters->setObjectName(QStringLiteral("cmbPrinters"));
    Place(cmbPrinters, 855, 270, 3720, 300);  // below the frame's top line
    btnProperties = new QPushButton(QStringLiteral("&Properties"), framePrinter);
    Place(btnProperties, 4695, 270, 1065, 300);
    // Pointers to the member pointers let the loop create each label and store it in its own
    // member.
    QLabel** infos[] = {&lblStatus, &lblType, &lblWhere, &lblComment};
    const int infoTops[] = {585, 855, 1140, 1410};
    for (int i = 0; i < 4; ++i) {
        *infos[i] = new QLabel(framePrinter);
        Place(*infos[i], 840, infoTops[i], 4695, 255);
    }

    auto* frameCopies = new QGroupBox(QStringLiteral("Copies"), this);
    Place(frameCopies, 2565, 1980, 3360, 2880);
    auto* lblCopies = new QLabel(QStringLiteral("Number of &copies:"), frameCopies);
    lblCopies->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(lblCopies, 360, 465, 1335, 255);
    cmbNumCopies = new QComboBox(frameCopies);
    cmbNumCopies->setObjectName(QStringLiteral("cmbNumCopies"));
    Place(cmbNumCopies, 1860, 420, 1365, 315);
    lblCopies->setBuddy(cmbNumCopies);
    chkCollate = new QCheckBox(QStringLiteral("Colla&te"), frameCopies);
    chkCollate->setObjectName(QStringLiteral("chkCollate"));
    Place(chkCollate, 1860, 1380, 1065, 240);
    // Both pictures occupy the same place, index 0 collated and index 1 not. They start hidden,
    // and CollateChanged shows the one that applies.
    for (int i = 0; i < 2; ++i) {
        picCollate[i] = new QLabel(frameCopies);
        picCollate[i]->setPixmap(CollatePicture(i == 0));
        Place(picCollate[i], 195, 1170, 1500, 900);
        picCollate[i]->hide();
    }

    FrameRange = new QGroupBox(QStringLiteral("Step range"), this);
    Place(FrameRange, 75, 1980, 2385, 3435);
    chkReverse = new QCheckBox(QStringLiteral("Reverse Printout Order"), FrameRange);
    chkReverse->setObjectName(QStringLiteral("chkReverse"));
    Place(chkReverse, 90, 270, 2160, 255);  // below the frame's top line
    optStepRange[0] = new QRadioButton(QStringLiteral("&All"), FrameRange);
    Place(optStepRange[0], 90, 615, 945, 285);
    optStepRange[1] = new QRadioButton(QStringLiteral("&Steps"), FrameRange);
    Place(optStepRange[1], 90, 915, 945, 285);
    lstSteps = new QListWidget(FrameRange);
    lstSteps->setObjectName(QStringLiteral("lstSteps"));
    Place(lstSteps, 1065, 540, 1200, 2730);
    lstSteps->setEnabled(false);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    Place(btnOk, 2580, 5040, 1215, 375);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    Place(btnCancel, 4725, 5040, 1215, 375);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them. Together with keyPressEvent this keeps Enter from ending the dialog.
    for (QPushButton* b : {btnOk, btnCancel, btnProperties}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // The activated signal comes from the operator's choice and not from setCurrentIndex, which is
    // why Load calls PrinterChosen itself.
    connect(cmbPrinters, &QComboBox::activated, this, [this] { PrinterChosen(); });
    connect(chkCollate, &QCheckBox::toggled, this, [this] { CollateChanged(); });
    // One connection serves both radio buttons: choosing the other one unchecks this one, and that
    // also emits toggled.
    connect(optStepRange[0], &QRadioButton::toggled, this, [this] { RangeChosen(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { Ok(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void frmPrint::Load() {
    common::CenterForm(this);
    chkCollate->setChecked(true);
    CollateChanged();
    chkReverse->setChecked(false);
    for (int i = 1; i <= 100; ++i) cmbNumCopies->addItem(QString::number(i));
    cmbNumCopies->setCurrentIndex(0);

    // When the current printer isn't in the list, the first entry is shown and currentPrinterName_
    // stays empty, so OK reports the printer as changed.
    int chosen = 0;
    for (int i = 0; i < request_.printers.size(); ++i) {
        cmbPrinters->addItem(request_.printers.at(i).deviceName);
        if (request_.printers.at(i).deviceName == request_.currentPrinter) {
            currentPrinterName_ = request_.currentPrinter;
            chosen = i;
        }
    }
    if (cmbPrinters->count() > 0) {
        cmbPrinters->setCurrentIndex(chosen);
        PrinterChosen();
    }

    if (request_.includesBaseline) {
        auto* row = new QListWidgetItem(QStringLiteral("Baseline"), lstSteps);
        // A list row has a check box only once a check state is set, so even unchecked rows need
        // this call.
        row->setCheckState(Qt::Unchecked);
    }
    // Starts at 1 because element 0 of the labels belongs to the baseline, whose row has a fixed
    // caption.
    for (int i = 1; i <= request_.ItemCount(); ++i) {
        auto* row = new QListWidgetItem(QString::number(request_.itemLabels.at(i)), lstSteps);
        row->setCheckState(Qt::Unchecked);
    }
    optStepRange[1]->setChecked(true);
    // Checking the second button leaves the first one unchecked as it was, so no toggled signal
    // arrives from it; this call is what enables the list.
    RangeChosen();
    // An item without a row gives -1, and the dialog then opens with nothing checked.
    const int row = RowOfItem(request_.currentItem);
    if (row >= 0) {
        lstSteps->setCurrentRow(row);
        lstSteps->item(row)->setCheckState(Qt::Checked);
    }
    FrameRange->setTitle(request_.valveTrain ? QStringLiteral("Step Range") : QStringLiteral("Cycle Range"));
    optStepRange[1]->setText(request_.valveTrain ? QStringLiteral("Steps") : QStringLiteral("Cycles"));
}

// With a baseline row, item and row numbers agree: item 2 is row 2. Without one, rows begin at
// item 1, so item 2 is row 1 and item 0 gives -1. Load must have filled the list before this is
// used, because the upper bound is the list's own count.
int frmPrint::RowOfItem(int item) const {
    const int row = request_.includesBaseline ? item : item - 1;
    return (row >= 0 && row < lstSteps->count()) ? row : -1;
}

void frmPrint::PrinterChosen() {
    const QString name = cmbPrinters->currentText();
    for (const PrinterEntry& p : request_.printers) {
        if (p.deviceName != name) continue;
        lblWhere->setText(p.port);
        lblType->setText(p.deviceName);
        lblStatus->setText(QStringLiteral("Idle"));
        return;
    }
}

void frmPrint::CollateChanged() {
    picCollate[0]->setVisible(chkCollate->isChecked());
    picCollate[1]->setVisible(!chkCollate->isChecked());
}

// Choosing all checks the rows themselves, so OK needs no separate case for it. Going back to the
// other button enables the list again but leaves every row checked.
void frmPrint::RangeChosen() {
    const bool all = optStepRange[0]->isChecked();
    if (all)
        for (int i = 0; i < lstSteps->count(); ++i) lstSteps->item(i)->setCheckState(Qt::Checked);
    lstSteps->setEnabled(!all);
}

void frmPrint::Ok() {
    PrintDialogAnswer a;
    a.printer = cmbPrinters->currentText();
    a.printerChanged = cmbPrinters->count() > 0 && a.printer != currentPrinterName_;
    // Indexed by item number, not by row, so it has one element more than there are items. With
    // five cycles and only cycle 3 checked it holds six elements, with index 3 true; element 0
    // stays false when there is no baseline row.
    a.selected = QVector<bool>(request_.ItemCount() + 1, false);
    for (int item = request_.includesBaseline ? 0 : 1; item <= request_.ItemCount(); ++item) {
        const int row = RowOfItem(item);
        const bool marked = row >= 0 && lstSteps->item(row)->checkState() == Qt::Checked;
        a.selected[item] = marked;
        a.selectedCount += marked ? 1 : 0;
    }
    // The list starts at "1", so index 4 means 5 copies.
    a.copies = cmbNumCopies->currentIndex() + 1;
    a.collate = chkCollate->isChecked();
    a.reverse = chkReverse->isChecked();
    a.accepted = true;
    // Stored before accept() so the answer is complete when the modal run ends.
    answer_ = a;
    accept();
}

// These keys are consumed here because QDialog would reject on Esc and click a default button on
// Enter.
void frmPrint::keyPressEvent(QKeyEvent* e) {
    // Neither Enter nor Esc is bound to a button.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

PrintDialogAnswer ShowPrintDialog(const PrintDialogRequest& request) {
    frmPrint dlg(request);
    const int result = common::ExecModal(dlg);
    // The default answer has accepted false, no items selected and a count of 0, so whatever was
    // checked before a cancel is dropped.
    if (result != QDialog::Accepted) return PrintDialogAnswer();
    // A runner that accepts the dialog without its OK button takes the choices as OK takes them.
    if (!dlg.Answer().accepted) dlg.btnOk->click();
    // Answer() refers to a member of the local dialog; returning by value copies it before the
    // dialog is destroyed.
    return dlg.Answer();
}

}  // namespace dialogs
