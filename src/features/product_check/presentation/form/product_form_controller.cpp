/*
 * Turns the owner's latest view into the texts, rows and flags the product form shows, and sends
 * staff input back to the owner. setView stores a view and emits changed, bindings read the
 * getters again, and the typing, picking and pressing methods call the owner; product data shown
 * here changes only when setView is called again. Picks that may alter the product first pass
 * through guarded, a coroutine that waits for the owner's ensure. The open list, menu, filter and
 * search are kept here and outlast a new view.
 */
#include "features/product_check/presentation/form/product_form_controller.h"

#include <QSet>

#include "features/product_check/domain/category_choices.h"
#include "features/product_check/domain/check_rules.h"
#include "features/product_check/domain/product_form_rules.h"
#include "features/sale/domain/scanned_labels.h"
#include "keelson/format/money.h"

namespace {

// The id is what the matching pick method expects back: an empty one clears the filter in
// pickDepartment, VAT rows carry the rate's code for pickVat, and age chips carry the kind for
// pickAge.
QVariantMap row(const QString& id, const QString& key, const QString& label, const QString& trailing, bool current) {
  return QVariantMap{{QStringLiteral("id"), id},
                     {QStringLiteral("key"), key},
                     {QStringLiteral("label"), label},
                     {QStringLiteral("trailing"), trailing},
                     {QStringLiteral("current"), current}};
}

QVariantMap box(const QString& text, bool placeholder, bool warn, bool applied, bool open) {
  return QVariantMap{{QStringLiteral("text"), text},
                     {QStringLiteral("placeholder"), placeholder},
                     {QStringLiteral("warn"), warn},
                     {QStringLiteral("applied"), applied},
                     {QStringLiteral("open"), open}};
}

// The name box is left out because its guard depends on the view; tapBox adds it when nameGuarded
// is set.
const QSet<QString>& guardedNumberBoxes() {
  static const QSet<QString> keys{QStringLiteral("pf-plu"), QStringLiteral("pf-stock"), QStringLiteral("pf-price")};
  return keys;
}

}  // namespace

// The owner is held by reference, so it must outlive the controller.
ProductFormController::ProductFormController(ProductFormOwner& owner, QObject* parent)
    : QObject(parent), _owner(owner) {}

// Waiting coroutines hold their own share of this flag, so they can still read it once the
// controller's members are gone.
ProductFormController::~ProductFormController() { *_alive = false; }

void ProductFormController::setView(ProductFormView view) {
  // Compared before the move below overwrites the old view. The first view has nothing to compare
  // with, so it never counts as a mode change.
  const bool modeChanged = _started && view.per100g != _view.per100g;
  const bool first = !_started;
  _view = std::move(view);
  _started = true;
  // Only the first view may open the list; later ones leave alone what staff have opened or closed
  // since.
  if (first && _view.categoryFirst && _view.openCategoryFirst) _open = Open::category;
  emit changed();
  // Comes after changed, so a listener that formats the price again already reads the new view.
  if (modeChanged) emit priceModeChanged();
}

void ProductFormController::setCheck(CheckButton* check) {
  // The pointer is a QPointer and turns null when the button is destroyed, which is why its
  // readers test it first.
  if (_check == check) return;
  _check = check;
  emit changed();
}

QString ProductFormController::chipTone() const {
  switch (_view.chipTone) {
    case FormChip::good:
      return QStringLiteral("green");
    case FormChip::warn:
      return QStringLiteral("amber");
    case FormChip::neutral:
      break;
  }
  return QStringLiteral("neutral");
}

// Uses the same condition as barcodePadKey. Change both together, or the key's label will promise
// something other than what a press does.
QVariantMap ProductFormController::barcodeKey() const {
  const bool runsCheck = _view.barcodeRunsCheck && _check && _check->enabled();
  return QVariantMap{{QStringLiteral("label"), runsCheck ? _check->label() : QStringLiteral("Next")},
                     {QStringLiteral("tone"), runsCheck ? QStringLiteral("go") : QStringLiteral("next")}};
}

// A scale label typed in the barcode box wins over the code the view brings. The view's code is
// returned unread, so canEditPlu reads it again before offering the edit.
std::optional<QString> ProductFormController::currentScaleCode() const {
  const QString trimmed = _view.barcode.trimmed();
  if (readScaleLabel(trimmed)) return trimmed;
  return _view.scaleCode;
}

bool ProductFormController::canEditPlu() const {
  const std::optional<QString> code = currentScaleCode();
  return _view.editable && code && readScaleLabel(*code).has_value();
}

// The unlock belongs to one code: after an approval for code A, a barcode that reads as label B
// locks the box again, and going back to A unlocks it. Testing _pluEditCode first matters because
// two empty optionals compare equal, which would unlock a form without any code.
bool ProductFormController::pluReadOnly() const {
  // Only a code that is a scale label carries a PLU staff may change here.
  const bool unlocked = _pluEditCode && _pluEditCode == currentScaleCode();
  return !unlocked || effectivelyReadOnly(false, false, true, _view.editable);
}

QString ProductFormController::nameHint() const {
  return _check ? QStringLiteral("Type name, or check online") : QStringLiteral("Type name");
}

// Passes on the view's own nameGuarded, where PLU, stock and price pass a fixed true because those
// three are guarded in each view.
bool ProductFormController::nameReadOnly() const {
  return effectivelyReadOnly(_view.nameReadOnly, false, _view.nameGuarded, _view.editable);
}

// An explicit unit in the view wins; without one, goods sold by weight count in kg and others as
// each. The suffix, the decimals and the formatting in typeStock all depend on this one answer.
SaleUnit ProductFormController::unit() const {
  return _view.unit.value_or(_view.byWeight ? SaleUnit::kg : SaleUnit::each);
}

// The leading :: is needed: the member of the same name hides the free function, and the member
// takes no argument.
QString ProductFormController::stockSuffix() const { return ::stockSuffix(unit()); }

bool ProductFormController::stockReadOnly() const { return effectivelyReadOnly(false, false, true, _view.editable); }

bool ProductFormController::stockDecimals() const { return stockHasDecimals(unit()); }

QString ProductFormController::priceHint() const {
  return _view.per100g ? QStringLiteral("0.000") : QStringLiteral("0.00");
}

QString ProductFormController::priceSuffix() const { return _view.per100g ? QStringLiteral("/ 100g") : QString(); }

// An empty price gets no currency sign, so the hint stands alone in the box.
QString ProductFormController::pricePrefix() const {
  return _view.price.isEmpty() ? QString() : currencySymbol().trimmed();
}

bool ProductFormController::priceReadOnly() const { return effectivelyReadOnly(false, false, true, _view.editable); }

bool ProductFormController::priceWarn() const {
  return _view.showMissing && !_view.priceOptional && priceMissing(_view.price);
}

QString ProductFormController::openList() const {
  switch (_open) {
    case Open::department:
      return QStringLiteral("department");
    case Open::category:
      return QStringLiteral("category");
    case Open::none:
      break;
  }
  return QStringLiteral("none");
}

QString ProductFormController::openMenu() const {
  switch (_menu) {
    case Menu::vat:
      return QStringLiteral("vat");
    case Menu::sold:
      return QStringLiteral("sold");
    case Menu::none:
      break;
  }
  return QStringLiteral("none");
}

// The result points into _view.departments and goes stale when setView replaces the view. Look it
// up again after a wait instead of carrying it across. Null means the product's departmentId
// matches no entry.
const Department* ProductFormController::category() const {
  for (const Department& entry : _view.departments) {
    if (entry.id == _view.product.product.departmentId) return &entry;
  }
  return nullptr;
}

// Climbs exactly one level and accepts the parent only if it has no parent itself. A product filed
// straight under a top-level entry therefore gives null, as does a category nested two levels
// down.
const Department* ProductFormController::departmentOfCategory() const {
  const Department* chosen = category();
  if (!chosen || !chosen->parentId) return nullptr;
  for (const Department& entry : _view.departments) {
    if (entry.id == *chosen->parentId && !entry.parentId) return &entry;
  }
  return nullptr;
}

bool ProductFormController::applied(const char* field) const {
  return _view.applied.contains(QLatin1String(field));
}

bool ProductFormController::showDepartment() const { return !departmentOptions(_view.departments).isEmpty(); }

QVariantMap ProductFormController::departmentBox() const {
  if (_view.categoryFirst) {
    return box(QStringLiteral("Select department"), true, false, applied("department"), _open == Open::department);
  }
  const Department* department = departmentOfCategory();
  // The view's name wins whenever it is present, even if empty; the lookup only fills in for an
  // absent one.
  const QString text = _view.departmentName.value_or(department ? department->name : QString());
  return box(text, false, false, applied("department"), _open == Open::department);
}

QVariantMap ProductFormController::categoryBox() const {
  // Needs both flags, so a form that already has its category shows no warning here.
  const bool warn = _view.showMissing && _view.categoryFirst;
  if (_view.categoryFirst) {
    return box(QStringLiteral("Choose category"), true, warn, applied("category"), _open == Open::category);
  }
  const Department* chosen = category();
  const QString text = _view.categoryName.value_or(chosen ? chosen->name : QString());
  return box(text, false, warn, applied("category"), _open == Open::category);
}

QVariantMap ProductFormController::vatBox() const {
  const Product& product = _view.product.product;
  // Until a category is chosen there is only a dash, and tapVat opens the category list instead of
  // the VAT menu.
  const QString text = _view.categoryFirst ? QStringLiteral("–")
                                           : vatShort(taxRateFor(product, _view.taxRates), product.vatRate);
  return box(text, false, false, false, _menu == Menu::vat);
}

QVariantMap ProductFormController::soldBox() const {
  QVariantMap shown =
      box(_view.byWeight ? QStringLiteral("By weight") : QStringLiteral("By the item"), false, false, false,
          _menu == Menu::sold);
  // Added on top of the common box fields. tapSoldBy and pickSoldBy test the same flag, so a box
  // without the chevron also ignores taps.
  shown.insert(QStringLiteral("chevron"), _view.soldByChangeable);
  return shown;
}

Product ProductFormController::idShown() const {
  Product shown = _view.product.product;
  const Department* chosen = category();
  if (_view.product.ageFollowsCategory && !shown.bornBan && chosen && chosen->bornBan) {
    // The age is settled while the copy still carries no ban of its own; only then is the
    // category's ban set. The view's product stays untouched.
    shown.minAge = ownAge(shown);
    shown.bornBan = true;
  }
  return shown;
}

QVariantMap ProductFormController::idBox() const {
  QString first;
  QString second;
  if (_view.categoryFirst) {
    first = QStringLiteral("Set by category");
    second = QStringLiteral("Choose a category");
  } else {
    // The age is read from the product itself but the ban from idShown, so a category's ban
    // appears even where the product has none.
    first = ageText(ownAge(_view.product.product), idShown().bornBan);
    second = _view.product.ageFollowsCategory ? QStringLiteral("from category") : QStringLiteral("override");
  }
  return QVariantMap{{QStringLiteral("text"), first},
                     {QStringLiteral("second"), second},
                     {QStringLiteral("open"), _idPanelOpen},
                     {QStringLiteral("applied"), applied("id")}};
}

QVariantList ProductFormController::departmentRows() const {
  // The filter decides the marked row; without one it is the department of the product's category,
  // and failing that "All departments".
  std::optional<QString> current = _departmentFilter;
  if (!current && !_view.categoryFirst) {
    if (const Department* department = departmentOfCategory()) current = department->id;
  }
  QVariantList rows{row(QString(), QStringLiteral("pf-department-all"), QStringLiteral("All departments"),
                        QStringLiteral("no filter"), !current)};
  for (const Department& department : departmentOptions(_view.departments)) {
    int count = 0;
    for (const Department& entry : _view.departments) {
      // Tags are skipped: a department with three categories and one tag under it reads "3
      // categories".
      if (!entry.isTag && entry.parentId == department.id) ++count;
    }
    rows << row(department.id, QStringLiteral("pf-department-") + department.id, department.name,
                QString::number(count) + QStringLiteral(" categories"), current == department.id);
  }
  return rows;
}

QVariantList ProductFormController::categoryGroups() const {
  const QList<Department> offered = keyDepartments(_view.departments);
  // Before a category is chosen no id is passed on, so the product's departmentId does not count
  // as a choice.
  const std::optional<QString> chosenId =
      _view.categoryFirst ? std::nullopt : std::optional(_view.product.product.departmentId);
  const QList<CategoryEntry> entries = priceCheckCategories(offered, chosenId, _departmentFilter, _search);
  const QString chosen = _view.product.product.departmentId;
  auto rowOf = [&](const CategoryEntry& entry, const QString& trailing) {
    return row(entry.category.id, QStringLiteral("pf-category-") + entry.category.id, entry.name, trailing,
               entry.category.id == chosen);
  };
  QVariantList groups;
  // A search gives one group without a heading, and each row names its department at the end
  // instead. Spaces alone do not count as a search. With no match the result has no group at all,
  // not an empty one.
  if (!_search.trimmed().isEmpty()) {
    QVariantList rows;
    for (const CategoryEntry& entry : entries) rows << rowOf(entry, entry.departmentName);
    if (!rows.isEmpty()) groups << QVariantMap{{QStringLiteral("heading"), QString()}, {QStringLiteral("rows"), rows}};
    return groups;
  }
  // QHash keeps no order, so this list remembers the order in which departments first appear among
  // the entries.
  QStringList order;
  QHash<QString, QVariantList> byDepartment;
  for (const CategoryEntry& entry : entries) {
    if (!byDepartment.contains(entry.departmentName)) order << entry.departmentName;
    const QString age =
        entry.category.minAge ? QString::number(*entry.category.minAge) + QLatin1Char('+') : QString();
    byDepartment[entry.departmentName] << rowOf(entry, age);
  }
  for (const QString& name : order) {
    // With a filter on, headings are dropped, as they are for entries without a department name.
    const QString heading = _departmentFilter || name.isEmpty() ? QString() : name.toUpper();
    groups << QVariantMap{{QStringLiteral("heading"), heading}, {QStringLiteral("rows"), byDepartment.value(name)}};
  }
  return groups;
}

QString ProductFormController::categoryStrip() const {
  if (_departmentFilter) {
    QString name;
    for (const Department& entry : _view.departments) {
      if (entry.id == *_departmentFilter) name = entry.name;
    }
    return QStringLiteral("Showing ") + name + QStringLiteral(" only");
  }
  // Counts what the view offers, regardless of the search text, so the number stays still while
  // staff type.
  return QStringLiteral("All ") + QString::number(categoryOptions(keyDepartments(_view.departments)).size()) +
         QStringLiteral(" categories. Picking one sets the department.");
}

QVariantList ProductFormController::vatRows() const {
  const std::optional<QString> current = productVatId(_view.product.product, _view.taxRates);
  QVariantList rows;
  for (const TaxRate& rate : vatMenuOrder(_view.taxRates)) {
    // The mark compares rate ids, while the row hands out the rate's code, which pickVat looks
    // for.
    rows << row(rate.code, QStringLiteral("pf-vat-") + rate.code, vatChoiceLabel(rate), QString(), current == rate.id);
  }
  return rows;
}

QVariantList ProductFormController::soldRows() const {
  return QVariantList{row(QStringLiteral("item"), QStringLiteral("pf-sold-item"), QStringLiteral("By the item"),
                          QString(), !_view.byWeight),
                      row(QStringLiteral("weight"), QStringLiteral("pf-sold-weight"), QStringLiteral("By weight"),
                          QString(), _view.byWeight)};
}

QVariantList ProductFormController::ageChips() const {
  const Product shown = idShown();
  const Department* chosen = category();
  const std::optional<int> age = ownAge(shown);
  // Two absent ages count as equal, so a following product without an age matches a category
  // without one. When this holds, it switches off the mark on the other chips: a product following
  // an 18 category at 18 marks only "Category rule".
  const bool byRule = _view.product.ageFollowsCategory && age == (chosen ? chosen->minAge : std::nullopt);
  // An empty country is treated as GB, so the ban chip is offered there too.
  const bool gb = _view.country.isEmpty() || _view.country == QLatin1String("GB");
  QVariantList chips{row(QStringLiteral("rule"), QStringLiteral("pf-age-rule"), QStringLiteral("Category rule"),
                         QString(), byRule)};
  chips << row(QStringLiteral("none"), QStringLiteral("pf-age-none"), QStringLiteral("None"), QString(),
               !byRule && !shown.ageRestricted && !shown.bornBan);
  // A restricted product without a stated age counts as 18. One with its own limit of 21 and no
  // ban marks no chip at all.
  chips << row(QStringLiteral("18"), QStringLiteral("pf-age-18"), QStringLiteral("Challenge 25"), QString(),
               !byRule && shown.ageRestricted && (!shown.minAge || shown.minAge == 18) && !shown.bornBan);
  if (gb) {
    chips << row(QStringLiteral("decline09"), QStringLiteral("pf-age-decline09"), QStringLiteral("Decline 09"),
                 QString(), !byRule && shown.bornBan);
  }
  chips << row(QStringLiteral("16"), QStringLiteral("pf-age-16"), QStringLiteral("16+"), QString(),
               !byRule && age == 16);
  return chips;
}

QVariantMap ProductFormController::online() const {
  // Only the shown flag exists in this case, so a reader must test it before the other fields.
  if (!_view.online) return QVariantMap{{QStringLiteral("shown"), false}};
  const FormOnline& bar = *_view.online;
  return QVariantMap{{QStringLiteral("shown"), true},
                     {QStringLiteral("noPrice"), !bar.buttonLabel.has_value()},
                     {QStringLiteral("line1"), bar.firstLine},
                     {QStringLiteral("line2"), bar.secondLine},
                     {QStringLiteral("big"), bar.big},
                     {QStringLiteral("button"), bar.buttonLabel.value_or(QString())},
                     {QStringLiteral("acts"), bar.buttonLabel.has_value() && bar.buttonActs}};
}

// The guard for a box is created on first use and then kept, so one object sees that box's
// successive texts. A detected scan gives an empty string, which the typing methods report to the
// owner, clearing the value as well as the box.
QString ProductFormController::scanGuarded(const QString& key, const QString& text) {
  if (_guards[key].isScan(text)) return {};
  return text;
}

QString ProductFormController::typeBarcode(const QString& text) {
  // Answering the held text makes the box put back what it showed before the key press.
  if (_view.barcodeLocked) return _view.barcode;
  const QString shown = barcodeFormatted(text);
  if (shown != _view.barcode) _owner.barcodeTyped(shown);
  return shown;
}

QString ProductFormController::typeName(const QString& text) {
  if (nameReadOnly()) return _view.name;
  // Without the name guard, scanned text passes through as an ordinary name.
  const QString shown = _view.nameGuarded ? scanGuarded(QStringLiteral("pf-name"), text) : text;
  _owner.nameTyped(shown);
  return shown;
}

QString ProductFormController::typePlu(const QString& text) {
  if (pluReadOnly()) return _view.plu;
  // Formatting runs first, so the guard judges the text as the box would show it.
  const QString shown = scanGuarded(QStringLiteral("pf-plu"), pluFormatted(text));
  _owner.pluTyped(shown);
  return shown;
}

QString ProductFormController::typeStock(const QString& text) {
  if (stockReadOnly()) return _view.stock;
  const QString kept = stockCountFormatted(_view.stock, text, unit());
  // The formatter turned the key press down: if "12x" comes back as the held "12", the box drops
  // the x, and neither the guard nor the owner hears of it.
  if (kept == _view.stock && kept != text) return kept;
  const QString shown = scanGuarded(QStringLiteral("pf-stock"), kept);
  _owner.stockTyped(shown);
  return shown;
}

QString ProductFormController::typePrice(const QString& text) {
  if (priceReadOnly()) return _view.price;
  // The per-100g flag also picks the three-decimal hint in priceHint, so text and hint follow the
  // same mode.
  const QString formatted = priceDigitsFormatted(_view.price, text, _view.per100g);
  const QString shown = scanGuarded(QStringLiteral("pf-price"), formatted);
  _owner.priceTyped(shown);
  return shown;
}

void ProductFormController::submitBarcode() {
  if (_view.barcodeSubmits) {
    _owner.barcodeSubmitted(_view.barcode);
  } else {
    emit focusAsked(QStringLiteral("pf-name"));
  }
}

void ProductFormController::barcodePadKey() {
  if (_view.barcodeRunsCheck && _check && _check->enabled()) {
    _check->runShown();
    return;
  }
  submitBarcode();
}

// Taking the function by value keeps it in the coroutine frame during the wait. Callers drop the
// returned task; a QCoro task starts at once and carries on without it.
QCoro::Task<> ProductFormController::guarded(std::function<void()> change) {
  if (!_view.editable) co_return;
  const std::shared_ptr<bool> alive = _alive;
  auto asking = _owner.ensure();
  const bool yes = co_await asking;
  // The flag is tested through the local copy before anything touches this, which may be gone by
  // now. A no ends here without a signal.
  if (!*alive || !yes) co_return;
  change();
}

void ProductFormController::tapBox(const QString& key) {
  const bool guardedBox = guardedNumberBoxes().contains(key) || (key == QLatin1String("pf-name") && _view.nameGuarded);
  const bool readOnly = key == QLatin1String("pf-name")    ? nameReadOnly()
                        : key == QLatin1String("pf-plu")   ? pluReadOnly()
                        : key == QLatin1String("pf-stock") ? stockReadOnly()
                        : key == QLatin1String("pf-price") ? priceReadOnly()
                                                           : false;
  // A read-only box gives up the focus at once, without troubling the owner with a question.
  if (readOnly) {
    emit focusDropped(key);
    return;
  }
  if (!guardedBox) {
    emit keyboardAsked(key);
    return;
  }
  // Written out instead of using guarded because a no must also act, by dropping the focus. The
  // lambda captures nothing: captures would die with the temporary lambda at the first wait, while
  // parameters are copied into the coroutine frame.
  auto asking = [](ProductFormController* self, QString key, std::shared_ptr<bool> alive) -> QCoro::Task<> {
    auto ensuring = self->_owner.ensure();
    const bool yes = co_await ensuring;
    if (!*alive) co_return;
    if (yes) {
      // The approval dialog hands the focus back to where it was before the
      // tap: the tapped box takes it, or what staff type next goes elsewhere.
      emit self->focusAsked(key);
    } else {
      emit self->focusDropped(key);
    }
  }(this, key, _alive);
}

void ProductFormController::nextToPrice() {
  auto running = guarded([this] { emit focusAsked(QStringLiteral("pf-price")); });
}

void ProductFormController::editPlu() {
  if (!canEditPlu()) return;
  auto running = guarded([this] {
    // Read after the approval, so the unlock belongs to the code present at that moment, not at
    // the tap. changed goes out before the focus request so that the box is no longer read-only
    // when it is asked to take focus.
    _pluEditCode = currentScaleCode();
    emit changed();
    emit focusAsked(QStringLiteral("pf-plu"));
  });
}

void ProductFormController::toggle(Open list) {
  auto running = guarded([this, list] {
    // Tapping the open list closes it; tapping the other switches over. The menu and the ID panel
    // close either way.
    _open = _open == list ? Open::none : list;
    _menu = Menu::none;
    _idPanelOpen = false;
    // Search text lasts only as long as the category list stays open.
    if (_open != Open::category) _search.clear();
    emit changed();
    if (_open == Open::category) emit focusAsked(QStringLiteral("pf-category-search"));
  });
}

void ProductFormController::toggleList(const QString& list) {
  if (list == QLatin1String("department")) toggle(Open::department);
  if (list == QLatin1String("category")) toggle(Open::category);
}

void ProductFormController::tapVat() {
  if (_view.categoryFirst) {
    toggle(Open::category);
    return;
  }
  auto running = guarded([this] {
    _menu = _menu == Menu::vat ? Menu::none : Menu::vat;
    emit changed();
  });
}

void ProductFormController::tapSoldBy() {
  if (!_view.soldByChangeable) return;
  auto running = guarded([this] {
    _menu = _menu == Menu::sold ? Menu::none : Menu::sold;
    emit changed();
  });
}

void ProductFormController::tapIdCheck() {
  if (_view.categoryFirst) {
    toggle(Open::category);
    return;
  }
  auto running = guarded([this] {
    _idPanelOpen = !_idPanelOpen;
    _menu = Menu::none;
    emit changed();
  });
}

void ProductFormController::closeMenu() {
  if (_menu == Menu::none) return;
  _menu = Menu::none;
  emit changed();
}

// Needs no approval because it changes only what the form lists, not the product. It leads
// straight on to the category list.
void ProductFormController::pickDepartment(const QString& departmentId) {
  _departmentFilter = departmentId.isEmpty() ? std::nullopt : std::optional(departmentId);
  _open = Open::category;
  _menu = Menu::none;
  _idPanelOpen = false;
  emit changed();
  emit focusAsked(QStringLiteral("pf-category-search"));
}

void ProductFormController::showAllCategories() {
  if (!_departmentFilter) return;
  _departmentFilter.reset();
  emit changed();
}

void ProductFormController::searchCategories(const QString& text) {
  // Stops the echo when a search box writes back the text it was just given, so changed is not
  // raised again.
  if (text == _search) return;
  _search = text;
  emit changed();
}

void ProductFormController::pickCategory(const QString& categoryId) {
  auto running = guarded([this, categoryId] {
    std::optional<ProductEdit> edit;
    for (const Department& entry : _view.departments) {
      // Worked out after the approval, from the view held by then, and before the form state is
      // reset.
      if (entry.id == categoryId) edit = categoryChoice(_view.product, entry, _view.taxRates);
    }
    // The list closes whether or not the pick changed anything.
    _open = Open::none;
    _departmentFilter.reset();
    _search.clear();
    emit changed();
    // The owner hears last, when the list is already closed and the filter cleared, so a view it
    // sets in reply meets settled form state.
    if (edit) _owner.productEdited(*edit);
  });
}

void ProductFormController::pickVat(const QString& code) {
  auto running = guarded([this, code] {
    _menu = Menu::none;
    emit changed();
    // A local list keeps the rate in use valid even if the owner replaces the view during the
    // call.
    const QList<TaxRate> rates = vatMenuOrder(_view.taxRates);
    for (const TaxRate& rate : rates) {
      if (rate.code != code) continue;
      if (const std::optional<ProductEdit> edit = vatChoice(_view.product, rate, category(), rates)) {
        _owner.productEdited(*edit);
      }
      return;
    }
  });
}

void ProductFormController::pickSoldBy(bool byWeight) {
  // Tested before asking, so staff get no approval question for a choice that cannot change.
  if (!_view.soldByChangeable) return;
  auto running = guarded([this, byWeight] {
    _menu = Menu::none;
    emit changed();
    _owner.soldByPicked(byWeight);
  });
}

void ProductFormController::pickAge(const QString& kind) {
  auto running = guarded([this, kind] {
    const Department* chosen = category();
    std::optional<int> age;
    bool ban = false;
    // The rule copies age and ban from the category, and without a category gives neither. "18"
    // and "decline09" both set 18, but only the latter adds the ban; "none" leaves both unset.
    if (kind == QLatin1String("rule")) {
      age = chosen ? chosen->minAge : std::nullopt;
      ban = chosen && chosen->bornBan;
    } else if (kind == QLatin1String("18")) {
      age = 18;
    } else if (kind == QLatin1String("decline09")) {
      age = 18;
      ban = true;
    } else if (kind == QLatin1String("16")) {
      age = 16;
    } else if (kind != QLatin1String("none")) {
      // An unknown kind leaves the panel open and the product alone.
      return;
    }
    _idPanelOpen = false;
    emit changed();
    EditableProduct shown = _view.product;
    // The choice is weighed against the product as the chips show it, including a ban that comes
    // from the category.
    shown.product = idShown();
    if (const std::optional<ProductEdit> edit = idCheckChoice(shown, age, chosen, ban)) _owner.productEdited(*edit);
  });
}

void ProductFormController::pressOnline() {
  // Repeats the condition behind the "acts" field, so a press on a bar that does not act goes
  // nowhere.
  if (_view.online && _view.online->buttonLabel && _view.online->buttonActs) _owner.onlineButtonPressed();
}

void ProductFormController::pressClose() {
  if (_view.canClose) _owner.closePressed();
}

void ProductFormController::pressSave() {
  // Checked here as well as in the property, so a press that arrives while saving is off does
  // nothing.
  if (_view.canSave) _owner.savePressed();
}
