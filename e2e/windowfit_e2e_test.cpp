// Every window of the program at the program's font: each text fits its control, and no tool window
// opens over the navigation bar.
#include "e2e/widgetfit.h"
#include "e2e/windowtour.h"

#include "core/toolplacement.h"
#include "widgets/taborder.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

struct TourResult {
    bool loaded = false;
    QStringList stops;
    QStringList misfits;
    QStringList overBar;
    QStringList overContent;
    QStringList toolWindows;  // "<page> - <tool window caption>"
    QStringList narrowTitles;
    QStringList tabOutOfOrder;  // "<page>: <a> before <b>"
    QStringList placements;     // "<page> - <tool window caption>: (x, y) w x h"
    QStringList offScreen;      // tool windows not whole on the screen
    QStringList overToolWindows;  // tool windows over another's controls
};

bool TabStop(const QWidget* w) { return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus); }

// The Tab stops of a window as Tab goes from its first, the outermost of a compound control only.
QList<QWidget*> TabChain(QWidget* window) {
    QList<QWidget*> chain;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->window() != window || !TabStop(w) || chain.contains(w)) continue;
        bool inner = false;
        for (QWidget* up = w->parentWidget(); up && up != window; up = up->parentWidget()) inner = inner || TabStop(up);
        if (!inner) chain << w;
    }
    return chain;
}

QString Named(const QWidget* w) {
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// Each later stop that reads before an earlier one, judged as the layout reads: between the widgets
// of their nearest common parent that hold them.
void CheckTabOrder(const QString& page, QWidget* window, QStringList& out) {
    const QList<QWidget*> chain = TabChain(window);
    for (qsizetype i = 0; i < chain.size(); ++i)
        for (qsizetype j = i + 1; j < chain.size(); ++j) {
            QWidget* a = chain[i];
            QWidget* b = chain[j];
            while (a->parentWidget() && !a->parentWidget()->isAncestorOf(b)) a = a->parentWidget();
            while (b->parentWidget() != a->parentWidget()) b = b->parentWidget();
            if (widgets::ReadsBefore(b->geometry(), a->geometry()))
                out.append(QStringLiteral("%1: %2 before %3").arg(page, Named(chain[i]), Named(chain[j])));
        }
}

// A window too narrow for a window manager's title bar to show its title whole (for the test tool
// boxes, with the paused test's caption).
void CheckTitle(const QWidget* w, QStringList& out) {
    QString title = w->windowTitle();
    if (title == QLatin1String("Cycle Tool Box") || title == QLatin1String("ValveTrain Tool Box")) title += QStringLiteral(" - Paused");
    const int need = core::TitleBarWidth(title);
    if (w->frameGeometry().width() < need)
        out.append(QStringLiteral("\"%1\": %2 px wide, %3 px needed").arg(title).arg(w->frameGeometry().width()).arg(need));
}

// What a page shows right of the bar: each visible widget without visible children, but an empty
// pane (a plain QWidget that is no list's viewport) and a chart's plot (a tool window may stand over
// a corner of it).
void PageContent(const QWidget* w, const QRect& bar, QList<const QWidget*>& out) {
    if (w->inherits("display::Strip")) return;
    bool parent = false;
    for (const QObject* o : w->children()) {
        const auto* child = qobject_cast<const QWidget*>(o);
        if (!child || child->isWindow() || !child->isVisible()) continue;
        parent = true;
        PageContent(child, bar, out);
    }
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    const bool pane = w->metaObject() == &QWidget::staticMetaObject && !qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    if (!parent && !pane && !w->isWindow() && !bar.contains(r) && !r.isEmpty()) out.append(w);
}

QString Place(const QRect& r) { return QStringLiteral("(%1, %2) %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// Tool windows that open beside the main window where the screen has room for them.
bool OpensBesideTheWindow(const QString& caption) {
    return caption == QLatin1String("ValveTrain Tool Box") || caption == QLatin1String("Dynamic Durations...") ||
           caption == QLatin1String("ValveTrain File Data");
}

// The valve-train file data window, at its least size (378 x 480), finds no place clear of the page
// inside an 800 x 600 main window: where the screen has no room beside that window, it opens where it
// covers least, and may cover the page and the other tool windows.
bool CoversWhereNoRoom(const QWidget* tool, const QWidget* mainWindow) {
    if (tool->windowTitle() != QLatin1String("ValveTrain File Data")) return false;
    const QRect screen = mainWindow->screen()->availableGeometry();
    return screen.right() - mainWindow->frameGeometry().right() < tool->frameGeometry().width() &&
           screen.bottom() - mainWindow->frameGeometry().bottom() < tool->frameGeometry().height();
}

// The controls of a window, on the screen: every visible widget in it without visible children.
QList<QRect> Controls(const QWidget* w) {
    QList<QRect> out;
    bool parent = false;
    for (const QObject* o : w->children()) {
        const auto* child = qobject_cast<const QWidget*>(o);
        if (!child || child->isWindow() || !child->isVisible()) continue;
        parent = true;
        out += Controls(child);
    }
    if (!parent && !w->isWindow()) out.append(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    return out;
}

// Each tool window of a stop stands whole on the screen, and over none of the others' controls.
void CheckToolWindows(const tour::Stop& stop, TourResult& r) {
    for (const QWidget* tool : stop.toolWindows) {
        const QRect frame = tool->frameGeometry();
        const QString name = stop.name + QStringLiteral(" - ") + tool->windowTitle();
        r.placements.append(name + QStringLiteral(": ") + Place(frame));
        if (!tool->screen()->availableGeometry().contains(frame))
            r.offScreen.append(QStringLiteral("%1 %2, screen %3").arg(name, Place(frame), Place(tool->screen()->availableGeometry())));
        for (const QWidget* other : stop.toolWindows) {
            if (other == tool || CoversWhereNoRoom(tool, stop.window) || CoversWhereNoRoom(other, stop.window)) continue;
            for (const QRect& control : Controls(other))
                if (frame.intersects(control)) {
                    r.overToolWindows.append(QStringLiteral("%1 %2 over a control of %3 at %4")
                                                 .arg(name, Place(frame), other->windowTitle(), Place(control)));
                    break;
                }
        }
    }
}

const TourResult& Tour() {
    static const TourResult result = [] {
        TourResult r;
        QTemporaryDir dir;
        r.loaded = tour::Run(QStringLiteral(MORVANEL_SOURCE_DIR "/data"), dir.path(), [&](const tour::Stop& stop) {
            r.stops.append(stop.name);
            r.misfits += widgetfit::Misfits(stop.window, stop.name);
            if (!stop.bar.isValid()) CheckTitle(stop.window, r.narrowTitles);
            else CheckTabOrder(stop.name, stop.window, r.tabOutOfOrder);
            for (QWidget* tool : stop.toolWindows) {
                CheckTitle(tool, r.narrowTitles);
                const QString name = stop.name + QStringLiteral(" - ") + tool->windowTitle();
                r.misfits += widgetfit::Misfits(tool, name);
                r.toolWindows.append(name);
                const QRect frame = tool->frameGeometry();
                if (stop.bar.isValid() && !CoversWhereNoRoom(tool, stop.window)) {
                    QList<const QWidget*> content;
                    PageContent(stop.window, stop.bar, content);
                    // The live valve-train chart is the page's work: nothing stands over it where the
                    // screen has room beside the main window (the chart fills the page).
                    const QRect screen = stop.window->screen()->availableGeometry();
                    const bool roomBeside = screen.right() - stop.window->frameGeometry().right() >= frame.width();
                    if (stop.name == QLatin1String("Valve Train") && roomBeside)
                        for (const QWidget* chart : stop.window->findChildren<QWidget*>())
                            if (chart->inherits("display::Strip") && chart->isVisible()) content.append(chart);
                    for (const QWidget* w : content) {
                        const QRect at(w->mapToGlobal(QPoint(0, 0)), w->size());
                        if (frame.intersects(at))
                            r.overContent.append(QStringLiteral("%1 %2 over %3 \"%4\" %5")
                                                     .arg(name, Place(frame), QString::fromLatin1(w->metaObject()->className()),
                                                          w->objectName(), Place(at)));
                    }
                    // The valve-train tool box has no room clear of the live chart inside the window, nor
                    // the database's larger windows clear of the page: they open beside it where the
                    // screen has room.
                    if (!stop.window->frameGeometry().contains(frame) && !OpensBesideTheWindow(tool->windowTitle()))
                        r.overContent.append(name + QStringLiteral(" outside the main window: ") + Place(frame));
                }
                // Over the bar, or left of its right edge beside it (a window below the main window is not).
                const bool besideBar = frame.top() <= stop.bar.bottom() && frame.bottom() >= stop.bar.top();
                if (frame.intersects(stop.bar) || (besideBar && frame.left() <= stop.bar.right()))
                    r.overBar.append(QStringLiteral("%1: (%2, %3) %4 x %5, bar (%6, %7) %8 x %9")
                                         .arg(name)
                                         .arg(frame.x())
                                         .arg(frame.y())
                                         .arg(frame.width())
                                         .arg(frame.height())
                                         .arg(stop.bar.x())
                                         .arg(stop.bar.y())
                                         .arg(stop.bar.width())
                                         .arg(stop.bar.height()));
            }
            CheckToolWindows(stop, r);
        });
        r.misfits.removeDuplicates();
        return r;
    }();
    return result;
}

}  // namespace

TEST(EveryWindow, EveryTextFitsItsControl) {
    const TourResult& t = Tour();
    ASSERT_TRUE(t.loaded);
    // The tour reached every page and dialog.
    for (const char* stop : {"Cycle", "Valve Train", "Configuration - Cycle", "Configuration - ValveTrain",
                             "Configuration - Screen Setup", "Check Info - Cycle", "Database - ValveTrain file",
                             "Edit Registry", "Drive", "Save Test Information", "Print - Cycle", "Pause Test Options",
                             "Properties - StripChart"})
        EXPECT_TRUE(t.stops.contains(QLatin1String(stop))) << stop;
    EXPECT_TRUE(t.misfits.isEmpty()) << t.misfits.size() << " texts do not fit:\n" << t.misfits.join(QLatin1Char('\n')).toStdString();
}

TEST(EveryWindow, NoToolWindowOpensOverTheNavigationBar) {
    const TourResult& t = Tour();
    ASSERT_TRUE(t.loaded);
    for (const char* tool : {"Cycle - Cycle Tool Box", "Valve Train - ValveTrain Tool Box", "Valve Train - ValveTrain File Data",
                             "Configuration - Screen Setup - Tool box",
                             "Database - ValveTrain file - Data Information...",
                             "Database - ValveTrain file - Dynamic Durations...", "Database - ValveTrain file - ValveTrain File Data"})
        EXPECT_TRUE(t.toolWindows.contains(QLatin1String(tool))) << tool << " was not shown; shown: "
                                                                 << t.toolWindows.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(t.overBar.isEmpty()) << t.overBar.join(QLatin1Char('\n')).toStdString();
}

TEST(EveryWindow, ToolWindowsAndDialogsAreWideEnoughForTheirTitles) {
    const TourResult& t = Tour();
    ASSERT_TRUE(t.loaded);
    EXPECT_TRUE(t.narrowTitles.isEmpty()) << t.narrowTitles.join(QLatin1Char('\n')).toStdString();
}

TEST(EveryWindow, ToolWindowsOpenClearOfTheirPagesContent) {
    // A fresh registry store remembers no place: each tool window opens inside the main window,
    // beside the content it belongs to, over none of the page's controls, lists and labels.
    const TourResult& t = Tour();
    ASSERT_TRUE(t.loaded);
    EXPECT_TRUE(t.overContent.isEmpty()) << t.overContent.join(QLatin1Char('\n')).toStdString();
}

// Each tool window opens whole on the screen and over none of the other open tool windows' controls,
// at the screen sizes the program meets: the tour runs again in a child on an 800 x 600, a 1280 x 1024
// and a 1920 x 1200 screen. Each child lists where every tool window opened.
constexpr const char* kScreenChild = "MORVANEL_WINDOWFIT_SCREEN_CHILD";

TEST(EveryWindow, ChildToolWindowsStandWholeAndClearOfEachOther) {
    if (qEnvironmentVariable(kScreenChild) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the test below";
    const TourResult& t = Tour();
    ASSERT_TRUE(t.loaded);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    std::printf("Tool windows at %d x %d:\n%s\n", screen.width(), screen.height(), qPrintable(t.placements.join(QLatin1Char('\n'))));
    EXPECT_FALSE(t.placements.isEmpty());
    EXPECT_TRUE(t.offScreen.isEmpty()) << t.offScreen.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(t.overToolWindows.isEmpty()) << t.overToolWindows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(t.overContent.isEmpty()) << t.overContent.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(t.overBar.isEmpty()) << t.overBar.join(QLatin1Char('\n')).toStdString();
}

TEST(EveryWindow, ToolWindowsStandWholeAndClearOfEachOtherAtEveryScreenSize) {
    if (qEnvironmentVariable(kScreenChild) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QSize size : {QSize(800, 600), QSize(1280, 1024), QSize(1920, 1200)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        const QString config = dir.filePath(QStringLiteral("screen%1.json").arg(size.width()));
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2}]}")
                    .arg(size.width())
                    .arg(size.height())
                    .toUtf8());
        f.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        env.insert(QString::fromLatin1(kScreenChild), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=EveryWindow.ChildToolWindowsStandWholeAndClearOfEachOther")});
        const bool ended = child.waitForFinished(300000);
        if (!ended) child.kill();
        const QByteArray output = child.readAll();
        EXPECT_TRUE(ended && child.exitCode() == 0 && output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

TEST(EveryWindow, TabFollowsEachPagesLayoutFromTheTopLeft) {
    const TourResult& t = Tour();
    ASSERT_TRUE(t.loaded);
    EXPECT_TRUE(t.tabOutOfOrder.isEmpty()) << t.tabOutOfOrder.size() << " out of order:\n"
                                           << t.tabOutOfOrder.join(QLatin1Char('\n')).toStdString();
}

// The measure itself, on a small window with one fault of each kind and a control that fits.
TEST(WidgetFit, NamesEachCutTextWithBothWidths) {
    QWidget w;
    w.resize(400, 300);
    auto* cut = new QLabel(QStringLiteral("Number Of Cycles:"), &w);
    cut->setGeometry(0, 0, 40, 16);
    auto* fits = new QLabel(QStringLiteral("RPM:"), &w);
    fits->setGeometry(0, 20, 80, 16);
    auto* outside = new QLabel(QStringLiteral("Description:"), &w);  // right-aligned, its start left of the window
    outside->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    outside->setGeometry(-45, 260, 90, 16);
    auto* over = new QLabel(QStringLiteral("Graph Color:"), &w);
    over->setGeometry(0, 40, 100, 16);  // left-aligned text runs under the box at 40
    auto* box = new QWidget(&w);
    box->setGeometry(40, 38, 20, 20);
    auto* button = new QPushButton(QStringLiteral("Reverse Printout Order"), &w);
    button->setGeometry(0, 70, 50, 24);
    auto* check = new QCheckBox(QStringLiteral("Collate"), &w);
    check->setGeometry(0, 100, 30, 20);
    auto* list = new QTreeWidget(&w);
    list->setGeometry(0, 130, 200, 100);
    list->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Object Of Test")});
    list->header()->setStretchLastSection(false);
    list->setColumnWidth(0, 30);
    list->setColumnWidth(1, 300);
    auto* combo = new QComboBox(&w);
    combo->addItems({QStringLiteral("UNIPOLAR"), QStringLiteral("BI")});
    combo->setGeometry(210, 0, 50, 22);
    auto* group = new QGroupBox(QStringLiteral("Signal Options"), &w);
    group->setGeometry(210, 40, 30, 40);
    // Input boxes: one squeezed to the height the graph properties gave theirs, one whole, one in a
    // spin box, one of a kind the walk has no measure for; and a check box over its frame's top line.
    auto* squeezed = new QLineEdit(QStringLiteral("2"), &w);
    squeezed->setObjectName(QStringLiteral("txtSqueezed"));
    squeezed->setGeometry(250, 0, 36, 11);
    auto* whole = new QLineEdit(QStringLiteral("3"), &w);
    whole->setObjectName(QStringLiteral("txtWhole"));
    whole->setGeometry(250, 20, 36, 24);
    auto* spin = new QSpinBox(&w);
    spin->setGeometry(300, 0, 60, 12);
    auto* typed = new QWidget(&w);
    typed->setObjectName(QStringLiteral("typedInput"));
    typed->setAttribute(Qt::WA_InputMethodEnabled);
    typed->setGeometry(300, 20, 40, 20);
    auto* range = new QGroupBox(QStringLiteral("Cycle Range"), &w);
    range->setGeometry(250, 100, 140, 80);
    auto* reverse = new QCheckBox(QStringLiteral("Reverse"), range);
    reverse->setGeometry(4, 4, 100, 17);
    w.show();
    const QStringList found = widgetfit::Misfits(&w, QStringLiteral("Test window"));
    const auto has = [&](const QString& part) {
        return std::any_of(found.begin(), found.end(), [&](const QString& l) { return l.contains(part); });
    };
    const QString all = found.join(QLatin1Char('\n'));
    EXPECT_TRUE(has(QStringLiteral("Test window: QLabel \"Number Of Cycles:\": text "))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("px, space 40 px"))) << all.toStdString();
    EXPECT_FALSE(has(QStringLiteral("\"RPM:\""))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("QLabel \"Description:\": text cut at its parent's edge by"))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("\"Graph Color:\": text over QWidget"))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("QPushButton \"Reverse Printout Order\""))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("QCheckBox \"Collate\""))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("QHeaderView \"Description\""))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("QHeaderView \"Object Of Test\": column ends at"))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("QComboBox \"UNIPOLAR\""))) << all.toStdString();
    EXPECT_FALSE(has(QStringLiteral("QComboBox \"BI\""))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("QGroupBox \"Signal Options\""))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("QLineEdit txtSqueezed \"2\": text height"))) << all.toStdString();
    EXPECT_FALSE(has(QStringLiteral("txtWhole"))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("qt_spinbox_lineedit \"0\": text height"))) << "inside the spin box: " << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("QWidget typedInput \"\": input not measured:"))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("QCheckBox \"Reverse\": over the frame of QGroupBox by"))) << all.toStdString();
}
