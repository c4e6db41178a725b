// The open-till screen: counts the float and opens a new shift, reopens the
// till after the day's Z, or records the float count of a shift that waits
// for it after an X. It never moves on by itself: it sets the session's shift
// and the shell leaves the screen.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <coroutine>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/shift/data/shift_repository.h"
#include "features/shift/presentation/count_drawer_openings.h"
#include "features/shift/presentation/count_screen_inputs.h"
#include "features/shift/presentation/denomination_counter.h"
#include "features/shift/presentation/reason_picker.h"

class OpenTillController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the shell's open-till route")
  Q_PROPERTY(bool waiting READ showsWaiting NOTIFY stateChanged)
  Q_PROPERTY(bool floatCounted READ floatCounted NOTIFY stateChanged)
  Q_PROPERTY(double cardWidth READ cardWidth NOTIFY stateChanged)
  Q_PROPERTY(QString title READ title NOTIFY stateChanged)
  Q_PROPERTY(QString place READ place CONSTANT)
  Q_PROPERTY(bool zDoneToday READ zDoneToday NOTIFY stateChanged)
  Q_PROPERTY(DenominationCounter* counter READ counter NOTIFY counterChanged)
  Q_PROPERTY(bool showsOpenDrawer READ showsOpenDrawer NOTIFY stateChanged)
  Q_PROPERTY(bool canOpenDrawer READ canOpenDrawer NOTIFY stateChanged)
  Q_PROPERTY(bool inTraining READ inTraining CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY stateChanged)
  Q_PROPERTY(QString mainIcon READ mainIcon NOTIFY stateChanged)
  Q_PROPERTY(bool mainEnabled READ mainEnabled NOTIFY stateChanged)
  Q_PROPERTY(bool overFloatAsked READ overFloatAsked NOTIFY questionChanged)
  Q_PROPERTY(QString overFloatText READ overFloatText NOTIFY questionChanged)
  Q_PROPERTY(ReasonPicker* noFloatPicker READ noFloatPicker NOTIFY questionChanged)

 public:
  explicit OpenTillController(CountScreenInputs inputs, QObject* parent = nullptr);
  ~OpenTillController() override;

  [[nodiscard]] bool showsWaiting() const { return !floatCounted() && _waiting; }
  [[nodiscard]] bool floatCounted() const { return settings().xFloatCount; }
  [[nodiscard]] double cardWidth() const { return floatCounted() ? 1120 : 560; }
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString place() const;
  [[nodiscard]] bool zDoneToday() const { return _closedToday.has_value() && !current(); }
  [[nodiscard]] DenominationCounter* counter() const { return _counter; }
  [[nodiscard]] bool showsOpenDrawer() const { return floatCounted() && settings().openDrawerCounting; }
  [[nodiscard]] bool canOpenDrawer() const { return !_busy && _openings->allowed(); }
  [[nodiscard]] bool inTraining() const;
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] QString mainLabel() const;
  [[nodiscard]] QString mainIcon() const;
  [[nodiscard]] bool mainEnabled() const;
  [[nodiscard]] bool overFloatAsked() const { return _overFloatText.has_value(); }
  [[nodiscard]] QString overFloatText() const { return _overFloatText.value_or(QString()); }
  [[nodiscard]] ReasonPicker* noFloatPicker() const { return _noFloatPicker; }
  [[nodiscard]] TillSettings settings() const { return _settings.value_or(TillSettings{}); }
  [[nodiscard]] bool settingsLoaded() const { return _settings.has_value(); }
  [[nodiscard]] const CountedCash& count() const { return _count; }
  [[nodiscard]] CountDrawerOpenings& openings() const { return *_openings; }

  // The screen the controller is shown on: approvals are asked over it.
  Q_INVOKABLE void attach(QQuickItem* screen) { _screen = screen; }
  // The main button: open the till, reopen it, or record the float count.
  Q_INVOKABLE void openTill();
  // "Open drawer" while counting.
  Q_INVOKABLE void openDrawer();
  Q_INVOKABLE void exitTraining();
  // "Yes" / "No" of "More than your till float".
  Q_INVOKABLE void answerOverFloat(bool yes);

  // The same steps, for callers that wait on them.
  QCoro::Task<> runOpening();
  // Done once the automatic opening attempt has ended (or at once when the
  // float is counted, where there is none).
  [[nodiscard]] bool attemptEnded() const { return !_waiting; }

 signals:
  void stateChanged();
  void counterChanged();
  void questionChanged();
  // The over-float question was answered (overFloatAnswer holds the answer).
  void overFloatAnswered();
  void settingsArrived();
  // A message for staff: kind "error" or "warning".
  void toast(const QString& message, const QString& kind);

 private:
  [[nodiscard]] std::optional<Shift> current() const { return _inputs.currentShift->value(); }
  void carryOn(const Shift& shift);
  QCoro::Task<> start();
  QCoro::Task<> loadCounting();
  QCoro::Task<> automaticAttempt();
  QCoro::Task<TillSettings> firstSettings();
  QCoro::Task<std::optional<QString>> closedToday();
  QCoro::Task<bool> confirmFloat();
  QCoro::Task<> recordFloatCount(Shift shift, QString staffId);
  QCoro::Task<> openNewShift(QString staffId, bool counted);
  void setBusy(bool busy);

  CountScreenInputs _inputs;
  std::optional<TillSettings> _settings;
  bool _waiting = true;
  bool _busy = false;
  std::optional<QString> _closedToday;
  bool _closedTodayRead = false;
  std::optional<CashCounting> _counting;
  QPointer<DenominationCounter> _counter;
  CountedCash _count;
  CountDrawerOpenings* _openings;
  std::optional<QString> _overFloatText;
  bool _overFloatYes = false;
  // The opening steps waiting for the over-float answer.
  std::coroutine_handle<> _overFloatWaiter;
  QPointer<ReasonPicker> _noFloatPicker;
  std::unique_ptr<ShiftWatch> _settingsWatch;
  std::unique_ptr<ShiftWatch> _shiftWatch;
  std::unique_ptr<ShiftWatch> _closedTodayWatch;
  QPointer<QQuickItem> _screen;
};
