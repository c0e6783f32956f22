// morvanel-shots: pictures of each page, each dialog and each tool window at the program's font,
// written as PNG files into a folder (default "shots"), with a list of the texts that do not fit.
//   morvanel-shots [folder]
#include "common/programfont.h"
#include "e2e/widgetfit.h"
#include "e2e/windowtour.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    common::UseProgramFont();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "morvanel-shots: cannot make %s\n", qPrintable(out));
        return 2;
    }
    QTemporaryDir dir;
    int n = 0, misfits = 0;
    const auto fileFor = [&](const QString& name) {
        QString base = QStringLiteral("%1-%2").arg(++n, 2, 10, QLatin1Char('0')).arg(name);
        for (QChar& c : base)
            if (!c.isLetterOrNumber() && c != QLatin1Char('-')) c = QLatin1Char('_');
        return QDir(out).filePath(base + QStringLiteral(".png"));
    };
    const auto save = [&](QWidget* w, const QString& name) {
        const QString file = fileFor(name);
        w->grab().save(file);
        std::printf("%s\n", qPrintable(file));
        for (const QString& line : widgetfit::Misfits(w, name)) {
            std::printf("  does not fit: %s\n", qPrintable(line));
            ++misfits;
        }
    };
    const bool loaded = tour::Run(QStringLiteral(MORVANEL_SOURCE_DIR "/data"), dir.path(), [&](const tour::Stop& stop) {
        save(stop.window, stop.name);
        for (QWidget* tool : stop.toolWindows) save(tool, stop.name + QStringLiteral(" - ") + tool->windowTitle());
        // On a display (Xvfb), the whole screen too: where the tool windows stand beside the bar.
        if (!stop.toolWindows.isEmpty() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
            const QPixmap screen = stop.window->screen()->grabWindow(0);
            if (!screen.isNull()) screen.save(fileFor(stop.name + QStringLiteral(" - screen")));
        }
    });
    if (!loaded) {
        std::fprintf(stderr, "morvanel-shots: the program did not load\n");
        return 1;
    }
    std::printf("%d pictures in %s, %d texts that do not fit\n", n, qPrintable(out), misfits);
    return misfits ? 3 : 0;
}
