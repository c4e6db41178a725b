// The finished sale the sale screen keeps showing until the next customer
// starts (the next item, a change of person, or the closing of the drawer
// opened for it), and the figures the sale panel shows from it: only a sale
// that gave change or cashback, and only for a while.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "features/sale/domain/completed_sale.h"
#include "features/sale/session/session_values.h"
#include "keelson/platform/clock.h"

class BasketNotifier;

class SaleEndedNotifier : public QObject {
  Q_OBJECT

 public:
  // `basket` must outlive this notifier. `drawerOpen` is the drawer status
  // now: open, closed or unknown (none). `totalsOn` says whether the
  // sale-ended totals are shown at all.
  SaleEndedNotifier(BasketNotifier& basket, std::optional<QString> staffId, std::optional<bool> drawerOpen,
                    bool totalsOn, QObject* parent = nullptr);

  [[nodiscard]] const std::optional<CompletedSale>& sale() const { return _sale; }
  void set(const CompletedSale& sale);
  // The drawer was opened for the shown sale: its closing clears the sale.
  void drawerOpened();

  // --- Told by the session ---
  void personIs(const std::optional<QString>& staffId);
  void drawerStatusIs(std::optional<bool> open);
  void setTotalsOn(bool on);

 signals:
  void changed();

 private:
  void _clear();

  SessionWatch _watch;
  std::optional<CompletedSale> _sale;
  std::optional<bool> _drawerOpen;
  bool _totalsOn;
  bool _drawerWatched = false;
  bool _drawerSeenOpen = false;
  bool _basketWasEmpty;
};

class SaleEndedOnShowNotifier : public QObject {
  Q_OBJECT

 public:
  // `ended` must outlive this notifier; `ttl` of zero keeps the figures until the sale goes.
  SaleEndedOnShowNotifier(SaleEndedNotifier& ended, bool totalsOn, Millis ttl, QObject* parent = nullptr);
  ~SaleEndedOnShowNotifier() override;

  [[nodiscard]] const std::optional<CompletedSale>& sale() const { return _sale; }
  void setTotalsOn(bool on);
  void setTtl(Millis ttl);

 signals:
  void changed();

 private:
  void _rebuild();
  void _show(std::optional<CompletedSale> sale);

  SaleEndedNotifier& _ended;
  bool _totalsOn;
  Millis _ttl;
  std::optional<CompletedSale> _sale;
  Clock::TimerId _timer = 0;
  Clock* _timerOn = nullptr;
};
