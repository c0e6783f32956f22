#pragma once
// What a page or subsystem may ask of the main window. The window implements it; the composition
// root (app/composition.cpp) hands it to every subsystem that needs it. Nothing here exposes the
// window's widgets.
#include "core/captionwords.h"

#include <QString>

#include <functional>

class CErrHandler;
class QWidget;

namespace core {

// The window's named timers (intervals fixed by the window).
enum class ShellTimer {
    CycleAnalog,  // tmrCycleAnalog, 250 ms: the signal scan and live display pass
    ChangeRPM,    // tmrChangeRPM, 100 ms: next speed step of a test run
    StopDrive,    // tmrStopDrive, 50 ms: the stop sequence
    PausedTest,   // tmrPausedTest, 200 ms: the pause dialog poll
    Flash,        // tmrFlash, 500 ms: flashing screen items
    UnloadForm,   // tmrUnloadForm, 1 ms: the deferred exit
};

class Shell {
public:
    virtual ~Shell() = default;

    // The navigation bar: locked while a test runs, or while a page edits a value in place.
    virtual void SetTestLock(bool on) = 0;
    virtual void SetEditLock(bool on) = 0;
    // The test's flags changed (it stops, it came to rest): the bar shows at once what its items do.
    virtual void TestStateChanged() {}

    // The named timers. A handler set for a timer runs on each of its ticks (one handler per timer;
    // the shell's own timers keep theirs).
    virtual void StartTimer(ShellTimer timer) = 0;
    virtual void StopTimer(ShellTimer timer) = 0;
    virtual bool TimerActive(ShellTimer timer) const = 0;
    virtual void SetTimerHandler(ShellTimer timer, std::function<void()> handler) = 0;
    // Changes a timer's interval (ms); it stays so until set again.
    virtual void SetTimerInterval(ShellTimer /*timer*/, int /*ms*/) {}

    // The window's caption ("Morvanel - Test - Cycle"), composed by the window alone from the parts its
    // owners hand it: the page its words, the test runs the silence, the pause, the stop and the run-on.
    virtual QString Caption() const = 0;
    virtual void SetCaptionPart(CaptionPart part, const QString& words) = 0;
    virtual QString CaptionPartWords(CaptionPart part) const = 0;

    // Words that need no answer (what becomes of a test's data), shown in the window's message bar
    // until the next; empty takes the bar away. Nothing waits on it.
    virtual void ShowMessage(const QString& /*text*/) {}
    // The message bar's words; empty while it is away.
    virtual QString Message() const { return {}; }
    // `now` in place of `shown` while the bar still shows it: words put there since stay.
    virtual void ReplaceMessage(const QString& shown, const QString& now) {
        if (!shown.isEmpty() && Message() == shown) ShowMessage(now);
    }

    // The caption of the bar item whose page is shown ("Cycle", "Edit Reg", ...), empty when none.
    virtual QString CurrentPage() const = 0;
    // The pane that hosts a page's widgets (the page caption as in the bar); nullptr for a caption
    // that is no page.
    virtual QWidget* PageHost(const QString& page) const = 0;
    // The window, as the parent of a page's dialogs and tool windows.
    virtual QWidget* Window() = 0;

    // The program's error handler (Push/Pop of procedure names, HandleError); nullptr until the
    // window's Form_Load made it.
    virtual CErrHandler* ErrorHandler() = 0;

    // The window's key handling of a key a page's widget got (Esc stops a running test).
    virtual void FormKeyHandler(int keyCode, int shift) = 0;

    // Closes the start-up splash, so that a message box is not hidden under it (nothing once it is
    // gone).
    virtual void UnloadSplash() = 0;

    // Ends the program as the bar's Exit does: every page's save question, then the deferred unload.
    virtual void Exit() = 0;
};

}  // namespace core
