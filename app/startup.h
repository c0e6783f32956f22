#pragma once
// The program's entry: single instance per data folder, command line, splash, the main window.
#include <QString>
#include <csignal>
#include <cstdint>
#include <functional>

class QLockFile;
class QWidget;
class frmMorvanel;

namespace basMorvanel {

// The switch of a command line: its first seven characters, upper-cased and trimmed. "/NS": no splash;
// "/DEBUG:" + number: no splash and that trace level (clamped to 16 bits).
void ParseCommandLine(const QString& commandLine, bool& showSplash, int16_t& debugLevel);

// Runs the start-up and the program; returns the exit code (0 also when another instance runs, 1 when
// the instance lock cannot be made).
int Main(const QString& commandLine);
// The program as its main function runs it once the application object exists: the application's
// name, version and font, then Main with the command line's arguments as one text.
int RunProgram();

// The lock that keeps one copy of the program per data folder.
enum class InstanceLock { Taken, OtherInstance, Failed };
InstanceLock TakeInstanceLock(QLockFile& lock);
// Whether the disk holding the folder is full (no room for a file, or no file entries left).
bool DiskFull(const QString& folder);
// True when this copy may run. Another running copy ends this one with a word of why (exit code 2);
// a lock that cannot be made at all (a read-only or missing folder) is reported and gives exit code 1.
bool CheckSingleInstance(QLockFile& lock, const QString& folder, int& exitCode);

// The signals that end the program: each reaches the one stop through the window.
inline constexpr int kShutdownSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// Each of kShutdownSignals reaches onSignal (with the signal's number) from the event loop, never
// inside the signal handler. A later call replaces the function.
void WatchShutdownSignals(std::function<void(int)> onSignal);

// Once the window is up: Qt's word that the connection to the X server broke (it exits the program
// then), or any other exit that leaves the window loaded, ends the window without its display: the
// one stop's last command over the serial line, kept for the next start. A later call watches the
// window it is given.
void WatchDisplayLoss(frmMorvanel& window);

// Closes the splash window early (before a critical message box at start-up).
void UnloadSplash();
// The start-up splash, topmost while the program loads. Every box the dialogs open closes it first.
void ShowStartUpSplash();
// Once the main window is up: the splash 3 s more over `window`, unless a box has opened since the
// splash was shown (it may still be open, and the splash would cover it).
void SplashOverWindow(QWidget* window);
// Closes the splash and deletes it.
void EndSplash();
bool SplashShown();
// The splash's line of what the start-up does now (nothing while no splash shows), and what it says.
void SplashMessage(const QString& text);
QString SplashMessageShown();

// The start-up's switches, set from the command line: started from a development environment, and
// whether the splash shows (never in development).
inline bool InDevelopmentMode = false;
inline bool ShowSplash = true;

}  // namespace basMorvanel
