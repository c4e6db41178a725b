// Keeps every logo the shop's data names saved on this PC ahead of time, so
// that a print never waits for a download: it watches the logo addresses of
// the receipt designs and the sites, asks the logo cache to keep them, and
// retries failed downloads after a growing pause (60 s, doubling, at most
// 300 s). Passes never overlap; changes during a pass fold into one more.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/data/receipt_logo_repository.h"
#include "keelson/platform/clock.h"

class ReceiptLogoSync : public QObject {
  Q_OBJECT
 public:
  // The cache's keep: the addresses that could not be saved.
  using Keep = std::function<QCoro::Task<QSet<QString>>(QStringList addresses)>;

  static constexpr Millis kFirstPause{60000};
  static constexpr Millis kLongestPause{300000};

  ReceiptLogoSync(std::shared_ptr<ReceiptLogoRepository> logos, Keep keep, QObject* parent = nullptr);
  // Kept in the shared logo cache.
  explicit ReceiptLogoSync(std::shared_ptr<ReceiptLogoRepository> logos, QObject* parent = nullptr);
  ~ReceiptLogoSync() override;

  // Starts watching when not already watching.
  void start();
  // Stops watching, cancels a pending retry and starts the pauses afresh; a
  // pass under way finishes but schedules no retry.
  void stop();

  [[nodiscard]] bool isStarted() const { return _subscription != nullptr; }
  [[nodiscard]] const QStringList& addresses() const { return _urls; }
  // The pause before the pending retry, or zero when none is pending.
  [[nodiscard]] Millis pause() const { return _pause; }
  [[nodiscard]] bool retryPending() const;

 private:
  QCoro::Task<> save();

  std::shared_ptr<ReceiptLogoRepository> _logos;
  Keep _keep;
  std::unique_ptr<QObject> _subscription;
  SeamTimer* _retry;
  Millis _pause{0};
  QStringList _urls;
  bool _busy = false;
  bool _again = false;
};
