// What the open sale reads from the rest of the session and tells it: who is
// signed in, the open shift, the till's settings and promotions, the payment
// in progress and the steps that follow a recorded sale. The session wires
// one in; tests drive a small fake of their own.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "keelson/cash/till_settings.h"
#include "keelson/catalogue/promotion.h"
#include "keelson/receipt/sale_record.h"

class OpenSaleContext : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // --- Read when needed; the signals below say when they changed ---

  [[nodiscard]] virtual std::optional<StaffMember> signedIn() const = 0;
  [[nodiscard]] virtual std::optional<QString> openShiftId() const = 0;
  // None while the settings load.
  [[nodiscard]] virtual std::optional<TillSettings> tillSettings() const = 0;
  // The shop's promotions; none while they load or after the read failed.
  [[nodiscard]] virtual std::optional<QList<Promotion>> promotions() const = 0;
  // True while the sale screen sells in wastage mode.
  [[nodiscard]] virtual bool wastageMode() const = 0;
  // Whether cashback may go with shopping, and whether a charge may be taken for it.
  [[nodiscard]] virtual bool cashbackWithSale() const { return true; }
  [[nodiscard]] virtual bool cashbackChargeAllowed() const { return true; }

  // --- The payment in progress ---

  // True once a tender has been taken for the open sale.
  [[nodiscard]] virtual bool tendersTaken() const = 0;
  [[nodiscard]] virtual std::int64_t paymentCashbackPence() const = 0;
  virtual void setPaymentCashback(std::int64_t pence) = 0;
  // The cashback of a card payment of a sale still waiting on the card
  // machine for that shift; 0 when none waits.
  virtual QCoro::Task<std::int64_t> cashbackOnTheMachine(QString shiftId) = 0;

  // --- After the open sale ended ---

  // A change waits to be sent up.
  virtual void changeQueued() = 0;
  // A sale was stored: the next receipt number is read again and the last sale becomes this one.
  virtual void saleRecorded(const SaleRecord& record) = 0;

  // --- Staff ---

  // The name of a member of staff of this shop, for a sale left open by
  // someone who is not signed in; none when not found.
  virtual QCoro::Task<std::optional<QString>> staffName(QString staffId) = 0;

 signals:
  void signedInChanged();
  void tillSettingsChanged();
  void promotionsChanged();
};
