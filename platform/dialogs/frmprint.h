#pragma once
// The print dialog of the analysis reports: printer, number of copies, collate, reverse order, and
// the cycles or steps to print. It is shown through common::ExecModal and answers only through
// PrintDialogAnswer; closing it any way but OK counts as Cancel.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace dialogs {

struct PrinterEntry {
    QString deviceName;
    QString port;
};

// What the report run offers.
struct PrintDialogRequest {
    QList<PrinterEntry> printers;  // the installed printers, in collection order
    QString currentPrinter;        // device name of the program's current printer
    QVector<int> itemLabels;       // 0 .. item count; element 0 is the baseline's (shown only with a baseline row)
    int currentItem = 0;           // preselected
    bool valveTrain = false;       // captions "Step Range"/"Steps", else "Cycle Range"/"Cycles"
    bool includesBaseline = false; // a "Baseline" row stands for item 0

    int ItemCount() const { return itemLabels.isEmpty() ? 0 : static_cast<int>(itemLabels.size()) - 1; }
};

// What OK gives; accepted false for Cancel and the close box.
struct PrintDialogAnswer {
    bool accepted = false;
    QString printer;          // the chosen device name
    bool printerChanged = false;
    QVector<bool> selected;   // 0 .. item count
    int selectedCount = 0;
    int copies = 1;
    bool collate = true;
    bool reverse = false;
};

class frmPrint : public QDialog {
    Q_OBJECT
public:
    explicit frmPrint(const PrintDialogRequest& request, QWidget* parent = nullptr);

    const PrintDialogAnswer& Answer() const { return answer_; }

    // The controls, for the scripted tests.
    QComboBox* cmbPrinters = nullptr;
    QPushButton* btnProperties = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblType = nullptr;
    QLabel* lblWhere = nullptr;
    QLabel* lblComment = nullptr;
    QComboBox* cmbNumCopies = nullptr;
    QCheckBox* chkCollate = nullptr;
    QLabel* picCollate[2] = {nullptr, nullptr};
    QGroupBox* FrameRange = nullptr;
    QCheckBox* chkReverse = nullptr;
    QRadioButton* optStepRange[2] = {nullptr, nullptr};
    QListWidget* lstSteps = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // Row of an item in lstSteps (-1 when the item has no row).
    int RowOfItem(int item) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildControls();
    void Load();
    void PrinterChosen();
    void CollateChanged();
    void RangeChosen();
    void Ok();

    PrintDialogRequest request_;
    QString currentPrinterName_;
    PrintDialogAnswer answer_;
};

// Shows the dialog modally and returns its answer.
PrintDialogAnswer ShowPrintDialog(const PrintDialogRequest& request);

}  // namespace dialogs
