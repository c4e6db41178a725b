// Follows every touch on the till's screen and describes it when the finger
// lifts: what was under it, how long it was held, how far it moved and
// whether the toolkit can have counted it as a tap at all. Support reads these
// when a till "did not react" to a touch.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "keelson/platform/stopwatch.h"

class QPointingDevice;
class QQuickWindow;

// The kind of pointer, named as the UI toolkit names it.
enum class PointerKind { touch, mouse, stylus, invertedStylus, trackpad, unknown };

QString toString(PointerKind kind);

struct TapRecord {
  QString label;
  PointerKind kind = PointerKind::unknown;
  qint64 heldMs = 0;
  double movedPx = 0;
  double allowedPx = 18;
  bool cancelled = false;
  // Where the finger went down, rounded; none on a page where staff key a
  // PIN or approve, so a code cannot be read back from the positions.
  std::optional<int> x;
  std::optional<int> y;
  QString page;

  // Why the touch cannot have counted as a tap, or none.
  [[nodiscard]] std::optional<QString> notCounted() const;
  [[nodiscard]] bool suspicious() const { return notCounted().has_value(); }
  [[nodiscard]] QString summary() const;
};

// How far a tap may move: 1 px for a mouse, 18 for every other kind.
double allowedTapMovement(PointerKind kind);

// The label of the text under a finger: "nothing", "number key", one of the
// till's known button words in its own case, or "other".
QString tapLabel(const std::optional<QString>& text);

class TapTrace : public QObject {
  Q_OBJECT
 public:
  using Callback = std::function<void(const TapRecord&)>;
  using PageFunction = std::function<QString()>;
  // True when the page of that path is one where staff key a PIN or approve.
  using PrivatePage = std::function<bool(const QString& page)>;

  TapTrace(Callback callback, PageFunction page, PrivatePage privatePage = defaultPrivatePage,
           QObject* parent = nullptr);
  ~TapTrace() override;

  // Sees every pointer event of the application from now on.
  void start();
  // Stops seeing them and forgets the touches in progress.
  void stop();
  [[nodiscard]] bool isStarted() const { return _started; }

  // The pointer route, also driven directly by tests.
  void pointerDown(int id, QPointF position, PointerKind kind, const std::optional<QString>& text);
  void pointerMove(int id, QPointF position);
  void pointerEnd(int id, bool cancelled);

  // The sign-in page and the enrolment and approval pages.
  static bool defaultPrivatePage(const QString& page);
  // The text of the innermost item under the position that has some.
  static std::optional<QString> textAt(QQuickWindow* window, QPointF position);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Press {
    QPointF at;
    PointerKind kind;
    QString label;
    Stopwatch held;
    double furthest = 0;
    bool cancelled = false;
  };
  void watchGrabs(const QPointingDevice* device);

  Callback _callback;
  PageFunction _page;
  PrivatePage _privatePage;
  QHash<int, Press> _presses;
  QSet<const QPointingDevice*> _watchedDevices;
  bool _started = false;
};
