// What every part of the sale screen needs of the screen it sits on: whether
// the screen is still on show, a toast over it, and the keyboard focus handed
// back to the product box. The screen's controller answers for all its parts.
#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "keelson/widgets/toasts.h"

class ScreenFeedback {
 public:
  virtual ~ScreenFeedback() = default;
  // False once the screen went away: nothing that was waiting may act then.
  [[nodiscard]] virtual bool shown() const = 0;
  // True while a dialog or another screen stands over it: its product box
  // and its keys take nothing then, the scanner's included.
  [[nodiscard]] virtual bool covered() const = 0;
  // Shows a toast over the screen (also when toasts of the kind are silenced, with `always`).
  virtual void toast(const QString& message, ToastKind kind = ToastKind::info, bool always = false) = 0;
  // Asks for the keyboard focus to go back to the product box after this frame.
  virtual void refocus() = 0;
};

// Runs `task` to its end beside the screen's other work; a failure is
// reported under `phrase` rather than lost.
void runBesideScreen(QObject* owner, QCoro::Task<> task, const QString& phrase);

// Words for what holds the keyboard focus, for reports of lost or stuck scans:
// "nothing", "product box", "customer box", else the focused control's type.
[[nodiscard]] QString focusDescription();
