// The heartbeat's timers, its body and its sender.
#include "core/db/heartbeat/till_heartbeat.h"

#include "core/db/connector/sync_log.h"
#include "core/db/heartbeat/till_clock.h"
#include "core/db/sync/sync_database.h"
#include "core/db/till_audit.h"
#include "core/hardware/not_a_till_yet.h"
#include "core/net/app_version.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

using namespace std::chrono;
using Json = nlohmann::ordered_json;

namespace {

// Gathers the till's state from the database, the figures callbacks and the clock into one body
// and passes it to a sender. The timers and the table watch all lead to beat(), which drops the
// call while another beat runs. The sender made here posts the body, feeds the server time back to
// the clock and calls the handler. Objects may be destroyed during a wait, so the coroutines test
// a shared or weak flag before they go on using them.
const QString kSource = QStringLiteral("heartbeat");

qint64 countOf(const SqlRow& row) { return row.integer(u"n").value_or(0); }

}  // namespace

TillHeartbeat::TillHeartbeat(SyncDatabase& db, std::function<std::optional<TillIdentity>()> identity,
                             HeartbeatSender sender, TillClock& clock, Figures figures, Millis interval,
                             Millis changeDelay)
    : _db(db),
      _identity(std::move(identity)),
      _send(std::move(sender)),
      _clock(clock),
      _figures(std::move(figures)),
      _interval(interval),
      _changeDelay(changeDelay) {}

// A suspended beat holds its own share of the flag, so it can still read false once the members
// are gone.
TillHeartbeat::~TillHeartbeat() {
  *_alive = false;
  stop();
}

void TillHeartbeat::start() {
  if (_timer) return;
  _timer = std::make_unique<SeamTimer>();
  connect(_timer.get(), &SeamTimer::timeout, this, [this] { beat(); });
  _timer->start(_interval);

  _changeTimer = std::make_unique<SeamTimer>();
  _changeTimer->setSingleShot(true);
  connect(_changeTimer.get(), &SeamTimer::timeout, this, [this] { beat(); });
  // The watch tells of changes at most once per change delay; one that comes
  // sooner is told when the delay is over.
  _throttle = std::make_unique<SeamTimer>();
  _throttle->setSingleShot(true);
  connect(_throttle.get(), &SeamTimer::timeout, this, [this] {
    if (!_notifyAfterThrottle) return;
    _notifyAfterThrottle = false;
    counterChanged();
  });
  // Every number taken and every journal row appended writes till_counter.
  _watch = _db.watch(QStringLiteral("SELECT id FROM till_counter LIMIT 1"), {}, {QStringLiteral("till_counter")});
  connect(_watch.get(), &WatchedQuery::rowsChanged, this, [this] {
    // With a 3 s delay, a change at 0 s starts both timers and one at 1 s only sets the flag. When
    // the throttle ends at 3 s, counterChanged() runs again, so the later change still gets a
    // beat.
    if (_throttle->isActive()) {
      _notifyAfterThrottle = true;
      return;
    }
    counterChanged();
  });
  connect(_watch.get(), &WatchedQuery::failed, this,
          [](const QString& message) { reportError(message, std::nullopt, QStringLiteral("heartbeat watch")); });
  beat();
}

void TillHeartbeat::counterChanged() {
  _throttle->start(_changeDelay);
  // A beat already due keeps its time; restarting the timer at each change could keep putting it
  // off.
  if (!_changeTimer->isActive()) _changeTimer->start(_changeDelay);
}

void TillHeartbeat::stop() {
  // The watch goes before the throttle its handler uses. A beat already running is not cancelled
  // and clears _busy itself.
  _watch.reset();
  _throttle.reset();
  _changeTimer.reset();
  _timer.reset();
  _notifyAfterThrottle = false;
}

QCoro::Task<> TillHeartbeat::beat() {
  const std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity || _busy) co_return;
  // Set before the first wait, so a timer that fires meanwhile finds the beat taken and returns.
  _busy = true;
  const std::shared_ptr<bool> alive = _alive;
  try {
    Json sent = co_await body(*identity);
    if (!*alive) co_return;
    co_await _send(std::move(sent));
    logSyncRecovered(kSource);
  } catch (...) {
    if (*alive) logSyncError(kSource, std::current_exception(), std::nullopt);
  }
  if (*alive) _busy = false;
}

QCoro::Task<Json> TillHeartbeat::body(TillIdentity identity) {
  const std::shared_ptr<bool> alive = _alive;
  // Throwing ends the body before the next use of _db, _figures or _clock. In beat() the flag then
  // reads false as well, so nothing is logged for it.
  const auto stillHere = [&alive] {
    if (!*alive) throw std::runtime_error("the heartbeat was stopped");
  };
  // Not guarded: a till that cannot count its queue should not look healthy.
  const SqlRow unsent = co_await _db.get(QStringLiteral(
      "SELECT COUNT(DISTINCT tx_id) AS n, MIN(json_extract(data, '$.data.occurred_at')) AS at FROM ps_crud "
      "WHERE json_extract(data, '$.type') <> 'training_records'"));
  stillHere();
  const SqlRow uploadErrors = co_await _db.get(QStringLiteral("SELECT COUNT(*) AS n FROM upload_errors"));
  stillHere();

  // Stays empty when the count fails, so the key is left out and a failure is not mistaken for a
  // count of 0.
  std::optional<qint64> catalogueItems;
  try {
    catalogueItems = countOf(co_await _db.get(QStringLiteral("SELECT COUNT(*) AS n FROM catalogue_items")));
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("heartbeat shared catalogue count"));
  }
  stillHere();
  std::optional<std::pair<qint64, qint64>> products;
  try {
    const qint64 held = countOf(co_await _db.get(QStringLiteral("SELECT COUNT(*) AS n FROM products")));
    stillHere();
    const qint64 shopHeld = countOf(co_await _db.get(QStringLiteral("SELECT COUNT(*) AS n FROM site_products")));
    // Set only after both counts succeed: if 500 products are counted and the site_products query
    // fails, neither number is sent.
    products = std::pair(held, shopHeld);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("heartbeat product count"));
  }
  stillHere();
  std::optional<ScanDay> scans;
  if (_figures.scansToday) scans = co_await _figures.scansToday();
  stillHere();
  std::optional<qint64> firstSync;
  if (_figures.firstSyncSeconds) {
    try {
      firstSync = co_await _figures.firstSyncSeconds();
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("heartbeat first sync time"));
    }
  }
  stillHere();
  const TillCounterState counters = co_await TillAudit::state(_db, identity);
  stillHere();

  Json body = Json::object();
  body["appVersion"] = jsonText(appVersionText());
  // Counts transactions, not rows: a sale queued as five rows under one tx_id adds 1. Rows of type
  // training_records are left out.
  const qint64 unsentCount = countOf(unsent);
  body["unsent"] = unsentCount;
  if (unsentCount > 0) {
    if (const auto at = unsent.text(u"at")) {
      if (const auto parsed = parseIso(*at)) body["oldestUnsentAt"] = jsonText(isoNow(*parsed));
    }
  }
  body["uploadErrors"] = countOf(uploadErrors);
  if (catalogueItems) body["catalogueItemsHeld"] = *catalogueItems;
  if (firstSync) body["firstSyncSeconds"] = *firstSync;
  if (scans) {
    body["scanDay"] = jsonText(scans->day);
    body["scans"] = scans->scans;
  }
  if (products) {
    body["productsHeld"] = products->first;
    body["shopProductsHeld"] = products->second;
  }
  body["lastSeq"] = counters.seq;
  body["lastReceiptSeq"] = counters.receiptSeq;
  body["lastReturnSeq"] = counters.returnSeq;
  body["lastZNumber"] = counters.zNumber;
  body["lastSlipSeq"] = counters.slipSeq;
  // Held in a variable because items() only refers to the object it is called on. Merged last, so
  // a key of the same name set above would be overwritten.
  const Json clockReport = _clock.report();
  for (const auto& [key, value] : clockReport.items()) body[key] = value;
  co_return body;
}

namespace {

// `owner` lives as long as the heartbeat that sends: once it has gone, the
// answer is left alone, since the clock and the handler may have gone with it.
QCoro::Task<> sendHeartbeat(ApiClient& client, TillStore& store, TillClock& clock, HeartbeatAnswerHandler handler,
                            std::weak_ptr<const bool> owner, Json body) {
  const auto stillHere = [&owner] {
    if (owner.expired()) throw std::runtime_error("the heartbeat was stopped");
  };
  const std::optional<QString> authorization = co_await store.authorization();
  stillHere();
  if (!authorization) throw NotATillYet();
  // Taken after the authorization is read, so that wait does not count towards the round trip.
  const auto started = clockSeam().steadyNow();
  ApiPostOptions options;
  options.body = std::move(body);
  const QString path = QStringLiteral("/tills/heartbeat");
  const Json data = co_await client.post(path, authorization, std::move(options));
  stillHere();
  const Micros roundTrip = duration_cast<Micros>(clockSeam().steadyNow() - started);
  std::optional<Json> answer;
  if (data.is_object()) answer = data;
  if (answer) {
    const auto serverTime = answer->find("serverTime");
    // A missing, non-text or unparsable time leaves the clock as it was; the handler still gets
    // the answer.
    if (serverTime != answer->end() && serverTime->is_string()) {
      if (const auto time = parseIso(textOf(*serverTime))) co_await clock.learn(*time, roundTrip);
    }
  }
  stillHere();
  if (handler) co_await handler(std::move(answer));
}

}  // namespace

HeartbeatSender apiHeartbeatSender(ApiClient& client, TillStore& store, TillClock& clock,
                                   HeartbeatAnswerHandler handler) {
  // Copies of the sender share owner, and sendHeartbeat gets a weak share that expires with the
  // last copy. The handler is passed by value, so a running send keeps its own. The client, store
  // and clock are held by reference and must outlive the sender.
  return [&client, &store, &clock, handler = std::move(handler), owner = std::make_shared<const bool>(true)](
             Json body) { return sendHeartbeat(client, store, clock, handler, owner, std::move(body)); };
}
