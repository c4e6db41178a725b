// How the till's own window sits on its monitor: shown maximised, so it fills
// the monitor's work area and the taskbar stays in sight, with a minimise
// button and no maximise one; and how it comes to the front when another
// start of the program finds it running.
#pragma once

#include <Qt>

class QWindow;

// Caption, system menu, minimise and close; no maximise button.
Qt::WindowFlags tillWindowFlags();

// Sets the till window's flags and shows it maximised.
void showTillWindow(QWindow& window);

// Which of the till's windows a window is, for the system's messages to it.
enum class TillWindowRole { till, display };

// From now on, for as long as the window lives, the system's messages about
// moving and sizing it, the work area and the theme are answered as the
// till's windows answer them (where the system sends such messages).
void answerWindowMessages(QWindow& window, TillWindowRole role);

// A minimised till window is restored (maximised again); then it is raised
// and asked for the focus.
void bringTillToFront(QWindow& window);
