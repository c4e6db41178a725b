// The X count: at the end of a person's shift the drawer is counted, a safe
// drop is offered, the drawer is handed over, and the X report is numbered,
// stored and printed; as a read of the shift so far it only stores and prints
// the report. Every text, figure
// and flag of the full-screen dialog is decided here. Answers true when the
// X is finished and false when it was left.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/shift/data/shift_repository.h"
#include "features/shift/domain/counted_cash.h"
#include "features/shift/domain/printed_shift_report.h"
#include "features/shift/presentation/count_drawer_openings.h"
#include "features/shift/presentation/count_screen_inputs.h"
#include "features/shift/presentation/denomination_counter.h"
#include "features/shift/presentation/safe_drop_controller.h"
#include "features/shift/presentation/shift_read_builder.h"
#include "features/shift/presentation/shop_settings_watch.h"
#include "keelson/cash/cash_counting.h"
#include "keelson/cash/till_settings.h"
#include "keelson/widgets/toasts.h"

class DeviceLog;
class QQuickItem;
class ShiftWatch;

// How the X is run: one that ends the shift (the usual), one that counts and
// hands over inside the Z without ending the shift, or a read of the shift
// while it stays open; `resumed` finishes an X a restart interrupted.
struct XCountWay {
  bool endsShift = true;
  bool resumed = false;
  bool shiftOpen = false;
};

// What the X asks staff before the hand-over when the shop offers a safe
// drop there; showXCountScreen asks with the till's dialogs, over the X.
class XSafeDropAsks {
 public:
  virtual ~XSafeDropAsks() = default;
  // "Do a safe drop?": true for "Yes, safe drop".
  virtual QCoro::Task<bool> askSafeDrop() = 0;
  // Who lets the drop go ahead (the signed-in person when they may, else an
  // approver), or none when nobody did.
  virtual QCoro::Task<std::optional<QString>> approveSafeDrop() = 0;
  // The drop of a counted drawer: what goes to the safe and in which can,
  // with `staysPence` offered as what stays in the till.
  virtual QCoro::Task<SafeDropResult> countedDrop(std::int64_t countedPence, std::int64_t staysPence) = 0;
  // A drop keyed by hand in the cash movement dialog, which records it
  // itself: true once it is saved, false when the dialog was closed.
  virtual QCoro::Task<bool> keyedDrop(QString approverId) = 0;
};

struct XCountInputs {
  CountScreenInputs count;
  // The report's sources and the receipt printer; always given.
  ShiftReadSources* reports = nullptr;
  // None where the till keeps no device log.
  DeviceLog* deviceLog = nullptr;
  // The safe drop's questions; always given (showXCountScreen gives the
  // till's dialogs).
  XSafeDropAsks* safeDrops = nullptr;
};

class XCountController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showXCountScreen")
  Q_PROPERTY(bool inTraining READ inTraining CONSTANT)
  Q_PROPERTY(Face face READ face NOTIFY stateChanged)
  Q_PROPERTY(QString title READ title NOTIFY stateChanged)
  Q_PROPERTY(int progressStep READ progressStep NOTIFY stateChanged)
  Q_PROPERTY(QString loadFailure READ loadFailure NOTIFY stateChanged)
  Q_PROPERTY(DenominationCounter* counter READ counter NOTIFY stateChanged)
  Q_PROPERTY(QString finishingText READ finishingText NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(bool showsClose READ showsClose NOTIFY stateChanged)
  Q_PROPERTY(bool showsTryAgain READ showsTryAgain NOTIFY stateChanged)
  Q_PROPERTY(bool showsOpenDrawer READ showsOpenDrawer NOTIFY stateChanged)
  Q_PROPERTY(bool canOpenDrawer READ canOpenDrawer NOTIFY stateChanged)
  Q_PROPERTY(QString doneLabel READ doneLabel NOTIFY stateChanged)
  Q_PROPERTY(bool doneForward READ doneForward NOTIFY stateChanged)
  Q_PROPERTY(bool canDone READ canDone NOTIFY stateChanged)
  Q_PROPERTY(bool counts READ counts NOTIFY stateChanged)
  Q_PROPERTY(bool checking READ checking NOTIFY stateChanged)
  Q_PROPERTY(QString checkTitle READ checkTitle CONSTANT)
  Q_PROPERTY(QString checkAmount READ checkAmount NOTIFY stateChanged)

 public:
  // Reading the settings, the read failed, counting the drawer, or the area
  // where the hand-over and the report are finished.
  enum class Face { Loading, Failed, Counting, Finishing };
  Q_ENUM(Face)

  XCountController(XCountInputs inputs, XCountWay way, QObject* parent = nullptr);
  ~XCountController() override;

  [[nodiscard]] bool inTraining() const;
  [[nodiscard]] Face face() const;
  [[nodiscard]] QString title() const;
  [[nodiscard]] int progressStep() const { return _handedOver ? 2 : 0; }
  [[nodiscard]] QString loadFailure() const { return _loadFailure.value_or(QString()); }
  [[nodiscard]] DenominationCounter* counter() const { return _counter; }
  [[nodiscard]] QString finishingText() const;
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] bool busy() const { return _busy; }
  // A failed mid-shift read may be left; so may an X whose shift was closed
  // elsewhere, since no try can hand it over any more.
  [[nodiscard]] bool showsClose() const {
    return _error && !_busy && ((!counts() && _way.shiftOpen) || _shiftClosedElsewhere);
  }
  [[nodiscard]] bool showsTryAgain() const { return !counts() && _error.has_value(); }
  [[nodiscard]] bool showsOpenDrawer() const { return counts() && _settings.openDrawerCounting; }
  [[nodiscard]] bool canOpenDrawer() const { return !_busy && !_handedOver && _openings->allowed(); }
  [[nodiscard]] QString doneLabel() const;
  [[nodiscard]] bool doneForward() const { return !_handedOver; }
  [[nodiscard]] bool canDone() const { return !_busy && _count.complete; }
  [[nodiscard]] bool checking() const { return _checking; }
  [[nodiscard]] QString checkTitle() const;
  [[nodiscard]] QString checkAmount() const;

  // Whether this X counts the drawer: not a mid-shift read, and the shop counts at the X.
  [[nodiscard]] bool counts() const { return _loaded && !_way.shiftOpen && _settings.xEndCount; }
  [[nodiscard]] const CountedCash& count() const { return _count; }
  [[nodiscard]] const std::optional<PrintedShiftReport>& report() const { return _report; }
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] const std::optional<bool>& result() const { return _result; }
  [[nodiscard]] CountDrawerOpenings& openings() const { return *_openings; }
  // A safe drop was recorded through the cash movement dialog during this X.
  [[nodiscard]] bool safeDropDone() const { return _safeDropDone; }

  // "Done counting": the count check; after the hand-over, "Try again".
  Q_INVOKABLE void doneCounting();
  // The count check's answers.
  Q_INVOKABLE void countCorrect();
  Q_INVOKABLE void countAgain();
  Q_INVOKABLE void openDrawer();
  // "Try again" of a failed hand-over or report.
  Q_INVOKABLE void tryAgain();
  // "Try again" of a failed load.
  Q_INVOKABLE void reload();
  // "Close" of a failed load or a failed mid-shift read: the X is left.
  Q_INVOKABLE void close();

  // The steps behind the keys, for the tests to await.
  QCoro::Task<> loaded();
  QCoro::Task<> finishing();

 signals:
  void stateChanged();
  void toast(const QString& message, ToastKind kind);
  void closed();

 private:
  struct HandedOver {
    std::optional<std::int64_t> countedPence{};
    std::int64_t expectedAtCountPence = 0;
  };

  QCoro::Task<> load();
  QCoro::Task<std::optional<Shift>> findShift();
  // The shift found for this X, else the session's.
  [[nodiscard]] std::optional<Shift> shiftOfX() const;
  // False when the screen was left on the way.
  QCoro::Task<bool> handOver();
  // Asks for a safe drop until it is settled: the drop the hand-over
  // carries, none when it carries none; false when the screen was left.
  struct HandOverDrop {
    std::optional<SafeDrop> drop{};
    std::optional<QString> approvedBy{};
  };
  QCoro::Task<std::optional<HandOverDrop>> settleSafeDrop(bool counting, std::int64_t countedPence);
  QCoro::Task<> printAndEnd();
  void makeCounter(const CashCounting& counting);
  void setBusy(bool busy);
  void finish(bool result);

  XCountInputs _inputs;
  XCountWay _way;
  CountDrawerOpenings* _openings;
  // The load waits for the shop's settings' first value.
  ShopSettingsWatch* _shopSettings;
  int _loadGeneration = 0;
  bool _loaded = false;
  std::optional<QString> _loadFailure;
  TillSettings _settings{};
  CashCounting _counting{};
  bool _print = true;
  std::int64_t _floatPence = 0;
  bool _safeDropDone = false;
  bool _startedJournalled = false;
  std::optional<Shift> _shift;
  bool _shiftFound = false;
  QPointer<DenominationCounter> _counter;
  CountedCash _count;
  QMap<qint64, std::int64_t> _amounts;
  int _attempt = 0;
  bool _checking = false;
  std::optional<HandedOver> _handedOver;
  // The hand-over was refused on a shift closed elsewhere, and its count kept.
  bool _shiftClosedElsewhere = false;
  bool _busy = false;
  std::optional<QString> _error;
  std::optional<PrintedShiftReport> _report;
  bool _printed = false;
  bool _closed = false;
  std::optional<bool> _result;
};

// Shows the X count full-screen over the screen `over` is in; true when the
// X finished.
QCoro::Task<bool> showXCountScreen(QQuickItem* over, XCountInputs inputs, XCountWay way);
