// What the update gate shows and whom it tells of use: the phase of updating
// and whether the update screen covers the till. The rules for checking,
// downloading and installing belong to an engine that updates; this build's
// engine never does, so the state stays idle, nothing covers the till and
// nothing is ever started.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "features/support/updates/update_engine.h"

enum class UpdatePhase { idle, checking, upToDate, ready, installing, failed };
enum class OpeningStep { none, checking, downloading };

struct UpdateState {
  UpdatePhase phase = UpdatePhase::idle;
  std::optional<FeedItem> item;
  bool downloaded = false;
  OpeningStep opening = OpeningStep::none;
  // The download's progress while the opening screen shows it, 0 to 100.
  int percent = 0;
  bool canSkip = false;

  // The update screen lies over the till.
  [[nodiscard]] bool covers() const { return opening != OpeningStep::none || phase == UpdatePhase::installing; }

  bool operator==(const UpdateState&) const = default;
};

class UpdateController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the session")
  Q_PROPERTY(bool enabled READ enabled CONSTANT)
  Q_PROPERTY(bool covered READ covered NOTIFY stateChanged)
  Q_PROPERTY(QString title READ title NOTIFY stateChanged)
  Q_PROPERTY(QString line READ line NOTIFY stateChanged)
  Q_PROPERTY(bool downloading READ downloading NOTIFY stateChanged)
  Q_PROPERTY(int percent READ percent NOTIFY stateChanged)
  Q_PROPERTY(bool canSkip READ canSkip NOTIFY stateChanged)

 public:
  // An engine that updates needs the update rules, which this build does not
  // carry: it is refused rather than left to sit unused.
  explicit UpdateController(std::shared_ptr<UpdateEngine> engine, QObject* parent = nullptr);

  [[nodiscard]] const UpdateState& state() const { return _state; }
  [[nodiscard]] bool enabled() const { return _engine->enabled(); }
  [[nodiscard]] bool covered() const { return _state.covers(); }
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString line() const;
  [[nodiscard]] bool downloading() const { return _state.opening == OpeningStep::downloading; }
  [[nodiscard]] int percent() const { return _state.percent; }
  [[nodiscard]] bool canSkip() const { return downloading() && _state.canSkip; }

  // Once the first frame is drawn; nothing with an engine that does not update.
  Q_INVOKABLE void start();
  // A key or a touch anywhere while nothing covers the till.
  Q_INVOKABLE void used();
  // "Skip for now" on the update screen.
  Q_INVOKABLE void skip();
  // While a gate is attached, every key and press in the application counts
  // as use before it goes on as usual.
  Q_INVOKABLE void attachGate();
  Q_INVOKABLE void detachGate();

  [[nodiscard]] bool started() const { return _started; }
  [[nodiscard]] bool wasUsed() const { return _used; }

 signals:
  void stateChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::shared_ptr<UpdateEngine> _engine;
  UpdateState _state;
  bool _started = false;
  bool _used = false;
  int _gates = 0;
};
