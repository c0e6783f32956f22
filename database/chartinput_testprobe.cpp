// The database page's charts under real X input: with its own XTEST connection the probe clicks the
// cycle chart at fractions of a step (the first click of the run included) and works the cursor of
// either view with the arrow keys, after clicks on the charts and after a zoom. Prints each check;
// exit code 0 when all hold, 1 when one fails, 3 when the display or XTEST is missing.
#include "common/eventwait.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "database/databasepage.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/strip.h"
#include "records/datafolder_fixtures.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace {

// The probe's own XTEST connection (defined below, apart from Qt: Xlib's macros clash with its names).
bool OpenXTest();
void ClickAt(int x, int y);
void PressKey(bool right);
void CloseXTest();

int failures = 0;

void Check(bool ok, const QString& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", qPrintable(what));
    if (!ok)
        ++failures;
}

// The screen point of chart position (x, y) in the chart's visible window.
QPoint ScreenPoint(const display::Strip* chart, double x, double y)
{
    const QRectF plot = chart->PlotRect();
    const double px = plot.left() + (x - chart->WindowLeft()) / (chart->WindowRight() - chart->WindowLeft()) * plot.width();
    const double py = plot.bottom() - (y - chart->WindowBottom()) / (chart->WindowTop() - chart->WindowBottom()) * plot.height();
    return chart->mapToGlobal(QPointF(px, py).toPoint());
}

void Settle() { common::WaitForEvents(150); }

QTreeWidgetItem* Row(DatabasePage& page, const QString& name)
{
    for (int i = 0; i < page.lvDatabase->topLevelItemCount(); ++i)
        if (page.lvDatabase->topLevelItem(i)->text(5) == name)
            return page.lvDatabase->topLevelItem(i);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!OpenXTest())
        return 3;
    QTemporaryDir dir;
    namespace fx = records::fixtures;
    fx::WriteFile(dir.filePath(QStringLiteral("C.CYC")), fx::CycleFile(1, 4, 3));
    fx::WriteFile(dir.filePath(QStringLiteral("V.VLT")), fx::ValveTrainFile(4, 3, 720, false, [](int c, int d) {
                      return 500 + 2000 * (360 - std::abs(360 - d)) / 360 - 10 * c;
                  }));
    dialogs::ScopedScriptedDialogs dialogs;
    basMorvanel::DatabaseVersionNumber = 5;
    basMorvanel::NumberDegreesAverageLowest = 5;
    basMorvanel::TravelScaleThreshold = 0.9f;

    DatabasePage page;
    page.setGeometry(20, 20, 1000, 700);
    page.show();
    page.activateWindow();
    common::WaitForEvents(5000, [&] { return page.windowHandle() && page.windowHandle()->isExposed() && page.isActiveWindow(); });
    page.ShowFolder(dir.path());
    page.lvDatabaseItemClick(Row(page, QStringLiteral("C.CYC")));
    Settle();

    // Cycle chart: 4 steps in view (x 0 to 4); a click reads the step nearest to it.
    display::Strip* cycle = page.StrStripChartdb;
    const struct {
        double x;
        int step;
    } clicks[] = {{2.96, 3}, {1.3, 1}, {3.6, 4}, {2.45, 2}, {1.52, 2}};
    for (const auto& c : clicks) {
        const QPoint at = ScreenPoint(cycle, c.x, 2500);
        ClickAt(at.x(), at.y());
        Settle();
        Check(cycle->CursorX() == c.step,
              QStringLiteral("cycle click at %1 puts the cursor at step %2 (it is at %3)").arg(c.x).arg(c.step).arg(cycle->CursorX()));
        Check(cycle->CaptionLine(1).contains(QStringLiteral("Current Step: %1 ").arg(c.step)),
              QStringLiteral("cycle read-out after the click at %1: %2").arg(c.x).arg(cycle->CaptionLine(1)));
    }
    PressKey(false);
    Settle();
    Check(cycle->CursorX() == 1, QStringLiteral("Left on the cycle chart moves the cursor to step 1 (it is at %1)").arg(cycle->CursorX()));

    // Valve-train chart: a click, then the arrow keys, also after a zoom.
    page.lvDatabaseItemClick(Row(page, QStringLiteral("V.VLT")));
    Settle();
    display::Strip* vt = page.vtStripChartdb;
    const QPoint at = ScreenPoint(vt, 200.5, 2500);
    ClickAt(at.x(), at.y());
    Settle();
    const int clicked = static_cast<int>(vt->CursorX());
    Check(std::abs(clicked - 200) <= 2, QStringLiteral("valve-train click near degree 200 (cursor at %1)").arg(clicked));
    for (int i = 0; i < 3; ++i)
        PressKey(true);
    Settle();
    Check(vt->CursorX() == clicked + 3,
          QStringLiteral("three Right keys after the click move the cursor from %1 to %2 (it is at %3)").arg(clicked).arg(clicked + 3).arg(vt->CursorX()));
    Check(page.lblDegreeData->text() == QString::number(clicked + 3),
          QStringLiteral("Data Information follows the keys: Degree %1").arg(page.lblDegreeData->text()));
    page.ChangeValveTrainZoomWindow(3);
    Settle();
    PressKey(false);
    Settle();
    Check(vt->CursorX() == clicked + 2, QStringLiteral("Left after a zoom moves the cursor to %1 (it is at %2)").arg(clicked + 2).arg(vt->CursorX()));
    CloseXTest();
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

Display* g_display = nullptr;

bool OpenXTest()
{
    g_display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    return g_display && XTestQueryExtension(g_display, &event, &error, &major, &minor);
}

void ClickAt(int x, int y)
{
    XTestFakeMotionEvent(g_display, -1, x, y, 0);
    XTestFakeButtonEvent(g_display, 1, True, 0);
    XTestFakeButtonEvent(g_display, 1, False, 0);
    XSync(g_display, False);
}

void PressKey(bool right)
{
    const KeyCode key = XKeysymToKeycode(g_display, right ? XK_Right : XK_Left);
    XTestFakeKeyEvent(g_display, key, True, 0);
    XTestFakeKeyEvent(g_display, key, False, 0);
    XSync(g_display, False);
}

void CloseXTest() { XCloseDisplay(g_display); }

}  // namespace
