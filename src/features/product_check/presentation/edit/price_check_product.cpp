/*
 * Drives the card on which staff compare one product with outside sources, edit it and save it.
 * Typed text and taken answers both land in _staged, which exists only once ensure() has an
 * approver and has read the product for editing; until then the card shows _input.product. State
 * changes are announced through changed(), which updates the check key and leads to a fresh form
 * view. saveAndClose() writes in a fixed order: new category, product edit, stock count, then a
 * read back. Coroutines that use the card after waiting keep a QPointer to it, because it can be
 * deleted meanwhile.
 */
#include "features/product_check/presentation/edit/price_check_product.h"

#include <QLocale>
#include <QPointer>

#include <stdexcept>
#include <utility>

#include "features/product_check/domain/check_rules.h"
#include "features/product_check/domain/product_form_rules.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"

namespace {

const QString kSaving = QStringLiteral("Saving…");
const QString kSaveAndClose = QStringLiteral("Save and close");

// Every non-digit removed, read as whole pence; none without digits.
std::optional<std::int64_t> pence(const QString& text) {
  // The decimal point is dropped with the other signs, so "12.50" gives 1250 but "12" gives 12:
  // the text has to show its pence digits.
  QString digits;
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') digits += c;
  }
  if (digits.isEmpty()) return std::nullopt;
  bool ok = false;
  // Eighteen digits always fit a signed 64-bit number, so cutting the text there keeps a very long
  // entry from overflowing.
  const std::int64_t value = digits.left(18).toLongLong(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

QString priceText(const Product& product, SaleUnit unit) {
  // A missing price and a price of 0 both give an empty box.
  if (!product.pricePence || *product.pricePence == 0) return {};
  const QString digits = QString::number(*product.pricePence);
  return unit == SaleUnit::each ? moneyFromDigits(digits) : per100gFromDigits(digits);
}

// Gives none both for a missing id and for an id not in the list, as happens while the rates have
// not arrived yet.
std::optional<TaxRate> rateWithId(const QList<TaxRate>& rates, const std::optional<QString>& id) {
  if (!id) return std::nullopt;
  for (const TaxRate& rate : rates) {
    if (rate.id == *id) return rate;
  }
  return std::nullopt;
}

// The product's tax rate as the VAT cell shows it.
std::optional<TaxRate> rateOf(const Product& product, const QList<TaxRate>& rates) {
  return rateWithId(rates, productVatId(product, rates));
}

}  // namespace

PriceCheckProduct::PriceCheckProduct(PriceCheckProductInput input, PriceCheckProductServices services,
                                     PriceCheckProductHost& host, QObject* parent)
    : QObject(parent), _input(std::move(input)), _services(services), _host(host) {
  const Product& product = _input.product;
  _nameText = product.displayName();
  _priceText = storedPriceText();
  // Items are shown as a whole count from onHand, while other units are shown from thousandths
  // with the decimals of their unit.
  _stockText = product.saleUnit == SaleUnit::each ? QString::number(product.onHand.value_or(0))
                                                  : formatMilli(onHandMilli(), decimalsOf(product.saleUnit));
  _pluText = product.pluCode ? PluRules::show(*product.pluCode) : QString();
  _checkButton = new CheckButton(_services.defaultCheck.get(), *this, this);
  _form = new ProductFormController(*this, this);
  connect(&_services.onlinePriceCheck, &OnlinePriceCheck::onlinePriceCheckChanged, this, &PriceCheckProduct::changed);
  connect(this, &PriceCheckProduct::textsChanged, this, &PriceCheckProduct::showForm);
  connect(this, &PriceCheckProduct::stateChanged, this, &PriceCheckProduct::showForm);
  // Called last, when the key, the form and the connections exist, so that it sets the key's
  // control and fills the form for the first time through stateChanged.
  changed();
}

// Members and children are torn down after this body, so anything that still asks stillShows() in
// that time is told no.
PriceCheckProduct::~PriceCheckProduct() { _closed = true; }

// Fills in what the card needs beyond its input: the two lists, each passed on again whenever its
// watch reports, and the product's "follows category" flags. A failed read is only reported; the
// card stays open and editing() falls back to its defaults.
QCoro::Task<> PriceCheckProduct::start() {
  QPointer<PriceCheckProduct> self(this);
  _departmentWatch = _services.catalogue.watchDepartments([this](const QList<Department>& list) {
    _departments = list;
    changed();
  });
  _taxRateWatch = _services.catalogue.watchTaxRates([this](const QList<TaxRate>& list) {
    _taxRates = list;
    changed();
  });
  try {
    auto reading = _services.catalogue.productForEdit(_input.product.id);
    std::optional<EditableProduct> editable = co_await reading;
    // The card may have been deleted or closed during the read, so this test has to come before
    // any member is written.
    if (!self || _closed) co_return;
    _editable = std::move(editable);
    changed();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read a product for editing"));
  }
}

void PriceCheckProduct::changed() {
  // A running check also makes canStart false, so the key is disabled while it is busy and a
  // second check cannot be started from it.
  if (_checkButton) _checkButton->setControl(_checks.busy(), _checks.source(), checksAvailable() && !_checks.busy());
  emit stateChanged();
}

QObject* PriceCheckProduct::checkButton() const { return _checkButton; }

ProductFormView PriceCheckProduct::formView() const {
  ProductFormView view;
  view.title = kTitle;
  view.chip = chip();
  // Good when something was found, neutral before the first check and while one runs, and warn
  // when a check ended without a find.
  view.chipTone = _checks.found()                      ? FormChip::good
                  : !_checks.source() || _checks.busy() ? FormChip::neutral
                                                        : FormChip::warn;
  view.saveLabel = saveLabel();
  view.canSave = canSave();
  view.error = error();
  view.name = _nameText;
  view.nameGuarded = true;
  view.nameReadOnly = !editable();
  view.barcode = barcode();
  view.barcodeHint = barcodeHint();
  view.barcodeLocked = true;
  view.plu = _pluText;
  view.pluWarning = pluWarning();
  view.byWeight = weighed();
  view.soldByChangeable = canPickSoldBy();
  view.product = editing();
  // A new category has no id yet, so the product in the view cannot carry it; its names are passed
  // beside the product instead.
  if (_staged && _staged->newCategory()) {
    view.categoryName = _staged->newCategory()->categoryName;
    view.departmentName = _staged->newCategory()->departmentName;
  }
  view.price = _priceText;
  view.priceLabel = priceLabel();
  view.per100g = weighed();
  view.priceNote = priceNote();
  view.packNote = _input.packNote;
  if (!_input.scannedCode.isEmpty()) view.scaleCode = _input.scannedCode;
  view.stock = _stockText;
  view.unit = shown().saleUnit;
  view.applied = applied();
  view.editable = editable();
  // A staged "Sold by" empties the price, and saving then waits for a new one, so this is when the
  // form should point out what is missing.
  view.showMissing = _staged && _staged->saleUnit();
  view.departments = _departments;
  view.taxRates = _taxRates;
  view.compact = _input.keyboardUp;
  view.country = _services.country;
  return view;
}

void PriceCheckProduct::setKeyboardUp(bool up) {
  if (up == _input.keyboardUp) return;
  _input.keyboardUp = up;
  showForm();
}

void PriceCheckProduct::showForm() {
  if (!_form) return;
  // The key is taken off the form, not just disabled, when the product cannot be checked, for
  // example after it was switched to sale by weight.
  _form->setCheck(checksAvailable() ? _checkButton : nullptr);
  _form->setView(formView());
}

// The task handle is dropped at once. A QCoro coroutine starts on the call and runs on to its end
// without it, which is how the plain methods here start work they do not wait for.
void PriceCheckProduct::productEdited(const ProductEdit& edit) { auto keeping = keep(edit); }

void PriceCheckProduct::startCheck(CheckSource source) { auto checking = run(source); }

std::int64_t PriceCheckProduct::onHandMilli() const {
  // A count an earlier try recorded is what the till holds now.
  if (_countWritten) return *_countWritten;
  const Product& product = _input.product;
  // Counts are turned into thousandths to match typed stock: 3 items on hand give 3000. A weighed
  // product without onHandMilli falls back to the same sum.
  if (product.saleUnit == SaleUnit::each) return product.onHand.value_or(0) * 1000;
  if (product.onHandMilli) return *product.onHandMilli;
  return product.onHand.value_or(0) * 1000;
}

QString PriceCheckProduct::storedPriceText() const { return priceText(_input.product, _input.product.saleUnit); }

QString PriceCheckProduct::barcodeHint() const {
  return barcode().isEmpty() ? QStringLiteral("Scan a barcode") : QString();
}

Product PriceCheckProduct::shown() const { return _staged ? _staged->product() : _input.product; }

EditableProduct PriceCheckProduct::editing() const {
  if (_staged) return _staged->editing();
  // Before editing starts, the flags come from the read made in start(). Until that has answered,
  // VAT and age are both taken to follow the category.
  return EditableProduct{_input.product, _editable ? _editable->vatFollowsCategory : true,
                         _editable ? _editable->ageFollowsCategory : true};
}

bool PriceCheckProduct::canPickSoldBy() const {
  const SaleUnit unit = _input.product.saleUnit;
  // soldPicked() can only choose between these two units, so a product sold in some other unit
  // could not be switched back; it is not offered the choice.
  return editable() && (unit == SaleUnit::each || unit == SaleUnit::kg);
}

QString PriceCheckProduct::soldBy() const {
  return shown().saleUnit == SaleUnit::each ? QStringLiteral("By the item") : QStringLiteral("By weight");
}

QString PriceCheckProduct::vat() const {
  const Product now = shown();
  return vatShort(rateOf(now, _taxRates), now.vatRate);
}

QString PriceCheckProduct::category() const {
  // The staged product still has its old departmentId while a new category is staged, so the new
  // name has to be looked for first.
  if (_staged && _staged->newCategory()) return _staged->newCategory()->categoryName;
  const Department* category = departmentWithId(shown().departmentId);
  return category ? category->name : QString();
}

QString PriceCheckProduct::idCheck() const {
  const Product now = shown();
  return ageText(ownAge(now), now.bornBan);
}

QString PriceCheckProduct::priceLabel() const {
  return weighed() ? QStringLiteral("Price per 100g") : QStringLiteral("Selling price");
}

QString PriceCheckProduct::priceNote() const {
  // With a changed unit the old price is for another quantity and would mislead as a note, so this
  // case comes before the others. Without a staged price the note tells when the price last
  // changed, and a stored price of 0 gives no "Was".
  if (_staged && _staged->saleUnit()) return {};
  if (!_staged || !_staged->pricePence()) return lastChangedWords(_input.product).value_or(QString());
  const std::int64_t stored = _input.product.pricePence.value_or(0);
  if (stored == 0) return {};
  return QStringLiteral("Was ") + formatPence(stored);
}

std::optional<PluHolder> PriceCheckProduct::pluClash() const {
  if (!_staged || !_staged->pluCode()) return std::nullopt;
  // _holders is filled by readHolders() after editing has started, so a clash can show up some
  // time after the PLU was typed.
  return PluRules::clash(*_staged->pluCode(), _holders, _input.product.id);
}

QString PriceCheckProduct::pluWarning() const {
  const std::optional<PluHolder> holder = pluClash();
  if (!holder) return {};
  // The two wordings match canSave(): a PLU held by a kit blocks the save, while one held by a
  // product only warns.
  if (holder->isKit) return QStringLiteral("Used by ") + holder->name + QStringLiteral(". Use another PLU.");
  return QStringLiteral("Used by ") + holder->name + QStringLiteral(". Saving will give it a new PLU.");
}

bool PriceCheckProduct::canSave() const {
  if (!editable() || !_staged || !_staged->changed() || _saving) return false;
  // The kit test is repeated here rather than left to the warning, because saveAndClose() relies
  // on canSave() alone for it.
  if (const std::optional<PluHolder> holder = pluClash(); holder && holder->isKit) return false;
  // sold() drops the staged price together with the old unit, so a new unit cannot be saved until
  // a price for it has been typed.
  return !(_staged->saleUnit() && !_staged->pricePence());
}

QString PriceCheckProduct::saveLabel() const { return _saving ? kSaving : kSaveAndClose; }

bool PriceCheckProduct::checksAvailable() const {
  // The unit tested is the staged one, not the stored one: switching to weight hides the checks
  // and their results, and switching back brings them out again.
  return _services.lookups && _services.onlinePriceCheck.onlinePriceCheck() && shown().saleUnit == SaleUnit::each &&
         canCheckOnline(_input.product.barcode);
}

QString PriceCheckProduct::chip() const { return _checks.chip().value_or(QString()); }

QString PriceCheckProduct::chipTone() const {
  if (_checks.found()) return QStringLiteral("good");
  if (!_checks.source() || _checks.busy()) return QStringLiteral("neutral");
  return QStringLiteral("warn");
}

QStringList PriceCheckProduct::applied() const {
  QStringList out;
  // The marks need a check to have been run, but StagedEdit does not record where a value came
  // from, so after a check a name typed by hand is marked as well.
  if (!_staged || !checksAvailable() || !_checks.source()) return out;
  if (_staged->name()) out << QStringLiteral("name");
  if (_staged->categoryId() || _staged->newCategory())
    out << QStringLiteral("department") << QStringLiteral("category");
  if (_staged->idCheck()) out << QStringLiteral("id");
  return out;
}

// The pointer leads into _departments and dangles once the watch replaces that list, so it must
// not be kept across a co_await.
const Department* PriceCheckProduct::departmentWithId(const QString& id) const {
  for (const Department& department : _departments) {
    if (department.id == id) return &department;
  }
  return nullptr;
}

// Builds the column of stored values. A cell counts as used while the form still shows the stored
// value, and as worth taking once it does not.
std::optional<BothColumn> PriceCheckProduct::mine() const {
  const Product& stored = _input.product;
  const Product now = shown();
  BothColumn column;
  column.side = kMineSide;
  column.title = QStringLiteral("Yours");
  auto cell = [](QString text, bool used, BothRow row) {
    BothCell out;
    out.text = std::move(text);
    out.used = used;
    out.counts = true;
    out.worth = !used;
    // Having a take is what makes the cell tappable. The take itself is not carried out for this
    // column: takeResultCell() handles its taps by row key.
    out.take = TakeRule{row};
    return out;
  };
  column.cells[static_cast<int>(BothRow::name)] =
      cell(stored.displayName(), nameKey(_nameText) == nameKey(stored.displayName()), BothRow::name);
  if (const Department* category = departmentWithId(stored.departmentId)) {
    // Staging a new category leaves departmentId at its stored value, so comparing ids alone would
    // still call the old category used.
    const bool used = now.departmentId == stored.departmentId && !(_staged && _staged->newCategory());
    column.cells[static_cast<int>(BothRow::category)] = cell(category->name, used, BothRow::category);
  }
  // The price row is left out without a stored price, and also while another unit is staged, since
  // the two prices could not be compared.
  if (stored.pricePence.value_or(0) != 0 && now.saleUnit == stored.saleUnit) {
    column.cells[static_cast<int>(BothRow::price)] =
        cell(formatPence(*stored.pricePence), pence(_priceText) == stored.pricePence, BothRow::price);
  }
  column.cells[static_cast<int>(BothRow::vat)] =
      cell(vatShort(rateOf(stored, _taxRates), stored.vatRate),
           now.vatRate == stored.vatRate && now.taxRateId == stored.taxRateId, BothRow::vat);
  column.cells[static_cast<int>(BothRow::idCheck)] =
      cell(ageText(ownAge(stored), stored.bornBan), ownAge(now) == ownAge(stored) && now.bornBan == stored.bornBan,
           BothRow::idCheck);
  return column;
}

std::optional<CheckBothResults> PriceCheckProduct::panel() const {
  // Until a first check has been started there is no grid at all, not an empty one.
  if (!checksAvailable() || !_checks.source()) return std::nullopt;
  auto* self = const_cast<PriceCheckProduct*>(this);
  const Product now = shown();
  QList<BothColumn> columns;
  for (const QString& side : _checks.asked()) {
    const std::optional<OnlinePrice> answer = _checks.answerOf(side);
    const FoundOnline* details = answer ? answer->details.get() : nullptr;
    ColumnInput input;
    input.side = side;
    input.answer = answer;
    input.busy = _checks.busyIn(side);
    input.ourCategoryId = now.departmentId;
    // The name and price compared are the texts in the boxes, so the grid follows typing directly.
    input.ourName = _nameText;
    input.ourPence = pence(_priceText);
    input.departments = _departments;
    input.rules = ruleCells(details, now, _departments, _taxRates);
    input.priceWanted = now.saleUnit == SaleUnit::each;
    input.canUse = editable();
    columns << bothColumn(input);
    // A category the shop lacks can be made on save: the online column offers it.
    if (side == kOnlineSide && details && !details->categoryId && !shopCategoryFor(details, _departments)) {
      std::optional<BothCell>& cell = columns.last().cells[static_cast<int>(BothRow::category)];
      const QString wanted = details->categoryName.value_or(QString()).trimmed();
      if (cell && !wanted.isEmpty()) {
        cell->used =
            _staged && _staged->newCategory() && nameKey(_staged->newCategory()->categoryName) == nameKey(wanted);
        // A tap on this cell comes back through takeRule(), which hands the category row to
        // applyInto(); with no category id in the answer, that stages a new category.
        if (editable()) cell->take = TakeRule{BothRow::category};
      }
    }
  }
  return CheckBothResults::of(columns, self->_checks.shownRuleRows(), mine());
}

QVariantMap PriceCheckProduct::results() const { return resultsForView(panel()); }

void PriceCheckProduct::showName() {
  // Replaces the raw text in the box with the name that would be saved, so it is meant for after a
  // taken value, not for use while staff type.
  _nameText = shown().displayName();
  emit textsChanged();
}

void PriceCheckProduct::setName(const QString& text) {
  _nameText = text;
  // Only the trimmed name is staged; the box keeps the text as typed. Calling showName() here
  // would remove a blank just typed between two words.
  if (_staged) _staged->typeName(text);
  emit textsChanged();
  changed();
}

void PriceCheckProduct::setPrice(const QString& text) {
  // Digits with implied decimals, as the price pad keys them: at most six.
  QString digits;
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') digits += c;
  }
  while (digits.size() > 1 && digits.startsWith(u'0')) digits.remove(0, 1);
  // The loop above leaves one digit standing, so "000" arrives here as "0" and ends as an empty
  // box, which stages no price.
  if (digits == u"0") digits.clear();
  // Leading zeros are already gone, so "0000199" counts as three digits. A seventh real digit
  // leaves the box as it was, and the line below then stages the old price again.
  if (digits.size() <= 6) _priceText = weighed() ? per100gFromDigits(digits) : moneyFromDigits(digits);
  if (_staged) _staged->typePrice(pence(_priceText));
  emit textsChanged();
  changed();
}

void PriceCheckProduct::setStock(const QString& text) {
  _stockText = text;
  // The comparison is with onHandMilli() and not with the input, because an earlier save that
  // failed late may already have recorded a count.
  if (_staged) _staged->keepStock(keyedMilli(text), onHandMilli());
  emit textsChanged();
  changed();
}

void PriceCheckProduct::setPlu(const QString& text) {
  _pluText = text;
  if (_staged) _staged->typePlu(text);
  emit textsChanged();
  changed();
}

// Gets the card ready for editing and tells whether it is. It returns true at once when an
// approver and a staged edit are there; otherwise it asks for approval and then reads the product.
// Only one such request runs at a time: a second call meanwhile gets false, and the change it was
// made for is dropped.
QCoro::Task<bool> PriceCheckProduct::ensure() {
  if (_saving) co_return false;
  if (_approver && _staged) co_return true;
  if (_opening) co_return false;
  _opening = true;
  changed();
  QPointer<PriceCheckProduct> self(this);
  bool allowed = false;
  try {
    // The approver is kept when the read below fails or finds nothing, so the next try reads the
    // product again without asking for approval twice.
    if (!_approver) {
      auto asking = _services.till.approveEditProduct();
      std::optional<StaffMember> approver = co_await asking;
      if (!self) co_return false;
      if (approver && !_closed) _approver = std::move(approver);
    }
    if (_approver && !_closed && !_staged) {
      auto reading = _services.catalogue.productForEdit(_input.product.id);
      std::optional<EditableProduct> editable = co_await reading;
      if (!self) co_return false;
      if (!_closed) {
        if (!editable) {
          _services.till.toast(kCantChange, ToastKind::warning);
        } else {
          // The staged edit starts from the product just read, so later comparisons are with what
          // is stored now and not with the older copy in _input.
          _staged.emplace(std::move(*editable));
          // Runs on its own, so editing can begin before the PLU holders are known.
          auto holders = readHolders();
        }
      }
    }
    allowed = _approver && _staged && !_closed;
  } catch (...) {
    _services.till.toast(
        describeError(std::current_exception(), currentStack(), QStringLiteral("edit product from product check")),
        ToastKind::error);
  }
  if (!self) co_return false;
  // Reached after a failure too, since the handler above does not throw on. If _opening stayed
  // set, every later attempt to start editing would be refused.
  _opening = false;
  changed();
  co_return allowed;
}

void PriceCheckProduct::beginEdit() { auto asking = ensure(); }

QCoro::Task<> PriceCheckProduct::readHolders() {
  QPointer<PriceCheckProduct> self(this);
  try {
    auto reading = _services.catalogue.pluHolders();
    QList<PluHolder> holders = co_await reading;
    if (!self || _closed) co_return;
    _holders = std::move(holders);
    changed();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read product codes for product check"));
  }
}

// The common path for taken values: get ready through ensure(), let the action alter the staged
// edit, then refresh the name and the form. The action can run long after the caller has returned,
// so its lambda must capture values and not references to the caller's arguments.
QCoro::Task<bool> PriceCheckProduct::change(std::function<void(StagedEdit&)> action) {
  QPointer<PriceCheckProduct> self(this);
  auto asking = ensure();
  const bool allowed = co_await asking;
  if (!self || !allowed || _closed || !_staged) co_return false;
  action(*_staged);
  showName();
  changed();
  co_return true;
}

QCoro::Task<> PriceCheckProduct::keep(ProductEdit edit) {
  auto changing = change([edit](StagedEdit& staged) { staged.keep(edit); });
  co_await changing;
}

QCoro::Task<> PriceCheckProduct::soldPicked(bool byWeight) {
  QPointer<PriceCheckProduct> self(this);
  auto asking = ensure();
  const bool allowed = co_await asking;
  if (!self || !allowed || _closed || !_staged) co_return;
  const SaleUnit unit = byWeight ? SaleUnit::kg : SaleUnit::each;
  const SaleUnit stored = _input.product.saleUnit;
  // Compares with the unit now shown, staged or stored. Picking the same one again must not reach
  // sold(), which would drop a price and count already typed.
  if (unit == _staged->saleUnit().value_or(stored)) co_return;
  _staged->sold(unit);
  // Going back to the stored unit brings its price back. Any other unit starts with an empty box,
  // and canSave() stays false until it is filled.
  _priceText = unit == stored ? storedPriceText() : QString();
  // sold() has dropped a typed count, so the box goes back to the stock on hand, written the way
  // the new unit needs.
  _stockText = unit == SaleUnit::each ? QString::number(_input.product.onHand.value_or(0))
                                      : formatMilli(onHandMilli(), decimalsOf(unit));
  emit textsChanged();
  changed();
}

void PriceCheckProduct::pickSoldBy(bool byWeight) { auto picking = soldPicked(byWeight); }

QCoro::Task<> PriceCheckProduct::saveAndClose() {
  // The price pad's "Save" reaches here too: it saves only what the grey key
  // would, never a kit's PLU or a new "Sold by" without its price.
  if (!canSave() || !_approver || _opening) co_return;
  QPointer<PriceCheckProduct> self(this);
  // Set before the first wait: it makes canSave() and ensure() return false, so neither a second
  // save nor a new taken value gets in while this one runs.
  _saving = true;
  _error.reset();
  changed();
  const Product& stored = _input.product;
  const StaffMember approver = *_approver;

  std::optional<QString> categoryId;
  if (const std::optional<NewCategory> wanted = _staged->newCategory()) {
    // A category made by an earlier try that failed later is reused when both its names are the
    // same, so trying again does not make it a second time.
    if (_madeCategory && _madeCategory->first == *wanted) {
      categoryId = _madeCategory->second;
    } else {
      bool made = false;
      try {
        // Thrown inside the try on purpose: the handler below reports it, and staff see the same
        // message as for any other failure to make the category.
        if (!stored.barcode || stored.barcode->isEmpty()) {
          throw std::runtime_error("a category is made for a barcode, and the product has none");
        }
        auto making =
            _services.shared.makeCategory(*stored.barcode, approver.id, wanted->categoryName, wanted->departmentName);
        QString id = co_await making;
        _madeCategory = std::pair(*wanted, id);
        categoryId = std::move(id);
        made = true;
      } catch (...) {
        reportError(std::current_exception(), currentStack(), QStringLiteral("make a category from product check"));
      }
      if (!self) co_return;
      // Nothing of the product has been written at this point, and the staged edit is untouched,
      // so staff can simply try again.
      if (!made) {
        _error = kCantAddCategory;
        _saving = false;
        changed();
        co_return;
      }
    }
  }

  // Everything the writes need is copied first: the dialog may close while
  // they run, and what was started is still finished.
  const PriceCheckProductServices services = _services;
  const std::optional<ProductEdit> edit = _staged->editWith(categoryId);
  const std::optional<std::int64_t> counted = _staged->countedMilli();
  const SaleUnit unit = _staged->saleUnit().value_or(stored.saleUnit);
  // The line is built even without a count, with 0 in its place, but it is sent only when
  // `counted` has a value.
  const CountLine line =
      CountLine::keyed(counted.value_or(0), onHandMilli(), stored.displayName(), stored.id, unit != SaleUnit::each);
  const QString productId = stored.id;
  try {
    if (edit && !edit->isEmpty()) {
      // The approver and the member signed in at the till are passed separately, as they can be
      // two people.
      const std::optional<StaffMember> signedIn = services.till.signedIn();
      auto editing = services.catalogue.editProduct(*edit, approver.id,
                                                    signedIn ? std::optional<QString>(signedIn->id) : std::nullopt);
      co_await editing;
      // Should a later step fail, the card compares with what is stored now.
      if (self && _staged) _staged->written(*edit);
      // Stays true over later tries. If the price was written but the count failed, the next try
      // has no price left in its edit, yet productSaved() must still report one.
      if (self && edit->pricePence) _priceWritten = true;
    }
    if (counted) {
      auto counting = services.stock.submitCount({line}, approver.id);
      co_await counting;
      if (self) {
        // From here on onHandMilli() returns this count. The keepStock() call below then compares
        // the count with itself, which empties the staged one, so a retry does not submit it
        // again.
        _countWritten = counted;
        if (_staged) _staged->keepStock(counted, *counted);
      }
    }
    // The product is read back even when only a count was written, so the till and the host get
    // the stored state and not the staged one. A product that is gone counts as not saved.
    auto reading = services.catalogue.productById(productId);
    const std::optional<Product> saved = co_await reading;
    if (!saved) throw StaffMessageException(kNotSaved);
    // Told through the copied services before the card is tested, so the till hears of the write
    // even when the card was closed meanwhile.
    services.till.editableChanged(productId);
    if (!self || _closed) co_return;
    services.till.productSaved(*saved, _priceWritten);
    _host.productSaved(*saved);
  } catch (...) {
    const QString words = describeError(std::current_exception(), currentStack(),
                                        QStringLiteral("save a product from price check"), kNotSaved);
    if (self && !_closed) _error = words;
  }
  // Tested again because the host may have closed or deleted the card in productSaved().
  if (!self || _closed) co_return;
  _saving = false;
  changed();
}

void PriceCheckProduct::save() { auto saving = saveAndClose(); }

void PriceCheckProduct::close() {
  if (_closed) return;
  // Set before the host is told, so a second close(), even one made from within closeCheck(), does
  // nothing.
  _closed = true;
  _host.closeCheck();
}

QCoro::Task<> PriceCheckProduct::run(CheckSource source) {
  // openSide() uses the lookups without testing them, so this guard is what keeps a check from
  // starting without them.
  if (!_input.product.barcode || _input.product.barcode->isEmpty() || _checks.busy() || !_services.lookups) {
    co_return;
  }
  QPointer<PriceCheckProduct> self(this);
  _error.reset();
  changed();
  auto checking = _checks.run(source, *_input.product.barcode);
  const bool answered = co_await checking;
  // `answered` is false when no source gave an answer, and only then is an error shown; the card
  // stays usable either way.
  if (!self || _closed || answered) co_return;
  _error = ProductChecks::kAllFailedWords;
  changed();
}

void PriceCheckProduct::check(const QString& source) {
  if (const std::optional<CheckSource> named = checkSourceNamed(source)) auto checking = run(*named);
}

AnswerStream<OnlinePrice> PriceCheckProduct::openSide(const QString& side, const QString& code) {
  // Any side other than online is sent to the community lookup.
  return side == kOnlineSide ? _services.lookups->online(code) : _services.lookups->community(code);
}

bool PriceCheckProduct::stillShows(const QString& code) const { return !_closed && _input.product.barcode == code; }

void PriceCheckProduct::checkStateChanged() { changed(); }

void PriceCheckProduct::answerKept(const std::optional<OnlinePrice>&) { changed(); }

// --- Taking details ---

void PriceCheckProduct::takeNameInto(StagedEdit& staged, const QString& name) const {
  // A name that has the same key as the stored one is treated as a return to it, so a mere variant
  // in spelling does not become an edit.
  if (nameKey(name) == nameKey(_input.product.displayName())) {
    staged.dropName();
    return;
  }
  ProductEdit edit;
  edit.productId = _input.product.id;
  edit.name = name;
  staged.keep(edit);
}

void PriceCheckProduct::takeCategoryInto(StagedEdit& staged, const Department& category) const {
  // keep() clears a new category only when the edit has a departmentId. Should categoryChoice()
  // give no edit, the new category would otherwise stay staged.
  if (staged.newCategory()) staged.dropCategory();
  if (const std::optional<ProductEdit> edit = categoryChoice(staged.editing(), category, _taxRates)) {
    staged.keep(*edit);
  }
  // keep() stages any category id it is given, even the stored one, so choosing the product's own
  // category is turned back into no change here.
  if (staged.categoryId() == _input.product.departmentId) staged.dropCategory();
}

void PriceCheckProduct::usePriceInto(StagedEdit& staged, std::int64_t pricePence) {
  const std::optional<QString> text = takenPriceText(pricePence);
  // A price without a text for the box is refused whole, so the box and the staged price cannot
  // differ.
  if (!text) return;
  _priceText = *text;
  staged.typePrice(pricePence);
  emit textsChanged();
}

void PriceCheckProduct::applyInto(StagedEdit& staged, BothRow detail, const FoundOnline& details,
                                  bool newCategory) const {
  switch (detail) {
    case BothRow::name:
      takeNameInto(staged, onlineName(details));
      return;
    case BothRow::category: {
      // An answer with a category id can only lead to an existing category; if the shop's list
      // lacks that id, nothing is staged. `newCategory` skips this and goes by the names.
      if (details.categoryId && !newCategory) {
        if (const Department* category = departmentWithId(*details.categoryId)) takeCategoryInto(staged, *category);
        return;
      }
      const QString name = details.categoryName.value_or(QString()).trimmed();
      if (name.isEmpty()) return;
      staged.keepNewCategory(NewCategory{name, details.departmentName.value_or(QString()).trimmed()});
      // The new category's age is staged only when it holds against the product; otherwise the
      // rule in force is left alone. It is marked as following the category, so keepMyCategory()
      // drops it again together with the category.
      if (categoryCheckHolds(details.minAge, false, _input.product)) {
        ProductEdit edit;
        edit.productId = _input.product.id;
        edit.age = AgeRule{false, true, details.minAge};
        staged.keep(edit);
      }
      return;
    }
    case BothRow::vat:
      if (const std::optional<ProductEdit> edit = vatFrom(details, staged.editing(), _departments, _taxRates)) {
        staged.keep(*edit);
      }
      return;
    case BothRow::idCheck:
      if (const std::optional<ProductEdit> edit = idCheckFrom(details, staged.editing(), _departments)) {
        staged.keep(*edit);
      }
      return;
    // The price is not part of these details; it is taken through usePriceInto().
    case BothRow::price:
      return;
  }
}

// Takes everything useful in one answer, in an order that matters: the category goes before VAT
// and the ID check, because both are worked out from staged.editing(), which by then includes that
// category.
void PriceCheckProduct::useAllInto(StagedEdit& staged, const QString& side, const OnlinePrice& answer) {
  const FoundOnline* details = answer.details.get();
  // Copied before anything is taken, as the age comparison further down needs the rule that
  // applied until now.
  const Product before = staged.product();

  QString name;
  if (answer.checkerName) {
    name = *answer.checkerName;
  } else if (details) {
    name = details->name.trimmed();
  }
  const QString shownKey = nameKey(before.displayName());
  // Without a checker's name, the name that a tap on the name cell would have staged also counts
  // as already there, so it is not replaced by the plain one.
  const bool hasIt =
      shownKey == nameKey(name) || (!answer.checkerName && details && shownKey == nameKey(onlineName(*details)));
  if (!name.isEmpty() && !hasIt) takeNameInto(staged, name);

  if (details) {
    if (const std::optional<Department> category = shopCategoryFor(details, _departments)) {
      takeCategoryInto(staged, *category);
    } else if (!details->categoryId && side == kOnlineSide) {
      applyInto(staged, BothRow::category, *details, true);
    }
    if (details->vatRate) applyInto(staged, BothRow::vat, *details, false);
    // Only a stricter age is taken: 18 is applied over 16, while a missing age counts as 0 and
    // never lowers the rule.
    if (details->minAge.value_or(0) > ownAge(staged.product()).value_or(0)) {
      applyInto(staged, BothRow::idCheck, *details, false);
    }
    // A new category may ask for less than the product did: it keeps its rule.
    const EditableProduct now = staged.editing();
    // If the product asked for 18 and the category just taken brings 16, then 16 < 18 and the
    // earlier 18 is staged again, along with its bornBan.
    if (ownAge(now.product).value_or(0) < ownAge(before).value_or(0)) {
      if (const std::optional<ProductEdit> edit =
              idCheckChoice(now, ownAge(before), departmentWithId(now.product.departmentId), before.bornBan)) {
        staged.keep(*edit);
      }
    }
  }

  // The answer's price is taken only for goods sold by the item.
  if (answer.hasRatedPrice() && staged.product().saleUnit == SaleUnit::each) usePriceInto(staged, *answer.rrpPence);
}

void PriceCheckProduct::takeName(const QString& name) {
  auto taking = change([this, name](StagedEdit& staged) { takeNameInto(staged, name); });
}

void PriceCheckProduct::takeCategory(const Department& category) {
  // The category is captured by value, since the reference passed in may be gone by the time
  // approval has been given.
  auto taking = change([this, category](StagedEdit& staged) { takeCategoryInto(staged, category); });
}

void PriceCheckProduct::takePrice(std::int64_t pricePence) {
  auto taking = change([this, pricePence](StagedEdit& staged) { usePriceInto(staged, pricePence); });
}

void PriceCheckProduct::takeRule(const QString& side, BothRow row) {
  auto taking = change([this, side, row](StagedEdit& staged) {
    // Looked up when the action runs, so after a wait for approval the answer used is the current
    // one.
    const std::optional<OnlinePrice> answer = _checks.answerOf(side);
    if (answer && answer->details) applyInto(staged, row, *answer->details, false);
  });
}

void PriceCheckProduct::takeAll(const QString& side) {
  auto taking = change([this, side](StagedEdit& staged) {
    if (const std::optional<OnlinePrice> answer = _checks.answerOf(side)) useAllInto(staged, side, *answer);
  });
}

QCoro::Task<> PriceCheckProduct::takeResultCell(QString side, QString rowKey) {
  if (side != kMineSide) {
    // The grid is built anew for the tap, so the cell is judged by the current state and not by
    // what was last drawn.
    takeCell(panel(), side, rowKey, *this);
    co_return;
  }
  // The product's own values go back only once editing has started.
  if (!_staged || !editable()) co_return;
  if (rowKey == keyOf(BothRow::name)) {
    _staged->dropName();
  } else if (rowKey == keyOf(BothRow::category)) {
    _staged->keepMyCategory();
  } else if (rowKey == keyOf(BothRow::price)) {
    // Going through usePriceInto() refreshes the box too. With no other unit staged, typePrice()
    // sees the stored price and empties the staged one.
    if (_input.product.pricePence) usePriceInto(*_staged, *_input.product.pricePence);
  } else if (rowKey == keyOf(BothRow::vat)) {
    _staged->keepMyVat();
  } else if (rowKey == keyOf(BothRow::idCheck)) {
    _staged->keepMyIdCheck();
  }
  showName();
  changed();
}

void PriceCheckProduct::takeResult(const QString& side, const QString& rowKey) {
  auto taking = takeResultCell(side, rowKey);
}

QCoro::Task<> PriceCheckProduct::useAllFrom(QString side) {
  // Copied at the tap, unlike in takeAll(), so a newer answer that arrives during the approval
  // does not change what is taken.
  const std::optional<OnlinePrice> answer = _checks.answerOf(side);
  if (!answer || !editable()) co_return;
  auto changing = change([this, side, answer](StagedEdit& staged) { useAllInto(staged, side, *answer); });
  co_await changing;
}

void PriceCheckProduct::useAll(const QString& side) { auto using_ = useAllFrom(side); }

PriceCheckProduct* makePriceCheckProduct(PriceCheckProductInput input, PriceCheckProductServices services,
                                         PriceCheckProductHost& host, QObject* parent) {
  auto* card = new PriceCheckProduct(std::move(input), services, host, parent);
  // start() runs up to its first wait before this returns, so both watches are already set up on
  // the card that the caller receives.
  auto starting = card->start();
  return card;
}
