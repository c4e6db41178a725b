/*
 * Holds the draft of a product to be added and redraws the form after each change to it. Input
 * from the form, the checks and the online details ends up in _draft and the box texts; changed()
 * then emits stateChanged, and showForm() builds the whole view again. Taking online values and
 * saving both go through approve(), which remembers the approver in _approver. The waits are
 * coroutines, so code that uses members after one first tests a QPointer to the card. start() has
 * to follow construction to bring in the departments, tax rates and PLU holders.
 */
#include "features/product_check/presentation/online_add/price_check_online_product.h"

#include <QPointer>

#include <utility>

#include "features/product_check/domain/check_rules.h"
#include "features/product_check/domain/product_form_rules.h"
#include "features/product_check/presentation/new_product_results.h"
#include "features/sale/domain/catalogue_exception.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"

namespace {

QString digitsOf(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    // isDigit() is also true for digits of other scripts, so the ASCII limit keeps those out.
    // "£1,234.50" gives "123450".
    if (c.isDigit() && c.unicode() < 128) digits += c;
  }
  return digits;
}

}  // namespace

// The form's fields as "Use all" fills them.
class PriceCheckOnlineProduct::AnswerFields final : public AnswerForm {
 public:
  explicit AnswerFields(PriceCheckOnlineProduct& card) : _card(card) {}
  // Reads the draft as it is at the call, so a category set earlier in the same "Use all" is
  // already in what the later rows start from.
  [[nodiscard]] EditableProduct editing() const override { return _card._draft.editing(); }
  void keep(const ProductEdit& edit) override { _card._draft.keep(edit); }
  void setCategory(const Department& category) override { _card.setCategory(category); }
  void setName(const QString& name) override { _card.typeName(name); }
  void setPrice(std::int64_t pence) override { _card.takePrice(pence); }

 private:
  PriceCheckOnlineProduct& _card;
};

// Members are set in the order the class declares them: _draft reads _code, and _nameText reads
// _draft, so moving those declarations in the header would read members before they exist.
PriceCheckOnlineProduct::PriceCheckOnlineProduct(QString code, FoundOnline found, PriceCheckProductServices services,
                                                 PriceCheckOnlineHost& host, QObject* parent)
    : QObject(parent),
      _code(std::move(code)),
      _services(services),
      _host(host),
      _draft(_code, std::move(found)),
      _nameText(_draft.startName()),
      _barcodeText(_code) {
  _save = new FoundProductSave(FoundProductSaveServices{_services.catalogue, _services.shared, _services.stock, *this},
                               this);
  _pluBox = new NewPluBox(this);
  connect(_pluBox, &NewPluBox::changed, this, &PriceCheckOnlineProduct::changed);
  _checkButton = new CheckButton(_services.defaultCheck.get(), *this, this);
  _form = new ProductFormController(*this, this);
  connect(&_services.onlinePriceCheck, &OnlinePriceCheck::onlinePriceCheckChanged, this,
          &PriceCheckOnlineProduct::changed);
  // With this connection one changed() call refreshes both the QML properties and the form. The
  // direct call below fills the form for the first time, before anything has emitted.
  connect(this, &PriceCheckOnlineProduct::stateChanged, this, &PriceCheckOnlineProduct::showForm);
  showForm();
}

PriceCheckOnlineProduct::~PriceCheckOnlineProduct() {
  // Set before the members go, so that work still under way which asks stillShows() or tests
  // _closed gets told the card is finished.
  _closed = true;
  _pluBox->dispose();
}

QCoro::Task<> PriceCheckOnlineProduct::start() {
  QPointer<PriceCheckOnlineProduct> self(this);
  // The callback holds a bare this; the watch handle is kept in a member, so it is destroyed
  // together with the card. Each new list triggers a redraw because category names, detail rows
  // and the grid are worked out from it.
  _departmentWatch = _services.catalogue.watchDepartments([this](const QList<Department>& list) {
    _departments = list;
    changed();
  });
  _taxRateWatch = _services.catalogue.watchTaxRates([this](const QList<TaxRate>& list) {
    _taxRates = list;
    changed();
  });
  auto loading = _pluBox->load(_services.catalogue);
  co_await loading;
}

void PriceCheckOnlineProduct::changed() { emit stateChanged(); }

// --- What the card shows ---

QString PriceCheckOnlineProduct::checkCode() const {
  // A barcode edited in the draft wins over the code the card was opened for. Opened for 111 and
  // edited to 222, the checks ask about 222, while _code stays 111 and still goes into the save
  // request.
  const std::optional<QString> edited = _draft.barcodeEdited();
  return edited ? *edited : _code;
}

bool PriceCheckOnlineProduct::checksAvailable() const {
  // lookups may be null. openSide() uses it without a test and relies on run() having passed this
  // condition first.
  return _services.lookups && _services.onlinePriceCheck.onlinePriceCheck() && !_draft.soldByWeight() &&
         canCheckOnline(checkCode());
}

QString PriceCheckOnlineProduct::chip() const {
  // Once a check has something to say, its words replace where the item was first found.
  if (const std::optional<QString> checked = _checks.chip()) return *checked;
  return foundIn(_draft.found());
}

FormChip PriceCheckOnlineProduct::chipTone() const {
  // found() is tested before busy(), so one good answer turns the chip good even while another
  // side is still being asked. Only a finished check that found nothing warns.
  if (!_checks.source() || _checks.found()) return FormChip::good;
  return _checks.busy() ? FormChip::neutral : FormChip::warn;
}

QString PriceCheckOnlineProduct::hint() const {
  // One hint at a time, category first, because the online price cannot be taken until a category
  // is set.
  if (!hasCategory()) return kChooseCategoryFirst;
  if (!price()) return kEnterPrice;
  return {};
}

QString PriceCheckOnlineProduct::pluWarning() const {
  // The cloud add may give the holder a new PLU.
  return _pluBox->warning(PluChoice{_draft.plu, _draft.movePlu}, true).value_or(QString());
}

bool PriceCheckOnlineProduct::canSave() const {
  // saveAndClose() tests this too, so a second press during a save, or one after the card has
  // closed, does nothing.
  return !_saving && !_closed && hasCategory() && price() && _draft.fieldsOk();
}

QString PriceCheckOnlineProduct::saveLabel() const {
  return _saving ? QStringLiteral("Saving…") : QStringLiteral("Save and close");
}

std::optional<FormOnline> PriceCheckOnlineProduct::onlineBar() const {
  // The bar gives way to the results grid as soon as a check has been started, and is not shown by
  // weight. hasCategory() decides whether its button acts, the same condition takeOnlinePrice()
  // tests.
  if (_checks.source() || _draft.soldByWeight()) return std::nullopt;
  const bool checkable = _services.onlinePriceCheck.onlinePriceCheck() && canCheckOnline(checkCode());
  return priceBar(_draft.found().online, price(), checkable, hasCategory());
}

QStringList PriceCheckOnlineProduct::applied() const {
  QStringList out;
  // Names the fields whose online value is in use. One category row marks two fields: with name
  // and category used the list is name, department, category. A used VAT row adds nothing.
  for (const OnlineDetailLine& line : _draft.detailLines(_departments, _taxRates)) {
    if (!line.used) continue;
    switch (line.row.detail) {
      case OnlineDetail::name:
        out << QStringLiteral("name");
        break;
      case OnlineDetail::category:
        out << QStringLiteral("department") << QStringLiteral("category");
        break;
      case OnlineDetail::idCheck:
        out << QStringLiteral("id");
        break;
      case OnlineDetail::vat:
        break;
    }
  }
  return out;
}

std::optional<CheckBothResults> PriceCheckOnlineProduct::panel() const {
  // The grid builder takes the checks by non-const reference, while this getter has to be const to
  // serve as a property reader.
  auto& checks = const_cast<ProductChecks&>(_checks);
  return newProductResults(checks, _draft, price(), _departments, _taxRates);
}

QVariantMap PriceCheckOnlineProduct::results() const { return resultsForView(panel()); }

QVariantMap PriceCheckOnlineProduct::details() const {
  if (_checks.source()) return {};
  return onlineDetailsForView(_draft.detailLines(_departments, _taxRates));
}

QString PriceCheckOnlineProduct::panelKind() const {
  // Same split as details(), which is empty once a check has a source, so the grid and the details
  // panel are never shown together.
  if (_checks.source()) return QStringLiteral("results");
  return details().isEmpty() ? QString() : QStringLiteral("details");
}

ProductFormView PriceCheckOnlineProduct::formView() const {
  ProductFormView view;
  view.title = kTitle;
  view.chip = chip();
  view.chipTone = chipTone();
  view.notInTill = true;
  view.hint = hint();
  view.barcodeRunsCheck = true;
  view.saveLabel = saveLabel();
  view.canSave = canSave();
  view.canClose = !_saving;
  view.error = error();
  view.name = _nameText;
  view.barcode = _barcodeText;
  view.plu = _pluBox->text();
  view.pluWarning = pluWarning();
  const bool byWeight = _draft.soldByWeight();
  view.byWeight = byWeight;
  view.per100g = byWeight;
  view.soldByChangeable = true;
  view.product = _draft.editing();
  view.categoryFirst = !hasCategory();
  if (!view.categoryFirst) view.categoryName = _draft.categoryName(_departments);
  view.applied = applied();
  // The price box keeps pence; by weight the same digits read per 100 g.
  view.price = byWeight ? priceReformatted(_priceText, true) : _priceText;
  // Only the view is reformatted. _priceText and the draft's pence stay as they were, so switching
  // back to selling by item shows the earlier text again.
  view.priceLabel = byWeight ? QStringLiteral("Price per 100g") : QStringLiteral("Selling price");
  view.stock = _stockText;
  view.online = onlineBar();
  view.editable = true;
  view.showMissing = true;
  view.departments = _departments;
  view.taxRates = _taxRates;
  view.compact = _keyboardUp;
  view.country = _services.country;
  return view;
}

void PriceCheckOnlineProduct::setKeyboardUp(bool up) {
  if (up == _keyboardUp) return;
  _keyboardUp = up;
  // Calls showForm() directly, since the keyboard affects only the form's layout and no QML
  // property of the card needs to be read again.
  showForm();
}

void PriceCheckOnlineProduct::showForm() {
  _checkButton->setControl(_checks.busy(), _checks.source(), !_checks.busy() && !_saving && !_closed);
  // Null takes the button off the form while no check can be made, for example by weight. The
  // button object itself lives on and returns when checks are possible again.
  _form->setCheck(checksAvailable() ? _checkButton : nullptr);
  _form->setView(formView());
}

// --- Staff's changes ---

void PriceCheckOnlineProduct::typeName(const QString& name) {
  // Changes the box and the draft together, so they cannot disagree. It does not emit: callers
  // call changed() once they have finished.
  _nameText = name;
  _draft.typed(std::nullopt, name);
}

void PriceCheckOnlineProduct::setName(const QString& text) {
  // Unchanged text must not reach the draft, or the name it started with would count as typed by
  // staff and foundAgain() would no longer replace it.
  if (_nameText == text) return;
  typeName(text);
  changed();
}

void PriceCheckOnlineProduct::setBarcode(const QString& text) {
  if (_barcodeText == text) return;
  _barcodeText = text;
  // The draft has to take the new barcode before checkCode() is read below, otherwise the checks
  // would be compared with the old code.
  _draft.typed(text, std::nullopt);
  // Answers about another code than the one now on the form are dropped.
  _checks.barcodeIs(checkCode());
  changed();
}

void PriceCheckOnlineProduct::setPrice(const QString& text) {
  // The box keeps digits with two implied decimals, as a till keys money;
  // more than six digits are refused.
  QString digits = digitsOf(text);
  while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  // "007" has become "7" by now, and "000" has become "0", which empties the box: a zero price
  // counts as no price.
  if (digits == QStringLiteral("0")) digits.clear();
  if (digits.size() <= 6) _priceText = digits.isEmpty() ? QString() : moneyFromDigits(digits);
  // The pence come from the text the box kept, not from what was typed. With 123456 in the box,
  // typing 1234567 leaves the text alone and gives 123456 pence again, so box and draft agree
  // after a refusal.
  const QString kept = digitsOf(_priceText);
  const std::int64_t pence = kept.toLongLong();
  _draft.pricePence = pence > 0 ? std::optional(pence) : std::nullopt;
  changed();
}

void PriceCheckOnlineProduct::setStock(const QString& text) {
  if (_stockText == text) return;
  _stockText = text;
  const std::optional<std::int64_t> milli = keyedMilli(text);
  // Zero, or text that gives no number, leaves the draft without a stock count, though the box
  // still shows what was typed.
  _draft.stockMilli = milli && *milli != 0 ? milli : std::nullopt;
  changed();
}

void PriceCheckOnlineProduct::setPlu(const QString& text) {
  PluChoice choice{_draft.plu, _draft.movePlu};
  // The box works on a copy of the draft's PLU choice. Both parts are written back, because a new
  // PLU also decides whether the draft moves it from its present holder.
  _pluBox->typed(choice, text);
  _draft.plu = choice.plu;
  _draft.movePlu = choice.clash;
  changed();
}

void PriceCheckOnlineProduct::pickSoldBy(bool byWeight) {
  if (_draft.soldByWeight() == byWeight) return;
  _draft.byWeight = byWeight;
  // A count keyed for one way of selling means nothing in the other, so both the number and its
  // text are cleared. The price is kept.
  _draft.stockMilli.reset();
  _stockText.clear();
  changed();
}

void PriceCheckOnlineProduct::keep(const ProductEdit& edit) {
  _draft.keep(edit);
  changed();
}

void PriceCheckOnlineProduct::foundAgain(const FoundOnline& found) {
  // Starts again from _code and the new details, then carries over the choices from the old draft.
  // keepFrom() must run before the old draft is overwritten.
  FoundOnlineDraft next(_code, found);
  next.keepFrom(_draft);
  _draft = std::move(next);
  if (!_draft.typedName) _nameText = _draft.startName();
  changed();
}

void PriceCheckOnlineProduct::setCategory(const Department& category) {
  // No edit from categoryChoice() leaves the draft as it was. Like typeName(), this does not emit,
  // so that "Use all" and arriving answers can set several fields first.
  if (const std::optional<ProductEdit> edit = categoryChoice(_draft.editing(), category, _taxRates)) {
    _draft.keep(*edit);
  }
}

// --- Approval ---

QCoro::Task<std::optional<StaffMember>> PriceCheckOnlineProduct::approve() {
  // A copy: the task library moves from whatever lvalue it is given.
  if (_approver) co_return std::optional<StaffMember>(_approver);
  // A second request while the question is still open gets no approver instead of asking twice.
  if (_approving) co_return std::nullopt;
  QPointer<PriceCheckOnlineProduct> self(this);
  ProductEditTill& till = _services.till;
  _approving = true;
  std::optional<StaffMember> person;
  std::exception_ptr failure;
  try {
    auto asking = till.approveQuickAdd();
    person = co_await asking;
  } catch (...) {
    // Kept for later rather than handled here: the card may have been destroyed during the wait,
    // so the self test has to come before any member is touched.
    failure = std::current_exception();
  }
  if (!self) co_return std::nullopt;
  _approving = false;
  if (failure) {
    _error = describeError(failure, currentStack(), QStringLiteral("approve adding a product from price check"));
    changed();
  }
  // An approval that arrives after the card has closed is neither remembered nor passed on, so
  // nothing that waited for it goes ahead.
  if (person && !_closed) _approver = person;
  co_return _closed ? std::nullopt : person;
}

QCoro::Task<bool> PriceCheckOnlineProduct::ensure() {
  // saveAndClose() sets _saving before it asks, which is why it calls approve() itself: through
  // here it would be refused.
  if (_saving || _closed) co_return false;
  auto asking = approve();
  const std::optional<StaffMember> person = co_await asking;
  co_return person.has_value();
}

// --- Checks and what staff take from them ---

void PriceCheckOnlineProduct::check(const QString& source) {
  // An unknown source name is ignored. The task object is dropped at once, but a QCoro coroutine
  // starts when called and runs on without it.
  if (const std::optional<CheckSource> named = checkSourceNamed(source)) auto checking = run(*named);
}

QCoro::Task<> PriceCheckOnlineProduct::run(CheckSource source) {
  if (!checksAvailable() || _checks.busy() || _saving || _closed) co_return;
  QPointer<PriceCheckOnlineProduct> self(this);
  _error.reset();
  changed();
  auto checking = _checks.run(source, checkCode());
  const bool answered = co_await checking;
  // answered is false when no side gave an answer; only then is the error shown. The self test
  // comes first because _closed is a member too.
  if (!self || _closed || answered) co_return;
  _error = ProductChecks::kAllFailedWords;
  changed();
}

AnswerStream<OnlinePrice> PriceCheckOnlineProduct::openSide(const QString& side, const QString& code) {
  // Any side other than the online one is asked of the community catalogue.
  return side == kOnlineSide ? _services.lookups->online(code) : _services.lookups->community(code);
}

bool PriceCheckOnlineProduct::stillShows(const QString& code) const { return !_closed && checkCode() == code; }

void PriceCheckOnlineProduct::answerKept(const std::optional<OnlinePrice>& answer) {
  const FoundOnline* details = answer ? answer->details.get() : nullptr;
  if (details) {
    // A check fills an empty name box, never over what staff typed.
    if (_nameText.trimmed().isEmpty() && !details->name.trimmed().isEmpty()) typeName(details->name.trimmed());
    const FoundOnline& found = _draft.found();
    // A category is filled in only when staff have chosen none and the find named none, neither by
    // id nor by name. The answer's category must also match one of the shop's departments.
    if (!_draft.category && !found.categoryId && !found.categoryName) {
      if (const std::optional<Department> category = shopCategoryFor(details, _departments)) setCategory(*category);
    }
  }
  changed();
}

void PriceCheckOnlineProduct::takeName(const QString& name) {
  typeName(name);
  changed();
}

void PriceCheckOnlineProduct::takeCategory(const Department& category) {
  setCategory(category);
  changed();
}

void PriceCheckOnlineProduct::takePrice(std::int64_t pence) {
  // Goes through setPrice(), so a taken price meets the same six digit limit as a typed one. If
  // there is no text for the amount, the box stays as it is.
  if (const std::optional<QString> text = takenPriceText(pence)) setPrice(*text);
}

void PriceCheckOnlineProduct::takeRule(const QString& side, BothRow row) {
  // The side may have no answer, or one without product details; in both cases the draft is left
  // alone. Rows other than VAT are treated as the ID check.
  const std::optional<OnlinePrice> answer = _checks.answerOf(side);
  if (!answer || !answer->details) return;
  const FoundOnline& details = *answer->details;
  const std::optional<ProductEdit> edit = row == BothRow::vat
                                              ? vatFrom(details, _draft.editing(), _departments, _taxRates)
                                              : idCheckFrom(details, _draft.editing(), _departments);
  if (edit) _draft.keep(*edit);
  changed();
}

void PriceCheckOnlineProduct::takeAll(const QString& side) {
  const std::optional<OnlinePrice> answer = _checks.answerOf(side);
  if (!answer) return;
  // Hands the answer to the shared takeAll() function, which fills the card through this adapter.
  // By weight the price is left out, while the other fields can still be taken.
  AnswerFields fields(*this);
  ::takeAll(*answer, _departments, _taxRates, fields, _draft.soldByWeight() ? TakesPrice::no : TakesPrice::yes);
  changed();
}

void PriceCheckOnlineProduct::takeResult(const QString& side, const QString& rowKey) {
  auto taking = takeFromResults(side, rowKey);
}

void PriceCheckOnlineProduct::useAllFrom(const QString& side) { auto taking = takeFromResults(side, std::nullopt); }

// The arguments are taken by value because the caller's strings may be gone by the time the
// approval comes. No rowKey means the whole column.
QCoro::Task<> PriceCheckOnlineProduct::takeFromResults(QString side, std::optional<QString> rowKey) {
  QPointer<PriceCheckOnlineProduct> self(this);
  auto asking = ensure();
  const bool approved = co_await asking;
  if (!self || !approved || _closed) co_return;
  // The grid as it is now: the approval may have taken a while.
  const std::optional<CheckBothResults> grid = panel();
  if (rowKey) {
    takeCell(grid, side, *rowKey, *this);
  } else {
    takeColumn(grid, side, *this);
  }
}

QCoro::Task<> PriceCheckOnlineProduct::useDetails(QList<OnlineDetail> details, bool online) {
  QPointer<PriceCheckOnlineProduct> self(this);
  // Only taking online values needs approval; going back to the shop's own values does not. That
  // path skips the wait, so _closed is tested below for both.
  if (online) {
    auto asking = ensure();
    const bool approved = co_await asking;
    if (!self || !approved) co_return;
  }
  if (_closed) co_return;
  for (const OnlineDetail detail : details) {
    if (online) {
      _draft.useOnline(detail);
    } else {
      _draft.keepMine(detail);
    }
  }
  // The loop may have changed which name the draft uses, so the box is filled again: a typed name
  // first, otherwise the draft's starting name.
  _nameText = _draft.typedName ? *_draft.typedName : _draft.startName();
  changed();
}

namespace {

QList<OnlineDetail> rowDetails(const FoundOnlineDraft& draft, const QList<Department>& departments,
                               const QList<TaxRate>& rates) {
  QList<OnlineDetail> details;
  for (const OnlineDetailLine& line : draft.detailLines(departments, rates)) details << line.row.detail;
  return details;
}

}  // namespace

void PriceCheckOnlineProduct::chooseDetail(const QString& key, bool online) {
  ::chooseDetail(key, online, static_cast<OnlineDetailsActions&>(*this));
}

void PriceCheckOnlineProduct::useAllOnline() {
  // The rows are listed before the approval is asked, so the choice covers the details on show at
  // the press.
  auto using_ = useDetails(rowDetails(_draft, _departments, _taxRates), true);
}

void PriceCheckOnlineProduct::keepAllMine() {
  auto keeping = useDetails(rowDetails(_draft, _departments, _taxRates), false);
}

QCoro::Task<> PriceCheckOnlineProduct::takeOnlinePrice() {
  const OnlinePrice& answer = _draft.found().online;
  if (!hasCategory() || !answer.hasRatedPrice()) co_return;
  // Copied before the wait: foundAgain() can replace the draft while approval is being asked, and
  // answer refers into that draft.
  const std::int64_t pence = *answer.rrpPence;
  QPointer<PriceCheckOnlineProduct> self(this);
  auto asking = ensure();
  const bool approved = co_await asking;
  if (!self || !approved || _closed) co_return;
  takePrice(pence);
}

// --- Saving ---

QCoro::Task<> PriceCheckOnlineProduct::saveAndClose() {
  // With another approval still open, approve() would return nobody and the save would end without
  // doing anything, so it is not started.
  if (!canSave() || _approving) co_return;
  QPointer<PriceCheckOnlineProduct> self(this);
  _saving = true;
  _error.reset();
  changed();
  // Read before approval is asked, so the request names who was signed in at the press, separately
  // from who approved.
  const std::optional<StaffMember> signedIn = _services.till.signedIn();
  std::exception_ptr failure;
  std::optional<FoundProductSaved> saved;
  QString categoryName;
  try {
    auto asking = approve();
    const std::optional<StaffMember> approver = co_await asking;
    if (!self) co_return;
    // A declined approval skips the save without an exception: saved and failure both stay empty,
    // and the card becomes editable again with no error.
    if (approver && !_closed) {
      categoryName = _draft.categoryName(_departments).value_or(QString());
      // The PLU the box shows is the one saved, checked against the holders
      // as they are now.
      auto checking = _pluBox->recheck(_services.catalogue, PluChoice{_draft.plu, _draft.movePlu}, true);
      const PluSave plu = co_await checking;
      if (!self) co_return;
      // Thrown so that a taken PLU ends in the same handler as a failed save, which clears _saving
      // and shows the error.
      if (plu.refusal) throw CatalogueException(FoundProductSave::kPluTaken);
      // The rechecked PLU goes into a copy, so the card's own draft keeps what staff entered if
      // the save fails.
      FoundOnlineDraft draft = _draft;
      draft.plu = plu.plu;
      draft.movePlu = plu.move;
      FoundProductAdd request{.draft = std::move(draft),
                              .code = _code,
                              .approver = *approver,
                              .staffId = signedIn ? std::optional(signedIn->id) : std::nullopt,
                              .pricePence = *_draft.pricePence,
                              .throughCloud = true,
                              .departments = _departments,
                              .taxRates = _taxRates,
                              .journalPhrase = QStringLiteral("journal a product added from price check")};
      auto saving = _save->save(std::move(request));
      saved = co_await saving;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  _saving = false;
  if (failure && !_closed) {
    _error = describeError(failure, currentStack(), QStringLiteral("add product from price check"),
                           FoundProductSave::kNotSaved);
  }
  changed();
  if (saved && !_closed) {
    // Set before the host is told, so a close() coming back from the host returns at once.
    _closed = true;
    _host.onlineSaved(OnlineProductSaved{saved->added.added, categoryName, saved->added.product});
  }
}

void PriceCheckOnlineProduct::save() { auto saving = saveAndClose(); }

void PriceCheckOnlineProduct::close() {
  // A save under way has to finish and report first. Otherwise _closed makes a waiting approval
  // come back empty.
  if (_closed || _saving) return;
  _closed = true;
  _pluBox->dispose();
  _host.closeCheck();
}

PriceCheckOnlineProduct* makePriceCheckOnlineProduct(QString code, FoundOnline found,
                                                     PriceCheckProductServices services, PriceCheckOnlineHost& host,
                                                     QObject* parent) {
  auto* card = new PriceCheckOnlineProduct(std::move(code), std::move(found), services, host, parent);
  // start() runs as far as its first real wait before the card is returned. The card can be shown
  // at once and fills in as the lists arrive.
  auto starting = card->start();
  return card;
}
