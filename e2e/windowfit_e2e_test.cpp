// Every window of the program at the program's font: each text fits its control, and no tool window
// opens over the navigation bar.
#include "e2e/widgetfit.h"
#include "e2e/windowtour.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct TourResult {
    bool loaded = false;
    QStringList stops;
    QStringList misfits;
    QStringList overBar;
    QStringList pagesWithTools;
};

const TourResult& Tour() {
    static const TourResult result = [] {
        TourResult r;
        QTemporaryDir dir;
        r.loaded = tour::Run(QStringLiteral(MORVANEL_SOURCE_DIR "/data"), dir.path(), [&](const tour::Stop& stop) {
            r.stops.append(stop.name);
            r.misfits += widgetfit::Misfits(stop.window, stop.name);
            for (QWidget* tool : stop.toolWindows) {
                const QString name = stop.name + QStringLiteral(" - ") + tool->windowTitle();
                r.misfits += widgetfit::Misfits(tool, name);
                r.pagesWithTools.append(stop.name);
                const QRect frame = tool->frameGeometry();
                if (frame.intersects(stop.bar) || frame.left() <= stop.bar.right())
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
    for (const char* page : {"Cycle", "Valve Train", "Configuration - Screen Setup", "Database - ValveTrain file"})
        EXPECT_TRUE(t.pagesWithTools.contains(QLatin1String(page))) << page << " showed no tool window";
    EXPECT_TRUE(t.overBar.isEmpty()) << t.overBar.join(QLatin1Char('\n')).toStdString();
}
