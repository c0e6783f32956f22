#include "drive/page/drivepage.h"

#include "drive/speedscale.h"
#include "drive/page/parametercommit.h"

#include "drive/page/drivevalueeditor.h"
#include "drive/page/parametertexts.h"
#include "drive/driveinfofile.h"
#include "drive/driveparameters.h"

#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/ports/printing.h"
#include "core/registryinfo.h"
#include "core/shell.h"
#include "common/operation.h"
#include "common/paths.h"
#include "common/vberror.h"
#include "platform/dialogs/dialogs.h"
#include "platform/profile/profile.h"
#include "widgets/menukeys.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>

namespace drivepage {

namespace {

using basMorvanel::WorkingDriveParameters;
using basMorvanel::SavedDriveParameters;

const QString kFilter = QStringLiteral("Drive Parameter File (*.DPF)|*.DPF|All Files(*.*)|*.*");
constexpr int kImageRole = Qt::UserRole;

// Menu entries by index; "-" is a separator.
constexpr const char* kMenuCaptions[17] = {
    "&New Drive Parameters", "&Open Drive Parameters...", "-", "&Save Drive Parameters",
    "Sav&e Drive Parameters As...", "-", "&Print...", "Print Set&up...", "-", "Upload Group", "Upload All Groups", "-",
    "Download Group", "Download All Groups", "-", "Turn On Feedback", "Turn Off Feedback"};
enum Menu {
    kNew = 0, kOpen = 1, kSave = 3, kSaveAs = 4, kPrint = 6, kPrintSetup = 7, kUploadGroup = 9, kUploadAll = 10,
    kDownloadGroup = 12, kDownloadAll = 13, kFeedbackOn = 15, kFeedbackOff = 16,
};

QIcon ImageOf(const QString& key) {
    QStyle* style = QApplication::style();
    if (key == QLatin1String("reg")) return style->standardIcon(QStyle::SP_ComputerIcon);
    if (key == QLatin1String("open")) return style->standardIcon(QStyle::SP_DirOpenIcon);
    if (key == QLatin1String("edit")) return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    return style->standardIcon(QStyle::SP_DirClosedIcon);
}

// A parameter file read whole without writing anything into it. Every key the program writes must be
// there with a value that fits its field; what is not (a file cut short, an overflowing number) is
// listed in damage, one line each.
DriveParameters ReadParameterFile(const QString& file, QStringList& damage) {
    DriveParameters p = drive::FactoryDefaults();
    const profile::ProfileSnapshot snapshot(file);
    for (int g = 0; g < drive::kDriveGroupCount; ++g) {
        for (int row : drive::GroupRows(g)) {
            QString value;
            snapshot.GetString(drive::GroupSection(g), drive::KeyText(row), QString(), value, 256);
            if (value.isEmpty()) {
                damage << QStringLiteral("%1: missing").arg(drive::KeyText(row));
                continue;
            }
            try {
                p.StoreText(row, value);
            } catch (const common::VbError&) {
                damage << QStringLiteral("%1=%2: does not fit the parameter").arg(drive::KeyText(row), value);
            }
        }
    }
    return p;
}

// The box for a damaged file: the file, then what is wrong, the first lines of it.
QString DamagedFileText(const QString& file, const QStringList& damage) {
    constexpr int kShown = 12;
    QString text = QStringLiteral("Cannot read the drive parameters of %1\r\nThe file is damaged; nothing was opened.\r\n")
                       .arg(QDir::toNativeSeparators(file));
    for (int i = 0; i < damage.size() && i < kShown; ++i) text += QStringLiteral("\r\n") + damage[i];
    if (damage.size() > kShown) text += QStringLiteral("\r\n... and %1 more").arg(damage.size() - kShown);
    return text;
}

// The box for a file the kind test refuses: empty, unreadable, or not a parameter file.
QString NotAParameterFileText(const QString& file) {
    const QFileInfo info(common::ResolvePath(file));
    QString why = QStringLiteral("It is not a drive parameter file: its second line does not begin with \"001 Language=\".");
    if (!info.exists()) why = QStringLiteral("The file does not exist.");
    else if (!info.isReadable() || info.isDir()) why = QStringLiteral("The file cannot be read.");
    else if (info.size() == 0) why = QStringLiteral("The file is empty.");
    return QStringLiteral("Cannot read the drive parameters of %1\r\n%2 Nothing was opened.")
        .arg(QDir::toNativeSeparators(file), why);
}

}  // namespace

DrivePage::DrivePage(core::Shell& shell, QWidget* pic, QTreeWidget* tree, QTreeWidget* list, drive::DriveLink& link,
                     ports::Printing& printing, Hooks hooks, QObject* parent)
    : QObject(parent), picDrive(pic), tvDrive(tree), lvDrive(list), shell_(shell), link_(link), printing_(printing),
      hooks_(std::move(hooks)),
      transfer_(link, {[this] { return SelectedNodeText(); }, [this](const QString& tag) { LoadDriveInfo(tag); },
                       [](int number, double value) { return ValueName(number, value, WorkingDriveParameters); }}),
      listObject_(list) {
    txtDriveEdit = new QLineEdit;
    txtDriveEdit->setObjectName(QStringLiteral("txtDriveEdit"));
    cmbDriveEdit = new QComboBox;
    cmbDriveEdit->setObjectName(QStringLiteral("cmbDriveEdit"));
    cmbDriveEdit->setEditable(false);
    comboObject_ = cmbDriveEdit.data();
    editor_ = new DriveValueEditor(list, txtDriveEdit, cmbDriveEdit, this);
    editor_->onCommit = [this] { return CommitFromTextBox(); };
    editor_->onEditLock = [this](bool on) { shell_.SetEditLock(on); };
    editor_->onOpen = [this] { EditlvDriveEntry(); };
    BuildMenu();

    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (node) tvDrive_NodeClick(node);
    });
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { tvDrive_Expand(node, true); });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) { tvDrive_Expand(node, false); });
    connect(list, &QTreeWidget::itemClicked, this, [this] { shell_.SetEditLock(false); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] {
        shell_.SetEditLock(true);
        EditlvDriveEntry();
    });
    tree->viewport()->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
    widgets::OnMenuKeys(this, {tree, list}, [this](QWidget* c, QPoint at) {
        if (ListWhole()) ShowDriveFileMenu(c, at);
    });
}

DrivePage::~DrivePage() {
    // The window's widgets may be gone already; only those still there are let go.
    if (tvDrive) tvDrive->viewport()->removeEventFilter(this);
    if (lvDrive) {
        lvDrive->viewport()->removeEventFilter(this);
        lvDrive->removeEventFilter(this);
    }
    delete mnuDriveInfo;
}

void DrivePage::BuildMenu() {
    mnuDriveInfo = new QMenu;
    mnuDriveInfo->setObjectName(QStringLiteral("mnuDriveInfo"));
    for (int i = 0; i < 17; ++i) {
        const QString caption = QString::fromLatin1(kMenuCaptions[i]);
        QAction* a = caption == QLatin1String("-") ? mnuDriveInfo->addSeparator() : mnuDriveInfo->addAction(caption);
        if (i == kFeedbackOn || i == kFeedbackOff) a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, i] { mnuDriveInfoFile_Click(i); });
        mnuDriveInfoFile[i] = a;
    }
}

// ---- Tree ----------------------------------------------------------------------------------------

void DrivePage::LoadDriveFolders(QTreeWidgetItem* root) {
    if (!root) return;
    SetNodeImage(root, QStringLiteral("reg"));
    for (int n = 1; n <= drive::kDriveGroupCount; ++n) {
        auto* node = new QTreeWidgetItem(root, {drive::GroupCaption(n - 1)});
        node->setData(0, Qt::UserRole + 1, QStringLiteral("ID%1").arg(n));
        SetNodeImage(node, QStringLiteral("closed"));
    }
    root->setExpanded(true);
}

void DrivePage::EnterPage() {
    // The visit emptied the list; it shows the selected node's rows again, so the list never sits
    // empty under a selected node.
    if (!tvDrive || !tvDrive->currentItem()) return;
    const QString tag = tvDrive->currentItem()->text(0);
    LoadDriveInfo(tag);
    LastDriveNodeTag = tag;
    LastDriveNodeIndex = static_cast<int16_t>(NodeIndex(tvDrive->currentItem()));
}

QString DrivePage::NodeImage(const QTreeWidgetItem* node) {
    return node ? node->data(0, kImageRole).toString() : QString();
}

void DrivePage::SetNodeImage(QTreeWidgetItem* node, const QString& key) {
    node->setData(0, kImageRole, key);
    node->setIcon(0, ImageOf(key));
}

int DrivePage::NodeIndex(const QTreeWidgetItem* node) const {
    if (!node || !tvDrive) return 0;
    if (!node->parent()) return 1;
    return node->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(node)) + 2;
}

QString DrivePage::SelectedNodeText() const {
    return tvDrive && tvDrive->currentItem() ? tvDrive->currentItem()->text(0) : QString();
}

void DrivePage::tvDrive_NodeClick(QTreeWidgetItem* node) {
    if (!tvDrive || !node) return;
    QTreeWidgetItem* root = tvDrive->topLevelItem(0);
    if (LastDriveNodeIndex > 1 && root && root->child(LastDriveNodeIndex - 2))
        SetNodeImage(root->child(LastDriveNodeIndex - 2), QStringLiteral("closed"));
    const int index = NodeIndex(node);
    if (index > 1) SetNodeImage(node, QStringLiteral("open"));
    if (node->text(0) != LastDriveNodeTag) {
        LoadDriveInfo(node->text(0));
        LastDriveNodeTag = node->text(0);
        LastDriveNodeIndex = static_cast<int16_t>(index);
    }
}

void DrivePage::tvDrive_Expand(QTreeWidgetItem* node, bool expanded) {
    if (NodeIndex(node) > 1) SetNodeImage(node, expanded ? QStringLiteral("open") : QStringLiteral("closed"));
}

// ---- Rows ----------------------------------------------------------------------------------------

void DrivePage::LoadDriveInfo(const QString& sTag) {
    DriveRowCount = 0;
    if (sTag == kRootNodeText) {
        for (int g = 0; g < drive::kDriveGroupCount; ++g) LoadGroupInfo(g, g == 0);
        return;
    }
    const int group = drive::DriveTransfer::GroupOfNodeText(sTag);
    if (group >= 0) LoadGroupInfo(group, true);
}

void DrivePage::LoadGroupInfo(int group, bool clearList) {
    if (!lvDrive) return;
    if (clearList) lvDrive->clear();
    const QIcon icon = ImageOf(QStringLiteral("edit"));
    QList<QTreeWidgetItem*> items;
    for (const ParameterRow& r : GroupListRows(group, WorkingDriveParameters)) {
        auto* item = new QTreeWidgetItem({r.name});
        ShowRowValue(item, r.value);
        item->setData(0, Qt::UserRole, QStringLiteral("%1Sect").arg(DriveRowCount));
        item->setIcon(0, icon);
        items.append(item);
        ++DriveRowCount;
    }
    lvDrive->addTopLevelItems(items);
}

QString DrivePage::ShownValue(const QString& name, const QString& value) const {
    const int number = ExactParameterNumber(name.left(3));
    QStringList notes;
    // A value an upload asked the drive for and did not get: the page's, not the drive's.
    if (basMorvanel::DriveParamsNotRead.contains(drive::RowOfNumber(number))) notes << drive::DriveTransfer::kNotReadNote;
    // The file's value, which a download sends; where the keeper follows the drive's own (205, which
    // scales the speeds; 100, the speed feedback), that beside it.
    if (scale_ && drive::SpeedScale::Follows(number)) {
        const QString note = scale_->HeldNote(number, WorkingDriveParameters.ByNumber(number), [number](double held) {
            return ValueName(number, held, WorkingDriveParameters);
        });
        if (!note.isEmpty()) notes << note;
    }
    return notes.isEmpty() ? value : QStringLiteral("%1 (%2)").arg(value, notes.join(QStringLiteral("; ")));
}

void DrivePage::ShowRowValue(QTreeWidgetItem* item, const QString& value) const {
    const QString shown = ShownValue(item->text(0), value);
    item->setText(1, shown);
    // A note beside the value (what the drive holds, not read) runs past a narrow data column: the
    // whole text is the cell's tip.
    item->setToolTip(1, shown != value ? shown : QString());
}

void DrivePage::UseScale(drive::SpeedScale& scale) {
    scale_ = &scale;
    transfer_.UseScale(&scale);
    // What the drive was seen to take shows at once.
    connect(&scale, &drive::SpeedScale::changed, this, [this] {
        if (lvDrive && lvDrive->topLevelItemCount() > 0) LoadDriveInfo(SelectedNodeText());
    });
}

// ---- Menu ----------------------------------------------------------------------------------------

void DrivePage::ShowDriveFileMenu(QWidget* ctrl, const QPoint& pos) {
    if (!common::MayStartPageWork()) return;
    auto& a = mnuDriveInfoFile;
    if (basMorvanel::DriveHookedUp) {
        const bool on = link_.FeedBackOn();
        a[kFeedbackOn]->setChecked(on);
        a[kFeedbackOff]->setChecked(!on);
        if (lvDrive && lvDrive->topLevelItemCount() > 0) {
            for (int i : {kUploadGroup, kUploadAll, kDownloadGroup, kDownloadAll}) a[i]->setEnabled(true);
        } else {
            a[kUploadGroup]->setEnabled(false);
            a[kDownloadGroup]->setEnabled(false);
        }
    } else {
        for (int i : {kUploadGroup, kUploadAll, kDownloadGroup, kDownloadAll}) a[i]->setEnabled(false);
    }
    const QPoint global = ctrl ? ctrl->mapToGlobal(pos) : pos;
    if (hooks_.PopupMenu) hooks_.PopupMenu(*mnuDriveInfo, global);
    else mnuDriveInfo->popup(global);
}

void DrivePage::mnuDriveInfoFile_Click(int index) {
    // Each command starts work of its own (a transfer, the feedback switch, a file, a print): only
    // when nothing else is in hand.
    if (!common::MayStart()) return;
    try {
        switch (index) {
        case kNew: FileNewDriveParameters(); break;
        case kOpen: FileOpenDriveParameters(); break;
        case kSave: FileSaveDriveParameters(); break;
        case kSaveAs: FileSaveDriveParametersAs(); break;
        case kPrint: {
            if (!lvDrive || !tvDrive) break;
            ports::ListRows rows;
            for (int i = 0; i < lvDrive->topLevelItemCount(); ++i)
                rows.append({lvDrive->topLevelItem(i)->text(0), lvDrive->topLevelItem(i)->text(1)});
            QStringList nodes;
            if (QTreeWidgetItem* root = tvDrive->topLevelItem(0)) {
                nodes << root->text(0);
                for (int i = 0; i < root->childCount(); ++i) nodes << root->child(i)->text(0);
            }
            printing_.PrintParameters(rows, SelectedNodeText(), nodes);
            break;
        }
        case kPrintSetup:
            printing_.PrintSetup();
            break;
        case kUploadGroup: transfer_.UploadGroupParameters(); break;
        case kUploadAll: transfer_.UploadAllGroupParameters(); break;
        case kDownloadGroup:
        case kDownloadAll: {
            // Answering No to the save question puts the saved values back: the list then shows them.
            const DriveParameters before = WorkingDriveParameters;
            if (index == kDownloadGroup) transfer_.DownloadGroupParameters();
            else transfer_.DownloadAllGroupParameters();
            if (!(WorkingDriveParameters == before)) LoadDriveInfo(SelectedNodeText());
            break;
        }
        case kFeedbackOn:
        case kFeedbackOff: {
            const bool on = index == kFeedbackOn;
            bool verified = false;
            {
                const common::Operation inHand(common::OperationKind::Feedback);
                if (scale_) scale_->SwitchFeedback(on);
                else link_.SetFeedBackOn(on);
                verified = link_.WriteVerified();
            }
            if (!verified)
                dialogs::MsgBox(QStringLiteral("The drive does not confirm the switch of its speed feedback!") +
                                    QStringLiteral("\r\n") +
                                    (on ? QStringLiteral("The speed feedback was not switched on.")
                                        : QStringLiteral("The speed feedback was not switched off.")),
                                dialogs::vbOKOnly + dialogs::vbExclamation, basMorvanel::AppTitle);
            break;
        }
        default: break;
        }
    } catch (const std::exception&) {
        // A command that fails ends where it failed; the program goes on.
    }
}

// ---- File commands -------------------------------------------------------------------------------

bool DrivePage::AskAboutEdits() {
    // Answering No puts the saved values back: the list then shows them.
    const DriveParameters before = WorkingDriveParameters;
    const bool goesAhead = basMorvanel::CheckForChangesToDriveDatabase();
    if (!(WorkingDriveParameters == before)) LoadDriveInfo(SelectedNodeText());
    return goesAhead;
}

void DrivePage::FileNewDriveParameters() {
    if (!AskAboutEdits()) return;
    const QString file = basMorvanel::DriveParametersFile;
    const int answer = dialogs::MsgBox(
        QStringLiteral("Do you want to replace the drive parameters in\r\n%1\r\nwith the factory defaults?")
            .arg(QDir::toNativeSeparators(file)),
        dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2, basMorvanel::AppTitle);
    if (answer != dialogs::vbYes) return;
    // The file is rewritten in place, never deleted: when it cannot be written it keeps its values.
    const DriveParameters previous = SavedDriveParameters;
    SavedDriveParameters = drive::FactoryDefaults();
    if (!basMorvanel::WriteDriveInfoFile(file)) {
        SavedDriveParameters = previous;
        return;
    }
    // The file holds what is in use: nothing is left to save, and no value is refilled.
    WorkingDriveParameters = SavedDriveParameters;
    basMorvanel::DriveParamsRefilled.clear();
    basMorvanel::DriveParamsNotRead.clear();
    LoadDriveInfo(SelectedNodeText());
    basMorvanel::DriveParamsChanged = false;
}

void DrivePage::FileOpenDriveParameters() {
    const QString file = basMorvanel::ShowFileDialog(
        true, common::JoinPath(basMorvanel::AppPath, QStringLiteral("\\Configurations")), kFilter, 1,
        QStringLiteral("DPF"));
    if (file.isEmpty()) return;
    if (!MorvanelDriveFile(file)) {
        dialogs::MsgBox(NotAParameterFileText(file), dialogs::vbOKOnly + dialogs::vbCritical, basMorvanel::AppTitle);
        return;
    }
    // Read whole before anything is asked or changed; the file opened is only read. A damaged file
    // opens nothing.
    QStringList damage;
    DriveParameters opened = ReadParameterFile(file, damage);
    if (!damage.isEmpty()) {
        dialogs::MsgBox(DamagedFileText(file, damage), dialogs::vbOKOnly + dialogs::vbCritical, basMorvanel::AppTitle);
        return;
    }
    if (!AskAboutEdits()) return;
    // The opened values are the ones in use; the saved ones stay those of the program's file, so
    // declining the save question goes back to that file. A value the drive does not take is not
    // used: the value in use stays, and the operator is told which.
    const QStringList refused = KeepRefusedValues(opened, WorkingDriveParameters);
    WorkingDriveParameters = opened;
    basMorvanel::DriveParamsRefilled.clear();  // the opened file is whole
    basMorvanel::DriveParamsNotRead.clear();
    LoadDriveInfo(SelectedNodeText());
    basMorvanel::DriveParamsChanged = true;
    if (!refused.isEmpty())
        dialogs::MsgBox(RefusedValuesText(file, refused), dialogs::vbOKOnly + dialogs::vbExclamation,
                        basMorvanel::AppTitle);
}

void DrivePage::FileSaveDriveParameters() {
    const DriveParameters previous = SavedDriveParameters;
    SavedDriveParameters = WorkingDriveParameters;
    if (!basMorvanel::WriteDriveInfoFile(basMorvanel::DriveParametersFile)) {
        // Not written: the saved values stay those of the file, and the edits stay marked.
        SavedDriveParameters = previous;
        return;
    }
    basMorvanel::DriveParamsChanged = false;
}

void DrivePage::FileSaveDriveParametersAs() {
    QString file;
    if (!GetDriveFileToSave(file)) return;
    // The values on the page go to the chosen file; the program's own file and the saved values stay.
    const DriveParameters previous = SavedDriveParameters;
    SavedDriveParameters = WorkingDriveParameters;
    basMorvanel::WriteDriveInfoFile(file);
    SavedDriveParameters = previous;
}

bool DrivePage::MorvanelDriveFile(const QString& sFileName) {
    QFile f(common::ResolvePath(sFileName));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    f.readLine();
    if (f.atEnd()) return false;
    const QByteArray second = f.readLine();
    return second.startsWith("001 Language=");
}

bool DrivePage::GetDriveFileToSave(QString& sFileName) {
    sFileName.clear();
    sFileName = basMorvanel::ShowFileDialog(
        false, common::JoinPath(basMorvanel::AppPath, QStringLiteral("\\Configurations")), kFilter, 1,
        QStringLiteral("DPF"));
    return !sFileName.isEmpty();
}

// ---- Events of the tree and the list -------------------------------------------------------------

bool DrivePage::eventFilter(QObject* watched, QEvent* event) {
    if (!ListWhole()) return false;
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (tvDrive && watched == tvDrive->viewport()) ShowDriveFileMenu(tvDrive->viewport(), pos);
        else if (watched == lvDrive->viewport()) ShowDriveFileMenu(lvDrive->viewport(), pos);
        return false;
    }
    if (watched == lvDrive && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditlvDriveEntry();
            return true;
        }
    }
    return false;
}

}  // namespace drivepage
