// The full-screen refund window. It finds the sale by its receipt number (or a
// scanned receipt), shows its lines with how many may still come back, takes
// a reason per line when the shop asks for one, and shows how the money goes
// back before it is given: to the cards that paid, as voucher, in cash. A
// refund without a receipt takes products found by code or name at today's
// price instead, after a manager's approval. Saving checks again what is left
// to refund before any card is refunded, sends each card leg once, and stores
// the refund whole.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/scan_reader.h"
#include "features/auth/domain/staff_member.h"
#include "features/payment/domain/card_refunds.h"
#include "features/payment/domain/refund_plan.h"
#include "features/sale/domain/scan_classification.h"
#include "features/sale_ops/domain/refund_figures.h"
#include "keelson/cash/till_settings.h"
#include "keelson/catalogue/product.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/refund_line.h"
#include "keelson/receipt/refunded_so_far.h"
#include "keelson/receipt/return_record.h"
#include "keelson/receipt/sale_record.h"
#include "keelson/receipt/till_journal_entry.h"

class CatalogueRepository;
class QQuickItem;
class ReasonList;
class SaleRepository;

// The guarded steps the window asks approval for itself.
enum class RefundApproval { afterLimit, withoutReceipt };

// A card leg given back: the card's type and last digits when the card side said.
struct CardLegDone {
  std::optional<QString> cardType{};
  std::optional<QString> last4{};
};

// What the window reads and calls of the rest of the till.
struct RefundServices {
  std::shared_ptr<SaleRepository> sales;
  std::shared_ptr<CatalogueRepository> catalogue;
  // The shop's refund reasons, live.
  QPointer<ReasonList> reasons;
  // The shop's settings, none while they load.
  std::function<std::optional<TillSettings>()> settings;
  std::function<std::optional<QString>()> openShiftId;
  std::function<std::optional<StaffMember>()> signedIn;
  // The till's approval of a guarded step: the approver, or none.
  std::function<QCoro::Task<std::optional<StaffMember>>(RefundApproval step, QString why, std::int64_t amountPence)>
      approve;
  // Whether the person may refund a sale older than the shop's limit.
  std::function<bool(const StaffMember&)> mayRefundAfterLimit;
  // Writes an entry to the till journal without waiting.
  std::function<void(TillJournalEntry)> journal;
  // Gives one card leg back (through the backend or on the card machine):
  // none when staff closed that step; CardRefundRefused when refused.
  std::function<QCoro::Task<std::optional<CardLegDone>>(CardLeg leg, QString reason)> refundCardLeg;
  // Asks the weight of a product sold by weight, in thousandths; none when closed.
  std::function<QCoro::Task<std::optional<std::int64_t>>(Product product)> askWeight;
  // A write waits to be sent up.
  std::function<void()> queued;
  QString voucherName = QStringLiteral("Voucher");
};

using CardLegRefunder = std::function<QCoro::Task<std::optional<CardLegDone>>(CardLeg leg, QString reason)>;

// Card legs given back through the backend when the plan says so (an answer
// that is not known yet stops the refund; trying again sends the same
// reference, which the backend never pays twice), and on the card machine
// through `onMachine`. Without `linked` a leg through the backend is refused.
[[nodiscard]] CardLegRefunder cardLegsThrough(std::shared_ptr<CardRefunds> linked, CardLegRefunder onMachine);

class RefundController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showRefundDialog")
  // "choose", "sale" or "noReceipt".
  Q_PROPERTY(QString face READ face NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString approvedBy READ approvedBy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool offersNoReceipt READ offersNoReceipt NOTIFY changed)
  // Choosing: "none", "running", "failed", "empty" or "list".
  Q_PROPERTY(QString searchState READ searchState NOTIFY changed)
  Q_PROPERTY(QString searchError READ searchError NOTIFY changed)
  Q_PROPERTY(QVariantList saleRows READ saleRows NOTIFY changed)
  Q_PROPERTY(bool showMore READ showMore NOTIFY changed)
  // The lines of the sale, or the products without a receipt.
  Q_PROPERTY(QString receiptTotal READ receiptTotal NOTIFY changed)
  Q_PROPERTY(QVariantList boxes READ boxes NOTIFY boxesChanged)
  // "none", "chips" or "typed"; chips as {value, label}.
  Q_PROPERTY(QString reasonFace READ reasonFace NOTIFY changed)
  Q_PROPERTY(QVariantList reasonChips READ reasonChips NOTIFY changed)
  // How the money goes back: {key, label, amount, large, note}.
  Q_PROPERTY(QVariantList finishRows READ finishRows NOTIFY changed)
  Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
  Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
  Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
  // Without a receipt: the product list under the search box.
  Q_PROPERTY(bool productListShown READ productListShown NOTIFY changed)
  Q_PROPERTY(QVariantList productRows READ productRows NOTIFY changed)
  // The "How many come back?" keypad.
  Q_PROPERTY(bool countOpen READ countOpen NOTIFY changed)
  Q_PROPERTY(QString countName READ countName NOTIFY changed)
  Q_PROPERTY(int countShown READ countShown NOTIFY changed)
  Q_PROPERTY(bool countOver READ countOver NOTIFY changed)
  // The refund limit question, empty when not asked.
  Q_PROPERTY(QString limitMessage READ limitMessage NOTIFY changed)

 public:
  static constexpr int kPage = 20;
  static constexpr Millis kProductSearchPause{250};
  static inline const QString kVoided = QStringLiteral("This sale was voided, so there is nothing to refund.");
  static inline const QString kOpenTillFirst = QStringLiteral("Open the till first, then refund.");
  static inline const QString kSignInFirst = QStringLiteral("Sign in first, then refund.");
  static inline const QString kNotFound = QStringLiteral("We can’t find this item.");

  // `approver` authorised the refund; `sale` was scanned, when it was.
  RefundController(RefundServices services, StaffMember approver, std::optional<SaleRecord> sale,
                   QObject* parent = nullptr);
  ~RefundController() override;

  [[nodiscard]] QString face() const;
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString approvedBy() const;
  [[nodiscard]] QString error() const { return _error; }
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] bool offersNoReceipt() const;
  [[nodiscard]] QString searchState() const { return _searchState; }
  [[nodiscard]] QString searchError() const { return _searchError; }
  [[nodiscard]] QVariantList saleRows() const;
  [[nodiscard]] bool showMore() const;
  [[nodiscard]] QString receiptTotal() const;
  [[nodiscard]] QVariantList boxes() const;
  [[nodiscard]] QString reasonFace() const;
  [[nodiscard]] QVariantList reasonChips() const;
  [[nodiscard]] QVariantList finishRows() const;
  [[nodiscard]] bool blocked() const;
  [[nodiscard]] QString confirmLabel() const;
  [[nodiscard]] bool canConfirm() const;
  [[nodiscard]] bool productListShown() const;
  [[nodiscard]] QVariantList productRows() const;
  [[nodiscard]] bool countOpen() const { return _count.has_value(); }
  [[nodiscard]] QString countName() const { return _countName; }
  [[nodiscard]] int countShown() const { return _count ? _count->shown() : 0; }
  [[nodiscard]] bool countOver() const { return _count && _count->over(); }
  [[nodiscard]] QString limitMessage() const { return _limitMessage; }

  // The money being refunded, the sale-wide discount shared out.
  [[nodiscard]] std::int64_t totalPence() const;
  [[nodiscard]] std::optional<RefundPlan> plan() const;
  [[nodiscard]] QList<RefundLine> chosenLines() const;
  [[nodiscard]] const std::optional<SaleRecord>& sale() const { return _sale; }
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] const std::optional<ReturnRecord>& saved() const { return _saved; }

  // --- Choosing a sale ---
  Q_INVOKABLE void setQuery(const QString& text);
  Q_INVOKABLE void submitSearch(const QString& text);
  QCoro::Task<> chooseSubmit(QString text);
  Q_INVOKABLE void more();
  Q_INVOKABLE void pick(const QString& saleId);
  QCoro::Task<> pickSale(SaleRecord sale);
  Q_INVOKABLE void withoutReceipt();
  Q_INVOKABLE void answerLimit(bool yes);

  // --- Lines ---
  // +1 or -1 on a line's box, by its key (sale line id or product id).
  Q_INVOKABLE void step(const QString& key, int direction);
  Q_INVOKABLE void openCount(const QString& key);
  Q_INVOKABLE void countKey(const QString& key);
  Q_INVOKABLE void countDone();
  Q_INVOKABLE void countClose();
  Q_INVOKABLE void typeReason(const QString& key, const QString& text);
  Q_INVOKABLE void chooseReason(const QString& key, const QString& reasonId);

  // --- Without a receipt ---
  Q_INVOKABLE void productChanged(const QString& text);
  Q_INVOKABLE void submitProduct(const QString& text);
  QCoro::Task<> productSubmit(QString text);
  Q_INVOKABLE void addProduct(const QString& productId);
  QCoro::Task<> addFoundProduct(Product product);

  // --- Keys ---
  // A key-down in the receipt search ("receipt") or product search
  // ("product") box, read through the scan reader: true when the key was
  // taken and must not reach the box. Typing released later comes back
  // through `typedInto`; a finished scan is submitted from that box.
  Q_INVOKABLE bool keyDown(const QString& box, const QString& text, bool enter);

  // --- Ending ---
  Q_INVOKABLE void confirm();
  QCoro::Task<> refund();
  Q_INVOKABLE void dismiss();

 signals:
  void changed();
  // The line boxes; not sent while a reason is typed, so the box keeps its focus.
  void boxesChanged();
  // The product box should be emptied (a product was added or a repeat dropped).
  void productFieldCleared();
  void limitAnswered(bool yes);
  // Held keys released as typing, for the box at its cursor.
  void typedInto(const QString& box, const QString& text);
  // A scan into a box: the box shows the code that is being submitted.
  void scannedInto(const QString& box, const QString& code);
  void closed();

 private:
  struct Chosen {
    QString key;
    RefundLine line;
  };

  [[nodiscard]] TillSettings _settings() const;
  [[nodiscard]] bool _asksWhy() const;
  [[nodiscard]] bool _everyLineHasAReason() const;
  [[nodiscard]] const SaleLineRecord* _saleLine(const QString& id) const;
  [[nodiscard]] int _chosenIndex(const QString& key) const;
  void _setBack(const SaleLineRecord& line, std::int64_t milli);
  void _setLine(const QString& key, std::optional<RefundLine> line);
  QCoro::Task<> _find();
  QCoro::Task<> _readTags(QList<SaleRecord> sales);
  QCoro::Task<> _searchProducts(QString text);
  QCoro::Task<bool> _withinLimit(SaleRecord sale);
  void _fail(const QString& message);
  void _setBusy(bool busy);

  RefundServices _services;
  StaffMember _approver;
  std::optional<SaleRecord> _given;
  // Choosing.
  QString _query;
  int _limit = kPage;
  QString _searchState = QStringLiteral("none");
  QString _searchError;
  QList<SaleRecord> _found;
  QHash<QString, MilliByLine> _foundRefunded;
  int _searchGeneration = 0;
  // Refunding.
  std::optional<SaleRecord> _sale;
  MilliByLine _refundable;
  MilliByLine _refundedMilli;
  RefundedSoFar _soFar;
  QList<Chosen> _chosen;
  bool _noReceipt = false;
  bool _busy = false;
  QString _error;
  // Card legs already given back, by their reference, so a retry never sends one twice.
  QHash<QString, PaymentRecord> _doneLegs;
  // Without a receipt.
  QString _productQuery;
  QList<Product> _products;
  bool _productsSearched = false;
  int _productGeneration = 0;
  Clock::TimerId _productTimer = 0;
  Clock* _timerClock = nullptr;
  ScanKeyFilter _keys;
  // The box the keys being read were typed into.
  QString _keyBox;
  DoubleScanGuard _repeats;
  DoubleScanGuard _receiptRepeats;
  // The count keypad.
  std::optional<RefundCountPad> _count;
  QString _countKey;
  QString _countName;
  QString _limitMessage;
  bool _closed = false;
  bool _typing = false;
  std::optional<ReturnRecord> _saved;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Opens the refund window over the screen `over` is in; answers the stored
// refund, or none when it was closed.
QCoro::Task<std::optional<ReturnRecord>> showRefundDialog(QQuickItem* over, RefundServices services,
                                                          StaffMember approver, std::optional<SaleRecord> sale);
