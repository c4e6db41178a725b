// When the till checks the update feed, downloads a newer version and
// installs it, and the state the update screens show. An install keeps away
// from a working till: by itself only at opening or while nobody is signed
// in, never during remote support or with a card payment unresolved, not
// twice a day for one version, and never at all while a sale, a card payment
// or a Z is in progress. All input and output goes through the engine.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/support/updates/update_engine.h"
#include "keelson/platform/clock.h"
#include "keelson/storage/local_store.h"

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

// What the controller reads of the till around it and asks of it.
class UpdateSurroundings {
 public:
  virtual ~UpdateSurroundings() = default;
  // The member of staff signed in now, none while nobody is.
  [[nodiscard]] virtual std::optional<QString> signedInStaffId() const = 0;
  // This PC is enrolled as a till.
  [[nodiscard]] virtual bool enrolled() const = 0;
  // A remote-support session is in progress.
  [[nodiscard]] virtual bool remoteSupportActive() const = 0;
  // The card machine holds a payment whose outcome is not known yet.
  virtual QCoro::Task<bool> cardPending() = 0;
  // A sale, a card payment or a Z is in progress: no installer starts then,
  // by itself or by hand.
  [[nodiscard]] virtual bool tillBusy() const = 0;
  // Ends the app once the installer has started; the installer brings it back.
  virtual void quit() = 0;
};

class UpdateController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the session")
  Q_PROPERTY(bool enabled READ enabled CONSTANT)
  Q_PROPERTY(bool covered READ covered NOTIFY stateChanged)
  // The update screen.
  Q_PROPERTY(QString title READ title NOTIFY stateChanged)
  Q_PROPERTY(QString line READ line NOTIFY stateChanged)
  Q_PROPERTY(bool downloading READ downloading NOTIFY stateChanged)
  Q_PROPERTY(int percent READ percent NOTIFY stateChanged)
  Q_PROPERTY(QString figure READ figure NOTIFY stateChanged)
  Q_PROPERTY(bool canSkip READ canSkip NOTIFY stateChanged)
  // The updates card and the update row: the phase by name ("idle",
  // "checking", "upToDate", "ready", "installing", "failed") and their texts.
  Q_PROPERTY(QString phase READ phaseName NOTIFY stateChanged)
  Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
  Q_PROPERTY(QString readyLine READ readyLine NOTIFY stateChanged)
  Q_PROPERTY(QString heldBack READ heldBack NOTIFY stateChanged)

 public:
  static constexpr Millis kTick{30'000};
  static constexpr Millis kUpToDateShown{6'000};
  static constexpr Millis kSkipOffered{30'000};
  static constexpr Millis kOpeningFeedLimit{5'000};
  static constexpr Millis kStillOpening{300'000};
  static constexpr Millis kAttemptHeld{86'400'000};
  static inline const QString kAttemptDocument = QStringLiteral("update_attempt");

  // `store` keeps the last install attempt.
  UpdateController(std::shared_ptr<UpdateEngine> engine, std::shared_ptr<LocalStore> store,
                   std::shared_ptr<UpdateSurroundings> till, QObject* parent = nullptr);
  ~UpdateController() override;

  [[nodiscard]] const UpdateState& state() const { return _state; }
  [[nodiscard]] bool enabled() const { return _engine->enabled(); }
  [[nodiscard]] bool covered() const { return _state.covers(); }
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString line() const;
  [[nodiscard]] bool downloading() const { return _state.opening == OpeningStep::downloading; }
  [[nodiscard]] int percent() const { return _state.percent; }
  [[nodiscard]] QString figure() const;
  [[nodiscard]] bool canSkip() const { return downloading() && _state.canSkip; }
  [[nodiscard]] QString phaseName() const;
  // "Version 1.7.0": the app's own version name.
  [[nodiscard]] QString versionLine() const;
  // "Update 1.8.0 is ready" while an update is ready, else empty.
  [[nodiscard]] QString readyLine() const;
  // Why "Install now" did not start the installer, until the state next changes.
  [[nodiscard]] QString heldBack() const { return _heldBack; }

  // Once the first frame is drawn; nothing after the first call or with an
  // engine that does not update.
  Q_INVOKABLE void start();
  // The periodic step; `entering` when the sign-in screen shows or somebody signs in.
  void tick(bool entering = false);
  // A check asked for by staff.
  Q_INVOKABLE void checkNow();
  // Installs the state's item now; by hand unless `byItself`.
  Q_INVOKABLE void installNow() { detachInstall(false); }
  // "Skip for now" on the update screen.
  Q_INVOKABLE void skip();
  // A key or a touch anywhere while nothing covers the till.
  Q_INVOKABLE void used();
  // The sign-in screen was shown.
  Q_INVOKABLE void signInShown();
  // The signed-in member of staff changed; the till calls this on every change.
  void staffChanged();
  // While a gate is attached, every key and press in the application counts
  // as use before it goes on as usual.
  Q_INVOKABLE void attachGate();
  Q_INVOKABLE void detachGate();

  // The same steps as tasks, for callers and tests that wait for them.
  QCoro::Task<> startTask();
  QCoro::Task<> check(bool loud);
  QCoro::Task<> install(bool byItself);
  QCoro::Task<> tickTask(bool entering);

  [[nodiscard]] bool started() const { return _startedAt.has_value(); }
  [[nodiscard]] bool wasUsed() const { return _used; }
  [[nodiscard]] int failedReads() const { return _failedReads; }

  // One outcome several steps wait for (the controller's own).
  struct Flight;

 signals:
  void stateChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setState(UpdateState state);
  void detachInstall(bool byItself);
  QCoro::Task<> openingCheck();
  QCoro::Task<> updateNow(FeedItem item);
  QCoro::Task<> fetchQuietly(FeedItem item);
  QCoro::Task<DownloadedUpdate> download(FeedItem item);
  QCoro::Task<std::optional<FeedItem>> readFeedWithin(Millis limit);
  QCoro::Task<> maybeInstallByItself();
  QCoro::Task<bool> blocked(FeedItem item);
  QCoro::Task<bool> triedRecently(FeedItem item);
  QCoro::Task<> recordAttempt(FeedItem item);
  void progress(double fraction);
  [[nodiscard]] bool due(bool entering) const;
  [[nodiscard]] bool stillOpening() const;
  [[nodiscard]] bool waitingToInstall() const;
  [[nodiscard]] Instant now() const { return clockSeam().pcNow(); }

  std::shared_ptr<UpdateEngine> _engine;
  std::shared_ptr<LocalStore> _store;
  std::shared_ptr<UpdateSurroundings> _till;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  UpdateState _state;
  QString _heldBack;
  std::optional<Instant> _startedAt;
  std::optional<Instant> _lastCheck;
  int _failedReads = 0;
  bool _busy = false;
  bool _used = false;
  bool _staffSeen = false;
  bool _skipped = false;
  bool _someoneSignedIn = false;
  std::shared_ptr<Flight> _flight;
  std::unique_ptr<SeamTimer> _tick;
  std::unique_ptr<SeamTimer> _upToDate;
  std::unique_ptr<SeamTimer> _skipOffer;
  int _gates = 0;
};
