// Real X input inside an input hold: with the probe's own XTEST connection it presses and releases a
// mouse button and Esc over its window while a hold waits as a drive exchange does, ends the hold and
// goes back to its event loop. Prints when each held event arrived after the hold's end; exit code 0
// when all four came before the bound, 1 when not, 3 when the display or XTEST is missing.
#include "common/clock.h"
#include "common/eventwait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

// The probe's own XTEST connection (defined below, apart from Qt: Xlib's macros clash with its names).
bool OpenXTest();
void MovePointer(int x, int y);
void PressAndReleaseButtonAndEsc();
void CloseXTest();

class Target : public QWidget {
public:
    QElapsedTimer clock;
    qint64 holdEnd = -1;
    int arrived = 0;
    std::function<void()> onAll;

protected:
    bool event(QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                std::printf("event %d at %lld ms after the hold\n", static_cast<int>(e->type()),
                            holdEnd < 0 ? -1LL : clock.elapsed() - holdEnd);
                if (++arrived == 4 && onAll) onAll();
                return true;
            default:
                return QWidget::event(e);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int boundMs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    if (!OpenXTest()) return 3;

    Target w;
    w.setGeometry(100, 100, 300, 200);
    w.show();
    w.activateWindow();
    common::WaitForEvents(5000, [&] { return w.windowHandle() && w.windowHandle()->isExposed() && w.isActiveWindow(); });
    const QPoint centre = w.mapToGlobal(w.rect().center());
    MovePointer(centre.x(), centre.y());
    common::WaitForEvents(300);  // the pointer's enter and the last paints are done with
    w.clock.start();

    {
        const common::InputHold hold;
        PressAndReleaseButtonAndEsc();
        // As an exchange waits for a reply: window events run, the input stays held.
        common::WaitForEvents(200, {}, nullptr, false);
        if (w.arrived != 0) {
            std::printf("input came inside the hold\n");
            return 1;
        }
        w.holdEnd = w.clock.elapsed();
    }
    QEventLoop loop;
    w.onAll = [&] { loop.quit(); };
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("%d of 4 held events within %d ms\n", w.arrived, boundMs);
    CloseXTest();
    return w.arrived == 4 ? 0 : 1;
}

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

Display* g_display = nullptr;

bool OpenXTest() {
    g_display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    return g_display && XTestQueryExtension(g_display, &event, &error, &major, &minor);
}

void MovePointer(int x, int y) {
    XTestFakeMotionEvent(g_display, -1, x, y, 0);
    XSync(g_display, False);
}

void PressAndReleaseButtonAndEsc() {
    const KeyCode esc = XKeysymToKeycode(g_display, XK_Escape);
    XTestFakeButtonEvent(g_display, 1, True, 0);
    XTestFakeButtonEvent(g_display, 1, False, 0);
    XTestFakeKeyEvent(g_display, esc, True, 0);
    XTestFakeKeyEvent(g_display, esc, False, 0);
    XSync(g_display, False);  // the server has them before the hold goes on
}

void CloseXTest() { XCloseDisplay(g_display); }

}  // namespace
