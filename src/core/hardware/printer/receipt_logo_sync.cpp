#include "core/hardware/printer/receipt_logo_sync.h"

#include <QPointer>

#include <algorithm>
#include <utility>

#include "core/db/sync/sync_database.h"
#include "core/db/watched_rows.h"
#include "core/hardware/printer/logo_cache.h"
#include "keelson/errors.h"

const char* const kLogoAddressesSql =
    "SELECT logo_url AS url FROM receipt_templates WHERE logo_url IS NOT NULL AND logo_url <> '' "
    "UNION SELECT logo_url AS url FROM sites WHERE logo_url IS NOT NULL AND logo_url <> ''";

namespace {

const QString kPhrase = QStringLiteral("receipt logos");

}  // namespace

ReceiptLogoSync::ReceiptLogoSync(Watch watch, Keep keep, QObject* parent)
    : QObject(parent), _watch(std::move(watch)), _keep(std::move(keep)), _retry(new SeamTimer(this)) {
  _retry->setSingleShot(true);
  connect(_retry, &SeamTimer::timeout, this, [this] { (void)save(); });
}

ReceiptLogoSync::ReceiptLogoSync(SyncDatabase& db, QObject* parent)
    : ReceiptLogoSync(
          [&db](std::function<void(const QStringList&)> onAddresses,
                std::function<void(const std::exception_ptr&)> onError) -> std::unique_ptr<QObject> {
            std::function<QStringList(const SqlRows&)> read = [](const SqlRows& rows) {
              QStringList urls;
              for (const SqlRow& row : rows) {
                const QString url = row.value(u"url").toString();
                if (!url.isEmpty() && !urls.contains(url)) urls << url;
              }
              return urls;
            };
            return watchQueryRows<QObject, QStringList>(
                db.watch(QString::fromLatin1(kLogoAddressesSql), {},
                         {QStringLiteral("receipt_templates"), QStringLiteral("sites")}),
                std::move(read), std::move(onAddresses), std::move(onError));
          },
          [](QStringList addresses) { return LogoCache::shared().keep(std::move(addresses)); }, parent) {}

ReceiptLogoSync::~ReceiptLogoSync() = default;

bool ReceiptLogoSync::retryPending() const { return _retry->isActive(); }

void ReceiptLogoSync::start() {
  if (_subscription) return;
  _subscription = _watch(
      [this](const QStringList& urls) {
        _urls = urls;
        _urls.removeDuplicates();
        (void)save();
      },
      [](const std::exception_ptr& error) { reportError(error, std::nullopt, kPhrase); });
}

void ReceiptLogoSync::stop() {
  _subscription.reset();
  _retry->stop();
  _pause = Millis{0};
}

QCoro::Task<> ReceiptLogoSync::save() {
  if (_busy) {
    _again = true;
    co_return;
  }
  _busy = true;
  // The service may be thrown away while a pass waits on the network.
  const QPointer<ReceiptLogoSync> self(this);
  try {
    do {
      _again = false;
      _retry->stop();
      auto keeping = _keep(_urls);
      const QSet<QString> failed = co_await keeping;
      if (!self) co_return;
      if (!failed.isEmpty() && _subscription) {
        _pause = _pause.count() == 0 ? kFirstPause : std::min(_pause * 2, kLongestPause);
        _retry->start(_pause);
      } else {
        _pause = Millis{0};
      }
    } while (_again);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, kPhrase);
    if (!self) co_return;
    _again = false;
  }
  _busy = false;
}
