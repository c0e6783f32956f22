#include "app/settingspage.h"

#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/savequestion.h"
#include "common/olecolor.h"
#include "common/vbconvert.h"
#include "common/vberror.h"
#include "common/vbtext.h"
#include "controls/cordalis/cordalis.h"
#include "platform/dialogs/dialogs.h"
#include "widgets/menukeys.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

using namespace basMorvanel;

namespace {

constexpr int kKeyRole = Qt::UserRole;        // "ID1", "Sect1", ...
constexpr int kImageRole = Qt::UserRole + 1;  // "closed", "open", "reg", "edit"
constexpr int kIndexRole = Qt::UserRole + 2;  // node index from 1
constexpr int kTagRole = Qt::UserRole + 3;
constexpr int kMaxLineLength = 200;
const QString kRootText = QStringLiteral("Morvanel Registry");
const QString kRootTag = QStringLiteral("Morvanel");

QString WithoutBreak(QString line) {
    if (line.endsWith(QLatin1String("\r\n")))
        line.chop(2);
    else if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    return line;
}

QString TextField(const SettingsKey& k, const QString& text) { return SettingsTextField(k, text); }

// Converts the text to the key's field type into `info`; raises common::VbError when it does not convert.
void StoreField(RegistryInfo& info, const SettingsKey& k, const QString& text) {
    std::visit(
        [&](auto field) {
            using T = std::remove_reference_t<decltype(info.*field)>;
            if constexpr (std::is_same_v<T, bool>)
                info.*field = vb::CBoolText(text);
            else if constexpr (std::is_same_v<T, int16_t>)
                info.*field = vb::CInt(vb::CDblText(text));
            else if constexpr (std::is_same_v<T, int32_t>)
                info.*field = vb::CLng(vb::CDblText(text));
            else if constexpr (std::is_same_v<T, float>)
                info.*field = vb::CSngText(text);
            else
                info.*field = TextField(k, text);
        },
        k.field);
}

// Keeps every working value inside its key's range.
void ClampWorkingValues() {
    for (const SettingsKey& k : kSettingsKeys) {
        if (!k.ranged) continue;
        std::visit(
            [&](auto field) {
                auto* working = &(WorkingRegistryInfo.*field);
                using T = std::remove_pointer_t<decltype(working)>;
                if constexpr (std::is_same_v<T, QString>) {
                    const double v = vb::Val(*working);
                    if (v > k.max)
                        *working = TextField(k, QString::number(k.max));
                    else if (v < k.min)
                        *working = TextField(k, QString::number(k.min));
                } else if constexpr (!std::is_same_v<T, bool>) {
                    *working = static_cast<T>(std::clamp<double>(*working, k.min, k.max));
                }
            },
            k.field);
    }
}

// What a settings key's row shows: the value the page's copy holds (the saved value, or what the
// program learned while running, as the lap time a real-time test measured), in the form a save
// writes it ("0" read as False shows "False"); a text key as the program reads it.
QString ValueInForce(const SettingsKey& k) {
    // DriveHookedUp not edited on the page shows the state in force: the drive set-up clears it when
    // no drive answers. (A value read from the drive, as MaxFrequency, is no setting and is not shown.)
    const bool learned = qstrcmp(k.key, "DriveHookedUp") == 0 &&
                         SettingsText(EditRegistryInfo, k) == SettingsText(SavedRegistryInfo, k);
    const QString held = SettingsText(learned ? WorkingRegistryInfo : EditRegistryInfo, k);
    if (std::holds_alternative<QString RegistryInfo::*>(k.field)) return held.trimmed();
    return held;
}

// Keys the program divides by: zero or less is refused on the page.
bool MustBePositive(const SettingsKey& k) { return qstrcmp(k.key, "MaxFrequency") == 0; }

// A number kept as text (the drive's address, the port) is whole digits within the key's width: text
// would read as 0 and a cut gives another valid number, so both are refused. Empty when it is one.
QString NumberTextRefusal(const SettingsKey& k, const QString& value) {
    if (!k.ranged || !std::holds_alternative<QString RegistryInfo::*>(k.field)) return QString();
    const QString name = QLatin1String(k.key);
    const QString digits = value.trimmed();
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return QStringLiteral("\"%1\" is not a valid value for %2.").arg(value, name);
    if (k.width > 0 && digits.size() > k.width)
        return QStringLiteral("%1 takes a whole number from %2 to %3.").arg(name, vb::SingleText(k.min), vb::SingleText(k.max));
    return QString();
}

// Colour keys hold a colour as its red, green and blue bytes: 0 to &HFFFFFF.
constexpr int32_t kMaxColour = 0xFFFFFF;
bool IsColour(const SettingsKey& k) { return QLatin1String(k.key).endsWith(QLatin1String("Color")); }

// Keys the drive link takes once, at start-up: a new value is used from the next start on, by the
// link, the step tables and the speed entries alike, and the page says so.
bool TakenAtStartUp(const SettingsKey& k) {
    return qstrcmp(k.key, "MaxRPM") == 0 || qstrcmp(k.key, "SpeedRPMDelta") == 0;
}

const SettingsKey* FindKey(const QString& key) {
    const QString name = key.trimmed();
    for (const SettingsKey& k : kSettingsKeys)
        if (name.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

}  // namespace

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picRegistry"));
    tvRegistry = new QTreeWidget(this);
    tvRegistry->setObjectName(QStringLiteral("tvRegistry"));
    tvRegistry->setHeaderHidden(true);
    tvRegistry->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRegistry = new QTreeWidget(this);
    lvRegistry->setObjectName(QStringLiteral("lvRegistry"));
    lvRegistry->setRootIsDecorated(false);
    lvRegistry->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRegistry->setSelectionMode(QAbstractItemView::SingleSelection);
    txtRegEdit = new QLineEdit(this);
    txtRegEdit->setObjectName(QStringLiteral("txtRegEdit"));

    editor_ = new ListViewEditor(lvRegistry, txtRegEdit, this);
    editor_->onCommit = [this] { return CommitEdit(); };
    editor_->onEditLock = [this](bool on) { SetEditLock(on); };

    root_ = new QTreeWidgetItem(tvRegistry, QStringList(kRootText));
    root_->setData(0, kIndexRole, 1);
    root_->setData(0, kTagRole, kRootTag);
    SetImage(root_, QStringLiteral("reg"));
    root_->setSelected(true);
    root_->setExpanded(true);

    mnuRegInfo = new QMenu(this);
    mnuRegInfo->setObjectName(QStringLiteral("mnuRegInfo"));
    const std::pair<int, const char*> entries[] = {
        {0, "&New Registry Info"}, {1, "&Open Registry Info..."}, {2, "-"}, {3, "&Save Registry Info"},
        {4, "Sav&e Registry Info As..."}, {5, "-"}, {6, "&Print..."}, {7, "Print Set&up..."}, {8, "-"},
        {11, "E&xit"},
    };
    for (const auto& [index, caption] : entries) {
        if (qstrcmp(caption, "-") == 0) {
            mnuRegInfo->addSeparator();
            continue;
        }
        QAction* a = mnuRegInfo->addAction(QString::fromLatin1(caption));
        a->setData(index);
        if (index == 4) a->setEnabled(false);  // no save-as operation for the settings file
        connect(a, &QAction::triggered, this, [this, index = index] { mnuRegInfoFile_Click(index); });
    }

    connect(tvRegistry, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { NodeClick(n); });
    connect(tvRegistry, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* n) {
        if (n != root_) SetImage(n, QStringLiteral("closed"));
    });
    connect(tvRegistry, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) {
        if (n == root_) return;
        SetImage(n, QStringLiteral("open"));
        n->sortChildren(0, Qt::AscendingOrder);
    });
    connect(lvRegistry, &QTreeWidget::itemDoubleClicked, this, [this] { ListDblClick(); });
    lvRegistry->header()->setSectionsClickable(true);
    connect(lvRegistry->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lvRegistry->sortItems(column, Qt::AscendingOrder); });
    lvRegistry->installEventFilter(this);
    lvRegistry->viewport()->installEventFilter(this);
    tvRegistry->viewport()->installEventFilter(this);
    widgets::OnMenuKeys(this, {lvRegistry, tvRegistry},
                        [this](QWidget* c, QPoint at) { ShowRegInfoFileMenu(c, 0, at.x(), at.y()); });
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::SetImage(QTreeWidgetItem* node, const QString& key) {
    node->setData(0, kImageRole, key);
    const auto icon = key == QLatin1String("open") ? QStyle::SP_DirOpenIcon
                      : key == QLatin1String("reg") ? QStyle::SP_ComputerIcon
                      : key == QLatin1String("edit") ? QStyle::SP_FileIcon
                                                     : QStyle::SP_DirClosedIcon;
    node->setIcon(0, style()->standardIcon(icon));
}

void SettingsPage::SetEditLock(bool on) {
    emit editLockChanged(on);
}

// --- loading ------------------------------------------------------------------------------------

void SettingsPage::RegOpen() {
    QFile file(RegFileName);
    if (RegFileName.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly)) return;
    const QString text = vb::FromCp1252(file.readAll());
    QStringList lines;
    int from = 0;
    while (true) {
        const int nl = text.indexOf(QLatin1Char('\n'), from);
        const QString line = nl < 0 ? text.mid(from) : text.mid(from, nl - from + 1);
        lines << line.left(kMaxLineLength);
        if (nl < 0) break;
        from = nl + 1;
    }
    if (!lines.first().startsWith(QLatin1String("[Configurations]"))) return;
    lines << QString();
    RegLines = lines;
    RegFileLoaded = true;
}

void SettingsPage::RegLoadFolders() {
    if (!RegFileLoaded) return;
    int number = 0;
    for (const QString& line : RegLines) {
        if (!line.startsWith(QLatin1Char('['))) continue;
        const int close = line.indexOf(QLatin1Char(']'));
        if (close < 0) continue;  // a header without "]" names no section
        ++number;
        auto* node = new QTreeWidgetItem(root_, QStringList(line.mid(1, close - 1)));
        node->setData(0, kKeyRole, QStringLiteral("ID%1").arg(number));
        node->setData(0, kIndexRole, number + 1);
        node->setData(0, kTagRole, kRootTag);
        SetImage(node, QStringLiteral("closed"));
    }
    root_->setExpanded(true);
}

void SettingsPage::SetupRegistryList() {
    lvRegistry->clear();
    lvRegistry->setColumnCount(2);
    lvRegistry->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Data")});
    const int w = static_cast<int>(lvRegistry->width() * 0.42);
    lvRegistry->setColumnWidth(0, w);
    lvRegistry->setColumnWidth(1, w);
}

void SettingsPage::LoadSectionInfo(const QString& section) {
    lvRegistry->clear();
    listedSection_.clear();
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    int row = 0;
    bool inSection = false;
    for (const QString& line : RegLines) {
        const QString body = WithoutBreak(line);
        if (!inSection) {
            inSection = body == header;
            continue;
        }
        // The section ends at an empty line, the end of the text or the next section header.
        if (body.isEmpty() || body.startsWith(QLatin1Char('['))) break;
        const int eq = body.indexOf(QLatin1Char('='));
        if (eq < 0) continue;  // not a key line
        ++row;
        QString value = body.mid(eq + 1).trimmed();
        if (section.compare(kSettingsSection, Qt::CaseInsensitive) == 0)
            if (const SettingsKey* k = FindKey(body.left(eq))) value = ValueInForce(*k);
        auto* item = new QTreeWidgetItem(lvRegistry, QStringList{body.left(eq), value});
        item->setData(0, kKeyRole, QStringLiteral("Sect%1").arg(row));
        item->setData(0, kImageRole, QStringLiteral("edit"));
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    }
    if (inSection) listedSection_ = section;
}

// --- tree and list events -----------------------------------------------------------------------

void SettingsPage::NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    if (LastNodeIndex > 1) {
        for (int i = 0; i < root_->childCount(); ++i) {
            QTreeWidgetItem* n = root_->child(i);
            if (n->data(0, kIndexRole).toInt() == LastNodeIndex) SetImage(n, QStringLiteral("closed"));
        }
    }
    if (node != root_) {
        SetImage(node, QStringLiteral("open"));
        node->sortChildren(0, Qt::AscendingOrder);
    }
    const QString text = node->text(0);
    if (text != kRootText && text != LastNodeTag) {
        LoadSectionInfo(text);
        LastNodeTag = text;
        LastNodeIndex = static_cast<int16_t>(node->data(0, kIndexRole).toInt());
    }
}

void SettingsPage::ListDblClick() {
    if (lvRegistry->selectedItems().isEmpty()) return;
    SetEditLock(true);
    EditlvRegistryEntry();
}

void SettingsPage::ListEnter() { EditlvRegistryEntry(); }

void SettingsPage::EditlvRegistryEntry() {
    // Only the program's own settings are written: another row is shown, never edited.
    const QTreeWidgetItem* item = editor_->Target();
    if (item && !(listedSection_ == kSettingsSection && FindKey(item->text(0)))) {
        SetEditLock(false);
        dialogs::MsgBox(QStringLiteral("%1 is not one of the program's settings: it cannot be changed here.")
                            .arg(item->text(0).trimmed()),
                        dialogs::vbOKOnly + dialogs::vbExclamation, AppTitle);
        return;
    }
    editor_->Open();
}

void SettingsPage::ShowRegInfoFileMenu(QWidget* control, int, int x, int y) {
    mnuRegInfo->popup(control ? control->mapToGlobal(QPoint(x, y)) : QCursor::pos());
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* e) {
    if (watched == lvRegistry && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !editor_->IsOpen()) {
            ListEnter();
            return true;
        }
    } else if ((watched == lvRegistry->viewport() || watched == tvRegistry->viewport()) &&
               e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton) {
            const QPoint p = me->position().toPoint();
            ShowRegInfoFileMenu(static_cast<QWidget*>(watched), 0, p.x(), p.y());
        }
    }
    return QWidget::eventFilter(watched, e);
}

// --- commits and saving ----------------------------------------------------------------------

QString SettingsPage::CommitEdit() {
    editor_->EditHasUnits = false;
    UpdateListViewText(lvRegistry, txtRegEdit, editor_->EditListIndex, false, 0, 0);
    return UpdateRegistryInfo();
}

QString SettingsPage::UpdateRegistryInfo() {
    QString refusal;
    if (QTreeWidgetItem* item = lvRegistry->topLevelItem(editor_->EditListIndex - 1)) {
        const QString key = item->text(0);
        const QString value = item->text(1);
        // Only the settings' own section holds the settings; rows of other sections change no field.
        const SettingsKey* k = listedSection_ == kSettingsSection ? FindKey(key) : nullptr;
        if (k) {
            refusal = NumberTextRefusal(*k, value);
            bool clamped = false;
            if (refusal.isEmpty()) {
                try {
                    RegistryInfo edited = EditRegistryInfo;
                    StoreField(edited, *k, value);
                    // A value outside the key's range is stored as the bound the program would use.
                    if (k->ranged) {
                        const QString stored = SettingsText(edited, *k);
                        const QString inRange = vb::ClampText(stored, k->min, k->max);
                        clamped = inRange != stored;
                        if (clamped) StoreField(edited, *k, inRange);
                    }
                    if (MustBePositive(*k) && vb::CDblText(value) <= 0)
                        refusal = QStringLiteral("%1 must be greater than 0.").arg(key.trimmed());
                    else if (IsColour(*k) && (vb::CDblText(value) < 0 || vb::CDblText(value) > kMaxColour))
                        refusal = QStringLiteral("%1 takes a colour from 0 to %2.").arg(key.trimmed()).arg(kMaxColour);
                    else
                        EditRegistryInfo = edited;
                } catch (const common::VbError&) {
                    refusal = QStringLiteral("\"%1\" is not a valid value for %2.").arg(value, key.trimmed());
                }
            }
            // The row shows the value in force: refused or clamped.
            const QString held = SettingsText(EditRegistryInfo, *k);
            if (held != value) item->setText(1, held);
            const QString inForce = SettingsText(WorkingRegistryInfo, *k);
            const QString nextStart =
                refusal.isEmpty() && TakenAtStartUp(*k) && held != inForce
                    ? QStringLiteral("%1 %2 takes effect when the program is started again; until then %3 stays in force.")
                          .arg(key.trimmed(), held, inForce)
                    : QString();
            if (!refusal.isEmpty()) {
                refusal += QStringLiteral("\r\nThe previous value is kept.");
            } else if (clamped) {
                dialogs::MsgBox(QStringLiteral("%1 takes values from %2 to %3.\r\n%4 is used.")
                                        .arg(key.trimmed(), vb::SingleText(k->min), vb::SingleText(k->max),
                                             SettingsText(EditRegistryInfo, *k)) +
                                    (nextStart.isEmpty() ? QString() : QStringLiteral("\r\n") + nextStart),
                                dialogs::vbOKOnly + dialogs::vbExclamation, AppTitle);
            } else if (!nextStart.isEmpty()) {
                dialogs::MsgBox(nextStart, dialogs::vbOKOnly + dialogs::vbInformation, AppTitle);
            }
        }
    }
    // A value taken marks the settings changed, even when it is the same; a refused one changes nothing.
    if (refusal.isEmpty()) RegInfoChanged = true;
    SetEditLock(false);
    return refusal;
}

void SettingsPage::KeepLearnedValues(const RegistryInfo& savedBefore, const RegistryInfo& workingBefore) {
    // A key the operator left as it was keeps the value the program works with: a save does not
    // undo the drive set-up's answers (DriveHookedUp cleared, MaxFrequency read from the drive).
    for (const SettingsKey& k : kSettingsKeys)
        std::visit(
            [&](auto field) {
                if (EditRegistryInfo.*field == savedBefore.*field) WorkingRegistryInfo.*field = workingBefore.*field;
            },
            k.field);
}

Cordalis& SettingsPage::Ini() {
    if (!ini_) {
        if (!ownIni_) {
            ownIni_ = new Cordalis(this);
            ownIni_->hide();
        }
        ini_ = ownIni_;
    }
    return *ini_;
}

bool SettingsPage::SaveRegistryInfo() {
    const RegistryInfo savedBefore = SavedRegistryInfo;
    const RegistryInfo workingBefore = WorkingRegistryInfo;
    SavedRegistryInfo = EditRegistryInfo;
    QString error;
    const bool written = WriteMorvanelRegistryFile(Ini(), RegFileName, &error);
    // The file keeps the text as typed; the program works within the ranges.
    ClampWorkingValues();
    if (written) {
        KeepLearnedValues(savedBefore, workingBefore);
        for (const SettingsKey& k : kSettingsKeys)
            if (TakenAtStartUp(k))
                std::visit([&](auto field) { WorkingRegistryInfo.*field = workingBefore.*field; }, k.field);
    }
    if (!written) {
        // Nothing else changes: the saved and working values stay as the file has them, and the
        // page keeps the edits as unsaved.
        SavedRegistryInfo = savedBefore;
        WorkingRegistryInfo = workingBefore;
        dialogs::MsgBox(QStringLiteral("The settings could not be saved.\r\n") + error,
                        dialogs::vbOKOnly + dialogs::vbCritical, AppTitle);
        return false;
    }
    RegInfoChanged = false;
    return true;
}

bool SettingsPage::CheckChangesRegInfo() {
    if (!RegInfoChanged) return true;
    const core::SaveAnswer answer =
        core::AskToSave({QStringLiteral("Registry"), [this] { return core::WrittenIf(SaveRegistryInfo()); }, Exiting, {}});
    if (answer == core::SaveAnswer::Discarded) DiscardEdits();
    if (core::Settled(answer)) RegInfoChanged = false;
    return core::GoesAhead(answer);
}

void SettingsPage::DiscardEdits() {
    // Only what was typed goes: the saved values stay, and so does what the program learned while
    // running (the drive's answers, its maximum frequency, the measured lap time).
    EditRegistryInfo = SavedRegistryInfo;
    RegOpen();
    RelistSection();
}

void SettingsPage::RelistSection() {
    const QString listed = listedSection_;  // the listing clears the member first
    if (!listed.isEmpty()) LoadSectionInfo(listed);
}

void SettingsPage::PreparePage() {
    EditRegistryInfo = SavedRegistryInfo;
    LastNodeIndex = 1;
    RelistSection();  // the values in force, as a test may have learned one since
}

void SettingsPage::mnuRegInfoFile_Click(int index) {
    switch (index) {
    case 0:
        emit newCheckInfoRequested();
        RegInfoChanged = true;
        break;
    case 1:
        emit openCheckInfoRequested();
        break;
    case 3:
        SaveRegistryInfo();
        break;
    case 6: {
        QList<QPair<QString, QString>> rows;
        for (int i = 0; i < lvRegistry->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = lvRegistry->topLevelItem(i);
            rows.append({item->text(0), item->text(1)});
        }
        emit printRequested(rows);
        break;
    }
    case 7:
        emit printSetupRequested();
        break;
    case 11:
        emit exitRequested();
        break;
    default:
        break;
    }
}

void SettingsPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The main window's options layout in twips: the tree takes 0.3 of the width, the list the rest.
    const double W = common::PixelsToTwips(width()), H = common::PixelsToTwips(height());
    const auto px = [](double twips) { return std::max(0, common::TwipsToPixels(twips)); };
    const double treeLeft = -10, treeWidth = 0.3 * W;
    tvRegistry->setGeometry(common::TwipsToPixels(treeLeft), common::TwipsToPixels(-10), px(treeWidth), px(H - 80));
    const double L = treeLeft + treeWidth + 30;
    lvRegistry->setGeometry(common::TwipsToPixels(L), 0, px(W - L - 120), px(H - 110));
    // The columns keep their share of the list (the list has no width yet when they are made).
    const int column = static_cast<int>(lvRegistry->width() * 0.42);
    lvRegistry->setColumnWidth(0, column);
    lvRegistry->setColumnWidth(1, column);
}
