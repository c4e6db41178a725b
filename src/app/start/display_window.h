// The customer display's window: which monitor it goes on, from the till's
// "--screen=" switch, and how it stands there (no frame, over the whole
// monitor, above other windows, never taking the focus from the till).
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QScreen;
class QWindow;

// One monitor as the choice sees it.
struct DisplayMonitor {
  QString name;  // the device name
  QRect geometry;
  bool primary = false;
};

// The value of the first "--screen=" switch, or the empty text.
[[nodiscard]] QString screenSwitchValue(const QStringList& arguments);

// The position in `monitors` of the display's monitor: the first
// non-primary monitor whose name contains `screen` (any case), else the first
// non-primary one; none when every monitor is the primary one.
[[nodiscard]] std::optional<qsizetype> pickDisplayWindowMonitor(const QList<DisplayMonitor>& monitors,
                                                                const QString& screen);

// The same over this PC's screens.
[[nodiscard]] QScreen* displayWindowScreen(const QString& screen);

// Puts the window on `screen` as the customer display stands.
void placeDisplayWindow(QWindow& window, QScreen& screen);
