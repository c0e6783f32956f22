#include "app/startup.h"
#include "common/programfont.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvanel"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setQuitOnLastWindowClosed(false);
    common::UseProgramFont();
    // The command line as one text, as the program reads its switches.
    const QStringList args = QApplication::arguments().mid(1);
    return basMorvanel::Main(args.join(QLatin1Char(' ')));
}
