// The till's one open sale and the only way it changes. Each operation builds
// the next basket with the basket's own operations, holds it to the sale cap,
// writes the journal entries the change calls for and only then takes the new
// basket. It also ends the sale (completed, parked, voided, recorded as
// wastage), keeps the cashback charge line in step with the shopping, keeps a
// copy of the open basket on the PC, and tracks whose sale it is, so a sale
// left open by one person is not quietly finished by another.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "features/sale/data/basket_store.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/sale_repository.h"
#include "features/sale/domain/age_check.h"
#include "features/sale/domain/basket.h"
#include "features/sale/domain/basket_wastage.h"
#include "features/sale/domain/completed_sale.h"
#include "features/sale/domain/left_open_sale.h"
#include "features/sale/domain/sale_exception.h"
#include "features/sale/session/open_sale_context.h"
#include "features/sale/session/session_values.h"
#include "keelson/platform/value_notifier.h"

// Staff asked to change a sale that is being completed, parked or voided.
class SaleBusyException : public SaleException {
 public:
  SaleBusyException() : SaleException(QStringLiteral("Just a moment: the sale is being saved.")) {}
};

// A basket holding cashback on its own was parked.
class CashbackFirstException : public SaleException {
 public:
  CashbackFirstException() : SaleException(QStringLiteral("Finish the cashback, or take it off, first.")) {}
};

// A payment was taken towards the sale: voiding it would leave that payment
// to pay the next customer's sale.
class TenderTakenException : public SaleException {
 public:
  TenderTakenException()
      : SaleException(QStringLiteral("A payment has been taken, so this sale can\u2019t be changed now.")) {}
};

using LeftOpenHolder = ValueNotifierOf<std::optional<LeftOpenSale>>;

// What became of a product offered to the sale. Only `added` changed the
// basket; each refusal has already been shown (the left-open panel, the limit
// warning) or is the caller's to say (cashback alone, the sale cap).
enum class AddOutcome {
  added,
  // The sale was left open by someone else: its panel covers the screen.
  leftOpen,
  // A per-sale limit refused it, and the basket says so.
  overLimit,
  // Cashback stands alone on the sale: it is finished or taken off first.
  cashbackOnItsOwn,
  // The sale would pass the sale cap.
  tooBig,
};

class BasketNotifier : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(bool cashbackOnItsOwn READ cashbackOnItsOwn NOTIFY changed)

 public:
  // The sale's total may not pass this, and a keyed price must stay below kKeyedPriceCap.
  static constexpr std::int64_t kSaleCapPence = 9'999'999;
  static constexpr std::int64_t kKeyedPriceCapPence = 1'000'000;

  struct Services {
    std::shared_ptr<SaleRepository> sales;
    std::shared_ptr<CatalogueRepository> catalogue;
    // None where the open basket is not kept on the PC.
    std::shared_ptr<BasketStore> store{};
  };

  // `context`, `cashLines` and `leftOpen` must outlive the notifier.
  BasketNotifier(OpenSaleContext& context, Services services, CashLines& cashLines, LeftOpenHolder& leftOpen,
                 QObject* parent = nullptr);
  ~BasketNotifier() override;

  [[nodiscard]] const BasketPtr& basket() const { return _basket; }
  [[nodiscard]] bool empty() const { return _basket->isEmpty(); }
  // True while a completion, park, recall or void is being written; every change is refused meanwhile.
  [[nodiscard]] bool busy() const { return _busy > 0; }
  [[nodiscard]] std::optional<QString> recalledFrom() const { return _recalledFrom; }
  [[nodiscard]] std::optional<SaleOwner> owner() const { return _owner; }
  [[nodiscard]] std::optional<Instant> lastItemAt() const { return _lastItemAt; }
  [[nodiscard]] std::optional<std::pair<Instant, LeftHow>> left() const { return _left; }

  // --- Editing the sale. Where a bool answers, false means the change would
  // pass the sale cap (or, adding again, that cashback stands alone). ---

  struct AddOptions {
    std::optional<std::int64_t> unitPricePence{};
    std::optional<std::int64_t> quantityMilli{};
    std::optional<QString> scannedCode{};
    std::optional<LineReduction> reduction{};
    std::optional<int> ageChecked{};
    std::optional<int> lookedAge{};
    bool bornBanChecked = false;
  };
  AddOutcome add(const Product& product, const AddOptions& options);
  AddOutcome add(const Product& product);
  bool addAgain(const QString& lineId, std::optional<std::int64_t> unitPricePence, int count);
  // True when the quantity would break a per-sale limit; the basket is then marked refused.
  bool refuseOverLimit(const Product& product, std::optional<int> quantity = std::nullopt);
  void select(const QString& lineId);
  BasketPtr setPendingQuantity(int quantity);
  QCoro::Task<bool> setQuantity(QString lineId, int quantity, std::optional<QString> approvedBy = std::nullopt);
  QCoro::Task<> voidSelected(std::optional<QString> approvedBy);
  QCoro::Task<> voidProduct(QString productId, std::optional<QString> approvedBy);
  bool setLinePrice(const QString& lineId, std::int64_t pricePence);
  bool reduceLine(const QString& lineId, const std::optional<QString>& approvedBy, bool each, std::int64_t pricePence,
                  int count);
  bool discountLine(const QString& lineId);
  bool priceUnits(const QString& lineId, const QList<std::int64_t>& prices, const std::optional<QString>& higherBy,
                  const std::optional<QString>& lowerBy);
  void productSaved(const Product& product, bool priceChanged);
  BasketPtr setWaste(const QString& lineId, int quantity, const QString& reasonId, const QString& reason);
  BasketPtr setWasteQuantity(const QString& lineId, int quantity);
  BasketPtr setCustomer(const std::optional<Customer>& customer);
  BasketPtr setMember(const std::optional<PrkMember>& member);
  BasketPtr setStaffBuyer(const std::optional<StaffBuyer>& buyer);

  // --- Age and price checks ---

  void idChecked(int age, bool bornBanChecked, std::optional<int> lookedAge);
  void rememberTobaccoRefused(bool oldEnough);
  void forgetTobaccoRefused();
  // The sale an age refusal belongs to: the open sale's id, or a sale of its
  // own journalled as refused when the basket is empty.
  std::optional<QString> saleForRefusal(const Product& product);
  void logAgeCheck(const Product& product, int minAge, const AgeCheckAnswer& answer, bool onSale = false,
                   std::optional<QString> saleId = std::nullopt);
  QCoro::Task<> logPriceCheck(Product product, std::optional<QString> approvedBy);

  // --- Ending the sale ---

  QCoro::Task<CompletedSale> complete(QList<Tender> tenders, QList<SalePaidOut> paidOuts);
  QCoro::Task<> park(std::optional<QString> approvedBy, std::optional<QString> reason = std::nullopt,
                     std::optional<QString> reasonId = std::nullopt);
  // The names of lines left out because their products are no longer sold.
  QCoro::Task<QList<QString>> recall(HeldSale held, std::optional<QString> approvedBy);
  QCoro::Task<> voidTransaction(std::optional<QString> approvedBy, QString reason, std::optional<QString> reasonId,
                                std::optional<QString> leftBy = std::nullopt);
  QCoro::Task<> voidHeldSale(HeldSale held, std::optional<QString> approvedBy, QString reason,
                             std::optional<QString> reasonId);
  // Records the wastage basket through `record` (the stock store's wastage
  // recording: approver, lines, staff id), and gives the lines and what it gave.
  template <typename Recorder>
  auto recordWastage(std::optional<QString> approvedBy, Recorder record)
      -> QCoro::Task<std::pair<QList<WastageLine>,
                               typename decltype(record(approvedBy, QList<WastageLine>{}, QString{}))::value_type>>;
  BasketPtr discardWastage();

  // --- Cashback ---

  // Adds or takes off the cashback charge line; false when the sale may not carry the cashback.
  QCoro::Task<bool> setCashbackCharge(bool wanted);
  void dropCashbackCharge();
  // Cashback may not go with shopping and the basket holds a charge line.
  [[nodiscard]] bool cashbackOnItsOwn() const;

  // --- Kept on the PC; sales left open ---

  // Brings back the open basket saved for the open shift; the names of lines left out.
  QCoro::Task<QList<QString>> restore();
  void noteIdle() { _leftHow = LeftHow::idle; }
  QCoro::Task<> takeOverLeftOpen(std::optional<QString> approvedBy);
  // Refused with TenderTakenException while a payment is taken towards the sale.
  QCoro::Task<> voidLeftOpen(std::optional<QString> approvedBy, QString reason, std::optional<QString> reasonId);
  // A payment (a tender, or a card in progress) is taken towards the open sale.
  [[nodiscard]] bool tendersTaken() const;

 signals:
  void changed();
  void busyChanged();

 private:
  // Runs while a sale-ending write is in flight, so every change is refused.
  class BusyScope;

  void _replace(BasketPtr next);
  void _refuseWhileBusy() const;
  [[nodiscard]] QString _nextLineId() { return QStringLiteral("line-%1").arg(_lineSeq++); }
  [[nodiscard]] QList<Promotion> _promotions() const;
  [[nodiscard]] bool _vipColleaguePrices() const;
  [[nodiscard]] BasketPtr _repricedNow(const BasketPtr& basket) const;
  [[nodiscard]] BasketPtr _withId(BasketPtr basket) const;
  [[nodiscard]] bool _leftOpenShown() const { return _leftOpen.value().has_value(); }
  // The signed-in person and the open shift, or StateError with `message`.
  [[nodiscard]] std::pair<StaffMember, QString> _staffAndShift(const char* message) const;

  QCoro::Task<> _logVoid(BasketLinePtr line, std::optional<QString> approvedBy, std::optional<int> quantity);
  QCoro::Task<> _closeIfAllVoided();
  QCoro::Task<> _closeAllVoided(BasketPtr basket, std::optional<QString> heldSaleId);
  void _startAgainIfAllVoided();
  QCoro::Task<HeldBasket> _rebuild(OrderedJson held);

  // Wastage, either side of the stock store's write.
  [[nodiscard]] std::pair<QList<WastageLine>, QString> _wastageToRecord() const;
  void _wastageRecorded();

  // Ownership and the copy kept on the PC.
  void _afterChange(const BasketPtr& previous, const BasketPtr& next);
  void _keep(const BasketPtr& basket);
  void _signedIn(const StaffMember& person);
  void _signedOut();
  void _onSignedInChanged();
  void _onSettingsChanged();
  void _onPromotionsChanged();
  void _cashbackFollowsShopping(const BasketPtr& next);
  [[nodiscard]] bool _cashbackStays(const Basket& basket) const;

  OpenSaleContext& _context;
  Services _services;
  CashLines& _cashLines;
  LeftOpenHolder& _leftOpen;
  BasketPtr _basket;
  int _lineSeq = 0;
  int _busy = 0;
  std::optional<QString> _recalledFrom;
  std::optional<SaleOwner> _owner;
  std::optional<Instant> _lastItemAt;
  std::optional<std::pair<Instant, LeftHow>> _left;
  std::optional<LeftHow> _leftHow;
  std::optional<QString> _lastSignedInId;
  bool _promotionsLoaded = false;
  // The shop's promotions last picked from, those of them in force from
  // `since`, and when the next of them starts or ends.
  struct InForce {
    QList<Promotion> from;
    QList<Promotion> list;
    std::optional<Instant> since;
    std::optional<Instant> until;
  };
  mutable InForce _inForce;
};

class BasketNotifier::BusyScope {
 public:
  explicit BusyScope(BasketNotifier& notifier);
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  QPointer<BasketNotifier> _notifier;
};

template <typename Recorder>
auto BasketNotifier::recordWastage(std::optional<QString> approvedBy, Recorder record) -> QCoro::Task<
    std::pair<QList<WastageLine>, typename decltype(record(approvedBy, QList<WastageLine>{}, QString{}))::value_type>> {
  _refuseWhileBusy();
  auto [lines, staffId] = _wastageToRecord();
  BusyScope busy(*this);
  auto stored = co_await record(approvedBy, lines, staffId);
  _wastageRecorded();
  co_return std::pair{lines, std::move(stored)};
}
