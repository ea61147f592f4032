// What asks the game to end besides the player's Esc and the close button: a signal of the
// system (SIGHUP when the terminal closes or the user logs out, SIGINT for Ctrl+C, SIGQUIT
// for Ctrl+\, SIGTERM from kill, timeout or a shutdown; on Windows the console's Ctrl+C,
// Ctrl+Break and its closing), or the window's display gone. Either is taken as the close
// button is: the game saves the record and the key log and quits as on Esc, and the program
// then ends with one line saying why. Each system catches its own signals
// (end_request_posix.cpp, end_request_windows.cpp; the browser has none).
#pragma once

namespace zanthor {

// From now on the ending signals ask the game to end. Before, they end the program at once,
// as they always do: nothing is in play yet. A second one while the game is ending ends the
// program at once too (the record is written in one piece: a kill cannot tear it).
void CatchEndingSignals();

// Whether something asked the game to end: the platforms hold Esc down from then on.
bool EndAsked();

// Asks the game to end because the window's display went away (the window's platform). Safe
// to call from a callback of the window system.
void AskEndForLostDisplay();

// A run-time error is being shown to the player (a message box that waits for a click), and
// nothing is left to keep: from now on an ending signal ends the program at once with status
// 1, the box with it.
void EndAtOnceOnSignal();

// Once the game has ended and everything is kept: when something asked for the end, says
// why in one line and ends the program as that asks (as the signal would have ended it, a
// lost display with status 1); returns when nothing did.
void EndAsAsked();

}  // namespace zanthor
