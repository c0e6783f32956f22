#pragma once
// The program's entry: single instance per data folder, command line, splash, the main window.
#include <QString>
#include <cstdint>

namespace basMorvanel {

// The switch of a command line: its first seven characters, upper-cased and trimmed. "/NS": no splash;
// "/DEBUG:" + number: no splash and that trace level (clamped to 16 bits).
void ParseCommandLine(const QString& commandLine, bool& showSplash, int16_t& debugLevel);

// Runs the start-up and the program; returns the exit code (0 also when another instance runs).
int Main(const QString& commandLine);

// Closes the splash window early (before a critical message box at start-up).
void UnloadSplash();

}  // namespace basMorvanel
