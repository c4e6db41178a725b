/*
 * Runs the cache's keep over the latest list of logo addresses, set off by a change in the watched
 * data or by the retry timer. Both lead to save(), whose _busy and _again flags let one pass run
 * at a time and turn requests made meanwhile into another round.
 */
#include "core/hardware/printer/receipt_logo_sync.h"

#include <QPointer>

#include <algorithm>
#include <utility>

#include "core/hardware/printer/logo_cache.h"
#include "keelson/errors.h"

namespace {

const QString kPhrase = QStringLiteral("receipt logos");

}  // namespace

ReceiptLogoSync::ReceiptLogoSync(std::shared_ptr<ReceiptLogoRepository> logos, Keep keep, QObject* parent)
    : QObject(parent), _logos(std::move(logos)), _keep(std::move(keep)), _retry(new SeamTimer(this)) {
  _retry->setSingleShot(true);
  connect(_retry, &SeamTimer::timeout, this, [this] { (void)save(); });
}

ReceiptLogoSync::ReceiptLogoSync(std::shared_ptr<ReceiptLogoRepository> logos, QObject* parent)
    : ReceiptLogoSync(
          std::move(logos), [](QStringList addresses) { return LogoCache::shared().keep(std::move(addresses)); },
          parent) {}

ReceiptLogoSync::~ReceiptLogoSync() = default;

bool ReceiptLogoSync::retryPending() const { return _retry->isActive(); }

void ReceiptLogoSync::start() {
  if (_subscription) return;
  _subscription = _logos->watchLogoAddresses(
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
      // Cleared before _urls is read, so a change arriving during the wait sets it again and gets
      // its own round.
      _again = false;
      // This pass does the work the pending retry was for.
      _retry->stop();
      auto keeping = _keep(_urls);
      const QSet<QString> failed = co_await keeping;
      if (!self) co_return;
      if (!failed.isEmpty() && _subscription) {
        // Failures in a row wait 60, 120, 240 and then 300 seconds. A pass without failures, or
        // one that ends after stop(), puts the pause back to zero.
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
