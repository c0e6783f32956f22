#include "checkinfo/frmsavetestinfo.h"

#include "checkinfo/checkinfoxml.h"
#include "checkinfo/savetestname.h"
#include "checkinfo/textlimit.h"
#include "common/aboutdialog.h"
#include "common/modal.h"
#include "common/olecolor.h"
#include "common/paths.h"
#include "core/basmorvanel_helpers.h"
#include "core/savequestion.h"
#include "platform/dialogs/dialogs.h"
#include "widgets/typedtext.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace checkinfo {

using records::CheckInfoFieldByKey;

namespace {
QRect Twips(int left, int top, int width, int height)
{
    return QRect(common::TwipsToPixels(left), common::TwipsToPixels(top), common::TwipsToPixels(width),
                 common::TwipsToPixels(height));
}

QLabel* RightLabel(const QString& text, QWidget* parent, int top)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setGeometry(Twips(180, top, 1395, 285));
    return l;
}
}  // namespace

frmSaveTestInfo::frmSaveTestInfo(SaveTestContext ctx, QWidget* parent) : QDialog(parent), ctx_(std::move(ctx))
{
    Build();
    common::CenterForm(this);
    if (ctx_.configRecord)
        EditCheckInfo = *ctx_.configRecord;
    basMorvanel::DebugMessage(QStringLiteral("Asigned Check Information"), 4);
    // Setting a box runs its change handler, which stores the trimmed text back into the field.
    txtTestName->setText(records::FieldText(EditCheckInfo, *CheckInfoFieldByKey("TestNumber")));
    txtObjOfTest->setText(records::FieldText(EditCheckInfo, *CheckInfoFieldByKey("ObjectOfTest")));
    const QString folder = ctx_.dataDirectory ? *ctx_.dataDirectory : QString();
    TestFileName = NewFileName(ctx_.now(), folder, ctx_.SavingCycleTest);
    basMorvanel::DebugMessage(QStringLiteral("New File Name"), 4);
    txtFileName->setText(TestFileName);
    QString comment = records::FieldText(EditCheckInfo, *CheckInfoFieldByKey("Comments"));
    comment.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    txtComments->setPlainText(comment);
    txtDirectory->setText(folder);
}

void frmSaveTestInfo::Build()
{
    setWindowTitle(QStringLiteral("Save Test Information"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(common::TwipsToPixels(7230), common::TwipsToPixels(4440));
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);

    auto* general = new QGroupBox(QStringLiteral(" General Information "), this);
    general->setFont(bold);
    general->setGeometry(Twips(180, 90, 5640, 1830));
    const QFont plain = font();
    RightLabel(QStringLiteral("Test Name:"), general, 315)->setFont(plain);
    RightLabel(QStringLiteral("Object Of Test:"), general, 675)->setFont(plain);
    RightLabel(QStringLiteral("File Name:"), general, 1035)->setFont(plain);
    RightLabel(QStringLiteral("Directory:"), general, 1395)->setFont(plain);
    // Each box takes no more than its field stores, so nothing typed is cut when it is stored.
    txtTestName = new QLineEdit(general);
    txtTestName->setObjectName(QStringLiteral("txtTestName"));
    txtTestName->setMaxLength(CheckInfoFieldByKey("TestNumber")->width);
    txtTestName->setGeometry(Twips(1635, 315, 3855, 285));
    txtObjOfTest = new QLineEdit(general);
    txtObjOfTest->setObjectName(QStringLiteral("txtObjOfTest"));
    txtObjOfTest->setMaxLength(CheckInfoFieldByKey("ObjectOfTest")->width);
    txtObjOfTest->setGeometry(Twips(1635, 675, 3855, 285));
    txtFileName = new QLineEdit(general);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    txtFileName->setReadOnly(true);
    txtFileName->setGeometry(Twips(1635, 1035, 1800, 285));
    txtDirectory = new QLineEdit(general);
    txtDirectory->setObjectName(QStringLiteral("txtDirectory"));
    txtDirectory->setReadOnly(true);
    txtDirectory->setGeometry(Twips(1635, 1395, 3375, 285));
    btnChangeDir = new QPushButton(QStringLiteral(">>"), general);
    btnChangeDir->setObjectName(QStringLiteral("btnChangeDir"));
    btnChangeDir->setGeometry(Twips(5055, 1380, 435, 315));
    for (QWidget* w : {static_cast<QWidget*>(txtTestName), static_cast<QWidget*>(txtObjOfTest),
                       static_cast<QWidget*>(txtFileName), static_cast<QWidget*>(txtDirectory),
                       static_cast<QWidget*>(btnChangeDir)})
        w->setFont(plain);

    auto* comments = new QGroupBox(QStringLiteral(" Comments "), this);
    comments->setFont(bold);
    comments->setGeometry(Twips(180, 2040, 5640, 2340));
    txtComments = new QPlainTextEdit(comments);
    txtComments->setObjectName(QStringLiteral("txtComments"));
    QFont courier(QStringLiteral("Courier New"));
    courier.setPointSizeF(8.25);
    txtComments->setFont(courier);
    txtComments->setGeometry(Twips(120, 300, 5400, 1920));
    // Characters the files cannot hold go before the length is judged.
    for (QLineEdit* box : {txtTestName, txtObjOfTest})
        widgets::KeepStorable(box);
    widgets::KeepStorable(txtComments);
    LimitStoredLength(txtComments, CheckInfoFieldByKey("Comments")->width);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(Twips(5925, 210, 1125, 375));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(Twips(5925, 705, 1125, 375));

    connect(txtTestName, &QLineEdit::textChanged, this,
            [this](const QString& t) { records::SetField(EditCheckInfo, *CheckInfoFieldByKey("TestNumber"), t); });
    connect(txtObjOfTest, &QLineEdit::textChanged, this,
            [this](const QString& t) { records::SetField(EditCheckInfo, *CheckInfoFieldByKey("ObjectOfTest"), t); });
    connect(txtComments, &QPlainTextEdit::textChanged, this, [this] {
        // The record keeps CR LF line breaks, as the original text box gave them.
        QString t = txtComments->toPlainText();
        t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        records::SetField(EditCheckInfo, *CheckInfoFieldByKey("Comments"), t);
    });
    connect(btnOk, &QPushButton::clicked, this, &frmSaveTestInfo::btnOk_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmSaveTestInfo::btnCancel_Click);
    connect(btnChangeDir, &QPushButton::clicked, this, &frmSaveTestInfo::btnChangeDir_Click);
}

void frmSaveTestInfo::btnChangeDir_Click()
{
    const QString path = dialogs::BrowseFolder(QStringLiteral("Please select a folder."), txtDirectory->text());
    if (path.isEmpty())
        return;
    if (ctx_.dataDirectory)
        *ctx_.dataDirectory = path;
    txtDirectory->setText(path);
}

void frmSaveTestInfo::btnOk_Click()
{
    basMorvanel::DebugMessage(QStringLiteral("Start Save Test Ok Pressed"), 2);
    const QString folder = txtDirectory->text();
    const QString resolved = folder.isEmpty() ? QString() : common::ResolvePath(folder);
    if (resolved.isEmpty() || !QFileInfo(resolved).isDir()) {
        dialogs::MsgBox(QStringLiteral("Not a Valid Data Directory"), dialogs::vbCritical, dialogs::AppTitle());
        basMorvanel::DebugMessage(QStringLiteral("End Save Test Ok Pressed"), 2);
        return;
    }
    basMorvanel::DebugMessage(ctx_.SavingCycleTest ? QStringLiteral("1 Cycle") : QStringLiteral("1 ValveTrain"), 2);
    QString error;
    // A configuration file not read takes the description only on the operator's Yes; the data file
    // carries it either way.
    const bool asked = core::MayWriteOverUnread(ctx_.configFile, QStringLiteral("the check information"));
    const bool written = !asked ||
                         (ctx_.SavingCycleTest ? SaveCheckInfoXml(ctx_.configFile, QStringLiteral("CycleConfigData"),
                                                                  EditCheckInfo, ctx_.templateFile, &error)
                                               : records::WriteCheckInfoIni(ctx_.configFile, EditCheckInfo, &error));
    if (!written)
        dialogs::MsgBox(dialogs::FailureText(QStringLiteral("The check information was not saved."), error), dialogs::vbCritical,
                        dialogs::AppTitle());
    // The record takes the description whatever the file did: the data file carries it.
    if (ctx_.configRecord)
        *ctx_.configRecord = EditCheckInfo;
    const QDateTime now = ctx_.now();
    QDate date = now.date();
    const QTime time(TestFileName.mid(4, 2).toInt(), TestFileName.mid(6, 2).toInt(), 0);
    CheckFileName(TestFileName, date, time, folder, ctx_.SavingCycleTest);
    txtFileName->setText(TestFileName);
    SaveTestCancelled = false;
    basMorvanel::DebugMessage(QStringLiteral("End Save Test Ok Pressed"), 2);
    accept();
}

void frmSaveTestInfo::btnCancel_Click()
{
    // Collected data goes only when the operator says so: a second Esc after the one that stopped
    // the test must not throw the test away.
    if (ctx_.collectedData &&
        dialogs::MsgBox(QStringLiteral("Discard this test's data?"),
                        dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2, dialogs::AppTitle()) != dialogs::vbYes)
        return;
    SaveTestCancelled = true;
    QDialog::reject();
}

void frmSaveTestInfo::reject()
{
    // The end of the session closes the dialog without a question: the test is kept.
    if (dialogs::SessionEnding()) {
        EndForSession();
        return;
    }
    // Esc and the close box (QDialog::closeEvent rejects, and keeps the window when it stays) count
    // as Cancel.
    btnCancel_Click();
}

void frmSaveTestInfo::EndForSession()
{
    // Nobody is there to answer: the finished test is written under the name shown, moved on past a
    // file of that name written meanwhile, with the description typed so far. The configuration
    // file keeps its description (its write would show a progress window).
    basMorvanel::DebugMessage(QStringLiteral("Save Test ended by the end of the session"), 2);
    if (ctx_.configRecord)
        *ctx_.configRecord = EditCheckInfo;
    const QDateTime now = ctx_.now();
    QDate date = now.date();
    const QTime time(TestFileName.mid(4, 2).toInt(), TestFileName.mid(6, 2).toInt(), 0);
    CheckFileName(TestFileName, date, time, txtDirectory->text(), ctx_.SavingCycleTest);
    txtFileName->setText(TestFileName);
    SaveTestCancelled = false;
    QDialog::done(QDialog::Accepted);
}

void frmSaveTestInfo::closeEvent(QCloseEvent* e)
{
    if (result() != QDialog::Accepted)
        SaveTestCancelled = true;
    QDialog::closeEvent(e);
}

bool ShowSaveTestInfo(const SaveTestContext& ctx, QString* testFileName, QWidget* parent)
{
    frmSaveTestInfo dialog(ctx, parent);
    // After the end of the session no window opens: the test is kept as if the dialog had been
    // shown and ended with it.
    if (dialogs::SessionEnding())
        dialog.EndForSession();
    else
        common::ExecModal(dialog);
    if (dialog.SaveTestCancelled)
        return false;
    if (testFileName)
        *testFileName = dialog.TestFileName;
    return true;
}

}  // namespace checkinfo
