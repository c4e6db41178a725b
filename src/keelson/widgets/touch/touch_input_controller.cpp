/*
 * Routes key presses into the current target and keeps the keyboard's open state, pad and height
 * in step with it. A box becomes the target by being shown or focused; editing keys read its live
 * value, work out a new text and caret, and hand both to one common step that formats, checks the
 * limit, writes and signals. Heights come from the drawn panel and are remembered by layout and
 * width, so the next opening can lift dialogs before the panel is laid out. Among several
 * controllers, only the one in the shared slot feeds KeyboardInset.
 */
#include "keelson/widgets/touch/touch_input_controller.h"

#include <QQuickItem>
#include <QTimer>
#include <cmath>

#include "keelson/widgets/keyboard_inset.h"

namespace {
// The controller whose height dialogs make room for; one host per window.
QPointer<TouchInputController>& sharedController() {
  static QPointer<TouchInputController> shared;
  return shared;
}
}  // namespace

TouchInputController::TouchInputController(QObject* parent) : QObject(parent) {}

TouchInputController::~TouchInputController() {
  // Another controller may have taken the slot since; its height must then stay.
  if (_shareHeight && sharedController() == this) {
    sharedController() = nullptr;
    KeyboardInset::instance()->setHeight(0);
  }
}

void TouchInputController::setWidth(double width) {
  if (width == _width) return;
  _width = width;
  emit widthChanged();
}

void TouchInputController::setShareHeight(bool on) {
  if (on == _shareHeight) return;
  _shareHeight = on;
  if (on) {
    // The latest controller to turn sharing on takes the slot, and its present height is published
    // at once. An earlier holder that turns sharing off later leaves the inset alone.
    sharedController() = this;
    KeyboardInset::instance()->setHeight(_height);
  } else if (sharedController() == this) {
    sharedController() = nullptr;
    KeyboardInset::instance()->setHeight(0);
  }
  emit shareHeightChanged();
}

// At a width of 1023.6 the letters give "l-1024", and the number pad "n-1024", or "a-1024" if the
// target has a tall key.
QString TouchInputController::heightKey(bool numbers) const {
  const QString layout =
      !numbers ? QStringLiteral("l") : (_target && _target->hasTall() ? QStringLiteral("a") : QStringLiteral("n"));
  return layout + QLatin1Char('-') + QString::number(std::llround(_width));
}

std::optional<double> TouchInputController::heightFor(bool numbers) const {
  const auto found = _heights.constFind(heightKey(numbers));
  if (found == _heights.constEnd()) return std::nullopt;
  return *found;
}

QString TouchInputController::textBefore() const {
  // A hidden box's text stays in the box: the keyboard only needs it to
  // decide on capitals, which hidden text never gets.
  if (!_target || _target->secret()) return {};
  const TouchValue value = _target->value();
  if (value.start < 0) return value.text;
  return value.text.left(std::min<qsizetype>(value.start, value.text.size()));
}

// Emits nothing itself: callers signal once their other state is set. The watch is needed because
// a tall key coming or going switches between number and action pad.
void TouchInputController::setTarget(TouchTarget* target) {
  if (_target == target) return;
  if (_tallWatch) disconnect(_tallWatch);
  _target = target;
  if (target) {
    _tallWatch = connect(target, &TouchTarget::tallChanged, this, [this, target] { refresh(target); });
  }
}

void TouchInputController::setHeight(double height) {
  if (height == _height) return;
  _height = height;
  if (_shareHeight && sharedController() == this) KeyboardInset::instance()->setHeight(height);
  emit heightChanged();
}

// Uses the height measured earlier for this layout and width. When there is none, the height stays
// as it is until measured() reports one.
void TouchInputController::liftNow() {
  if (!open()) return;
  if (const std::optional<double> remembered = heightFor(_numbers)) setHeight(*remembered);
}

void TouchInputController::show(TouchTarget* target) {
  if (!target) return;
  setTarget(target);
  // The target, pad and open state must be set before liftNow(), which reads all three to find the
  // remembered height.
  _numbers = target->numeric;
  _shown = true;
  liftNow();
  emit changed();
}

// The target is kept, so the box can be shown again and keys still have somewhere to type.
void TouchInputController::hide() {
  if (!_shown) return;
  _shown = false;
  setHeight(0);
  emit changed();
}

// Does not open the keyboard; one that is already open moves to the new box and takes that box's
// pad.
void TouchInputController::focused(TouchTarget* target) {
  if (!target || _target == target) return;
  setTarget(target);
  _numbers = target->numeric;
  emit changed();
}

void TouchInputController::unfocused(TouchTarget* target, bool whileUnmounting) {
  // When focus moves from one box to another, the new one may report first. The old box's late
  // report is then ignored and cannot close the keyboard.
  if (!target || _target != target) return;
  setTarget(nullptr);
  _shown = false;
  if (!whileUnmounting) {
    setHeight(0);
    emit changed();
    return;
  }
  // The box is being torn down with its screen: tell listeners only once that is over.
  QTimer::singleShot(0, this, [this] {
    setHeight(0);
    emit changed();
  });
}

void TouchInputController::refresh(TouchTarget* target) {
  if (target && _target == target) emit changed();
}

// No selection puts the caret at the end. Otherwise both ends are forced into the text and into
// order: for 8 characters, 3 to 20 becomes 3 to 8, and 5 to 2 becomes 5 to 5.
TouchInputController::Caret TouchInputController::caretOf(const TouchValue& value) {
  const int length = static_cast<int>(value.text.size());
  if (value.start < 0 || value.end < 0) return {length, length};
  const int start = std::clamp(value.start, 0, length);
  return {start, std::clamp(value.end, start, length)};
}

void TouchInputController::apply(const TouchValue& before, const QString& text, int caret) {
  TouchTarget* target = _target;
  // Limits are checked on the formatted text, not on what was typed. With a limit of 4, a box
  // already holding 6 characters may shrink to 5, but one holding 4 may not grow to 5. If
  // formatting gives back the old text, nothing is written or signalled.
  const TouchValue kept = target->format(before, {text, caret, caret});
  // Over the limit is refused, unless the box already was and the edit shortens it.
  if (target->maxLength > 0 && kept.text.size() > target->maxLength && kept.text.size() >= before.text.size()) return;
  if (kept.text == before.text) return;
  target->setValue(kept);
  emit target->edited(kept.text);
  emit changed();
}

void TouchInputController::type(const QString& text) {
  if (!_target) return;
  const TouchValue before = _target->value();
  const Caret at = caretOf(before);
  QString next = before.text;
  // Replaces the selection, or inserts when it is empty: "1250" with 1 to 3 selected and "9" typed
  // becomes "190", caret at 2.
  next.replace(at.start, at.end - at.start, text);
  apply(before, next, at.start + static_cast<int>(text.size()));
}

void TouchInputController::backspace() {
  if (!_target) return;
  const TouchValue before = _target->value();
  const Caret at = caretOf(before);
  QString next = before.text;
  if (at.start == at.end) {
    if (at.start == 0) return;
    // A character outside the basic plane is two code units; take both.
    const int width =
        at.start >= 2 && next.at(at.start - 1).isLowSurrogate() && next.at(at.start - 2).isHighSurrogate() ? 2 : 1;
    next.remove(at.start - width, width);
    apply(before, next, at.start - width);
    return;
  }
  next.remove(at.start, at.end - at.start);
  apply(before, next, at.start);
}

void TouchInputController::clear() {
  if (!_target) return;
  // Goes through the formatters too, so they may put something back.
  apply(_target->value(), QString(), 0);
}

void TouchInputController::enter() {
  if (!_target) return;
  // hide() signals listeners, which may destroy the box; the guarded pointer then skips the
  // submit.
  QPointer<TouchTarget> target = _target;
  hide();
  if (target) emit target->submitted(target->text());
}

void TouchInputController::tall() {
  if (!_target || !_target->hasTall() || !_target->tall()->enabled) return;
  // Key and action are copied before hide(), whose listeners may change or destroy the target. A
  // key with neither callback acts as enter, and a C++ callback wins over the QML action.
  const PadKey key = *_target->tall();
  QJSValue action = _target->tallAction;
  if (!key.onPressed && !action.isCallable()) {
    enter();
    return;
  }
  hide();
  if (key.onPressed)
    key.onPressed();
  else
    action.call();
}

void TouchInputController::toggleNumbers() {
  _numbers = !_numbers;
  liftNow();
  emit changed();
}

void TouchInputController::measured(double panelHeight) {
  const double measuredHeight = open() ? std::max(0.0, panelHeight) : 0.0;
  // Zero is not remembered: it would make a later opening lift dialogs by nothing.
  if (open() && measuredHeight > 0) _heights.insert(heightKey(_numbers), measuredHeight);
  setHeight(measuredHeight);
}

// The nearest controller up the item tree wins, starting at the item itself. The shared one is a
// fallback only if its parent is an item in the same window, so a second window does not type
// through the first one's keyboard.
TouchInputController* TouchInputController::maybeOf(QQuickItem* item) {
  for (QQuickItem* at = item; at; at = at->parentItem()) {
    if (auto* controller = qvariant_cast<TouchInputController*>(at->property("touchInputController")))
      return controller;
  }
  // Dialogs sit in the window's overlay, outside the host's tree.
  TouchInputController* shared = sharedController();
  if (!shared || !item) return nullptr;
  auto* host = qobject_cast<QQuickItem*>(shared->parent());
  return host && host->window() == item->window() ? shared : nullptr;
}
