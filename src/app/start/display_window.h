// The customer display's window: which monitor it covers and how it sits
// there. It goes on a monitor other than the till's main one, named by the
// "--screen=" switch the till passes, covers that monitor whole, has no frame
// and no taskbar button, stays above other windows and never takes the focus
// from the till.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

class QScreen;
class QWindow;

inline constexpr char kDisplayWindowTitle[] = "Vantrel Customer display";

// What the choice needs to know of one monitor.
struct DisplayScreenFacts {
  QString name;  // the monitor's device name
  bool primary = false;
};

// The index of the monitor for the customer display, or -1 when every monitor
// is the primary one. The first non-primary monitor whose name contains
// `screenValue` (ignoring case) wins; without a value, or when none matches,
// the first non-primary monitor.
int displayScreenIndex(const QList<DisplayScreenFacts>& screens, const QString& screenValue);

// The monitor of this PC the display window covers, from the process's
// arguments (without the program name); null when there is only the primary
// monitor, and then the display process has nowhere to go and ends with 1.
QScreen* displayScreenFor(const QStringList& arguments);

// Frameless, on top, never focused, no taskbar button.
Qt::WindowFlags displayWindowFlags();

// Gives `window` the display window's title and flags and puts it over the
// whole of `screen`, and keeps it there when the monitor's geometry changes;
// the caller shows it.
void placeDisplayWindow(QWindow& window, QScreen& screen);
