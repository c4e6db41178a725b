/*
 * Follows each press on the application's windows from down to up and reports it as one record:
 * what was touched, for how long, how far it moved and whether it still counts as a tap. An
 * application-wide event filter feeds `pointerDown`, `pointerMove` and `pointerEnd`, which share a
 * map of presses in progress keyed by point id. Text under the finger is reduced to a harmless
 * label at the moment of the press, and positions are left out on private pages. The filter only
 * observes: events go on to their targets unchanged.
 */
#include "core/hardware/tap_trace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLineF>
#include <QPointerEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// Button words that tell support which control a finger was on, and nothing
// about what was sold or keyed.
const QSet<QString>& knownLabels() {
  // Compared with text that has been tidied and put in lower case, so an entry with a capital or a
  // double space would never match. "hold/ recall" is what a label broken over two lines after the
  // slash becomes.
  static const QSet<QString> labels{QStringLiteral("yes"),
                                    QStringLiteral("no"),
                                    QStringLiteral("ok"),
                                    QStringLiteral("cash"),
                                    QStringLiteral("card"),
                                    QStringLiteral("voucher"),
                                    QStringLiteral("clear"),
                                    QStringLiteral("del"),
                                    QStringLiteral("x"),
                                    QStringLiteral("×"),
                                    QStringLiteral("close"),
                                    QStringLiteral("cancel"),
                                    QStringLiteral("confirm"),
                                    QStringLiteral("approve"),
                                    QStringLiteral("next"),
                                    QStringLiteral("done"),
                                    QStringLiteral("print"),
                                    QStringLiteral("back"),
                                    QStringLiteral("apply"),
                                    QStringLiteral("save"),
                                    QStringLiteral("save and close"),
                                    QStringLiteral("add"),
                                    QStringLiteral("add to sale"),
                                    QStringLiteral("void sale"),
                                    QStringLiteral("void line"),
                                    QStringLiteral("hold"),
                                    QStringLiteral("recall"),
                                    QStringLiteral("hold/ recall"),
                                    QStringLiteral("hold/recall"),
                                    QStringLiteral("hold sale"),
                                    QStringLiteral("price check"),
                                    QStringLiteral("refund"),
                                    QStringLiteral("receipt"),
                                    QStringLiteral("menu"),
                                    QStringLiteral("exit"),
                                    QStringLiteral("logout"),
                                    QStringLiteral("lock"),
                                    QStringLiteral("printer on/off"),
                                    QStringLiteral("search"),
                                    QStringLiteral("send now"),
                                    QStringLiteral("verified"),
                                    QStringLiteral("not verified"),
                                    QStringLiteral("passport"),
                                    QStringLiteral("driving licence"),
                                    QStringLiteral("pass card"),
                                    QStringLiteral("citizen card"),
                                    QStringLiteral("other photo id"),
                                    QStringLiteral("no id"),
                                    QStringLiteral("id not valid"),
                                    QStringLiteral("id altered"),
                                    QStringLiteral("sign in"),
                                    QStringLiteral("open till"),
                                    QStringLiteral("paid in"),
                                    QStringLiteral("paid out")};
  return labels;
}

// The pointer type is asked first, as it tells a pen's tip from its eraser. The device type
// decides only where that settles nothing, as with an ordinary mouse.
PointerKind kindOf(const QPointingDevice* device) {
  if (!device) return PointerKind::unknown;
  switch (device->pointerType()) {
    case QPointingDevice::PointerType::Finger:
      return PointerKind::touch;
    case QPointingDevice::PointerType::Pen:
      return PointerKind::stylus;
    case QPointingDevice::PointerType::Eraser:
      return PointerKind::invertedStylus;
    default:
      break;
  }
  switch (device->type()) {
    case QInputDevice::DeviceType::Mouse:
      return PointerKind::mouse;
    case QInputDevice::DeviceType::TouchScreen:
      return PointerKind::touch;
    case QInputDevice::DeviceType::TouchPad:
      return PointerKind::trackpad;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
      return PointerKind::stylus;
    default:
      return PointerKind::unknown;
  }
}

QString textOf(const QQuickItem* item) {
  // An item without such a property gives an invalid variant; a `text` of another type is passed
  // over as well, so textAt() goes on to the next item out.
  const QVariant text = item->property("text");
  if (!text.isValid() || text.typeId() != QMetaType::QString) return {};
  return text.toString();
}

}  // namespace

QString toString(PointerKind kind) {
  switch (kind) {
    case PointerKind::touch:
      return QStringLiteral("touch");
    case PointerKind::mouse:
      return QStringLiteral("mouse");
    case PointerKind::stylus:
      return QStringLiteral("stylus");
    case PointerKind::invertedStylus:
      return QStringLiteral("invertedStylus");
    case PointerKind::trackpad:
      return QStringLiteral("trackpad");
    case PointerKind::unknown:
      break;
  }
  return QStringLiteral("unknown");
}

// A mouse may move one pixel, everything else, unknown devices included, eighteen.
double allowedTapMovement(PointerKind kind) { return kind == PointerKind::mouse ? 1.0 : 18.0; }

std::optional<QString> TapRecord::notCounted() const {
  if (cancelled) return QStringLiteral("cancelled by the screen");
  // Movement of exactly the allowed distance is still a tap. The comparison uses the unrounded
  // values, so 18.3 px is refused though the message reads "moved 18 px (a tap allows 18)".
  if (movedPx > allowedPx) {
    return QStringLiteral("finger moved %1 px (a tap allows %2)").arg(std::lround(movedPx)).arg(std::lround(allowedPx));
  }
  return std::nullopt;
}

// Gives one line such as "Cash · touch · held 80 ms · moved 3 px · at 412,300 · /sale", with the
// reason added when the press was not a tap.
QString TapRecord::summary() const {
  const QString at = x && y ? QStringLiteral("%1,%2").arg(*x).arg(*y) : QStringLiteral("(not kept)");
  QString line = QStringLiteral("%1 · %2 · held %3 ms · moved %4 px · at %5 · %6")
                     .arg(label, toString(kind))
                     .arg(heldMs)
                     .arg(std::lround(movedPx))
                     .arg(at, page);
  if (const auto why = notCounted()) line += QStringLiteral(" · NOT A TAP: ") + *why;
  return line;
}

// Reduces text to something that can be logged: "£5.00" becomes "number key", " Void  Sale "
// becomes "Void Sale", and a product name becomes "other". Only words from the known list come
// through, with their own capitals; missing or blank text is "nothing".
QString tapLabel(const std::optional<QString>& text) {
  const QString tidy = text ? text->simplified() : QString();
  if (tidy.isEmpty()) return QStringLiteral("nothing");
  static const QRegularExpression number(QStringLiteral("^[0-9.,£€$ ]+$"));
  if (number.match(tidy).hasMatch()) return QStringLiteral("number key");
  if (knownLabels().contains(tidy.toLower())) return tidy;
  return QStringLiteral("other");
}

TapTrace::TapTrace(Callback callback, PageFunction page, PrivatePage privatePage, QObject* parent)
    : QObject(parent), _callback(std::move(callback)), _page(std::move(page)), _privatePage(std::move(privatePage)) {}

TapTrace::~TapTrace() { stop(); }

// Call it once the application object exists, since the filter is installed on that and a second
// start() returns at once.
void TapTrace::start() {
  if (_started) return;
  _started = true;
  if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

void TapTrace::stop() {
  if (!_started) return;
  _started = false;
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
  // Presses still in progress are dropped without a record, as their end will not be seen.
  _presses.clear();
}

// Errs towards privacy: "pin" is matched anywhere in the name and in any case, so a page called
// /shopping would lose its positions too. "approv" covers both approve and approval.
bool TapTrace::defaultPrivatePage(const QString& page) {
  return page.startsWith(QStringLiteral("/login")) || page.startsWith(QStringLiteral("/enrol")) ||
         page.contains(QStringLiteral("approv")) || page.contains(QStringLiteral("pin"), Qt::CaseInsensitive);
}

// Starts the clock for the press. The id is the key, so a new press with an id still in the map
// replaces the old one, which is then never reported.
void TapTrace::pointerDown(int id, QPointF position, PointerKind kind, const std::optional<QString>& text) {
  Press press{position, kind, tapLabel(text), {}, 0, false};
  press.held.start();
  _presses.insert(id, std::move(press));
}

void TapTrace::pointerMove(int id, QPointF position) {
  const auto found = _presses.find(id);
  if (found == _presses.end()) return;
  // Keeps the greatest straight-line distance from where the press began, not the final one: a
  // finger that slides 30 px away and comes back has moved 30 px.
  found->furthest = std::max(found->furthest, QLineF(found->at, position).length());
}

void TapTrace::pointerEnd(int id, bool cancelled) {
  const auto found = _presses.find(id);
  if (found == _presses.end()) return;
  // Copied and taken out of the map before the callback runs, so a press is reported once, even if
  // the callback leads back into the trace.
  const Press press = *found;
  _presses.erase(found);
  TapRecord record;
  record.label = press.label;
  record.kind = press.kind;
  record.heldMs = press.held.elapsedMs();
  record.movedPx = press.furthest;
  record.allowedPx = allowedTapMovement(press.kind);
  record.cancelled = cancelled || press.cancelled;
  // Asked at the end of the press. The filter sees the release before its target does, so this is
  // still the page that was showing before the control reacts.
  record.page = _page ? _page() : QString();
  // Without a privacy test every position is kept.
  if (!_privatePage || !_privatePage(record.page)) {
    record.x = static_cast<int>(std::lround(press.at.x()));
    record.y = static_cast<int>(std::lround(press.at.y()));
  }
  if (_callback) _callback(record);
}

// Finds the text nearest to a window position, or none. It first walks down to the innermost item
// there, then looks for text on the way back out, so a press on a button's bare edge still finds
// the words of the button itself.
std::optional<QString> TapTrace::textAt(QQuickWindow* window, QPointF position) {
  if (!window || !window->contentItem()) return std::nullopt;
  // The hit path: from the root down to the innermost visible item under the position.
  QList<QQuickItem*> path;
  QQuickItem* item = window->contentItem();
  while (item) {
    path.append(item);
    QQuickItem* inner = nullptr;
    const auto children = item->childItems();
    // Among siblings of equal z the later one is drawn on top, so the search starts from the last.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
      QQuickItem* child = *it;
      if (!child->isVisible() || child->opacity() <= 0) continue;
      if (child->contains(child->mapFromScene(position))) {
        // Only this child is followed further; there is no return to the siblings beneath it if
        // its branch holds no text.
        inner = child;
        break;
      }
    }
    item = inner;
  }
  for (auto it = path.crbegin(); it != path.crend(); ++it) {
    const QString text = textOf(*it);
    if (!text.isEmpty()) return text;
  }
  return std::nullopt;
}

void TapTrace::watchGrabs(const QPointingDevice* device) {
  // A device is connected once, however many events it sends; a second connection would run the
  // handler twice for each change.
  if (!device || _watchedDevices.contains(device)) return;
  _watchedDevices.insert(device);
  // A control that takes a touch over (a list starting to scroll) cancels the
  // grab of the one under the finger: for staff that touch never happened.
  connect(device, &QPointingDevice::grabChanged, this,
          [this](QObject*, QPointingDevice::GrabTransition transition, const QPointerEvent*, const QEventPoint& point) {
            // Only marks the press; the record is made when the point ends. The check for the id
            // matters because indexing the map would otherwise insert an empty press.
            if (transition == QPointingDevice::CancelGrabExclusive && _presses.contains(point.id())) {
              _presses[point.id()].cancelled = true;
            }
          });
  // Forgets the address, so that a later device created at the same place is connected afresh.
  connect(device, &QObject::destroyed, this, [this, device] { _watchedDevices.remove(device); });
}

bool TapTrace::eventFilter(QObject* watched, QEvent* event) {
  // Only the window's own copy of each event: items get copies of it too.
  auto* window = qobject_cast<QQuickWindow*>(watched);
  if (!window || !event->isPointerEvent()) return false;
  try {
    auto* pointer = static_cast<QPointerEvent*>(event);
    const PointerKind kind = kindOf(pointer->pointingDevice());
    watchGrabs(pointer->pointingDevice());
    for (const QEventPoint& point : pointer->points()) {
      const int id = point.id();
      // A cancelled touch ends whatever the state of its point says.
      if (event->type() == QEvent::TouchCancel) {
        pointerEnd(id, true);
        continue;
      }
      switch (point.state()) {
        case QEventPoint::Pressed:
          pointerDown(id, point.scenePosition(), kind, textAt(window, point.scenePosition()));
          break;
        case QEventPoint::Updated:
          // Movement with no button or finger down has no press in the map and is ignored there.
          pointerMove(id, point.scenePosition());
          break;
        case QEventPoint::Released:
          // The release may lie further off than the last move reported, so its position is
          // measured before the press is closed.
          pointerMove(id, point.scenePosition());
          pointerEnd(id, _presses.value(id).cancelled);
          break;
        default:
          break;
      }
    }
    if (event->type() == QEvent::TouchCancel) {
      // A cancel may carry no points: every touch in progress ends with it.
      const auto ids = _presses.keys();
      // The keys are a copy, because pointerEnd() removes entries from the map while this loop
      // runs.
      for (int id : ids) {
        // A mouse or pen press in progress is not part of the cancelled touch and goes on.
        if (_presses.value(id).kind == PointerKind::touch) pointerEnd(id, true);
      }
    }
  } catch (...) {
    // The trace never disturbs input.
  }
  return false;
}
