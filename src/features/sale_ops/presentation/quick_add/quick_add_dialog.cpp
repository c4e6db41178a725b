/*
 * Runs the dialog that adds a product, from keyed fields to saved record. The controller holds the
 * fields itself; its setters change them and emit signals that lead to showForm, which rebuilds
 * the complete form view. Lookup answers reach the same fields through fillEmpty, the take methods
 * and keep. preview() turns the fields into a product, which the form displays and add() copies
 * into the draft it saves. showQuickAddDialog creates the controller, starts the PLU read and
 * waits for closed(), which finish() emits once, with the result already stored.
 */
#include "features/sale_ops/presentation/quick_add/quick_add_dialog.h"

#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <exception>

#include <qcoro/qcorosignal.h>

#include "features/product_check/domain/category_choices.h"
#include "features/product_check/domain/check_rules.h"
#include "features/product_check/domain/new_plu.h"
#include "features/product_check/domain/product_form_rules.h"
#include "features/product_check/presentation/check_results_view.h"
#include "features/sale/domain/scanned_labels.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/ids.h"
#include "keelson/widgets/dialog_opening.h"

namespace {

// Eight to fourteen digits and nothing else: 12345678 passes, 1234567 does not. Being static, the
// pattern is built once.
const QRegularExpression& barcodeShape() {
  static const QRegularExpression shape(QStringLiteral("^\\d{8,14}$"));
  return shape;
}

// Drops everything but 0 to 9, the decimal point included, so "1.50" becomes "150" and money text
// reads as pence.
QString digitsOf(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  }
  return digits;
}

}  // namespace

QuickAddDialogController::QuickAddDialogController(QuickAddRequest request, QuickAddServices services, QObject* parent)
    : QObject(parent),
      _request(std::move(request)),
      _services(std::move(services)),
      _barcode(_request.label ? _request.label->code : _request.barcode.value_or(QString())),
      _name(_request.name.value_or(QString())) {
  // A label's item code fills the PLU box from the start. It passes through a number first, so
  // leading zeros are gone before PluRules::show formats it.
  if (_request.label) {
    const std::optional<std::int64_t> number = PluRules::numberOf(_request.label->itemCode);
    if (number) _pluText = PluRules::show(QString::number(*number));
  }
  // Created before showForm first runs, because showForm hands this button to the form.
  _checkButton = new CheckButton(_services.defaultCheck.get(), *this, this);
  // The check key follows the barcode, the checks running and saving.
  for (auto cause : {&QuickAddDialogController::barcodeChanged, &QuickAddDialogController::checksChanged,
                     &QuickAddDialogController::statusChanged}) {
    // Connected ahead of showForm: Qt calls slots in the order they were connected, so for a
    // shared signal the button is up to date before the form is rebuilt.
    connect(this, cause, this, &QuickAddDialogController::syncCheckButton);
  }
  syncCheckButton();
  _form = new ProductFormController(*this, this);
  // The form shows whatever changed; it keeps nothing of its own.
  for (auto cause : {&QuickAddDialogController::barcodeChanged, &QuickAddDialogController::nameChanged,
                     &QuickAddDialogController::pluChanged, &QuickAddDialogController::priceChanged,
                     &QuickAddDialogController::categoryChanged, &QuickAddDialogController::checksChanged,
                     &QuickAddDialogController::statusChanged}) {
    connect(this, cause, this, &QuickAddDialogController::showForm);
  }
  showForm();
  // The watches start last because each list that arrives leads through the signals to showForm,
  // which needs _form. A new list replaces the old one whole, so pointers taken from category() do
  // not outlive it.
  _departmentWatch = _services.catalogue.watchDepartments(
      [this](const QList<Department>& list) {
        _departments = list;
        emit categoryChanged();
        edited();
      },
      [](const std::exception_ptr& error) { reportError(error, currentStack(), QStringLiteral("watchDepartments")); });
  _taxRateWatch = _services.catalogue.watchTaxRates(
      [this](const QList<TaxRate>& list) {
        _taxRates = list;
        emit categoryChanged();
        edited();
      },
      [](const std::exception_ptr& error) { reportError(error, currentStack(), QStringLiteral("watchTaxRates")); });
}

// The common end of most setters. Save state, hint and check panel each draw on several fields, so
// they are announced together after the setter's own signal.
void QuickAddDialogController::edited() {
  emit statusChanged();
  emit checksChanged();
}

QuickAddDialogController::~QuickAddDialogController() { *_alive = false; }

// Empty for a label, so a labelled product is neither checked by barcode nor saved with one.
// Otherwise it is the keyed text without outer spaces and without its add-on.
QString QuickAddDialogController::code() const {
  if (_request.label) return {};
  const QString trimmed = _barcode.trimmed();
  return trimmed.isEmpty() ? trimmed : withoutAddOn(trimmed);
}

// No digits, zero and a number too large for 64 bits all give nothing, so callers see either a
// price of at least one penny or none.
std::optional<std::int64_t> QuickAddDialogController::pence() const {
  const QString digits = digitsOf(_price);
  if (digits.isEmpty()) return std::nullopt;
  bool ok = false;
  const std::int64_t value = digits.toLongLong(&ok);
  if (!ok || value < 1) return std::nullopt;
  return value;
}

// A price keyed for a labelled pack is turned into a price per kilogram: 199 pence for 350 g is
// 199 * 1000 / 350 = 568.57, rounded to 569. A weight of zero or less gives no price, which also
// avoids dividing by zero. Other prices pass through unchanged.
std::optional<std::int64_t> QuickAddDialogController::perKgPence() const {
  const std::optional<std::int64_t> given = pence();
  if (!given || !packPrice()) return given;
  const int grams = _request.label->value;
  if (grams <= 0) return std::nullopt;
  return std::llround(static_cast<double>(*given) * 1000.0 / grams);
}

// A valid PLU in the box wins, then the label's item code, then none. An invalid entry therefore
// falls back to the label's code instead of clearing it. Going through a number leaves no leading
// zeros in the saved text.
std::optional<QString> QuickAddDialogController::savedPlu() const {
  if (const std::optional<std::int64_t> typed = PluRules::numberOf(_pluText); typed && PluRules::isValid(_pluText)) {
    return QString::number(*typed);
  }
  if (_request.label) {
    const std::optional<std::int64_t> number = PluRules::numberOf(_request.label->itemCode);
    if (number) return QString::number(*number);
  }
  return std::nullopt;
}

// The label is tested by itself because code() is empty for one, so readScaleLabel would have
// nothing to read.
bool QuickAddDialogController::pluEditable() const {
  return !_saving && (_request.label || readScaleLabel(code()).has_value());
}

// Null when nothing is chosen, and also when the chosen id is not in the current list. The pointer
// leads into _departments, so use it before that list can be replaced.
const Department* QuickAddDialogController::category() const {
  if (!_categoryId) return nullptr;
  for (const Department& department : _departments) {
    if (department.id == *_categoryId) return &department;
  }
  return nullptr;
}

// Compares with the holders read by start(), so a code taken after that read is not noticed here.
std::optional<PluHolder> QuickAddDialogController::clash() const {
  const std::optional<QString> plu = savedPlu();
  if (!plu) return std::nullopt;
  return PluRules::clash(*plu, _holders);
}

// The price may be missing only where priceOptional() allows it. A PLU that clashes with another
// holder blocks saving, so staff have to change it first.
bool QuickAddDialogController::ready() const {
  return !_name.trimmed().isEmpty() && category() && (perKgPence() || priceOptional()) && !clash();
}

// One row with a parent is enough to make the shop nested. Tags don't count, even with a parent.
bool QuickAddDialogController::hasCategoryRows() const {
  return std::any_of(_departments.begin(), _departments.end(),
                     [](const Department& d) { return !d.isTag && d.parentId.has_value(); });
}

QVariantList QuickAddDialogController::categories() const {
  // A shop of departments and their categories offers the categories; a flat
  // shop offers its departments themselves.
  const bool nested = hasCategoryRows();
  QVariantList items;
  for (const Department& department : _departments) {
    if (department.isTag || (nested && !department.parentId)) continue;
    // The filter names a department, so it is compared with the category's parent. A flat shop has
    // no such parents to compare and ignores the filter.
    if (nested && _departmentFilter && department.parentId != _departmentFilter) continue;
    items << QVariantMap{{QStringLiteral("value"), department.id}, {QStringLiteral("label"), department.name}};
  }
  return items;
}

// A filter staff picked wins over the parent of the chosen category, so the box can name a
// different department from the category's own. Without either it is empty.
QString QuickAddDialogController::departmentId() const {
  if (_departmentFilter) return *_departmentFilter;
  const Department* chosen = category();
  return chosen && chosen->parentId ? *chosen->parentId : QString();
}

// Zero is treated like an empty box, so add() records no first count for it.
std::optional<std::int64_t> QuickAddDialogController::stockMilli() const {
  const std::optional<std::int64_t> milli = keyedMilli(_stock);
  if (!milli || *milli <= 0) return std::nullopt;
  return milli;
}

// A pack names its own weight: 999 is shown as "999 g", while 1000 and above go through
// formatQuantity as kilograms.
QString QuickAddDialogController::priceLabel() const {
  if (packPrice()) {
    const int grams = _request.label->value;
    const QString weight =
        grams > 999 ? formatQuantity(SaleUnit::kg, grams) : QString::number(grams) + QStringLiteral(" g");
    return QStringLiteral("Price for ") + weight;
  }
  return _weighed ? QStringLiteral("Price per 100g") : QStringLiteral("Selling price");
}

namespace {

// Pence per kilogram read as money per 100 g, with three decimals.
QString per100g(std::int64_t perKg) {
  const QString digits = QString::number(perKg).rightJustified(4, QLatin1Char('0'));
  return currencySymbol().trimmed() + digits.chopped(3) + QLatin1Char('.') + digits.right(3);
}

}  // namespace

// Shown only for a labelled pack, where the keyed price is for the pack and the saved one is per
// kilogram.
QString QuickAddDialogController::priceNote() const {
  const std::optional<std::int64_t> perKg = perKgPence();
  if (!packPrice() || !perKg) return {};
  return per100g(*perKg) + QStringLiteral(" per 100g");
}

QString QuickAddDialogController::vat() const {
  // Without a category preview() falls back to a rate of 20, which would look like a real answer,
  // so a dash is shown.
  if (!category()) return QStringLiteral("–");
  return QString::number(preview().vatRate) + QStringLiteral("%");
}

QString QuickAddDialogController::idCheck() const {
  if (!category()) return QStringLiteral("Set by category");
  const Product shown = preview();
  return ageText(shown.minAge, shown.bornBan);
}

QString QuickAddDialogController::idCheckSource() const {
  if (!category()) return QStringLiteral("Choose a category");
  return editing().ageFollowsCategory ? QStringLiteral("from category") : QStringLiteral("override");
}

// Names the first thing to do, category before price. An empty name or a PLU clash also blocks
// ready() but gets no hint here.
QString QuickAddDialogController::hint() const {
  if (!category()) return QStringLiteral("Choose a category");
  if (!pence() && !priceOptional()) return QStringLiteral("Enter the price");
  return {};
}

QString QuickAddDialogController::pluWarning() const {
  // A product added here never takes a PLU from its holder: staff pick another.
  return ::pluWarning(savedPlu(), _holders, /*mayMove=*/false).value_or(QString());
}

QString QuickAddDialogController::saveLabel() const {
  return _saving ? QStringLiteral("Saving…") : QStringLiteral("Save and close");
}

// The product as the fields stand now, built afresh on each call. An override goes before the
// category's own value, and the id is only a placeholder, since add() gives the draft a new one.
Product QuickAddDialogController::preview() const {
  Product product;
  product.id = QStringLiteral("quick-add");
  product.name = _name.trimmed();
  const Department* chosen = category();
  product.departmentId = chosen ? chosen->id : QString();
  product.pricePence = perKgPence();
  if (_vatOverride) {
    product.vatRate = _vatOverride->rate.value_or(20);
    product.taxRateId = _vatOverride->taxRateId;
  } else {
    product.vatRate = chosen ? chosen->vatRate : 20;
    product.taxRateId = chosen ? chosen->taxRateId : std::nullopt;
  }
  // An override replaces the category's age even when it holds none, which is how "none" lifts an
  // age limit. ageRestricted is then derived from the result, so the two cannot disagree.
  product.minAge = _ageOverride ? _ageOverride->minAge : (chosen ? chosen->minAge : std::nullopt);
  product.ageRestricted = product.minAge.has_value();
  product.bornBan = _ageOverride && _ageOverride->bornBan;
  product.saleUnit = _weighed ? SaleUnit::kg : SaleUnit::each;
  product.active = true;
  product.ranged = true;
  product.inShop = true;
  product.trackStock = true;
  product.unitsPerCase = 1;
  return product;
}

void QuickAddDialogController::clearError() {
  if (!_error) return;
  _error.reset();
}

void QuickAddDialogController::setBarcode(const QString& text) {
  if (text == _barcode) return;
  _barcode = text;
  clearError();
  // Answers about another code are no answers about this one.
  _checks.barcodeIs(code());
  emit barcodeChanged();
  // Whether the PLU may be edited depends on the barcode, so a new barcode announces the PLU as
  // well.
  emit pluChanged();
  edited();
}

void QuickAddDialogController::setName(const QString& text) {
  if (text == _name) return;
  _name = text;
  clearError();
  emit nameChanged();
  edited();
}

void QuickAddDialogController::setPrice(const QString& text) {
  // Keeps the first eight digits, so the highest price that can be keyed is 99999999 pence.
  // Comparing after the clean-up means a stray letter changes nothing and clears no error.
  const QString digits = digitsOf(text).left(8);
  if (digits == _price) return;
  _price = digits;
  clearError();
  emit priceChanged();
  edited();
}

void QuickAddDialogController::pickSoldBy(bool weighed) {
  if (weighed == _weighed) return;
  _weighed = weighed;
  // A count of items is no count of kilograms.
  _stock.clear();
  // The price label and the stock box both depend on how the product is sold, and the form redraws
  // them on this signal.
  emit priceChanged();
  edited();
}

void QuickAddDialogController::setStock(const QString& text) {
  // Up to six digits, and by weight up to three decimals too: "1.250" is accepted by weight and
  // refused for items. Both patterns accept an empty box, so the count can be cleared.
  static const QRegularExpression whole(QStringLiteral("^\\d{0,6}$"));
  static const QRegularExpression decimals(QStringLiteral("^\\d{0,6}(\\.\\d{0,3})?$"));
  // A refused change is told too, so the box shows the count kept.
  if (text == _stock || !(_weighed ? decimals : whole).match(text).hasMatch()) {
    emit priceChanged();
    return;
  }
  _stock = text;
  emit priceChanged();
}

// Narrows only the list of categories on offer; a category already chosen stays chosen. An empty
// id and kAllDepartments both remove the filter.
void QuickAddDialogController::chooseDepartment(const QString& departmentId) {
  const std::optional<QString> filter =
      departmentId.isEmpty() || departmentId == kAllDepartments ? std::nullopt : std::optional(departmentId);
  if (filter == _departmentFilter) return;
  _departmentFilter = filter;
  emit categoryChanged();
}

void QuickAddDialogController::chooseVat(const QString& code) {
  if (_saving || !category()) return;
  for (const TaxRate& rate : _taxRates) {
    if (rate.code != code) continue;
    // The override holds whole percent: a rateBp of 2000 gives 2000 / 100 = 20. The rate's id is
    // kept beside it. A code that matches no rate leaves the choice as it was.
    _vatOverride = VatChoice{false, rate.rateBp / 100, rate.id};
    clearError();
    emit categoryChanged();
    edited();
    return;
  }
}

// "rule" removes the override, so the category decides again, while "none" is itself an override
// with no age. An unknown kind returns before anything is changed or announced.
void QuickAddDialogController::chooseAge(const QString& kind) {
  if (_saving || !category()) return;
  if (kind == QLatin1String("rule")) {
    _ageOverride.reset();
  } else if (kind == QLatin1String("none")) {
    _ageOverride = AgeRule{false, false, std::nullopt};
  } else if (kind == QLatin1String("18")) {
    _ageOverride = AgeRule{false, false, 18};
  } else if (kind == QLatin1String("decline09")) {
    _ageOverride = AgeRule{true, false, 18};
  } else if (kind == QLatin1String("16")) {
    _ageOverride = AgeRule{false, false, 16};
  } else {
    return;
  }
  clearError();
  emit categoryChanged();
  edited();
}

void QuickAddDialogController::editPlu() {
  if (!pluEditable() || _pluEditing) return;
  _pluEditing = true;
  emit pluChanged();
}

// Ignored until editPlu or pluTyped has unlocked the box. Setting _pluTyped lets start() leave a
// valid keyed PLU alone when its read finishes later.
void QuickAddDialogController::setPlu(const QString& text) {
  if (!_pluEditing || text == _pluText) return;
  _pluText = text;
  _pluTyped = true;
  clearError();
  emit pluChanged();
  edited();
}

void QuickAddDialogController::chooseCategory(const QString& departmentId) {
  if (_categoryId == departmentId) return;
  clearError();
  useCategory(departmentId);
}

// Choosing the same category again returns early, which keeps the VAT and age overrides; only a
// real change drops them.
void QuickAddDialogController::useCategory(const QString& departmentId) {
  if (_categoryId == departmentId) return;
  _categoryId = departmentId;
  // VAT and the ID check follow the new category.
  _vatOverride.reset();
  _ageOverride.reset();
  emit categoryChanged();
  edited();
}

EditableProduct QuickAddDialogController::editing() const {
  return EditableProduct{.product = preview(),
                         .vatFollowsCategory = !_vatOverride || _vatOverride->followsCategory,
                         .ageFollowsCategory = !_ageOverride || _ageOverride->followsCategory};
}

void QuickAddDialogController::keep(const ProductEdit& edit) {
  if (edit.departmentId) {
    // A new category resets both overrides, so an edit that carries one is taken as that alone and
    // its VAT and age parts are not applied.
    useCategory(*edit.departmentId);
  } else {
    if (edit.vat) _vatOverride = edit.vat;
    if (edit.age) _ageOverride = edit.age;
  }
  clearError();
  emit categoryChanged();
  edited();
}

// A label is ruled out first; otherwise the code without its add-on must have the barcode shape.
bool QuickAddDialogController::canCheck() const { return !_request.label && barcodeShape().match(code()).hasMatch(); }

QString QuickAddDialogController::chip() const {
  if (!canCheck()) return {};
  return _checks.chip().value_or(QString());
}

// Amber covers any checkable code with nothing found and no check running, so it also shows before
// the first check. A running check without a find is neutral.
QString QuickAddDialogController::chipTone() const {
  if (canCheck() && _checks.found()) return QStringLiteral("green");
  if (canCheck() && !_checks.busy()) return QStringLiteral("amber");
  return QStringLiteral("neutral");
}

void QuickAddDialogController::syncCheckButton() {
  const bool canStart = canCheck() && !_checks.busy() && !_saving && _services.lookups;
  _checkButton->setControl(_checks.busy(), _checks.source(), canStart);
}

// The task object is dropped on purpose: a QCoro task starts at once and runs on without it.
// runCheck does its own guarding, so a press at the wrong moment does nothing.
void QuickAddDialogController::startCheck(CheckSource source) { auto checking = runCheck(source); }

void QuickAddDialogController::check(const QString& source) {
  if (const std::optional<CheckSource> named = checkSourceNamed(source)) auto checking = runCheck(*named);
}

QCoro::Task<> QuickAddDialogController::runCheck(CheckSource source) {
  if (!canCheck() || _checks.busy() || _saving || _closed || !_services.lookups) co_return;
  // A copy, so the check keeps asking about this code even if the box is edited while it runs.
  const QString checked = code();
  QPointer<QuickAddDialogController> self(this);
  clearError();
  emit statusChanged();
  auto checking = _checks.run(source, checked);
  const bool answered = co_await checking;
  // The controller may have been destroyed or closed during the await, so self is tested before
  // any member is touched. Only a check without an answer goes on to show the error.
  if (!self || _closed || answered) co_return;
  _error = ProductChecks::kAllFailedWords;
  emit statusChanged();
}

// Fills only what staff left empty: a name already keyed and a category already chosen are kept.
// The price is not filled here.
void QuickAddDialogController::fillEmpty(const std::optional<OnlinePrice>& answer) {
  const FoundOnline* details = answer ? answer->details.get() : nullptr;
  if (!details) return;
  bool filled = false;
  if (_name.trimmed().isEmpty() && !details->name.trimmed().isEmpty()) {
    _name = details->name.trimmed();
    filled = true;
    emit nameChanged();
  }
  if (!category()) {
    if (const std::optional<Department> found = shopCategoryFor(details, _departments)) {
      useCategory(found->id);
      // useCategory has already called edited(), which covers a name filled just above, so it
      // isn't announced twice.
      return;
    }
  }
  if (filled) edited();
}

// Nothing until a check has a source. After that there is one column for each side asked, compared
// with the form as it stands now, including sides still busy.
std::optional<CheckBothResults> QuickAddDialogController::panel() const {
  if (!_checks.source()) return std::nullopt;
  auto* self = const_cast<QuickAddDialogController*>(this);
  const EditableProduct now = editing();
  QList<BothColumn> columns;
  for (const QString& side : _checks.asked()) {
    const std::optional<OnlinePrice> answer = _checks.answerOf(side);
    const FoundOnline* details = answer ? answer->details.get() : nullptr;
    ColumnInput input;
    input.side = side;
    input.answer = answer;
    input.busy = _checks.busyIn(side);
    input.ourCategoryId = categoryId();
    input.ourName = _name;
    input.ourPence = pence();
    input.departments = _departments;
    input.rules = ruleCells(details, now.product, _departments, _taxRates, !choosing());
    // By weight the price is not wanted from an answer; useAllFrom and takeAll follow the same
    // line.
    input.priceWanted = !_weighed;
    columns << bothColumn(input);
  }
  return CheckBothResults::of(columns, self->_checks.shownRuleRows());
}

// Lookups may be absent, but runCheck refuses to start without them, so they can be dereferenced
// once a check is running.
AnswerStream<OnlinePrice> QuickAddDialogController::openSide(const QString& side, const QString& code) {
  return side == kOnlineSide ? _services.lookups->online(code) : _services.lookups->community(code);
}

// Tells an answer for the code on screen from one that arrives after the barcode was changed or
// the dialog closed.
bool QuickAddDialogController::stillShows(const QString& code) const { return !_closed && this->code() == code; }

void QuickAddDialogController::checkStateChanged() { emit checksChanged(); }

void QuickAddDialogController::answerKept(const std::optional<OnlinePrice>& answer) { fillEmpty(answer); }

void QuickAddDialogController::takeName(const QString& name) {
  _name = name;
  clearError();
  emit nameChanged();
  edited();
}

void QuickAddDialogController::takeCategory(const Department& category) { useCategory(category.id); }

void QuickAddDialogController::takePrice(std::int64_t pence) {
  // Stored as plain pence digits, the form setPrice keeps too: 250 becomes "250", which pence()
  // reads back as 250.
  _price = QString::number(pence);
  clearError();
  emit priceChanged();
  edited();
}

// Any row other than VAT is handled as the ID check. Without details from that side, or without an
// edit to make, the form stays as it is.
void QuickAddDialogController::takeRule(const QString& side, BothRow row) {
  const std::optional<OnlinePrice> answer = _checks.answerOf(side);
  if (!answer || !answer->details) return;
  const FoundOnline& details = *answer->details;
  const std::optional<ProductEdit> edit = row == BothRow::vat ? vatFrom(details, editing(), _departments, _taxRates)
                                                              : idCheckFrom(details, editing(), _departments);
  if (edit) keep(*edit);
}

QVariantMap QuickAddDialogController::results() const {
  _panel = panel();
  return resultsForView(_panel);
}

void QuickAddDialogController::takeResult(const QString& side, const QString& rowKey) {
  if (_saving) return;
  // Built again instead of reusing the one results() left, so the tap acts on the answers and
  // fields of this moment.
  _panel = panel();
  takeCell(_panel, side, rowKey, *this);
}

void QuickAddDialogController::useAllFrom(const QString& side) {
  if (_saving) return;
  _panel = panel();
  takeColumn(_panel, side, *this);
}

// The form's fields as "Use all" fills them: set quietly, announced once after.
class QuickAddDialogController::AnswerFields final : public AnswerForm {
 public:
  // Name and price go straight into the members without a signal, so takeAll must announce them
  // afterwards. Category and rules go through useCategory and keep, which also look after the
  // overrides.
  explicit AnswerFields(QuickAddDialogController& form) : _form(form) {}
  [[nodiscard]] EditableProduct editing() const override { return _form.editing(); }
  void keep(const ProductEdit& edit) override { _form.keep(edit); }
  void setCategory(const Department& category) override { _form.useCategory(category.id); }
  void setName(const QString& name) override { _form._name = name; }
  void setPrice(std::int64_t pence) override { _form._price = QString::number(pence); }

 private:
  QuickAddDialogController& _form;
};

void QuickAddDialogController::takeAll(const QString& side) {
  const std::optional<OnlinePrice> answer = _checks.answerOf(side);
  if (!answer) return;
  AnswerFields fields(*this);
  ::takeAll(*answer, _departments, _taxRates, fields, _weighed ? TakesPrice::no : TakesPrice::yes);
  clearError();
  emit nameChanged();
  emit priceChanged();
  emit categoryChanged();
  edited();
}

// Reads the PLUs in use, for the clash test and for a proposal. The dialog is usable meanwhile, so
// staff may already have typed when the read returns. If it fails, the error is reported and no
// PLU is proposed.
QCoro::Task<> QuickAddDialogController::start() {
  QPointer<QuickAddDialogController> self(this);
  CatalogueRepository& catalogue = _services.catalogue;
  QList<PluHolder> holders;
  try {
    auto reading = catalogue.pluHolders();
    holders = co_await reading;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read product codes for add product"));
    co_return;
  }
  if (!self || _closed) co_return;
  _holders = holders;
  QList<QString> inUse;
  for (const PluHolder& holder : holders) inUse << holder.pluCode;
  // A label brings its own PLU, and a valid PLU staff keyed is theirs. The
  // next free PLU is proposed once, and the PLU shown is the one saved.
  const bool keyed = _pluTyped && PluRules::isValid(_pluText);
  if (!_request.label && !_pluProposed && !keyed) {
    if (const std::optional<QString> next = PluRules::next(inUse)) {
      _pluText = PluRules::show(*next);
      _pluProposed = true;
    }
  }
  emit pluChanged();
  // The new holders can turn a PLU into a clash, which changes whether saving is allowed, so the
  // status is announced too.
  emit statusChanged();
}

QCoro::Task<> QuickAddDialogController::add() {
  if (!ready() || _saving || _closed) co_return;
  const QString barcode = code();
  // An empty barcode is allowed and saves a product without one; anything else must have the
  // barcode shape.
  if (!barcode.isEmpty() && !barcodeShape().match(barcode).hasMatch()) {
    _error = kBadBarcode;
    emit statusChanged();
    co_return;
  }
  QPointer<QuickAddDialogController> self(this);
  // Set before the first await, so a second press returns at the guard above. It also locks the
  // PLU and the form, which is why both signals follow.
  _saving = true;
  _error.reset();
  emit statusChanged();
  emit pluChanged();

  std::optional<Product> added;
  std::optional<QString> failure;
  try {
    // Points into _departments, which a watch can replace during an await, so it is used only
    // before the first one.
    const Department* chosen = category();
    if (chosen) {
      const Product shown = preview();
      ProductDraft draft;
      draft.id = newId();
      draft.name = shown.name;
      draft.departmentId = chosen->id;
      if (!barcode.isEmpty()) draft.barcode = barcode;
      draft.pluCode = savedPlu();
      // Reaches 0 only when ready() let a missing price through as optional.
      draft.pricePence = shown.pricePence.value_or(0);
      draft.vatRate = shown.vatRate;
      draft.taxRateId = shown.taxRateId;
      const EditableProduct edited = editing();
      draft.vatFollowsCategory = edited.vatFollowsCategory;
      draft.ageRestricted = shown.minAge.has_value();
      draft.minAge = shown.minAge;
      draft.ageFollowsCategory = edited.ageFollowsCategory;
      // Set only for an override; when the age follows the category, the draft's own value is left
      // untouched.
      if (!edited.ageFollowsCategory) draft.bornBan = shown.bornBan;
      draft.saleUnit = shown.saleUnit;
      draft.unitsPerCase = 1;
      CatalogueRepository& catalogue = _services.catalogue;
      const QString productId = draft.id;
      auto saving = catalogue.saveProduct(draft, _request.staffId);
      co_await saving;
      // Read back so that the dialog's result is the product as the catalogue holds it, not the
      // draft. If none comes back, the dialog stays open with an error.
      auto reading = catalogue.productById(productId);
      added = co_await reading;
      const std::optional<std::int64_t> counted = stockMilli();
      if (self && !_closed && added && counted) {
        // The product is added whatever becomes of its count.
        try {
          auto counting = _services.stock.countFirstStock(*added, *counted, _request.staffId);
          co_await counting;
        } catch (...) {
          reportError(std::current_exception(), currentStack(), QStringLiteral("count first stock"));
          _services.notices.toast(kNotCounted, ToastKind::warning);
        }
      }
    }
  } catch (...) {
    failure = describeError(std::current_exception(), currentStack(), QStringLiteral("quick add"), kNotAdded);
  }
  if (!self || _closed) co_return;
  _saving = false;
  if (failure) {
    _error = failure;
  } else if (!added) {
    _error = kNotAdded;
  } else {
    // Saving has ended, so the form is refreshed before finish() closes the dialog.
    emit statusChanged();
    emit pluChanged();
    finish(added);
    co_return;
  }
  emit statusChanged();
  emit pluChanged();
}

void QuickAddDialogController::save() { auto adding = add(); }

// Changes only the compact layout and no field, so the form is redrawn directly without a signal.
void QuickAddDialogController::setKeyboardUp(bool up) {
  if (up == _keyboardUp) return;
  _keyboardUp = up;
  showForm();
}

// Refused while saving, so the dialog can't close without a result while its product is being
// written.
void QuickAddDialogController::dismiss() {
  if (_saving) return;
  finish(std::nullopt);
}

// The first call wins. The result is stored before closed() is emitted, because showQuickAddDialog
// reads it once that signal arrives.
void QuickAddDialogController::finish(std::optional<Product> product) {
  if (_closed) return;
  _closed = true;
  _result = std::move(product);
  emit closed();
}

// Gathers the complete state on every call, so the form needs no memory of what changed.
ProductFormView QuickAddDialogController::formView() const {
  ProductFormView view;
  view.title = QStringLiteral("Add product");
  view.notInTill = true;
  view.chip = chip();
  const QString tone = chipTone();
  view.chipTone = tone == QLatin1String("green")   ? FormChip::good
                  : tone == QLatin1String("amber") ? FormChip::warn
                                                   : FormChip::neutral;
  view.hint = hint();
  view.barcodeRunsCheck = true;
  view.saveLabel = saveLabel();
  view.canSave = canSave();
  view.error = error();
  view.name = _name;
  view.barcode = _barcode;
  view.barcodeLocked = barcodeLocked();
  view.plu = _pluText;
  view.pluWarning = pluWarning();
  view.byWeight = _weighed;
  view.soldByChangeable = true;
  view.product = editing();
  view.categoryFirst = choosing();
  // The price box holds the pence as typed; by weight they read per 100 g.
  view.per100g = _weighed && !packPrice();
  view.price = priceReformatted(_price, view.per100g);
  view.priceLabel = priceLabel();
  view.packPrice = packPrice();
  view.packNote = priceNote();
  if (_request.label) view.scaleCode = _request.label->code;
  view.stock = _stock;
  view.unit = _weighed ? SaleUnit::kg : SaleUnit::each;
  view.compact = _keyboardUp;
  view.editable = !_saving;
  view.showMissing = true;
  view.priceOptional = priceOptional();
  view.departments = _departments;
  view.taxRates = _taxRates;
  view.country = _services.country;
  return view;
}

void QuickAddDialogController::showForm() {
  // Without a checkable barcode the form gets no check button at all, not a disabled one.
  _form->setCheck(canCheck() ? _checkButton : nullptr);
  _form->setView(formView());
}

// Quick add was approved before it opened: every change may go ahead.
QCoro::Task<bool> QuickAddDialogController::ensure() { co_return true; }

void QuickAddDialogController::pluTyped(const QString& text) {
  // The form lets the PLU be typed only once "Edit" unlocked it.
  _pluEditing = pluEditable();
  setPlu(text);
}

// Gives the added product, or nothing when the dialog was dismissed or the controller went away
// first.
QCoro::Task<std::optional<Product>> showQuickAddDialog(QQuickItem* over, QuickAddRequest request,
                                                       QuickAddServices services) {
  auto* controller = new QuickAddDialogController(std::move(request), std::move(services));
  QPointer<QuickAddDialogController> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/SaleOps/presentation/quick_add/QuickAddDialog.qml"), controller, "add product");
  auto starting = controller->start();
  // Waits only if the controller is still open: closed() is emitted once, and waiting for it
  // afterwards would never end.
  if (alive && !alive->isClosed()) co_await qCoro(controller, &QuickAddDialogController::closed);
  // Copied out before the dialog is told to go, so the result doesn't depend on the controller's
  // lifetime.
  const std::optional<Product> result = alive ? alive->result() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return result;
}
