/*
 * Exercises the print dialog through ShowPrintDialog, with a queued handler standing in for the
 * operator. Each handler inspects the controls, changes some of them and usually clicks a button;
 * the test then compares the returned answer with what was set. The request builders supply the
 * printers and items, and the row helpers read the list back. Rows count from 0 while the answer
 * is indexed by item, so the expected numbers differ when there is no baseline row.
 */
#include "platform/dialogs/frmprint.h"

#include "platform/dialogs/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace dialogs;

namespace {

PrintDialogRequest CycleRequest(int cycles, int current) {
    PrintDialogRequest r;
    r.printers = {{"Office Laser", "lp0"}, {"Print to File (PDF)", "FILE:"}};
    r.currentPrinter = "Print to File (PDF)";
    // One element more than there are cycles: element 0 is the baseline's and stays 0, the others
    // hold their own number.
    r.itemLabels.resize(cycles + 1);
    for (int i = 1; i <= cycles; ++i) r.itemLabels[i] = i;
    r.currentItem = current;
    return r;
}

PrintDialogRequest ValveTrainRequest() {
    // Zero cycles because just the printers and current item 2 are kept from here; the labels are
    // replaced next. Five labels make four items, and the 750 in element 0 never appears since
    // that row reads "Baseline".
    PrintDialogRequest r = CycleRequest(0, 2);
    r.itemLabels = {750, 1000, 2000, 3000, 4000};
    r.valveTrain = true;
    r.includesBaseline = true;
    return r;
}

QStringList Rows(const frmPrint& d) {
    QStringList out;
    for (int i = 0; i < d.lstSteps->count(); ++i) out << d.lstSteps->item(i)->text();
    return out;
}

// Gives row numbers, not item numbers.
QList<int> Checked(const frmPrint& d) {
    QList<int> out;
    for (int i = 0; i < d.lstSteps->count(); ++i)
        if (d.lstSteps->item(i)->checkState() == Qt::Checked) out << i;
    return out;
}

// Runs the dialog with a handler that looks at it and acts on it.
PrintDialogAnswer RunDialog(const PrintDialogRequest& r, const std::function<void(frmPrint&)>& act) {
    ScopedScriptedDialogs scripted;
    scripted.QueueModal([&](QDialog& d) {
        // Casting to a reference throws if some other dialog arrives, so the handler can't go on
        // with the wrong one.
        auto& f = dynamic_cast<frmPrint&>(d);
        act(f);
        // Accepted after a click on OK; a dialog nobody acted on still has its initial result,
        // Rejected.
        return f.result();
    });
    return ShowPrintDialog(r);
}

}  // namespace

TEST(PrintDialog, OffersTheCyclesWithTheShownOnePreselected) {
    const PrintDialogAnswer a = RunDialog(CycleRequest(5, 3), [](frmPrint& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Print"));
        EXPECT_EQ(Rows(f), QStringList({"1", "2", "3", "4", "5"}));
        // Cycle 3 sits in row 2 here, yet it is element 3 in the answer below.
        EXPECT_EQ(Checked(f), QList<int>{2});
        EXPECT_EQ(f.FrameRange->title(), QStringLiteral("Cycle Range"));
        EXPECT_EQ(f.optStepRange[1]->text(), QStringLiteral("Cycles"));
        EXPECT_TRUE(f.lstSteps->isEnabled());
        EXPECT_EQ(f.cmbNumCopies->count(), 100);
        EXPECT_EQ(f.cmbNumCopies->currentText(), QStringLiteral("1"));
        EXPECT_TRUE(f.chkCollate->isChecked());
        // isHidden tells the picture's own state, while isVisible would also depend on the dialog
        // being on screen.
        EXPECT_FALSE(f.picCollate[0]->isHidden());
        EXPECT_TRUE(f.picCollate[1]->isHidden());
        EXPECT_FALSE(f.chkReverse->isChecked());
        EXPECT_EQ(f.cmbPrinters->currentText(), QStringLiteral("Print to File (PDF)"));
        EXPECT_EQ(f.lblWhere->text(), QStringLiteral("FILE:"));
        EXPECT_EQ(f.lblStatus->text(), QStringLiteral("Idle"));
        f.btnOk->click();
    });
    ASSERT_TRUE(a.accepted);
    EXPECT_EQ(a.selected, QVector<bool>({false, false, false, true, false, false}));
    EXPECT_EQ(a.selectedCount, 1);
    EXPECT_EQ(a.copies, 1);
    EXPECT_TRUE(a.collate);
    EXPECT_FALSE(a.reverse);
    EXPECT_FALSE(a.printerChanged);
}

TEST(PrintDialog, ValveTrainListBeginsWithTheBaseline) {
    const PrintDialogAnswer a = RunDialog(ValveTrainRequest(), [](frmPrint& f) {
        EXPECT_EQ(Rows(f), QStringList({"Baseline", "1000", "2000", "3000", "4000"}));
        // With the baseline in row 0, current item 2 is row 2, the one labelled "2000". Checking
        // row 0 as well gives elements 0 and 2 in the answer and a count of 2.
        EXPECT_EQ(Checked(f), QList<int>{2});
        EXPECT_EQ(f.FrameRange->title(), QStringLiteral("Step Range"));
        EXPECT_EQ(f.optStepRange[1]->text(), QStringLiteral("Steps"));
        f.lstSteps->item(0)->setCheckState(Qt::Checked);
        f.cmbNumCopies->setCurrentIndex(4);
        f.chkCollate->setChecked(false);
        EXPECT_TRUE(f.picCollate[0]->isHidden());
        EXPECT_FALSE(f.picCollate[1]->isHidden());
        f.chkReverse->setChecked(true);
        // Setting the index from code doesn't emit activated, so the printer labels aren't
        // refreshed; OK reads the combo box itself and still sees the new name.
        f.cmbPrinters->setCurrentIndex(0);
        f.btnOk->click();
    });
    ASSERT_TRUE(a.accepted);
    EXPECT_EQ(a.selected, QVector<bool>({true, false, true, false, false}));
    EXPECT_EQ(a.selectedCount, 2);
    EXPECT_EQ(a.copies, 5);
    EXPECT_FALSE(a.collate);
    EXPECT_TRUE(a.reverse);
    EXPECT_TRUE(a.printerChanged);
    EXPECT_EQ(a.printer, QStringLiteral("Office Laser"));
}

TEST(PrintDialog, AllChecksEveryRowAndGreysTheList) {
    const PrintDialogAnswer a = RunDialog(CycleRequest(4, 1), [](frmPrint& f) {
        // The click checks the button and emits toggled, which checks the rows. Rows 0 to 3 come
        // back as items 1 to 4, with element 0 false for want of a baseline.
        f.optStepRange[0]->click();
        EXPECT_EQ(Checked(f), QList<int>({0, 1, 2, 3}));
        EXPECT_FALSE(f.lstSteps->isEnabled());
        f.btnOk->click();
    });
    EXPECT_EQ(a.selectedCount, 4);
    EXPECT_EQ(a.selected, QVector<bool>({false, true, true, true, true}));
}

TEST(PrintDialog, CancelAndTheCloseBoxPrintNothing) {
    const std::function<void(frmPrint&)> ways[] = {
        [](frmPrint& f) { f.btnCancel->click(); },
        [](frmPrint& f) { f.close(); },
        [](frmPrint&) {},  // not answered at all
    };
    // Each way gets a fresh dialog with cycle 1 already checked, so a count of 0 shows that the
    // preselection was dropped too.
    for (const auto& way : ways) {
        const PrintDialogAnswer a = RunDialog(CycleRequest(3, 1), way);
        EXPECT_FALSE(a.accepted);
        EXPECT_EQ(a.selectedCount, 0);
    }
}

TEST(PrintDialog, AcceptedWithoutTheOkButtonTakesTheChoicesAsOkDoes) {
    ScopedScriptedDialogs scripted;
    // Queued directly because RunDialog's handler would return the untouched dialog's own result,
    // Rejected. Here the runner reports Accepted with no button pressed, and ShowPrintDialog has
    // to click OK to collect the preselected cycle 2.
    scripted.QueueModal([](QDialog&) { return int(QDialog::Accepted); });
    const PrintDialogAnswer a = ShowPrintDialog(CycleRequest(3, 2));
    ASSERT_TRUE(a.accepted);
    EXPECT_EQ(a.selected, QVector<bool>({false, false, true, false}));
}

TEST(PrintDialog, NoItemsGivesAnEmptyListAndAnEmptySelection) {
    // The labels hold only the baseline's element, so there are no items. Current item 1 would be
    // row 0, which an empty list doesn't have, so nothing is preselected and OK still accepts.
    const PrintDialogAnswer a = RunDialog(CycleRequest(0, 1), [](frmPrint& f) {
        EXPECT_EQ(f.lstSteps->count(), 0);
        f.btnOk->click();
    });
    ASSERT_TRUE(a.accepted);
    EXPECT_EQ(a.selectedCount, 0);
}
