// The full-screen refund window. It finds the sale by its receipt number (or a
// scanned receipt), shows its lines with how many may still come back, takes
// a reason per line when the shop asks for one, and shows how the money goes
// back before it is given: to the cards that paid, as voucher, in cash. A
// refund without a receipt takes products found by code or name at today's
// price instead, after a manager's approval. This controller puts the window's
// parts together (the sale search, the lines, the product search, the saving)
// and decides what the window shows of them.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/scan_reader.h"
#include "features/sale/domain/scan_classification.h"
#include "features/sale_ops/presentation/refund/no_receipt_search.h"
#include "features/sale_ops/presentation/refund/refund_lines.h"
#include "features/sale_ops/presentation/refund/refund_sale_search.h"
#include "features/sale_ops/presentation/refund/refund_saving.h"
#include "features/sale_ops/presentation/refund/refund_services.h"
#include "features/sale_ops/presentation/refund/refund_states.h"

class QQuickItem;

class RefundController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showRefundDialog")
  Q_PROPERTY(RefundStates::Face face READ face NOTIFY faceChanged)
  Q_PROPERTY(QString title READ title NOTIFY faceChanged)
  Q_PROPERTY(QString approvedBy READ approvedBy NOTIFY faceChanged)
  Q_PROPERTY(QString receiptTotal READ receiptTotal NOTIFY faceChanged)
  Q_PROPERTY(bool offersNoReceipt READ offersNoReceipt NOTIFY faceChanged)
  // The "Without a receipt" key shows.
  Q_PROPERTY(bool noReceiptKeyShown READ noReceiptKeyShown NOTIFY faceChanged)
  Q_PROPERTY(QString error READ error NOTIFY statusChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY statusChanged)
  // Choosing the sale.
  Q_PROPERTY(RefundStates::Search searchState READ searchState NOTIFY searchChanged)
  Q_PROPERTY(QString searchError READ searchError NOTIFY searchChanged)
  Q_PROPERTY(QVariantList saleRows READ saleRows NOTIFY searchChanged)
  Q_PROPERTY(bool showMore READ showMore NOTIFY searchChanged)
  // The lines of the sale, or the products without a receipt.
  Q_PROPERTY(QVariantList boxes READ boxes NOTIFY boxesChanged)
  // Chips as {value, label}.
  Q_PROPERTY(RefundStates::Reasons reasonFace READ reasonFace NOTIFY reasonsChanged)
  Q_PROPERTY(QVariantList reasonChips READ reasonChips NOTIFY reasonsChanged)
  // How the money goes back: {key, label, amount, large, note}.
  Q_PROPERTY(QVariantList finishRows READ finishRows NOTIFY linesChanged)
  Q_PROPERTY(bool blocked READ blocked NOTIFY linesChanged)
  // Why it is blocked, as the note under the lines says it.
  Q_PROPERTY(QString blockedText READ blockedText NOTIFY linesChanged)
  Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY linesChanged)
  Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY linesChanged)
  // While the refund key is greyed: what it still waits for; else empty.
  Q_PROPERTY(QString confirmHint READ confirmHint NOTIFY linesChanged)
  // Close shows: not while a refund whose card money went back failed to
  // save only once.
  Q_PROPERTY(bool closable READ closable NOTIFY statusChanged)
  // Without a receipt: the product list under the search box, or the words
  // that nothing was chosen yet.
  Q_PROPERTY(bool productListShown READ productListShown NOTIFY productsChanged)
  Q_PROPERTY(QVariantList productRows READ productRows NOTIFY productsChanged)
  Q_PROPERTY(bool nothingYet READ nothingYet NOTIFY productsChanged)
  // The "How many come back?" keypad.
  Q_PROPERTY(bool countOpen READ countOpen NOTIFY countChanged)
  Q_PROPERTY(QString countName READ countName NOTIFY countChanged)
  Q_PROPERTY(int countShown READ countShown NOTIFY countChanged)
  Q_PROPERTY(bool countOver READ countOver NOTIFY countChanged)
  // The refund limit question, empty when not asked.
  Q_PROPERTY(QString limitMessage READ limitMessage NOTIFY limitChanged)
  // The search box the keys being read were typed into, where typing held by
  // the scan reader goes back and a scan shows.
  Q_PROPERTY(RefundStates::Box keyBox READ keyBox NOTIFY keyBoxChanged)

 public:
  static inline const QString kVoided = QStringLiteral("This sale was voided, so there is nothing to refund.");
  static inline const QString kOpenTillFirst = QStringLiteral("Open the till first, then refund.");
  static inline const QString kSignInFirst = QStringLiteral("Sign in first, then refund.");
  static inline const QString kNotFound = QStringLiteral("We can’t find this item.");

  // `approver` authorised the refund; `sale` was scanned, when it was.
  RefundController(RefundServices services, StaffMember approver, std::optional<SaleRecord> sale,
                   QObject* parent = nullptr);
  ~RefundController() override;

  [[nodiscard]] RefundStates::Face face() const;
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString approvedBy() const;
  [[nodiscard]] QString receiptTotal() const;
  [[nodiscard]] bool offersNoReceipt() const;
  [[nodiscard]] bool noReceiptKeyShown() const;
  [[nodiscard]] QString error() const { return _error; }
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] RefundStates::Search searchState() const { return _search.state(); }
  [[nodiscard]] QString searchError() const { return _search.error(); }
  [[nodiscard]] QVariantList saleRows() const;
  [[nodiscard]] bool showMore() const { return _search.showMore(); }
  [[nodiscard]] QVariantList boxes() const;
  [[nodiscard]] RefundStates::Reasons reasonFace() const;
  [[nodiscard]] QVariantList reasonChips() const;
  [[nodiscard]] QVariantList finishRows() const;
  [[nodiscard]] bool blocked() const;
  [[nodiscard]] QString blockedText() const;
  [[nodiscard]] QString confirmLabel() const;
  [[nodiscard]] bool canConfirm() const;
  [[nodiscard]] QString confirmHint() const;
  [[nodiscard]] bool closable() const;
  [[nodiscard]] bool productListShown() const;
  [[nodiscard]] QVariantList productRows() const { return _products.rows(); }
  [[nodiscard]] bool nothingYet() const;
  [[nodiscard]] bool countOpen() const { return _lines.count().has_value(); }
  [[nodiscard]] QString countName() const { return _lines.countName(); }
  [[nodiscard]] int countShown() const { return _lines.count() ? _lines.count()->shown() : 0; }
  [[nodiscard]] bool countOver() const { return _lines.count() && _lines.count()->over(); }
  [[nodiscard]] QString limitMessage() const { return _limitMessage; }
  [[nodiscard]] RefundStates::Box keyBox() const { return _keyBox; }

  // The money being refunded, the sale-wide discount shared out.
  [[nodiscard]] std::int64_t totalPence() const { return _lines.totalPence(); }
  [[nodiscard]] std::optional<RefundPlan> plan() const;
  [[nodiscard]] QList<RefundLine> chosenLines() const { return _lines.chosen(); }
  [[nodiscard]] const std::optional<SaleRecord>& sale() const { return _lines.sale(); }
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
  // The key box holds `text` once the typing released into it went in: the
  // receipt search or the product search follows it.
  Q_INVOKABLE void keyBoxEdited(const QString& text);

  // --- Ending ---
  Q_INVOKABLE void confirm();
  QCoro::Task<> refund();
  Q_INVOKABLE void dismiss();

 signals:
  // Which face is up: the title and the sale's figures with it.
  void faceChanged();
  // The window's error, or whether it waits.
  void statusChanged();
  // The receipt search's state and its list.
  void searchChanged();
  // The shop's reasons, or whether a reason is asked.
  void reasonsChanged();
  // What comes back and how the money goes back.
  void linesChanged();
  // The line boxes; not sent while a reason is typed, so the box keeps its focus.
  void boxesChanged();
  // The product search and its list.
  void productsChanged();
  void countChanged();
  void limitChanged();
  void keyBoxChanged();
  // The product box should be emptied (a product was added or a repeat dropped).
  void productFieldCleared();
  void limitAnswered(bool yes);
  // Held keys released as typing, for the box at its cursor.
  void typedInto(const QString& box, const QString& text);
  // A scan into a box: the box shows the code that is being submitted.
  void scannedInto(const QString& box, const QString& code);
  void closed();

 private:
  [[nodiscard]] TillSettings _settings() const;
  [[nodiscard]] bool _asksWhy() const;
  QCoro::Task<bool> _withinLimit(SaleRecord sale);
  // Each change says which parts of the window it moves.
  void _faceMoved();
  void _linesMoved();
  void _fail(const QString& message);
  void _setBusy(bool busy);
  void _close();
  // A save failed after card money went back: staff are told what moved and
  // what is still to do.
  void _notSaved(const std::exception_ptr& error);

  RefundServices _services;
  StaffMember _approver;
  std::optional<SaleRecord> _given;
  RefundSaleSearch _search;
  RefundLines _lines;
  NoReceiptSearch _products;
  RefundSaving _saving;
  bool _busy = false;
  QString _error;
  ScanKeyFilter _keys;
  RefundStates::Box _keyBox = RefundStates::Box::Receipt;
  DoubleScanGuard _repeats;
  DoubleScanGuard _receiptRepeats;
  QString _limitMessage;
  bool _closed = false;
  // Failed saves of a refund with card money given back.
  int _saveFailures = 0;
  bool _typing = false;
  std::optional<ReturnRecord> _saved;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Opens the refund window over the screen `over` is in; answers the stored
// refund, or none when it was closed.
QCoro::Task<std::optional<ReturnRecord>> showRefundDialog(QQuickItem* over, RefundServices services,
                                                          StaffMember approver, std::optional<SaleRecord> sale);
