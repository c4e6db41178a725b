// The scan pipeline: every code handed on, whatever its source, is looked up
// one at a time in the order it came (the rest wait in the scan queue), and
// what the look-up found is sold, refused with a reason or handed to its own
// dialog; each look-up is logged, and one that sticks is reported.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/local/scan_stats.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/domain/scan_classification.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_screen/domain/scan/scan_queue.h"
#include "features/sale_screen/presentation/screen/age_check_prompt.h"
#include "features/sale_screen/presentation/screen/product_adder.h"
#include "features/sale_screen/presentation/screen/product_box_text.h"
#include "features/sale_screen/presentation/screen/sale_screen_services.h"
#include "features/sale_screen/presentation/screen/screen_feedback.h"
#include "keelson/platform/clock.h"

class ScanPipeline : public QObject {
  Q_OBJECT

 public:
  // A look-up running this long, with no dialog waiting for staff, is reported stuck.
  static constexpr Millis kStuckScan{8000};

  // The basket and the scan counts may be none; the catalogue is given.
  struct Places {
    BasketNotifier* basket = nullptr;
    std::shared_ptr<CatalogueRepository> catalogue;
    // Today's scan counts: a counted scan the shop's own catalogue answered is
    // counted with the catalogue's time (nothing is counted without one).
    std::shared_ptr<ScanStats> scanStats{};
  };

  // Each reference outlives the pipeline.
  ScanPipeline(Places places, const ScanSession& session, ScanRecords& records, ReceiptScans& receipts,
               WaitingPrices& prices, ProductBoxText& box, ProductAdder& adder, const AgeCheckPrompt& ageCheck,
               ScreenFeedback& screen, QObject* parent = nullptr);

  [[nodiscard]] bool lookingUp() const { return _queue.busy(); }
  // The look-up's step in progress ("idle" when none).
  [[nodiscard]] QString scanStep() const { return _scanStep; }
  [[nodiscard]] int waitingScans() const { return _queue.waiting(); }

  // Every code handed on ends here, whatever its source. Never throws for
  // the caller's sake: errors of a look-up are reported.
  QCoro::Task<> onSubmitted(QString text, ScanVia via = ScanVia::searchBox, bool queued = false);
  // Hands a code on beside the screen's other work, a failure reported under `phrase`.
  void hand(const QString& code, ScanVia via, const QString& phrase);
  // Names the scan step in progress.
  void step(const QString& name);
  // The screen went away: nothing waiting is looked up.
  void stop();

 signals:
  void scanChanged();
  // For crash reporting: each step a look-up passes, each look-up logged
  // (`problem` empty when it sold), a full queue and a stuck scan.
  void scanStepped(const QString& step);
  void scanLogged(int length, qint64 ms, const QString& problem, const QString& via);
  void scanQueueFull(int waiting, const QString& step);
  void scanStuck(const QString& focus, int waiting, int seconds, const QString& step, const QString& via);
  // Asked of the dialogs that other parts of the screen own.
  void quickAddWanted(const QString& code, bool asBarcode);
  void scaleLabelQuickAddWanted(const QString& code);
  void memberCodeScanned(const QString& code);

 private:
  void _runNext();
  void _watchScan();
  void _logScan(const QString& code, ScanVia via, const std::optional<QString>& outcome, Millis took);
  void _logDoubleScan(const QString& code);
  void _soundUnknownBarcode();
  QCoro::Task<> _lookUp(QString code, ScanVia via);

  Places _places;
  const ScanSession& _session;
  ScanRecords& _records;
  ReceiptScans& _receipts;
  WaitingPrices& _prices;
  ProductBoxText& _box;
  ProductAdder& _adder;
  const AgeCheckPrompt& _ageCheck;
  ScreenFeedback& _screen;

  ScanQueue _queue;
  DoubleScanGuard _doubleScanGuard;
  QString _scanStep = QStringLiteral("idle");
  ScanVia _scanVia = ScanVia::searchBox;
  std::optional<Instant> _scanStartedAt;
  SeamTimer _scanWatchdog;
  bool _typedWhileLooking = false;
};
