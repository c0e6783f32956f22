#pragma once
// "Save Test Information": names and describes a finished test before its data file is written. Shows
// the test name, object and comment of the test's check info, the data folder with a chooser and the
// proposed file name. OK stores the check info in the configuration file and record and leaves the
// name in TestFileName; Cancel (and Esc and the close box) leave everything as it was, once the
// operator has agreed to discard a test that collected data. The end of the session asks nothing
// and keeps the test under the name shown.
#include "records/checkinfo.h"

#include <QDateTime>
#include <QDialog>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace checkinfo {

struct SaveTestContext {
    bool SavingCycleTest = true;
    // CycleCheckInfo or ValveTrainCheckInfo: read on load, replaced on OK.
    records::CheckInfo* configRecord = nullptr;
    // LastCycleDataDirectory or LastValveTrainDataDirectory: replaced by the folder button at once.
    QString* dataDirectory = nullptr;
    // CycleConfigurationsFile (XML form) or ValveTrainConfigurationsFile (INI form).
    QString configFile;
    // The XML form's template ("\Configurations\CIBackup.xml").
    QString templateFile;
    // The test collected data: Cancel, Esc and the close box ask before it is discarded.
    bool collectedData = false;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

class frmSaveTestInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmSaveTestInfo(SaveTestContext ctx, QWidget* parent = nullptr);

    QLineEdit* txtTestName;
    QLineEdit* txtObjOfTest;
    QLineEdit* txtFileName;
    QLineEdit* txtDirectory;
    QPushButton* btnChangeDir;
    QPlainTextEdit* txtComments;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    records::CheckInfo EditCheckInfo;
    QString TestFileName;
    bool SaveTestCancelled = true;

    void btnOk_Click();
    void btnCancel_Click();
    void btnChangeDir_Click();
    // The end of the session: closes the dialog without asking, keeping the test under the name
    // shown (the next free one when a file of that name exists).
    void EndForSession();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void Build();
    SaveTestContext ctx_;
};

// Shows the dialog modally. Returns false when the test is not to be saved (Cancel or the close box);
// true with the file name (without folder) in *testFileName after OK.
bool ShowSaveTestInfo(const SaveTestContext& ctx, QString* testFileName, QWidget* parent = nullptr);

}  // namespace checkinfo
