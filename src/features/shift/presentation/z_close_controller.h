// The Z close: the day end of this till and, when the shop closes its day as
// a whole, of every other till the cloud lists. It loads the day's figures and
// each till's checks, counts the tills counted here, asks for the end of day,
// closes the other tills through the cloud, then builds, stores and prints
// the Z report and closes this till's shift. Every text, figure and flag of the
// full-screen dialog is decided here. Answers true when this till's shift was
// closed, false when a Close button ended it, none when it was left before the
// Z started.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/shift/domain/counted_cash.h"
#include "features/shift/domain/printed_shift_report.h"
#include "features/shift/domain/shift.h"
#include "features/shift/presentation/count_screen_inputs.h"
#include "features/shift/presentation/denomination_counter.h"
#include "features/shift/presentation/shift_read_builder.h"
#include "features/shift/presentation/shop_settings_watch.h"
#include "keelson/cash/cash_counting.h"
#include "keelson/cash/shift_totals.h"
#include "keelson/cash/store_z_close.h"
#include "keelson/cash/store_z_status.h"
#include "keelson/cash/till_settings.h"
#include "keelson/widgets/toasts.h"

class DeviceLog;
class QQuickItem;
class ShiftWatch;

// What the Z asks of the rest of the till; the session implements it once.
class ZCloseSteps {
 public:
  virtual ~ZCloseSteps() = default;
  // The yes/no question before the day is closed; true for yes.
  virtual QCoro::Task<bool> closeQuestion(QString question) = 0;
  // The sales on hold of the tills in the Z (till id to its name, this till
  // first): how many were voided.
  virtual QCoro::Task<int> heldSalesAtZ(QList<QPair<QString, QString>> tills) = 0;
  // This till's X count and hand-over, without ending the shift; true when it finished.
  virtual QCoro::Task<bool> runX() = 0;
  // The list of sales and refunds still waiting to be sent.
  virtual QCoro::Task<void> salesNotSent() = 0;
  // Whether a card payment of this till is still waiting for its answer.
  virtual QCoro::Task<bool> cardPending() = 0;
  // Asks the sync to send the queued changes now.
  virtual void sendNow() = 0;
};

// How the Z was opened: for whom, and whether it resumes a Z left unfinished.
struct ZCloseWay {
  bool resumed = false;
  // The member the dialog was opened for; the signed-in member when none.
  std::optional<QString> openedFor{};
};

struct ZCloseInputs {
  CountScreenInputs count;
  // Shared, because a close whose screen has gone still runs to its end.
  std::shared_ptr<ShiftReadSources> reports;  // always given
  std::shared_ptr<DeviceLog> deviceLog;       // none where the till keeps no device log
  std::shared_ptr<ZCloseSteps> steps;         // always given
};

// Everything one load reads; made afresh by every load.
struct ZFigures {
  Shift shift{};
  bool cardOpen = false;
  CashCounting counting{};
  bool offline = false;
  int otherTills = 0;
  QList<StoreZTill> others{};
  ShiftTotals own{};
  std::optional<std::int64_t> ownFloat{};
  std::optional<XCount> ownXCount{};
  bool ownXDone = false;
  TillSettings settings{};
  StoreZStatus status{};
  ShiftTotals shopTotals{};
  std::int64_t zNumber = 0;
};

// One till's row of the checks.
struct ZTillCheck {
  std::optional<bool> card{};
  int held = 0;
  bool online = true;
  int refused = 0;
  int unsent = 0;
  bool x = true;
};

class ZCloseController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showCloseTillDialog")
  Q_PROPERTY(bool inTraining READ inTraining CONSTANT)
  Q_PROPERTY(Face face READ face NOTIFY stateChanged)
  Q_PROPERTY(int step READ step NOTIFY stateChanged)
  Q_PROPERTY(QString title READ title NOTIFY stateChanged)
  Q_PROPERTY(QString position READ position NOTIFY stateChanged)
  Q_PROPERTY(QString loadFailure READ loadFailure NOTIFY stateChanged)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)
  Q_PROPERTY(QStringList notes READ notes NOTIFY stateChanged)
  Q_PROPERTY(bool offlineNote READ offlineNote NOTIFY stateChanged)
  Q_PROPERTY(bool cardWaiting READ cardWaiting NOTIFY stateChanged)
  Q_PROPERTY(bool showsSync READ showsSync NOTIFY stateChanged)
  Q_PROPERTY(Action action READ action NOTIFY stateChanged)
  Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY stateChanged)
  Q_PROPERTY(bool showsClose READ showsClose NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(QString failureNote READ failureNote NOTIFY stateChanged)
  Q_PROPERTY(bool stopped READ stopped NOTIFY stateChanged)
  Q_PROPERTY(bool storeZFailed READ storeZFailed NOTIFY stateChanged)
  Q_PROPERTY(bool finishFailed READ finishFailed NOTIFY stateChanged)
  Q_PROPERTY(QString finishFailure READ finishFailure NOTIFY stateChanged)
  Q_PROPERTY(DenominationCounter* counter READ counter NOTIFY stateChanged)
  Q_PROPERTY(QString countKey READ countKey NOTIFY stateChanged)
  Q_PROPERTY(QString countedText READ countedText NOTIFY stateChanged)
  Q_PROPERTY(bool showsExpected READ showsExpected NOTIFY stateChanged)
  Q_PROPERTY(QString expectedText READ expectedText NOTIFY stateChanged)
  Q_PROPERTY(bool canDoneCounting READ canDoneCounting NOTIFY stateChanged)
  Q_PROPERTY(bool checking READ checking NOTIFY stateChanged)
  Q_PROPERTY(QString checkAmount READ checkAmount NOTIFY stateChanged)
  Q_PROPERTY(QString checkYesLabel READ checkYesLabel NOTIFY stateChanged)

 public:
  enum class Face { Loading, Failed, Steps };
  Q_ENUM(Face)
  // The control of the checks' action area.
  enum class Action { Stop, RunX, HeldSales, TryAgainStoreZ, TryAgainChecks, Count, EndOfDay };
  Q_ENUM(Action)

  ZCloseController(ZCloseInputs inputs, ZCloseWay way, QObject* parent = nullptr);
  ~ZCloseController() override;

  [[nodiscard]] bool inTraining() const;
  [[nodiscard]] Face face() const;
  [[nodiscard]] int step() const { return _step; }
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString position() const;
  [[nodiscard]] QString loadFailure() const { return _loadFailure.value_or(QString()); }
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] QStringList notes() const;
  [[nodiscard]] bool offlineNote() const { return _figures && _figures->offline && _figures->otherTills == 0; }
  [[nodiscard]] bool cardWaiting() const { return _figures && _figures->cardOpen; }
  [[nodiscard]] bool showsSync() const { return _figures && _figures->own.unsentCount > 0; }
  [[nodiscard]] Action action() const;
  [[nodiscard]] QString actionLabel() const;
  [[nodiscard]] bool showsClose() const;
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] QString failureNote() const;
  [[nodiscard]] bool stopped() const { return _stopped; }
  [[nodiscard]] bool storeZFailed() const { return _storeZFailed; }
  [[nodiscard]] bool finishFailed() const { return _finishFailed; }
  [[nodiscard]] QString finishFailure() const;
  [[nodiscard]] DenominationCounter* counter() const { return _counter; }
  [[nodiscard]] QString countKey() const;
  [[nodiscard]] QString countedText() const;
  [[nodiscard]] bool showsExpected() const { return _figures && !_figures->counting.blindClosing; }
  [[nodiscard]] QString expectedText() const;
  [[nodiscard]] bool canDoneCounting() const;
  [[nodiscard]] bool checking() const { return _checking; }
  [[nodiscard]] QString checkAmount() const;
  [[nodiscard]] QString checkYesLabel() const;

  // The rules over the loaded figures, by till index (0 is this till).
  [[nodiscard]] const std::optional<ZFigures>& figures() const { return _figures; }
  [[nodiscard]] ZTillCheck checks(const ZFigures& f, int index) const;
  [[nodiscard]] QList<int> countedHere(const ZFigures& f) const;
  [[nodiscard]] bool usesX(const ZFigures& f, int index) const;
  [[nodiscard]] bool countsAtZ(const ZFigures& f, int index) const;
  [[nodiscard]] std::optional<QString> tillToDo(const ZFigures& f, int index) const;
  [[nodiscard]] std::int64_t countedOf(const ZFigures& f, int index) const;
  [[nodiscard]] std::int64_t expectedOf(const ZFigures& f, int index) const;
  [[nodiscard]] std::int64_t floatLeftOf(const ZFigures& f, int index) const;
  [[nodiscard]] std::optional<CashCount> countsOf(const ZFigures& f, int index) const;
  [[nodiscard]] ShiftReport::ZTillCash cashOf(const ZFigures& f, int index) const;
  [[nodiscard]] QString tillName(const ZFigures& f, int index) const;
  [[nodiscard]] QStringList blockers(const ZFigures& f) const;
  [[nodiscard]] QStringList noteBlockers(const ZFigures& f) const;
  [[nodiscard]] bool clear(const ZFigures& f) const;
  [[nodiscard]] static bool sameTills(const ZFigures& a, const ZFigures& b);

  [[nodiscard]] int countedIndex() const { return _countedIndex; }
  [[nodiscard]] bool started() const { return _started; }
  [[nodiscard]] const std::optional<PrintedShiftReport>& report() const { return _report; }
  [[nodiscard]] bool isClosed() const { return _closed; }
  // A load of the figures is under way.
  [[nodiscard]] bool loading() const { return _loading > 0; }
  [[nodiscard]] const std::optional<bool>& result() const { return _result; }

  // The keys of the screen.
  Q_INVOKABLE void runAction();
  Q_INVOKABLE void sync();
  Q_INVOKABLE void doneCounting();
  Q_INVOKABLE void countCorrect();
  Q_INVOKABLE void countAgain();
  Q_INVOKABLE void tryAgain();
  Q_INVOKABLE void retryFinish();
  Q_INVOKABLE void reload();
  // A Close button: the Z is left with false.
  Q_INVOKABLE void close();
  // The back key: refused while busy and once the Z has started.
  Q_INVOKABLE bool leave();

  // The steps behind the keys, for the tests to await.
  QCoro::Task<> loaded();
  QCoro::Task<> idle();

 signals:
  void stateChanged();
  void toast(const QString& message, ToastKind kind);
  void closed();

 private:
  QCoro::Task<std::optional<Shift>> openShift();
  QCoro::Task<ZFigures> load();
  // Replaces the figures with a new load; false when it failed.
  QCoro::Task<bool> loadInto(bool keepCounts);
  QCoro::Task<> startLoad();
  QCoro::Task<> logZStarted();
  QCoro::Task<> startCounting();
  QCoro::Task<> afterCountCheck(bool yes);
  QCoro::Task<> endOfDay();
  QCoro::Task<> closeDay();
  // A shop-wide close that failed: why, and where the screen goes next.
  QCoro::Task<> storeZRefused(std::exception_ptr failure);
  QCoro::Task<> tryAgainTask();
  QCoro::Task<> retryFinishTask();
  QCoro::Task<> heldSales();
  QCoro::Task<> runXReport();
  QCoro::Task<> salesNotSent();
  QCoro::Task<> reloadTask();
  // Back to counting or the checks after a close that did not finish.
  void afterFailedClose();
  void makeCounter();
  void setBusy(bool busy);
  void finish(std::optional<bool> result);
  [[nodiscard]] QString counterId() const;
  [[nodiscard]] std::optional<QString> closeApprovedBy() const;

  ZCloseInputs _inputs;
  ZCloseWay _way;
  // The load waits for the shop's settings' first value.
  ShopSettingsWatch* _shopSettings;
  std::optional<ZFigures> _figures;
  std::optional<QString> _loadFailure;
  bool _started = false;
  int _step = 0;
  int _countedIndex = 0;
  QList<CountedCash> _counts;
  QHash<QString, std::int64_t> _expectedByShift;
  bool _busy = false;
  std::optional<QString> _error;
  bool _storeZFailed = false;
  bool _stopped = false;
  bool _finishFailed = false;
  std::optional<PrintedShiftReport> _report;
  bool _shiftClosed = false;
  bool _printed = false;
  bool _confirmed = false;
  bool _xMissingInCloud = false;
  int _countGeneration = 0;
  // The cloud's answer to the shop-wide close, also kept in the shift's
  // records: a retry after a later failure must not close the other tills a
  // second time, nor build a Z that leaves them out.
  std::optional<StoreZCloseAnswer> _storeZClosed;
  bool _checking = false;
  QPointer<DenominationCounter> _counter;
  bool _closed = false;
  std::optional<bool> _result;
  int _loading = 0;
};

// Shows the Z close full-screen over the screen `over` is in.
QCoro::Task<std::optional<bool>> showCloseTillDialog(QQuickItem* over, ZCloseInputs inputs, ZCloseWay way);
