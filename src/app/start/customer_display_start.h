// This program as the customer display: no database, no services, no crash
// reporting; one window on the customer's monitor showing the newest message
// from the till, until the link to the till ends.
#pragma once

#include <QStringList>

class QGuiApplication;

// Exit codes of the display process: 0 only when the till closes the link.
// A link that could not be made at all (nothing listening, a wrong key, no
// port or key given) ends the process with kDisplayLinkFailed so the till
// can tell it never showed; one that opened and was then lost (the till gone
// without closing it, an error on the way) with kDisplayLinkLost;
// kNoDisplayMonitor when no monitor but the main one exists.
inline constexpr int kNoDisplayMonitor = 1;
inline constexpr int kDisplayLinkFailed = 2;
inline constexpr int kDisplayLinkLost = 3;

// Lets video slides play: installs their player in the display screens. A PC
// without an audio output plays them too, without sound as always, and says
// so once in the log.
void installVideoPlayer();

// Runs the display process to its end and gives its exit code.
int runCustomerDisplay(QGuiApplication& application, const QStringList& arguments);
