/*
 * Runs the page that shows and edits the check information of a test: a category tree beside a
 * list of captions and values. NodeClick picks a node, LoadCheckInfo copies the current test's
 * record into records_.Edit, and AddRows fills the list from that copy. A double-click or Enter
 * opens a one-line box, or a larger one for comments, and a commit ends in UpdateCheckInfo, which
 * writes the field back to the record and releases the edit lock. The valveTrain callback decides
 * which of two records is meant, and the last opened node is kept in the shared LastNodeTag and
 * LastNodeIndex.
 */
#include "checkinfo/checkinfopage.h"

#include "checkinfo/textlimit.h"

#include "common/olecolor.h"
#include "core/basmorvanel.h"
#include "core/shell.h"
#include "widgets/listvieweditor.h"
#include "widgets/menukeys.h"
#include "widgets/typedtext.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidget>

namespace checkinfo {

using records::CheckInfoCategory;
using records::CheckInfoFieldByCaption;

namespace {
// Node numbers count from 1 with the root; 0 means no node. Categories therefore start at 2, and
// tests for > kRootIndex pick out the categories.
constexpr int kRootIndex = 1;

using common::Px;

// The node of the tree by its index in the order added (1 = root, 2..8 the categories).
QTreeWidgetItem* NodeAt(QTreeWidget* tree, int index)
{
    QTreeWidgetItem* root = tree ? tree->topLevelItem(0) : nullptr;
    if (!root || index < 1)
        return nullptr;
    if (index == kRootIndex)
        return root;
    return index - 2 < root->childCount() ? root->child(index - 2) : nullptr;
}

// The reverse of NodeAt: the root's first child gives 2. A null node or a second top-level item
// gives 0.
int IndexOf(QTreeWidget* tree, QTreeWidgetItem* node)
{
    if (!node)
        return 0;
    if (!node->parent())
        return tree->indexOfTopLevelItem(node) == 0 ? kRootIndex : 0;
    return node->parent()->indexOfChild(node) + 2;
}

// The folder pictures: drawn once, no image files needed.
QIcon FolderIcon(bool open)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(128, 96, 0));
    p.setBrush(open ? QColor(255, 230, 140) : QColor(240, 200, 80));
    p.drawRect(1, 4, 13, 10);
    p.drawRect(1, 2, 5, 2);
    return QIcon(pm);
}
}  // namespace

CheckInfoPage::CheckInfoPage(CheckInfoRecords& records, CheckInfoPageContext ctx, QObject* parent)
    : QObject(parent), records_(records), ctx_(std::move(ctx))
{
    tvCheckInfo = ctx_.tree;
    Build();
}

// Defined here, where ListViewEditor is a complete type, as the unique_ptr needs to delete it.
CheckInfoPage::~CheckInfoPage() = default;

void CheckInfoPage::Build()
{
    lblCheckInfoRecord = new QLabel(ctx_.host);
    lblCheckInfoRecord->setObjectName(QStringLiteral("lblCheckInfoRecord"));
    QFont bold = lblCheckInfoRecord->font();
    bold.setBold(true);
    lblCheckInfoRecord->setFont(bold);
    lblCheckInfoRecord->setText(RecordText());
    lvCheckInfo = new QTreeWidget(ctx_.host);
    lvCheckInfo->setObjectName(QStringLiteral("lvCheckInfo"));
    lvCheckInfo->setRootIsDecorated(false);
    lvCheckInfo->setColumnCount(2);
    lvCheckInfo->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Data")});
    lvCheckInfo->header()->setSectionsClickable(true);
    lvCheckInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    lvCheckInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvCheckInfo->setContextMenuPolicy(Qt::NoContextMenu);
    lvCheckInfo->installEventFilter(this);
    // Key events reach the list itself, mouse and tooltip events its viewport, so eventFilter has
    // to watch both.
    lvCheckInfo->viewport()->installEventFilter(this);

    txtCheckInfo0 = new QLineEdit;
    txtCheckInfo0->setObjectName(QStringLiteral("txtCheckInfo0"));
    txtCheckInfo0->installEventFilter(this);
    editor_ = std::make_unique<ListViewEditor>(lvCheckInfo, txtCheckInfo0, this);
    editor_->Column = 1;
    editor_->onEditLock = [this](bool on) { SetLock(on); };
    editor_->onCommit = [this] {
        CommitLine();
        return QString();  // every text is taken
    };

    txtCheckInfo1 = new QPlainTextEdit(lvCheckInfo->viewport());
    txtCheckInfo1->setObjectName(QStringLiteral("txtCheckInfo1"));
    txtCheckInfo1->hide();
    txtCheckInfo1->installEventFilter(this);
    // Characters the files cannot hold go before the length is judged.
    widgets::KeepStorable(txtCheckInfo0);
    widgets::KeepStorable(txtCheckInfo1);
    LimitStoredLength(txtCheckInfo1, records::CheckInfoFieldByKey("Comments")->width);

    mnuCheckInfo = new QMenu(ctx_.host);
    mnuCheckInfo->setObjectName(QStringLiteral("mnuCheckInfo"));
    const struct {
        int index;
        const char* caption;
    } items[] = {{0, "&New Check Info"}, {1, "&Open Check Info..."}, {2, "-"},         {3, "&Save Check Info"},
                 {4, "Sav&e Check Info As..."}, {5, "-"}, {6, "&Print..."}, {7, "Print Set&up..."},
                 {8, "-"}, {11, "E&xit"}};
    for (const auto& it : items) {
        // Compared as a QByteArray, so the text counts and not the pointer. Indexes 2, 5 and 8
        // become separators and trigger nothing; the other numbers go to mnuCheckInfoFile_Click,
        // so they must keep matching what it expects, with Exit at 11.
        if (QByteArray(it.caption) == "-") {
            mnuCheckInfo->addSeparator();
            continue;
        }
        QAction* a = mnuCheckInfo->addAction(QString::fromLatin1(it.caption));
        const int index = it.index;
        connect(a, &QAction::triggered, this, [this, index] { mnuCheckInfoFile_Click(index); });
    }

    if (tvCheckInfo) {
        tvCheckInfo->setContextMenuPolicy(Qt::NoContextMenu);
        tvCheckInfo->viewport()->installEventFilter(this);
        connect(tvCheckInfo, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { NodeClick(node); });
        connect(tvCheckInfo, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
            if (IndexOf(tvCheckInfo, node) > kRootIndex)
                node->setIcon(0, FolderIcon(true));
        });
        connect(tvCheckInfo, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
            if (IndexOf(tvCheckInfo, node) > kRootIndex)
                node->setIcon(0, FolderIcon(false));
        });
    }
    connect(lvCheckInfo, &QTreeWidget::itemDoubleClicked, this, [this] {
        SetLock(true);
        EditlvCheckInfoEntry();
    });
    connect(lvCheckInfo->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Nothing turns the sorting off again: later fillings keep this order.
        sortColumn_ = column;
        lvCheckInfo->setSortingEnabled(true);
        lvCheckInfo->sortByColumn(column, Qt::AscendingOrder);
    });
    if (ctx_.host)
        ctx_.host->installEventFilter(this);
    widgets::OnMenuKeys(this, {lvCheckInfo, tvCheckInfo}, [this](QWidget* c, QPoint at) { ShowCheckInfoFileMenu(c, at); });
}

bool CheckInfoPage::ShowsValveTrain() const { return ctx_.valveTrain && ctx_.valveTrain(); }

// Chosen afresh on each call, so a switch between tests takes effect at once. Without a valveTrain
// callback the page works on the cycle test's record.
records::CheckInfo& CheckInfoPage::PageRecord() { return ShowsValveTrain() ? records_.VTdb : records_.Cycledb; }

void CheckInfoPage::SetLock(bool on)
{
    if (ctx_.shell)
        ctx_.shell->SetEditLock(on);
}

// Appends the categories to the existing root, so the root must be there first and hold none yet.
// Does nothing while regFileLoaded reports false; without that callback it goes ahead.
void CheckInfoPage::LoadCheckInfoFolders()
{
    if (!tvCheckInfo || (ctx_.regFileLoaded && !ctx_.regFileLoaded()))
        return;
    QTreeWidgetItem* root = tvCheckInfo->topLevelItem(0);
    if (!root)
        return;
    // The categories keep their order: the tree's sorting applies to its one root only.
    tvCheckInfo->setSortingEnabled(false);
    for (const char* name : records::kCheckInfoCategoryNames) {
        auto* node = new QTreeWidgetItem(root, {QString::fromLatin1(name)});
        node->setIcon(0, FolderIcon(false));
    }
    root->setExpanded(true);
}

// Closes the last folder before opening the new one; the reverse order would leave the folder
// closed when the same node is clicked twice. A node whose text equals LastNodeTag keeps the list
// as it is, so clearing the tag is how a reload is forced.
void CheckInfoPage::NodeClick(QTreeWidgetItem* node)
{
    using basMorvanel::LastNodeIndex;
    using basMorvanel::LastNodeTag;
    if (LastNodeIndex > kRootIndex)
        if (QTreeWidgetItem* last = NodeAt(tvCheckInfo, LastNodeIndex))
            last->setIcon(0, FolderIcon(false));
    const int index = IndexOf(tvCheckInfo, node);
    if (index > kRootIndex)
        node->setIcon(0, FolderIcon(true));
    if (node->text(0) != LastNodeTag) {
        LoadCheckInfo(node->text(0));
        LastNodeTag = node->text(0);
        LastNodeIndex = static_cast<int16_t>(index);
    }
}

// Values come from records_.Edit, so the caller must have refreshed that copy first. The rows are
// not editable in place because edits go through the two text boxes.
void CheckInfoPage::AddRows(CheckInfoCategory category)
{
    for (const records::CheckInfoField* f : records::CheckInfoFieldsOf(category)) {
        auto* row = new QTreeWidgetItem(lvCheckInfo, {QString::fromLatin1(f->caption), FieldText(records_.Edit, *f)});
        row->setFlags(row->flags() & ~Qt::ItemIsEditable);
    }
}

// Edit is refilled from the current record before the node text is looked at. A text that is
// neither the root's nor a category's, such as an empty one, then leaves the rows as they are.
void CheckInfoPage::LoadCheckInfo(const QString& nodeText)
{
    CheckInfoCommentsShown = false;
    ShowRecordText();
    records_.Edit = PageRecord();
    int category = -1;
    for (int i = 0; i < static_cast<int>(records::kCheckInfoCategoryNames.size()); ++i)
        if (nodeText == QLatin1String(records::kCheckInfoCategoryNames[i]))
            category = i;
    const bool root = nodeText == QLatin1String("Check Information");
    if (!root && category < 0)
        return;
    // Sorting is off while filling, so rows go in by field order and are sorted once at the end by
    // the column last clicked.
    lvCheckInfo->setSortingEnabled(false);
    lvCheckInfo->clear();
    // The root gathers the categories up to PushRod in one list. CheckInfoCommentsShown stays
    // false for it, so its rows open in the one-line box.
    if (root) {
        for (int i = 0; i <= static_cast<int>(CheckInfoCategory::PushRod); ++i)
            AddRows(static_cast<CheckInfoCategory>(i));
    } else {
        CheckInfoCommentsShown = category == static_cast<int>(CheckInfoCategory::Comments);
        AddRows(static_cast<CheckInfoCategory>(category));
    }
    if (sortColumn_ >= 0) {
        lvCheckInfo->setSortingEnabled(true);
        lvCheckInfo->sortByColumn(sortColumn_, Qt::AscendingOrder);
    }
    if (lvCheckInfo->topLevelItemCount() > 0)
        lvCheckInfo->setCurrentItem(lvCheckInfo->topLevelItem(0));
}

// Opens the editor for the current row, or the first if none is current. CheckInfoCommentsShown
// decides between the one-line box run by ListViewEditor and the comment box handled here, whose
// text comes back through CommitComment.
void CheckInfoPage::EditlvCheckInfoEntry()
{
    if (lvCheckInfo->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* row = lvCheckInfo->currentItem();
    if (!row) {
        row = lvCheckInfo->topLevelItem(0);
        lvCheckInfo->setCurrentItem(row);
    }
    row->setSelected(true);
    EditListIndex = static_cast<int16_t>(lvCheckInfo->indexOfTopLevelItem(row) + 1);
    if (!CheckInfoCommentsShown) {
        SetupTextVTCheckInfoMaxLength(lvCheckInfo, txtCheckInfo0);
        editor_->Open();
        return;
    }
    // The comment: a box ten rows high over the "Data" cell; Enter starts a new line.
    const QRect cell = lvCheckInfo->visualItemRect(row);
    const int left = lvCheckInfo->header()->sectionPosition(1);
    txtCheckInfo1->setGeometry(left, cell.top(), lvCheckInfo->header()->sectionSize(1) + Px(20), cell.height() * 10);
    // The record keeps CR LF while the box works with LF alone; CommitComment turns it back.
    QString text = row->text(1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    txtCheckInfo1->setPlainText(text);
    txtCheckInfo1->show();
    txtCheckInfo1->raise();
    txtCheckInfo1->setFocus();
    txtCheckInfo1->selectAll();
    commentOpen_ = true;
}

void CheckInfoPage::CommitLine()
{
    editor_->EditHasUnits = false;
    EditListIndex = editor_->EditListIndex;
    // The row edited, taken before its new text may sort it elsewhere.
    QTreeWidgetItem* row = lvCheckInfo->topLevelItem(EditListIndex - 1);
    UpdateListViewText(lvCheckInfo, txtCheckInfo0, EditListIndex, false, 0, 0);
    UpdateCheckInfo(row);
}

void CheckInfoPage::CommitComment()
{
    if (!commentOpen_)
        return;
    // Cleared before hide(), since a focus loss caused by hiding would come back here through
    // eventFilter; the flag lets the comment be committed once.
    commentOpen_ = false;
    QString text = txtCheckInfo1->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QTreeWidgetItem* row = lvCheckInfo->topLevelItem(EditListIndex - 1);
    if (row)
        row->setText(1, text);
    txtCheckInfo1->hide();
    if (ctx_.host && ctx_.host->isVisible())
        lvCheckInfo->setFocus();
    UpdateCheckInfo(row);
}

void CheckInfoPage::UpdateCheckInfo() { UpdateCheckInfo(lvCheckInfo->topLevelItem(EditListIndex - 1)); }

// Takes a fresh copy of the record, changes the one field named by the row's caption and writes
// the copy back. Looking the field up by caption makes the row's place in a sorted list
// irrelevant. With a null row or an unknown caption no field changes, but CheckInfoChanged is
// still set and the lock released.
void CheckInfoPage::UpdateCheckInfo(QTreeWidgetItem* row)
{
    CheckInfoChanged = true;
    records_.Edit = PageRecord();
    if (row)
        if (const records::CheckInfoField* f = CheckInfoFieldByCaption(row->text(0)))
            records::SetField(records_.Edit, *f, row->text(1));
    PageRecord() = records_.Edit;
    SetLock(false);
}

// The cleared copy must go into the record before LoadCheckInfo, which refills Edit from there and
// would otherwise bring the old values back.
void CheckInfoPage::ClearCheckInfo()
{
    records::ClearFields(records_.Edit);
    PageRecord() = records_.Edit;
    LoadCheckInfo(SelectedNodeText());
}

QString CheckInfoPage::RecordText() const
{
    return ShowsValveTrain() ? QStringLiteral("Check Info of the ValveTrain Test")
                             : QStringLiteral("Check Info of the Cycle Test");
}

void CheckInfoPage::ShowRecordText() { lblCheckInfoRecord->setText(RecordText()); }

// Emptying LastNodeTag makes the next click, or the next showing of the page, fill the list again
// even for the same node.
void CheckInfoPage::ClearCheckInfoScreen()
{
    using basMorvanel::LastNodeIndex;
    if (LastNodeIndex > kRootIndex)
        if (QTreeWidgetItem* last = NodeAt(tvCheckInfo, LastNodeIndex))
            last->setIcon(0, FolderIcon(false));
    basMorvanel::LastNodeTag.clear();
    lvCheckInfo->clear();
}

QString CheckInfoPage::SelectedNodeText() const
{
    QTreeWidgetItem* node = tvCheckInfo ? tvCheckInfo->currentItem() : nullptr;
    return node ? node->text(0) : QString();
}

// Works in twips and converts with Px at the end. With W = 12000 the tree takes 3600 from 20, so L
// is about 3650, the list about 8330 wide and its name column about 3249.
void CheckInfoPage::Layout()
{
    if (!ctx_.host)
        return;
    const double W = common::PixelsToTwips(ctx_.host->width());
    const double H = common::PixelsToTwips(ctx_.host->height());
    if (tvCheckInfo)
        tvCheckInfo->setGeometry(Px(20), Px(20), Px(0.3 * W), Px(H));
    const double L = common::PixelsToTwips(tvCheckInfo ? tvCheckInfo->geometry().right() + 1 : 0) + 30;
    const double listW = std::max(0.0, W - L - 20);
    // The record's label over the list, the list below it.
    const int labelHeight = lblCheckInfoRecord->fontMetrics().height() + 4;
    lblCheckInfoRecord->setGeometry(Px(L), Px(20), Px(listW), labelHeight);
    const int listTop = Px(20) + labelHeight + 2;
    lvCheckInfo->setGeometry(Px(L), listTop, Px(listW), std::max(0, Px(std::max(0.0, H - 10)) - listTop));
    lvCheckInfo->header()->resizeSection(0, Px(0.39 * listW));
    // The data column takes the rest of the list, less its scroll bar once the rows need one.
    lvCheckInfo->header()->setStretchLastSection(true);
}

// Rows come in the order shown, so a sorted list is returned sorted.
QList<QPair<QString, QString>> CheckInfoPage::Rows() const
{
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < lvCheckInfo->topLevelItemCount(); ++i)
        rows.append({lvCheckInfo->topLevelItem(i)->text(0), lvCheckInfo->topLevelItem(i)->text(1)});
    return rows;
}

// Empty when the value can be read in its cell. A text with a line break gets a tip whatever its
// width; a single line gets one when it is wider than the cell less the style's margin on both
// sides.
QString CheckInfoPage::DataTip(const QTreeWidgetItem* row) const
{
    if (!row)
        return {};
    const QString text = row->text(1);
    const QRect cell = lvCheckInfo->visualRect(lvCheckInfo->indexFromItem(row, 1));
    const int margin = 2 * (lvCheckInfo->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvCheckInfo) + 1);
    const bool broken = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (text.isEmpty() || (!broken && lvCheckInfo->fontMetrics().horizontalAdvance(text) <= cell.width() - margin))
        return {};
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // As rich text the tip wraps its lines instead of running off the screen.
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(shown.toHtmlEscaped());
}

// Handles the host, the list, both viewports and the two text boxes. Branches that return true end
// the event there; the others fall through to QObject::eventFilter, so the widget still gets it.
bool CheckInfoPage::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ctx_.host && e->type() == QEvent::Resize) {
        Layout();
    } else if (watched == ctx_.host && e->type() == QEvent::Show) {
        ShowRecordText();  // each entry of the page may show the other test's record
        // The list shows the rows of the node the tree marks (the root at the first visit), never
        // an empty list beside a marked node.
        if (QTreeWidgetItem* node = tvCheckInfo ? tvCheckInfo->currentItem() : nullptr;
            node && basMorvanel::LastNodeTag.isEmpty())
            NodeClick(node);
    } else if (e->type() == QEvent::ToolTip && watched == lvCheckInfo->viewport()) {
        // (The type first: the list's viewport is asked for only then, never while the list is destroyed.)
        // A value cut short in its cell (a long comment) reads whole in a tip, wrapped.
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = DataTip(lvCheckInfo->itemAt(help->pos()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, lvCheckInfo->viewport());
        return true;
    } else if (watched == txtCheckInfo0 && e->type() == QEvent::Show) {
        // Every opening, also a key move to another row, limits the box to that row's field.
        SetupTextVTCheckInfoMaxLength(lvCheckInfo, txtCheckInfo0);
    } else if (watched == lvCheckInfo && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditlvCheckInfoEntry();
            return true;
        }
    } else if (watched == txtCheckInfo1 && e->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && commentOpen_) {
        // Esc closes the comment box and keeps the comment as it was.
        commentOpen_ = false;
        // commentOpen_ is already false here, so the focus loss caused by hiding the box does not
        // commit the text.
        txtCheckInfo1->hide();
        if (ctx_.host && ctx_.host->isVisible())
            lvCheckInfo->setFocus();
        SetLock(false);
        return true;
    } else if (watched == txtCheckInfo1 && e->type() == QEvent::FocusOut) {
        // A popup, such as the box's own context menu, takes the focus for a moment; the comment
        // stays open then. Another loss of focus commits it.
        if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
            CommitComment();
    } else if (e->type() == QEvent::MouseButtonRelease &&
               (watched == lvCheckInfo->viewport() || (tvCheckInfo && watched == tvCheckInfo->viewport()))) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::RightButton) {
            ShowCheckInfoFileMenu(static_cast<QWidget*>(watched), m->position().toPoint());
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

// The limit follows the current row, so the right row must be current before the box opens.
// QLineEdit cuts a longer text to the new length; a caption with no field leaves the former limit.
void SetupTextVTCheckInfoMaxLength(QTreeWidget* list, QLineEdit* textBox)
{
    QTreeWidgetItem* row = list ? list->currentItem() : nullptr;
    if (!row || !textBox)
        return;
    if (const records::CheckInfoField* f = CheckInfoFieldByCaption(row->text(0)))
        textBox->setMaxLength(f->width);
}

}  // namespace checkinfo
