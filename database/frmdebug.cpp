/*
 * Shows a valve train test in a tool window: header values in a list above, one table row per
 * encoder position below. Both parts are pulled from the source callback each time they are
 * filled, so the window keeps no copy of the test. Open restores the saved geometry, then
 * UpdateInfo fills the list and rebuilds the table through SetupDataHeaders, which a double click
 * runs again in the other mode. Moves, resizes and closing write the geometry back to the
 * basMorvanel settings that the next Open reads, in twips.
 */
#include "database/frmdebug.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "core/basmorvanel_helpers.h"
#include "core/registrysettings.h"
#include "core/toolplacement.h"
#include "records/datafolder.h"
#include "records/valvetrainanalysis.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QTreeWidget>

using common::PixelsToTwips;
using common::TwipsToPixels;

namespace {
constexpr double kMinWidth = 5670, kMinHeight = 7200;  // twips

// A fixed-length header text as stored: its width in characters, padding shown as blanks.
QString FixedText(const QString& s, int width)
{
    // Cutting comes before padding, so the result has exactly width characters: "1.2" followed by
    // a NUL, at width 10, gives "1.2" and seven blanks.
    QString t = s.left(width);
    t.replace(QChar(0), QLatin1Char(' '));
    return t.leftJustified(width, QLatin1Char(' '));
}
}  // namespace

// The source is called already here, through SetupDataHeaders, so it must be ready to answer at
// construction unless it is empty. The header list stays blank until UpdateInfo runs.
frmDebug::frmDebug(Source source, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      source_(std::move(source))
{
    setObjectName(QStringLiteral("frmDebug"));
    setWindowTitle(QStringLiteral("ValveTrain File Data"));
    setMinimumSize(TwipsToPixels(kMinWidth), TwipsToPixels(kMinHeight));
    lstDebugInfo = new QListWidget(this);
    lstDebugInfo->setObjectName(QStringLiteral("lstDebugInfo"));
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSizeF(8.25);
    lstDebugInfo->setFont(mono);
    lvDebugInfo = new QTreeWidget(this);
    lvDebugInfo->setObjectName(QStringLiteral("lvDebugInfo"));
    lvDebugInfo->setRootIsDecorated(false);
    lvDebugInfo->setUniformRowHeights(true);
    // One column per step: the table scrolls sideways, and shows that it does.
    lvDebugInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The header emits sectionClicked only while its sections are clickable, and sorting hangs on
    // that signal.
    lvDebugInfo->header()->setSectionsClickable(true);
    connect(lvDebugInfo->header(), &QHeaderView::sectionClicked, this, &frmDebug::SortByColumn);
    connect(lvDebugInfo, &QTreeWidget::itemDoubleClicked, this, [this] { ToggleMode(); });
    // The degree is read from the row's first cell rather than its position, so it stays right
    // after a sort. The callback is tested at click time and may be set after construction.
    connect(lvDebugInfo, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item && onDegreeClicked)
            onDegreeClicked(vb::Val(item->text(0)));
    });
    SetupDataHeaders();
}

// Refills the header list and puts the table back in raw mode. With false it leaves both
// untouched.
void frmDebug::UpdateInfo(bool infoTypeValveTrain)
{
    if (!infoTypeValveTrain)
        return;
    // An empty source yields a default record, so the window still opens, with default values.
    const ValveTrainFileData d = source_ ? source_() : ValveTrainFileData{};
    const records::ValveTrainInfo& h = d.info;
    const QDateTime when = now ? now() : QDateTime::currentDateTime();
    // Only a database file supplies its own version, date and time; otherwise the program's
    // version and the current clock stand in, with now able to replace the clock.
    const std::pair<const char*, QString> lines[] = {
        {"Version", d.database ? FixedText(h.Version, 10) : records::ProgramVersionText()},
        {"Date", d.database ? FixedText(h.Date, 10) : when.toString(QStringLiteral("MM-dd-yyyy"))},
        {"Time", d.database ? FixedText(h.Time, 8) : when.toString(QStringLiteral("h:mm:ss ap"))},
        {"Description", FixedText(h.Description, 50)},
        {"NumberOfSteps", QString::number(h.NumberOfSteps)},
        {"NumberStepsComplete", QString::number(h.NumberStepsComplete)},
        {"TotalTravel", vb::SingleText(h.TotalTravel)},
        {"RevsToCollect", QString::number(h.RevsToCollect)},
        {"NumberOfSamplesToCollect", QString::number(h.NumberOfSamplesToCollect)},
        {"NumberCyclesToAverage", vb::Format(h.NumberCyclesToAverage, QStringLiteral("0"))},
        {"SmoothingNumber", QString::number(h.SmoothingNumber)},
    };
    lstDebugInfo->clear();
    // The longest label, NumberOfSamplesToCollect, has exactly 24 characters, so the colons line
    // up in the fixed-pitch font. A longer label would break the column.
    for (const auto& [label, value] : lines)
        lstDebugInfo->addItem(QString::fromLatin1(label).rightJustified(24) + QStringLiteral(": ") + value);
    // Must be set before the rebuild, which reads it to choose the cells.
    rawMode_ = true;
    SetupDataHeaders();
}

// Rebuilds the whole table for the current mode. Clearing deletes the old items, so no item
// pointer survives a call, and rows return to degree order whatever sort was in effect.
void frmDebug::SetupDataHeaders()
{
    // Override cursors stack, so every path out of this method has to reach the matching restore
    // at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ValveTrainFileData d = source_ ? source_() : ValveTrainFileData{};
    // A last column of -1 means no steps and leaves only the Degree column; the upper clamp keeps
    // the index within the step columns.
    const int last = std::clamp(d.lastColumn, -1, records::kStepColumns - 1);
    const int rows = records::BoundedResolution(d.info.EncoderResolution);
    lvDebugInfo->clear();
    QStringList headings{QStringLiteral("Degree")};
    // A step without a stored rpm is headed 0, so headings and cells keep the same count.
    for (int c = 0; c <= last; ++c)
        headings << QString::number(c < static_cast<int>(d.columnRpm.size()) ? d.columnRpm[c] : 0);
    lvDebugInfo->setColumnCount(static_cast<int>(headings.size()));
    lvDebugInfo->setHeaderLabels(headings);
    QList<QTreeWidgetItem*> items;
    items.reserve(rows);
    for (int deg = 0; deg < rows; ++deg) {
        QStringList cells{QString::number(deg)};
        for (int c = 0; c <= last; ++c) {
            if (rawMode_) {
                cells << (d.raw ? QString::number(d.raw(c, deg)) : QString());
            } else if (d.database && d.lift) {
                // A lift without a value leaves its cell blank, which keeps it distinct from a
                // lift of 0.
                const std::optional<float> v = d.lift(c, deg);
                cells << (v ? vb::SingleText(*v) : QString());
            } else {
                cells << QString();
            }
        }
        items << new QTreeWidgetItem(cells);
    }
    lvDebugInfo->addTopLevelItems(items);
    QApplication::restoreOverrideCursor();
}

void frmDebug::ToggleMode()
{
    rawMode_ = !rawMode_;
    SetupDataHeaders();
}

// One direction flag serves all columns and flips on each click, so clicking a different column
// reverses the order too.
void frmDebug::SortByColumn(int column)
{
    ascending_ = !ascending_;
    lvDebugInfo->sortItems(column, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Size and position are restored before show, while KeepGeometry still ignores changes. A saved
// size below the minimum is raised to it.
void frmDebug::Open(const QWidget* owner, const core::ToolWindowRoom* room)
{
    resize(TwipsToPixels(std::max<double>(kMinWidth, basMorvanel::ValveTrainInfoWidth)),
           TwipsToPixels(std::max<double>(kMinHeight, basMorvanel::ValveTrainInfoHeight)));
    if (room)
        core::PlaceToolWindow(this, owner ? owner : parentWidget(), basMorvanel::ValveTrainInfoLeft, basMorvanel::ValveTrainInfoTop, *room);
    else
        core::PlaceToolWindow(this, owner ? owner : parentWidget(), basMorvanel::ValveTrainInfoLeft, basMorvanel::ValveTrainInfoTop);
    showing_ = true;
    basMorvanel::SetTopMost(this, true);
    UpdateInfo(true);
    show();
}

void frmDebug::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const double w = PixelsToTwips(width()), h = PixelsToTwips(height());
    // Layout is in twips: the list takes 2440 from 60 down, so the table starts at 2560. At the
    // minimum height of 7200 the table gets 7200 - 2560 - 400 = 4240. The zero floors prevent
    // negative sizes.
    lstDebugInfo->setGeometry(TwipsToPixels(QRectF(60, 60, std::max(0.0, w - 250), 2440)).toRect());
    const double top = 60 + 2440 + 60;
    lvDebugInfo->setGeometry(TwipsToPixels(QRectF(40, top, std::max(0.0, w - 230), std::max(0.0, h - top - 400))).toRect());
    KeepGeometry();
}

void frmDebug::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    KeepGeometry();
}

void frmDebug::closeEvent(QCloseEvent* e)
{
    // The window is still visible during its close event, so this save passes the visibility test;
    // once hidden it would be skipped.
    KeepGeometry();
    showing_ = false;
    QWidget::closeEvent(e);
}

void frmDebug::KeepGeometry()
{
    if (!isVisible())
        return;  // the first layout before showing is not a place of the operator's
    basMorvanel::ValveTrainInfoLeft = static_cast<float>(PixelsToTwips(x()));
    basMorvanel::ValveTrainInfoTop = static_cast<float>(PixelsToTwips(y()));
    basMorvanel::ValveTrainInfoWidth = static_cast<float>(PixelsToTwips(width()));
    basMorvanel::ValveTrainInfoHeight = static_cast<float>(PixelsToTwips(height()));
}
