#include "features/sale_ops/presentation/refund/refund_dialog.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <utility>

#include <qcoro/qcorosignal.h>

#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/sale_repository.h"
#include "features/sale/domain/product_query.h"
#include "features/sale/domain/receipt_number_scan.h"
#include "features/sale/domain/refund_rules.h"
#include "features/shift/presentation/reason_lists.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/widgets/dialog_opening.h"

namespace {

bool weighed(const RefundLine& line) { return line.quantityMilli.has_value(); }
bool weighedSaleLine(const SaleLineRecord& line) { return line.quantityMilli.has_value(); }
std::int64_t soldMilli(const SaleLineRecord& line) {
  return line.quantityMilli.value_or(std::int64_t(line.quantity) * 1000);
}

// A staff-facing refusal of one of the window's own rules.
class RefundRule final : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};

RefundLine lineWithoutReceipt(const Product& product, int quantity, std::optional<std::int64_t> milli) {
  RefundLine line;
  line.productId = product.id;
  line.name = product.displayName();
  line.barcode = product.barcode;
  line.departmentId = product.departmentId.isEmpty() ? std::nullopt : std::optional<QString>(product.departmentId);
  line.quantity = quantity;
  line.quantityMilli = milli;
  line.saleUnit = product.saleUnit;
  line.unitPricePence = product.pricePence.value_or(0);
  line.vatRate = product.vatRate;
  line.taxRateId = product.taxRateId;
  line.tracksStock = product.trackStock;
  return line;
}

}  // namespace

RefundController::RefundController(RefundServices services, StaffMember approver, std::optional<SaleRecord> sale,
                                   QObject* parent)
    : QObject(parent), _services(std::move(services)), _approver(std::move(approver)), _given(std::move(sale)) {
  if (_services.reasons) connect(_services.reasons, &ReasonList::listChanged, this, &RefundController::changed);
  connect(this, &RefundController::changed, this, [this] {
    if (!_typing) emit boxesChanged();
  });
  connect(&_keys, &ScanKeyFilter::typed, this, [this](const QString& text) {
    if (!_closed) emit typedInto(_keyBox, text);
  });
  connect(&_keys, &ScanKeyFilter::scanned, this, [this](const QString& code) {
    if (_closed) return;
    emit scannedInto(_keyBox, code);
    if (_keyBox == QLatin1String("product")) {
      submitProduct(code);
    } else {
      submitSearch(code);
    }
  });
  if (_given) {
    // The scanned sale opens once the window is up.
    QMetaObject::invokeMethod(
        this, [this] { auto picking = pickSale(*_given); }, Qt::QueuedConnection);
  }
}

RefundController::~RefundController() {
  *_alive = false;
  if (_productTimer != 0 && Clock::isAlive(_timerClock)) _timerClock->cancel(_productTimer);
}

// --- What the window shows ---

TillSettings RefundController::_settings() const {
  if (_services.settings) {
    if (const std::optional<TillSettings> settings = _services.settings()) return *settings;
  }
  return TillSettings{};
}

QString RefundController::face() const {
  if (_noReceipt) return QStringLiteral("noReceipt");
  return _sale ? QStringLiteral("sale") : QStringLiteral("choose");
}

QString RefundController::title() const {
  if (_noReceipt) return QStringLiteral("Refund without a receipt");
  if (!_sale) return QStringLiteral("Refund");
  return QStringLiteral("Refund ") + _sale->receiptNumber;
}

QString RefundController::approvedBy() const {
  if (!_sale || _noReceipt) return {};
  return QStringLiteral("Approved by ") + _approver.name;
}

bool RefundController::offersNoReceipt() const { return _settings().noReceiptRefund; }

QVariantList RefundController::saleRows() const {
  QVariantList rows;
  for (const SaleRecord& sale : _found) {
    QString caption = refundSaleCaption(sale.soldAt, sale.voided);
    const QString paid = paidWith(sale, _services.voucherName);
    if (!paid.isEmpty()) caption += QStringLiteral(" · ") + paid;
    QString tag;
    if (!sale.voided && _foundRefunded.contains(sale.id)) {
      const MilliByLine refunded = _foundRefunded.value(sale.id);
      if (nothingLeftToRefund(refundable(sale, refunded))) {
        tag = QStringLiteral("Refunded");
      } else if (std::any_of(refunded.cbegin(), refunded.cend(), [](std::int64_t milli) { return milli > 0; })) {
        tag = QStringLiteral("Part refunded");
      }
    }
    rows << QVariantMap{{"id", sale.id},
                        {"key", QStringLiteral("refund-sale-") + sale.id},
                        {"tagKey", QStringLiteral("refund-sale-tag-") + sale.id},
                        {"number", sale.receiptNumber},
                        {"caption", caption},
                        {"tag", tag},
                        {"total", formatPence(sale.totalPence)},
                        {"enabled", !sale.voided && !_busy}};
  }
  return rows;
}

bool RefundController::showMore() const { return _searchState == QLatin1String("list") && _found.size() >= _limit; }

QString RefundController::receiptTotal() const { return _sale ? formatPence(_sale->totalPence) : QString(); }

const SaleLineRecord* RefundController::_saleLine(const QString& id) const {
  if (!_sale) return nullptr;
  for (const SaleLineRecord& line : _sale->lines) {
    if (line.id == id) return &line;
  }
  return nullptr;
}

int RefundController::_chosenIndex(const QString& key) const {
  for (int i = 0; i < _chosen.size(); ++i) {
    if (_chosen.at(i).key == key) return i;
  }
  return -1;
}

QString RefundController::reasonFace() const {
  if (!_asksWhy() || !_services.reasons || !_services.reasons->loaded()) return QStringLiteral("none");
  return _services.reasons->reasons().isEmpty() ? QStringLiteral("typed") : QStringLiteral("chips");
}

QVariantList RefundController::reasonChips() const {
  return _services.reasons ? _services.reasons->chips() : QVariantList();
}

QVariantList RefundController::boxes() const {
  QVariantList boxes;
  const bool showReason = reasonFace() != QLatin1String("none");
  auto reasonOf = [this](const QString& key) {
    const int index = _chosenIndex(key);
    QVariantMap reason{{"chosen", index >= 0}, {"reasonId", QString()}, {"reason", QString()}};
    if (index >= 0) {
      reason["reasonId"] = _chosen.at(index).line.reasonId.value_or(QString());
      reason["reason"] = _chosen.at(index).line.reason.value_or(QString());
    }
    return reason;
  };
  if (_noReceipt) {
    for (const Chosen& chosen : _chosen) {
      const RefundLine& line = chosen.line;
      QVariantMap box = reasonOf(chosen.key);
      box.insert({{"key", QStringLiteral("refund-product-") + chosen.key},
                  {"lineKey", chosen.key},
                  {"title", line.name},
                  {"detail", QStringLiteral("Today’s price ") + formatPence(line.unitPricePence) + QLatin1Char(' ') +
                                 (weighed(line) ? QStringLiteral("per kg") : QStringLiteral("each"))},
                  {"refundable", QStringLiteral("Quantity")},
                  {"closedText", QString()},
                  {"count", weighed(line) ? refundQuantityText(line.milli(), true) : QString::number(line.quantity)},
                  {"lessEnabled", !_busy},
                  {"moreEnabled", !_busy && !weighed(line)},
                  {"countTap", false},
                  {"caption", QString()},
                  {"showReason", showReason}});
      boxes << box;
    }
    return boxes;
  }
  if (!_sale) return boxes;
  QList<SaleLineRecord> open;
  QList<SaleLineRecord> done;
  QList<SaleLineRecord> charges;
  for (const SaleLineRecord& line : _sale->topLines()) {
    if (line.cashbackCharge) {
      charges << line;
    } else if (_refundable.value(line.id) > 0) {
      open << line;
    } else {
      done << line;
    }
  }
  const bool captions = !open.isEmpty() && !done.isEmpty();
  auto add = [&](const SaleLineRecord& line, const QString& caption) {
    const bool isWeighed = weighedSaleLine(line);
    const std::int64_t left = _refundable.value(line.id);
    const int index = _chosenIndex(line.id);
    const std::int64_t chosenMilli = index >= 0 ? _chosen.at(index).line.milli() : 0;
    QVariantMap box = reasonOf(line.id);
    box.insert({{"key", QStringLiteral("refund-line-") + line.id},
                {"lineKey", line.id},
                {"title", line.name},
                {"detail", QStringLiteral("Sold ") + refundQuantityText(soldMilli(line), isWeighed) +
                               QStringLiteral(" · paid ") + formatPence(afterSaleDiscount(line.totalPence, _sale))},
                {"refundable",
                 left > 0 ? QStringLiteral("Refundable quantity ") + refundQuantityText(left, isWeighed) : QString()},
                {"closedText", left > 0 ? QString()
                                        : (line.cashbackCharge ? QStringLiteral("Can’t be refunded")
                                                               : QStringLiteral("All refunded"))},
                {"count", index >= 0 ? refundQuantityText(chosenMilli, isWeighed) : QStringLiteral("0")},
                {"lessEnabled", !_busy && index >= 0},
                {"moreEnabled", !_busy && chosenMilli < left},
                {"countTap", !isWeighed && left > 0},
                {"caption", caption},
                {"showReason", showReason && index >= 0}});
    boxes << box;
  };
  for (int i = 0; i < open.size(); ++i) add(open.at(i), captions && i == 0 ? QStringLiteral("To refund") : QString());
  for (int i = 0; i < done.size(); ++i) {
    add(done.at(i), captions && i == 0 ? QStringLiteral("Already refunded") : QString());
  }
  for (const SaleLineRecord& line : charges) add(line, QString());
  return boxes;
}

QList<RefundLine> RefundController::chosenLines() const {
  QList<RefundLine> lines;
  for (const Chosen& chosen : _chosen) lines << chosen.line;
  return lines;
}

std::int64_t RefundController::totalPence() const {
  std::int64_t sum = 0;
  for (const Chosen& chosen : _chosen) sum += chosen.line.totalPence();
  return afterSaleDiscount(sum, _noReceipt ? std::nullopt : _sale);
}

std::optional<RefundPlan> RefundController::plan() const {
  if (!_sale || _noReceipt || _chosen.isEmpty()) return std::nullopt;
  const RefundedBefore before{
      .cardPence = _soFar.cardPence, .cashPence = _soFar.cashPence, .voucherPence = _soFar.voucherPence};
  return planRefund(chosenLines(), before, *_sale, _settings(), totalPence());
}

bool RefundController::blocked() const {
  const std::optional<RefundPlan> planned = plan();
  return planned && planned->blockedPence > 0;
}

QVariantList RefundController::finishRows() const {
  QVariantList rows;
  if (face() == QLatin1String("choose")) return rows;
  const std::optional<RefundPlan> planned = plan();
  const std::int64_t cash = planned ? planned->cashPence : totalPence();
  const std::int64_t card = planned ? planned->cardPence() : 0;
  const std::int64_t voucher = planned ? planned->voucherPence : 0;
  const QString discount =
      _sale && !_noReceipt && _sale->discountPence > 0
          ? QStringLiteral("After the ") + QString::number(_sale->discountPercent) + QStringLiteral("% discount  ")
          : QString();
  auto row = [&](const QString& key, const QString& label, std::int64_t pence, bool large) {
    rows << QVariantMap{{"key", key},
                        {"label", label},
                        {"amount", formatPence(pence)},
                        {"large", large},
                        {"note", large ? discount : QString()}};
  };
  if (card > 0) row(QStringLiteral("refund-to-card"), QStringLiteral("Back to the card"), card, false);
  if (voucher > 0) {
    row(QStringLiteral("refund-in-voucher"), QStringLiteral("Give back in ") + _services.voucherName, voucher,
        card == 0 && cash == 0);
  }
  if ((card == 0 && voucher == 0) || cash > 0) {
    row(QStringLiteral("refund-in-cash"), QStringLiteral("Give back in cash"), cash, card == 0 && voucher == 0);
  }
  return rows;
}

bool RefundController::_asksWhy() const { return _noReceipt || _settings().needsReason(QStringLiteral("refund")); }

bool RefundController::_everyLineHasAReason() const {
  if (!_asksWhy()) return true;
  return std::all_of(_chosen.cbegin(), _chosen.cend(),
                     [](const Chosen& chosen) { return !chosen.line.reason.value_or(QString()).trimmed().isEmpty(); });
}

QString RefundController::confirmLabel() const {
  return _busy ? QStringLiteral("Refunding…") : QStringLiteral("Refund ") + formatPence(totalPence());
}

bool RefundController::canConfirm() const {
  return face() != QLatin1String("choose") && !_chosen.isEmpty() && _everyLineHasAReason() && !_busy && !blocked();
}

bool RefundController::productListShown() const {
  return _noReceipt && !_productQuery.isEmpty() && !isTooShortToSearch(_productQuery);
}

QVariantList RefundController::productRows() const {
  QVariantList rows;
  for (const Product& product : _products) {
    rows << QVariantMap{{"id", product.id},
                        {"key", QStringLiteral("refund-pick-") + product.id},
                        {"name", product.displayName()},
                        {"barcode", product.barcode.value_or(QStringLiteral("No barcode"))},
                        {"price", product.pricePence ? formatPence(*product.pricePence) : QStringLiteral("No price")}};
  }
  return rows;
}

// --- Choosing a sale ---

void RefundController::setQuery(const QString& text) { _query = text.trimmed(); }

void RefundController::submitSearch(const QString& text) { auto submitting = chooseSubmit(text); }

bool RefundController::keyDown(const QString& box, const QString& text, bool enter) {
  if (_closed) return false;
  _keyBox = box;
  std::optional<QString> character;
  if (!text.isEmpty()) character = text;
  return _keys.keyDown(character, enter);
}

QCoro::Task<> RefundController::chooseSubmit(QString text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || _closed) co_return;
  _query = receiptNumberIn(trimmed).value_or(trimmed);
  const ScanKind kind = classifyScan(trimmed);
  if (offersNoReceipt() && (kind == ScanKind::productBarcode || kind == ScanKind::words) && !receiptNumberIn(trimmed)) {
    if (_receiptRepeats.isRepeat(trimmed)) co_return;
    const std::shared_ptr<bool> alive = _alive;
    _error.clear();
    _setBusy(true);
    std::optional<Product> found;
    try {
      QCoro::Task<ScannedProduct> finding = findScanned(*_services.catalogue, trimmed);
      found = (co_await finding).product;
    } catch (...) {
      if (!*alive || _closed) co_return;
      _setBusy(false);
      _fail(describeError(std::current_exception(), currentStack(), QStringLiteral("find a product to refund")));
      co_return;
    }
    if (!*alive || _closed) co_return;
    _setBusy(false);
    if (found) {
      // The scanner's double read lands in the product box once the face has
      // switched: it must count as the same scan there too.
      static_cast<void>(_repeats.isRepeat(trimmed));
      _noReceipt = true;
      emit changed();
      co_await addFoundProduct(*found);
      co_return;
    }
  }
  _limit = kPage;
  co_await _find();
}

void RefundController::more() {
  _limit += kPage;
  auto finding = _find();
}

QCoro::Task<> RefundController::_find() {
  if (_query.isEmpty()) {
    _found.clear();
    _searchState = QStringLiteral("none");
    emit changed();
    co_return;
  }
  const std::shared_ptr<bool> alive = _alive;
  const int generation = ++_searchGeneration;
  _searchState = QStringLiteral("running");
  emit changed();
  try {
    QCoro::Task<QList<SaleRecord>> finding = _services.sales->findSales(_limit, _query);
    const QList<SaleRecord> sales = co_await finding;
    if (!*alive || _closed || generation != _searchGeneration) co_return;
    _found = sales;
    _searchState = sales.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
    emit changed();
    co_await _readTags(sales);
  } catch (...) {
    if (!*alive || _closed || generation != _searchGeneration) co_return;
    _searchError = describeError(std::current_exception(), currentStack(), QStringLiteral("find sales"));
    _searchState = QStringLiteral("failed");
    emit changed();
  }
}

QCoro::Task<> RefundController::_readTags(QList<SaleRecord> sales) {
  const std::shared_ptr<bool> alive = _alive;
  for (const SaleRecord& sale : sales) {
    if (_foundRefunded.contains(sale.id)) continue;
    try {
      QCoro::Task<MilliByLine> reading = _services.sales->refundedMilli(sale.id);
      const MilliByLine refunded = co_await reading;
      if (!*alive || _closed) co_return;
      _foundRefunded.insert(sale.id, refunded);
    } catch (...) {
      if (!*alive) co_return;
      reportError(std::current_exception(), currentStack(), QStringLiteral("refunded so far of a found sale"));
    }
  }
  if (*alive && !_closed) emit changed();
}

void RefundController::pick(const QString& saleId) {
  for (const SaleRecord& sale : _found) {
    if (sale.id == saleId) {
      auto picking = pickSale(sale);
      return;
    }
  }
}

QCoro::Task<bool> RefundController::_withinLimit(SaleRecord sale) {
  const std::optional<int> limit = _settings().refundDays;
  const Instant now = tillNow();
  if (!pastRefundLimit(now, sale.soldAt, limit)) co_return true;
  const QString message = refundLimitMessage(*limit, saleAgeInDays(now, sale.soldAt));
  const std::shared_ptr<bool> alive = _alive;
  if (_services.mayRefundAfterLimit && _services.mayRefundAfterLimit(_approver)) {
    _limitMessage = message;
    emit changed();
    const bool yes = co_await qCoro(this, &RefundController::limitAnswered);
    if (!*alive) co_return false;
    _limitMessage.clear();
    emit changed();
    if (_services.journal) {
      _services.journal(TillJournalEntry::approval(QStringLiteral("Refunding after the time limit"),
                                                   yes ? std::optional<QString>(_approver.id) : std::nullopt, tillNow(),
                                                   _services.openShiftId ? _services.openShiftId() : std::nullopt,
                                                   _approver.id, TillJournalEntry::ApprovalOptions{.saleId = sale.id}));
    }
    co_return yes;
  }
  if (!_services.approve) co_return false;
  QCoro::Task<std::optional<StaffMember>> asking =
      _services.approve(RefundApproval::afterLimit, message, sale.totalPence);
  const std::optional<StaffMember> approver = co_await asking;
  co_return *alive&& approver.has_value();
}

void RefundController::answerLimit(bool yes) {
  if (_limitMessage.isEmpty()) return;
  emit limitAnswered(yes);
}

QCoro::Task<> RefundController::pickSale(SaleRecord sale) {
  if (_busy || _closed) co_return;
  const std::shared_ptr<bool> alive = _alive;
  _error.clear();
  _setBusy(true);
  try {
    if (sale.voided) throw RefundRule(kVoided);
    QCoro::Task<bool> checking = _withinLimit(sale);
    const bool allowed = co_await checking;
    if (!*alive || _closed) co_return;
    if (allowed) {
      QCoro::Task<MilliByLine> readingMilli = _services.sales->refundedMilli(sale.id);
      const MilliByLine refunded = co_await readingMilli;
      if (!*alive || _closed) co_return;
      QCoro::Task<RefundedSoFar> readingPence = _services.sales->refundedPence(sale.id);
      const RefundedSoFar soFar = co_await readingPence;
      if (!*alive || _closed) co_return;
      _soFar = soFar;
      _refundedMilli = refunded;
      _refundable = refundable(sale, refunded);
      _sale = sale;
      _chosen.clear();
      _doneLegs.clear();
    }
  } catch (...) {
    if (!*alive || _closed) co_return;
    _error = describeError(std::current_exception(), currentStack(), QStringLiteral("open the sale to refund"));
  }
  if (*alive && !_closed) _setBusy(false);
}

void RefundController::withoutReceipt() {
  if (_busy || _sale || !offersNoReceipt()) return;
  _noReceipt = true;
  _error.clear();
  emit changed();
}

// --- Lines ---

void RefundController::_setLine(const QString& key, std::optional<RefundLine> line) {
  const int index = _chosenIndex(key);
  if (!line) {
    if (index >= 0) _chosen.removeAt(index);
  } else {
    // A reason given before stays with the line.
    if (index >= 0 && _chosen.at(index).line.reason) {
      line = line->withReason(*_chosen.at(index).line.reason, _chosen.at(index).line.reasonId);
    }
    if (index >= 0) {
      _chosen[index].line = *line;
    } else {
      _chosen.append(Chosen{key, *line});
    }
  }
  emit changed();
}

void RefundController::_setBack(const SaleLineRecord& line, std::int64_t milli) {
  if (!_sale) return;
  const std::int64_t kept = std::clamp<std::int64_t>(milli, 0, _refundable.value(line.id));
  if (kept == 0) {
    _setLine(line.id, std::nullopt);
    return;
  }
  _setLine(line.id, RefundLine::fromSale(*_sale, line, kept));
}

void RefundController::step(const QString& key, int direction) {
  if (_busy || _closed) return;
  const int sign = direction < 0 ? -1 : 1;
  if (_noReceipt) {
    const int index = _chosenIndex(key);
    if (index < 0) return;
    const RefundLine line = _chosen.at(index).line;
    if (weighed(line)) {
      _setLine(key, std::nullopt);
      return;
    }
    const int quantity = line.quantity + sign;
    _setLine(key, quantity > 0 ? std::optional<RefundLine>(line.withQuantity(quantity)) : std::nullopt);
    return;
  }
  const SaleLineRecord* line = _saleLine(key);
  if (!line || line->cashbackCharge) return;
  const int index = _chosenIndex(key);
  const std::int64_t chosen = index >= 0 ? _chosen.at(index).line.milli() : 0;
  if (weighedSaleLine(*line)) {
    _setBack(*line, sign > 0 ? _refundable.value(line->id) : 0);
  } else {
    _setBack(*line, chosen + sign * 1000);
  }
}

void RefundController::openCount(const QString& key) {
  if (_busy || _noReceipt) return;
  const SaleLineRecord* line = _saleLine(key);
  if (!line || weighedSaleLine(*line) || _refundable.value(key) <= 0) return;
  const int index = _chosenIndex(key);
  const int current = index >= 0 ? int(_chosen.at(index).line.milli() / 1000) : 0;
  _count = RefundCountPad(current, int(_refundable.value(key) / 1000));
  _countKey = key;
  _countName = line->name;
  emit changed();
}

void RefundController::countKey(const QString& key) {
  if (!_count) return;
  _count->key(key);
  emit changed();
}

void RefundController::countDone() {
  if (!_count) return;
  const int count = _count->shown();
  _count.reset();
  if (const SaleLineRecord* line = _saleLine(_countKey)) _setBack(*line, std::int64_t(count) * 1000);
  emit changed();
}

void RefundController::countClose() {
  _count.reset();
  emit changed();
}

void RefundController::typeReason(const QString& key, const QString& text) {
  const int index = _chosenIndex(key);
  if (index < 0) return;
  _chosen[index].line = _chosen.at(index).line.withReason(text.left(200).trimmed());
  _typing = true;
  emit changed();
  _typing = false;
}

void RefundController::chooseReason(const QString& key, const QString& reasonId) {
  const int index = _chosenIndex(key);
  if (index < 0 || !_services.reasons) return;
  for (const CashReason& reason : _services.reasons->reasons()) {
    if (reason.id != reasonId) continue;
    _chosen[index].line = _chosen.at(index).line.withReason(reason.name, reason.id);
    emit changed();
    return;
  }
}

// --- Without a receipt ---

void RefundController::productChanged(const QString& text) {
  if (_productTimer != 0 && Clock::isAlive(_timerClock)) _timerClock->cancel(_productTimer);
  _timerClock = &clockSeam();
  _productTimer = _timerClock->schedule(kProductSearchPause, [this, text] {
    _productTimer = 0;
    _productQuery = text.trimmed();
    emit changed();
    if (productListShown()) {
      auto searching = _searchProducts(_productQuery);
    } else {
      _products.clear();
    }
  });
}

QCoro::Task<> RefundController::_searchProducts(QString text) {
  const std::shared_ptr<bool> alive = _alive;
  const int generation = ++_productGeneration;
  try {
    ProductQuery query;
    query.text = text;
    QCoro::Task<QList<Product>> searching = _services.catalogue->searchProducts(query, 40);
    const QList<Product> found = co_await searching;
    if (!*alive || _closed || generation != _productGeneration) co_return;
    _products = found;
    _productsSearched = true;
    emit changed();
  } catch (...) {
    if (!*alive || _closed) co_return;
    _fail(describeError(std::current_exception(), currentStack(), QStringLiteral("find a product to refund")));
  }
}

void RefundController::submitProduct(const QString& text) { auto submitting = productSubmit(text); }

QCoro::Task<> RefundController::productSubmit(QString text) {
  const QString code = text.trimmed();
  if (code.isEmpty() || _closed) co_return;
  if (_repeats.isRepeat(code)) {
    emit productFieldCleared();
    co_return;
  }
  const std::shared_ptr<bool> alive = _alive;
  try {
    QCoro::Task<ScannedProduct> finding = findScanned(*_services.catalogue, code);
    const ScannedProduct found = co_await finding;
    if (!*alive || _closed) co_return;
    if (found.product) {
      co_await addFoundProduct(*found.product);
    } else if (QRegularExpression(QStringLiteral("^\\d{6,14}$")).match(code).hasMatch()) {
      _fail(kNotFound);
    }
  } catch (...) {
    if (!*alive || _closed) co_return;
    _fail(describeError(std::current_exception(), currentStack(), QStringLiteral("find a product to refund")));
  }
}

void RefundController::addProduct(const QString& productId) {
  if (_busy) return;
  for (const Product& product : _products) {
    if (product.id == productId) {
      auto adding = addFoundProduct(product);
      return;
    }
  }
}

QCoro::Task<> RefundController::addFoundProduct(Product product) {
  if (!product.pricePence) {
    _fail(product.displayName() + QStringLiteral(" has no price here. Refund it from its receipt."));
    co_return;
  }
  std::optional<std::int64_t> milli;
  if (product.saleUnit != SaleUnit::each) {
    if (!_services.askWeight) co_return;
    const std::shared_ptr<bool> alive = _alive;
    QCoro::Task<std::optional<std::int64_t>> asking = _services.askWeight(product);
    milli = co_await asking;
    if (!*alive || _closed || !milli || *milli <= 0) co_return;
  }
  _error.clear();
  const int index = _chosenIndex(product.id);
  const int quantity = milli ? 1 : (index >= 0 ? _chosen.at(index).line.quantity + 1 : 1);
  _setLine(product.id, lineWithoutReceipt(product, quantity, milli));
  _productQuery.clear();
  _products.clear();
  emit productFieldCleared();
  emit changed();
}

// --- Ending ---

void RefundController::confirm() {
  if (!canConfirm()) return;
  auto refunding = refund();
}

QCoro::Task<> RefundController::refund() {
  if (_busy || _closed) co_return;
  const std::optional<QString> shiftId = _services.openShiftId ? _services.openShiftId() : std::nullopt;
  const std::optional<StaffMember> staff = _services.signedIn ? _services.signedIn() : std::nullopt;
  if (!shiftId) {
    _fail(kOpenTillFirst);
    co_return;
  }
  if (!staff) {
    _fail(kSignInFirst);
    co_return;
  }
  const std::shared_ptr<bool> alive = _alive;
  _error.clear();
  _setBusy(true);
  const QList<RefundLine> lines = chosenLines();
  const std::int64_t total = totalPence();
  try {
    std::optional<StaffMember> approver = _approver;
    if (_noReceipt) {
      approver.reset();
      if (_services.approve) {
        QCoro::Task<std::optional<StaffMember>> asking =
            _services.approve(RefundApproval::withoutReceipt, QStringLiteral("Refund without a receipt"), total);
        approver = co_await asking;
      }
      if (!*alive || _closed) co_return;
      if (!approver) {
        _setBusy(false);
        co_return;
      }
    }
    QString reason = refundReasonOf(lines);
    if (reason.trimmed().isEmpty()) reason = QStringLiteral("No reason");

    std::optional<QList<PaymentRecord>> payments;
    const std::optional<SaleRecord> sale = _noReceipt ? std::nullopt : _sale;
    if (sale) {
      std::optional<RefundPlan> planned = plan();
      if (!planned || planned->blockedPence > 0) throw CardRefundRefused(CardRefundRefused::kCantRefund);
      if (!planned->cardLegs.isEmpty()) {
        // Another till may have refunded this sale meanwhile: what is left is
        // read again before any card is refunded, and the plan follows it.
        QCoro::Task<MilliByLine> readingMilli = _services.sales->refundedMilli(sale->id);
        const MilliByLine refunded = co_await readingMilli;
        if (!*alive || _closed) co_return;
        QCoro::Task<RefundedSoFar> readingPence = _services.sales->refundedPence(sale->id);
        const RefundedSoFar soFar = co_await readingPence;
        if (!*alive || _closed) co_return;
        checkRefundLimits(*sale, sale->voided, refunded, lines);
        if (!(soFar == _soFar) || refunded != _refundedMilli) {
          _soFar = soFar;
          _refundedMilli = refunded;
          _refundable = refundable(*sale, refunded);
          planned = plan();
          if (!planned || planned->blockedPence > 0) throw CardRefundRefused(CardRefundRefused::kCantRefund);
        }
      }
      QList<PaymentRecord> list;
      for (const CardLeg& leg : planned->cardLegs) {
        if (const auto done = _doneLegs.constFind(leg.reference); done != _doneLegs.cend()) {
          list << *done;
          continue;
        }
        if (!_services.refundCardLeg) throw CardRefundRefused(CardRefundRefused::kCantRefund);
        QCoro::Task<std::optional<CardLegDone>> giving = _services.refundCardLeg(leg, reason);
        const std::optional<CardLegDone> result = co_await giving;
        if (!*alive || _closed) co_return;
        if (!result) {
          _setBusy(false);
          co_return;
        }
        CardDetails card = leg.payment.card.value_or(CardDetails{});
        card.cardType = result->cardType ? result->cardType : card.cardType;
        card.last4 = result->last4 ? result->last4 : card.last4;
        card.authCode.reset();
        PaymentRecord payment{.id = newId(), .method = PaymentMethod::card, .amountPence = leg.pence, .card = card};
        // Kept at once: a retry after a later leg fails never sends this one again.
        _doneLegs.insert(leg.reference, payment);
        list << payment;
      }
      if (planned->voucherPence > 0) {
        list << PaymentRecord{.id = newId(), .method = PaymentMethod::voucher, .amountPence = planned->voucherPence};
      }
      if (planned->cashPence > 0) {
        list << PaymentRecord{.id = newId(), .method = PaymentMethod::cash, .amountPence = planned->cashPence};
      }
      payments = list;
    }
    QCoro::Task<ReturnRecord> recording = _services.sales->recordReturn(approver->id, lines, PaymentMethod::cash, sale,
                                                                        payments, reason, *shiftId, staff->id);
    const ReturnRecord record = co_await recording;
    if (!*alive) co_return;
    if (_services.queued) _services.queued();
    _saved = record;
    _busy = false;
    _closed = true;
    emit changed();
    emit closed();
    co_return;
  } catch (...) {
    if (!*alive || _closed) co_return;
    _error = describeError(std::current_exception(), currentStack(), QStringLiteral("refund"));
  }
  if (*alive && !_closed) _setBusy(false);
}

void RefundController::dismiss() {
  if (_busy || _closed) return;
  _closed = true;
  emit closed();
}

void RefundController::_fail(const QString& message) {
  _error = message;
  emit changed();
}

void RefundController::_setBusy(bool busy) {
  _busy = busy;
  emit changed();
}

CardLegRefunder cardLegsThrough(std::shared_ptr<CardRefunds> linked, CardLegRefunder onMachine) {
  return [linked, onMachine](CardLeg leg, QString reason) -> QCoro::Task<std::optional<CardLegDone>> {
    if (leg.way == CardWay::machine) {
      if (!onMachine) throw CardRefundRefused(CardRefundRefused::kCantRefund);
      co_return co_await onMachine(std::move(leg), std::move(reason));
    }
    const std::optional<QString> refundOf = leg.payment.card ? leg.payment.card->providerRef : std::nullopt;
    if (!linked || !refundOf) throw CardRefundRefused(CardRefundRefused::kCantRefund);
    QCoro::Task<CardRefundResult> giving = linked->refund(leg.pence, reason, leg.reference, *refundOf);
    const CardRefundResult result = co_await giving;
    if (result.outcome != CardRefundOutcome::approved) co_return std::nullopt;
    co_return CardLegDone{result.cardType, result.last4};
  };
}

QCoro::Task<std::optional<ReturnRecord>> showRefundDialog(QQuickItem* over, RefundServices services,
                                                          StaffMember approver, std::optional<SaleRecord> sale) {
  auto* controller = new RefundController(std::move(services), std::move(approver), std::move(sale));
  QPointer<RefundController> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/SaleOps/presentation/refund/RefundDialog.qml"), controller, "the refund window");
  co_await qCoro(controller, &RefundController::closed);
  const std::optional<ReturnRecord> saved = alive ? alive->saved() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return saved;
}
