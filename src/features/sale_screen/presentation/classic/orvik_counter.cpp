/*
 * Turns the state of the sale, the payment and the session into values QML can draw, and turns
 * taps on the counter back into steps. Reads are worked out afresh from the inputs on each call;
 * only the layout, departments, quick key pages, revision and busy flag are kept here. Changes
 * come in through the connected notifiers or the refresh methods, which raise the revision before
 * announcing what moved. Taps check again whether their key is active, then start coroutines that
 * may outlive the counter, so these hold a guarded pointer. Cash, card and voucher taps also share
 * one busy flag.
 */
#include "features/sale_screen/presentation/classic/orvik_counter.h"

#include "features/sale_screen/domain/classic/orvik_lines.h"
#include "features/sale_screen/domain/classic/orvik_totals.h"
#include "features/sale_screen/domain/items/offer_badges.h"
#include "features/sale_screen/domain/scan/keyed_input.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/theme/orvik_grids.h"

namespace {

// Text that names no tender counts as cash, for the drawn key and the tap alike, since payKey and
// pay both convert it here.
TenderKind tenderOf(const QString& text) { return tenderKindFromText(text).value_or(TenderKind::cash); }

// An invalid QVariant reaches QML as undefined, which lets an item tell "no colour" from a real
// one.
QVariant colourOrNothing(const std::optional<QColor>& colour) { return colour ? QVariant(*colour) : QVariant(); }

QVariant coloursOrNothing(const std::optional<KeyColours>& colours) {
  return colours ? QVariant::fromValue(*colours) : QVariant();
}

}  // namespace

// The counter is the context object of these connections, so Qt drops them when it is destroyed.
// The key, sale and status facts have no connection here: whoever changes them has to call
// refreshKeys, refreshSale or refreshStatus for the screen to follow.
OrvikCounter::OrvikCounter(const Inputs& inputs, QObject* parent) : QObject(parent), _in(inputs) {
  connect(&_in.basket, &BasketNotifier::changed, this, [this] { saleMoved(false); });
  // The cashback on the sale changes what a quick key offers.
  connect(&_in.payment, &PaymentController::changed, this, [this] { saleMoved(true); });
  connect(&_in.cashLines, &CashLines::changed, this, [this] { saleMoved(false); });
  connect(&_in.cashLines, &CashLines::selectionCleared, this, [this] { saleMoved(false); });
  connect(&_in.cashLineSelected, &ValueNotifier::changed, this, [this] { saleMoved(false); });
  connect(&_in.endedOnShow, &SaleEndedOnShowNotifier::changed, this, [this] { saleMoved(false); });
}

// Methods such as viewFor and payKey take an int they ignore: a QML binding that passes the
// revision there is evaluated again after each bump. The number itself carries no meaning.
void OrvikCounter::bump() {
  ++_revision;
  emit revisionChanged();
}

// Keys are announced separately because a change to the lines alone does not alter what the quick
// keys offer, while the cashback held in the payment does.
void OrvikCounter::saleMoved(bool keys) {
  bump();
  emit saleChanged();
  if (keys) emit keysChanged();
}

void OrvikCounter::refreshStatus() {
  bump();
  emit statusChanged();
}

void OrvikCounter::refreshKeys() {
  bump();
  emit keysChanged();
}

void OrvikCounter::refreshSale() { saleMoved(false); }

// The only place that emits wastageChanged, so entering or leaving wastage mode has to end in a
// call to this rather than to one of the narrower refreshes.
void OrvikCounter::refresh() {
  bump();
  emit wastageChanged();
  emit saleChanged();
  emit statusChanged();
  emit keysChanged();
}

void OrvikCounter::setLayout(const PosTemplate& layout) {
  _layout = layout;
  emit layoutChanged();
  // The look decides what every item draws, the status line's words among them.
  refresh();
}

void OrvikCounter::setDepartments(const QList<Department>& departments) {
  _departments = departments;
  refreshKeys();
}

void OrvikCounter::setQuickKeyPages(const QList<QList<QuickKeyTile>>& pages) {
  _quickPages = pages;
  refreshKeys();
}

QVariant OrvikCounter::style() const {
  const auto chosen = orvikStyle();
  return chosen ? QVariant::fromValue(*chosen) : QVariant();
}

bool OrvikCounter::wastage() const { return _in.screen.wastage(); }

bool OrvikCounter::mounted() const { return _in.screen.shown(); }

std::optional<int> OrvikCounter::selectedCash() const { return _in.cashLineSelected.value(); }

// Returns a copy, so a caller's item stays valid when setLayout replaces the list. If two items
// share an id, the first one wins.
std::optional<LayoutItem> OrvikCounter::itemOf(const QString& itemId) const {
  for (const LayoutItem& item : _layout.items)
    if (item.id == itemId) return item;
  return std::nullopt;
}

OrvikItemInputs OrvikCounter::itemInputs() const {
  OrvikItemInputs in;
  in.wastage = wastage();
  in.actionsOff = _in.keys.actionsOff();
  in.refundsOff = !_in.keys.refundsOn();
  // Three things must hold: the layout draws its grid from quick keys, it names at least one page,
  // and pages have been handed over. A layout that names pages before setQuickKeyPages has
  // delivered them is not yet treated as a quick key page.
  in.quickKeyPage =
      _layout.source == GridSource::quickKeys && !_layout.quickKeyPages.isEmpty() && !_quickPages.isEmpty();
  return in;
}

OrvikItemChoice OrvikCounter::choiceFor(const QString& itemId) const {
  // Without a style, or with an id the layout does not hold, the result is the default choice, so
  // viewFor and nameFor still have something to answer with.
  if (!orvikStyle()) return {};
  const auto item = itemOf(itemId);
  return item ? orvikItemFor(*item, itemInputs()) : OrvikItemChoice{};
}

QString OrvikCounter::viewFor(const QString& itemId, int) const { return toText(choiceFor(itemId).view); }

QString OrvikCounter::nameFor(const QString& itemId, int) const { return choiceFor(itemId).name; }

// --- The lines table ---

QVariantList OrvikCounter::lineRows() const {
  OrvikLineInputs in;
  in.wastage = wastage();
  in.cashLineSelected = selectedCash().has_value();
  in.memberForm = _in.sale.memberForm();
  QVariantList rows;
  for (const OrvikLineRowFacts& row : orvikLineRows(*_in.basket.basket(), in)) {
    rows << QVariantMap{{QStringLiteral("id"), row.id},
                        {QStringLiteral("quantity"), row.quantity},
                        {QStringLiteral("name"), row.name},
                        {QStringLiteral("price"), row.price},
                        {QStringLiteral("total"), row.total},
                        {QStringLiteral("note"), row.note},
                        {QStringLiteral("noteColour"), colourOrNothing(row.noteColour)},
                        {QStringLiteral("promoted"), row.promoted},
                        {QStringLiteral("reduced"), row.reduced},
                        {QStringLiteral("badgeShown"), row.badgeShown},
                        {QStringLiteral("badge"), QVariant::fromValue(row.badge)},
                        {QStringLiteral("waiting"), row.waiting},
                        {QStringLiteral("overLimit"), row.overLimit},
                        {QStringLiteral("selected"), row.selected},
                        {QStringLiteral("odd"), row.odd},
                        {QStringLiteral("steppable"), row.steppable},
                        {QStringLiteral("canFewer"), row.canFewer}};
  }
  return rows;
}

QVariantList OrvikCounter::cashRows() const {
  const QList<CashLine> lines = _in.cashLines.lines();
  // The number of live goods lines goes in because the cash rows follow them in the table. rowIds
  // passes the same count, so both methods get their rows from the same inputs apart from the
  // selection.
  const int live = static_cast<int>(_in.basket.basket()->liveLines().size());
  QVariantList rows;
  for (const OrvikCashRowFacts& row : orvikCashRows(lines, live, selectedCash())) {
    rows << QVariantMap{{QStringLiteral("key"), row.key},          {QStringLiteral("name"), row.name},
                        {QStringLiteral("amount"), row.amount},    {QStringLiteral("paidOut"), row.paidOut},
                        {QStringLiteral("odd"), row.odd},          {QStringLiteral("selected"), row.selected},
                        {QStringLiteral("tappable"), row.tappable}};
  }
  return rows;
}

QVariantList OrvikCounter::paidRows() const {
  OrvikPaidInputs in;
  in.payment = _in.payment.state();
  in.paymentWindowOpen = _in.sale.paymentWindowOpen();
  in.wastage = wastage();
  // The voucher's word is taken from the same inputs as the pay keys, so a paid row and its key
  // name the voucher alike.
  in.voucherName = tenderWord(TenderKind::voucher, payInputs());
  QVariantList rows;
  for (const OrvikPaidRowFacts& row : orvikPaidRows(in)) {
    rows << QVariantMap{{QStringLiteral("key"), row.key},
                        {QStringLiteral("words"), row.words},
                        {QStringLiteral("amount"), row.amount},
                        {QStringLiteral("removable"), row.removable}};
  }
  return rows;
}

QVariantList OrvikCounter::lineIds() const {
  QVariantList ids;
  for (const BasketLinePtr& line : _in.basket.basket()->liveLines()) ids << line->id;
  return ids;
}

QString OrvikCounter::selectedLineId() const {
  const BasketLinePtr line = _in.basket.basket()->selectedLine();
  return line ? line->id : QString();
}

// Goods lines come first, then cash rows. The size of ids is read once, before the loop adds cash
// keys to it, so it is still the count of live lines. No selection is passed because only the keys
// are used.
QStringList OrvikCounter::rowIds() const {
  QStringList ids;
  for (const BasketLinePtr& line : _in.basket.basket()->liveLines()) ids << line->id;
  const QList<CashLine> cash = _in.cashLines.lines();
  for (const OrvikCashRowFacts& row : orvikCashRows(cash, static_cast<int>(ids.size()), std::nullopt)) ids << row.key;
  return ids;
}

QString OrvikCounter::selectedRowId() const {
  const QList<CashLine> cash = _in.cashLines.lines();
  const int live = static_cast<int>(_in.basket.basket()->liveLines().size());
  for (const OrvikCashRowFacts& row : orvikCashRows(cash, live, selectedCash())) {
    if (row.selected) return row.key;
  }
  // A cash index that is in range but marks no row means no row is selected. An index outside the
  // list is ignored and the selected goods line is used: with two cash lines, index 1 gives an
  // empty id here, while index 2 falls through.
  if (selectedCash() && *selectedCash() >= 0 && *selectedCash() < cash.size()) return {};
  return selectedLineId();
}

int OrvikCounter::itemCount() const { return _in.basket.basket()->itemCount(); }

int OrvikCounter::pendingQuantity() const { return _in.basket.basket()->pendingQuantity; }

bool OrvikCounter::wasteReady() const { return _in.basket.basket()->wasteReady(); }

// An empty map means there is no limit to show, which is also the answer in wastage mode.
QVariantMap OrvikCounter::limit() const {
  if (wastage()) return {};
  const auto reached = _in.basket.basket()->limitReached();
  if (!reached) return {};
  return {{QStringLiteral("label"), reached->label}, {QStringLiteral("max"), reached->max}};
}

QVariantMap OrvikCounter::nudge() const {
  if (wastage()) return {};
  const auto offer = _in.basket.basket()->offerNudge();
  if (!offer) return {};
  const bool member = _in.sale.memberForm();
  return {{QStringLiteral("dealType"), offer->dealType},
          {QStringLiteral("dealLabel"), offer->dealLabel},
          {QStringLiteral("nextStep"), offer->nextStep.value_or(QString())},
          {QStringLiteral("badge"), QVariant::fromValue(nudgeKindOf(*offer, member))}};
}

// --- Totals and status line ---

QVariantMap OrvikCounter::totals() const {
  const BasketPtr basket = _in.basket.basket();
  // Wastage has its own shape: "value" is ready formatted text and there is no total, change or
  // amount left. A reader has to look at the "wastage" entry before using the others. Lines worth
  // 250 and 120 pence give the formatted text for 370.
  if (wastage()) {
    std::int64_t gross = 0;
    for (const BasketLinePtr& line : basket->liveLines()) gross += line->grossPence();
    return {{QStringLiteral("wastage"), true},
            {QStringLiteral("value"), formatPence(gross)},
            {QStringLiteral("items"), basket->itemCount()}};
  }
  OrvikTotalsInputs in;
  in.goodsPence = basket->totalPence();
  in.itemCount = basket->itemCount();
  in.basketEmpty = basket->isEmpty();
  // Only the first cash line enters the totals; with none, the field keeps its default.
  if (!_in.cashLines.lines().isEmpty()) in.firstCashLine = _in.cashLines.lines().first();
  in.winnings = _in.sale.winnings();
  in.winningsCredit = _in.sale.winningsCredit();
  in.payment = _in.payment.state();
  in.endedOnShow = _in.endedOnShow.sale();
  const OrvikTotalsFigures figures = orvikTotals(in);
  // Amounts go out as whole pence in doubles, the number type of JavaScript, which holds integers
  // exactly up to 2^53. "left" is undefined in QML when there is no such figure, which is
  // different from zero.
  return {{QStringLiteral("wastage"), false},
          {QStringLiteral("total"), static_cast<double>(figures.totalPence)},
          {QStringLiteral("change"), static_cast<double>(figures.changePence)},
          {QStringLiteral("items"), figures.items},
          {QStringLiteral("tendered"), static_cast<double>(figures.tenderedPence)},
          {QStringLiteral("left"), figures.leftPence ? QVariant(static_cast<double>(*figures.leftPence)) : QVariant()}};
}

QVariantMap OrvikCounter::status() const {
  const OrvikStatusFacts facts = _in.status.statusFacts();
  const OrvikStyle shownStyle = orvikStyle().value_or(OrvikStyle{});
  // The time is converted once, so the date and the clock on the status line come from the same
  // moment even around midnight.
  const QDateTime now = shopTime(facts.now).toQDateTime();
  return {{QStringLiteral("lead"), orvikLeadFor(shownStyle, facts.shopName, facts.shiftStart)},
          {QStringLiteral("segments"),
           QStringList{facts.staffName, QStringLiteral("Till No ") + facts.tillNumber.value_or(QString())}},
          {QStringLiteral("printer"),
           facts.printerSwitchShown
               ? QVariant(facts.printerOn ? QStringLiteral("Printer On") : QStringLiteral("Printer Off"))
               : QVariant()},
          {QStringLiteral("printerOn"), facts.printerOn},
          {QStringLiteral("date"), orvikDateOf(now)},
          {QStringLiteral("time"), orvikTimeOf(now)},
          {QStringLiteral("training"), facts.training}};
}

// --- Keys ---

PayKeysInputs OrvikCounter::payInputs() const {
  // The one source of facts for the pay keys, the note key and the voucher's word. A new condition
  // for a pay key belongs here, so that the drawn key and the tap that checks it keep agreeing.
  PayKeysInputs in;
  in.state = _in.payment.state();
  in.leftPence = _in.payment.left();
  in.basketEmpty = _in.basket.empty();
  in.wastage = wastage();
  in.cardPossible = _in.keys.cardPossible();
  in.voucherName = _in.keys.voucherName();
  return in;
}

// True for a paid in or paid out with no goods beside it. It can make a pay key active, and it
// sends the cash key to completeCashLine instead of the normal payment.
bool OrvikCounter::cashLineAlone() const { return !_in.cashLines.lines().isEmpty() && _in.basket.empty(); }

QVariantMap OrvikCounter::actionKey(const QString& itemId, int) const {
  const auto item = itemOf(itemId);
  if (!item || !item->action) return {};
  // Any cash line counts as a chosen line, whether or not it is selected.
  const bool lineChosen = _in.basket.basket()->selectedLine() != nullptr || !_in.cashLines.lines().isEmpty();
  const OrvikItemInputs in = itemInputs();
  const OrvikActionKeyState state = orvikActionKeyState(*item->action, in.refundsOff, lineChosen, in.wastage);
  return {{QStringLiteral("item"),
           QVariantMap{{QStringLiteral("id"), item->id},
                       {QStringLiteral("y"), item->y},
                       {QStringLiteral("label"), item->label ? QVariant(*item->label) : QVariant()},
                       {QStringLiteral("action"), toText(*item->action)},
                       {QStringLiteral("tint"), item->tint ? QVariant(toText(*item->tint)) : QVariant()}}},
          {QStringLiteral("lit"), state.lit},
          {QStringLiteral("active"), state.active}};
}

QVariantList OrvikCounter::departmentKeys(const QString& itemId, int) const {
  const auto item = itemOf(itemId);
  if (!item) return {};
  const QList<Department> offered = keyDepartments(_departments);
  QList<Department> shown;
  // An item that lists no departments shows the top level ones. Otherwise the item's own order
  // decides: a list of "b", "a" gives b first, whatever the order of the departments, and an id
  // that is not on offer is left out.
  if (item->departments.isEmpty()) {
    shown = topLevelDepartments(offered);
  } else {
    for (const QString& id : item->departments) {
      for (const Department& department : offered)
        if (department.id == id) shown << department;
    }
  }
  QVariantList keys;
  for (const Department& department : shown) {
    keys << QVariantMap{{QStringLiteral("id"), department.id},
                        {QStringLiteral("name"), department.name},
                        {QStringLiteral("colour"), colourOrNothing(colourFromHex(department.colour))}};
  }
  return keys;
}

QList<CounterQuickKey> OrvikCounter::quickEntries() const {
  // Only the first page is used. The cashback in the payment is passed along, which is why a
  // payment change also has to announce the keys.
  if (_quickPages.isEmpty()) return {};
  return counterQuickKeys(_quickPages.first(), _in.payment.state().cashbackPence);
}

QVariantList OrvikCounter::quickKeys() const {
  QVariantList keys;
  int index = 0;
  for (const CounterQuickKey& entry : quickEntries()) {
    if (entry.does == CounterQuickKey::Does::nothing) {
      // An empty slot stays in the list as an invalid value, so the keys after it keep their
      // places. With a product, an empty slot and an action, the entries are index 0, undefined
      // and index 2, and tapQuickKey finds the action at 2.
      keys << QVariant();
    } else {
      keys << QVariantMap{{QStringLiteral("key"), entry.key},
                          {QStringLiteral("label"), entry.label},
                          {QStringLiteral("colours"), coloursOrNothing(entry.colours)},
                          {QStringLiteral("index"), index}};
    }
    ++index;
  }
  return keys;
}

QVariantMap OrvikCounter::payKey(const QString& tender, int) const {
  const TenderKind kind = tenderOf(tender);
  const PayKeysInputs in = payInputs();
  return {{QStringLiteral("words"), orvikPayKeyWords(kind, in)},
          {QStringLiteral("kind"), toText(kind)},
          {QStringLiteral("active"), orvikPayKeyActive(kind, in, cashLineAlone())}};
}

bool OrvikCounter::noteActive(int) const { return orvikNoteKeyActive(payInputs()); }

bool OrvikCounter::recordActive() const { return !_in.basket.empty(); }

// --- Taps ---

void OrvikCounter::detach(QCoro::Task<> task, const QString& phrase) {
  // A QCoro task starts at once and runs on after its Task object is dropped, so the tap returns
  // at the first suspension. The phrase goes to reportingFailures along with the task.
  auto run = reportingFailures(std::move(task), phrase);
}

void OrvikCounter::runAction(const QString& itemId) {
  const auto item = itemOf(itemId);
  if (!item || !item->action) return;
  const QVariantMap key = actionKey(itemId, 0);
  // Asks the same method that draws the key, so a tap on a key that has gone inactive since it was
  // drawn does nothing.
  if (!key.value(QStringLiteral("active")).toBool()) return;
  detach(_in.steps.runAction(*item->action, std::nullopt, std::nullopt), QStringLiteral("action key"));
}

void OrvikCounter::pickDepartment(const QString& departmentId) {
  if (wastage()) return;
  // What is typed in the search box goes along as the price, as far as keyedPrice can read one.
  detach(_in.screen.sellDepartment(departmentId, true, keyedPrice(_in.screen.searchText())),
         QStringLiteral("department key"));
}

void OrvikCounter::tapQuickKey(int index) {
  // The entries are worked out again on the tap, so the index is checked against the present keys,
  // not those last drawn. The list is a local copy, and runAction takes its label and reason by
  // value, so they outlive it.
  const QList<CounterQuickKey> entries = quickEntries();
  if (index < 0 || index >= entries.size() || wastage()) return;
  const CounterQuickKey& entry = entries[index];
  switch (entry.does) {
    case CounterQuickKey::Does::nothing:
      break;
    case CounterQuickKey::Does::cashback:
      detach(_in.steps.quickCashback(), QStringLiteral("quick cashback"));
      break;
    case CounterQuickKey::Does::action:
      // A target that names no known action is ignored.
      if (const auto action = tillActionFromText(entry.target))
        detach(_in.steps.runAction(*action, entry.keyLabel, entry.reasonKey), QStringLiteral("quick action key"));
      break;
    case CounterQuickKey::Does::department:
      pickDepartment(entry.target);
      break;
    case CounterQuickKey::Does::product:
      sellProduct(entry.target);
      break;
  }
}

void OrvikCounter::sellProduct(const QString& productId) { _in.screen.sellProduct(productId); }

void OrvikCounter::note(double amountPence) {
  if (!noteActive(0)) return;
  const QPointer<OrvikCounter> self(this);
  // The pointer and the pence are parameters, not captures, because a coroutine copies its
  // parameters into its own frame. Captures would stay in this lambda, which is gone once note
  // returns while the task may still be waiting.
  auto work = [](QPointer<OrvikCounter> self, qint64 pence) -> QCoro::Task<> {
    auto ask = self->askMissingPrice();
    const bool asked = co_await std::move(ask);
    // When a price had to be asked, this tap adds no note; the note key has to be tapped again.
    if (!self || asked) co_return;
    self->_in.payment.addNote(pence);
  };
  detach(work(self, static_cast<qint64>(amountPence)), QStringLiteral("note key"));
}

void OrvikCounter::recordWastage() {
  if (recordActive()) _in.screen.recordWastageTapped();
}

void OrvikCounter::stopWastage() { _in.screen.stopWastageTapped(); }

void OrvikCounter::tapLine(const QString& lineId) {
  // Cleared before the line is tapped, so that a goods line and a cash line are not selected
  // together.
  _in.cashLineSelected.set(std::nullopt);
  _in.screen.tapLine(lineId);
  saleMoved(false);
}

void OrvikCounter::stepLine(const QString& lineId, int delta) { _in.screen.stepLine(lineId, delta); }

void OrvikCounter::tapCashLine(int index) {
  // A cash line standing alone cannot be selected; there is no goods line to tell it from.
  if (_in.basket.empty()) return;
  _in.cashLineSelected.set(index);
  saleMoved(false);
}

void OrvikCounter::removePaid(int index) { _in.payment.remove(index); }

void OrvikCounter::keypadKey(const QString& key) { _in.screen.keypadKey(key); }

// --- Pay keys ---

QCoro::Task<> OrvikCounter::onePayTap(std::function<QCoro::Task<>()> action) {
  // A tap during a running payment is dropped, not queued. The flag is tested and set before the
  // first suspension, so on one thread no second tap can slip in between.
  if (_payBusy) co_return;
  const QPointer<OrvikCounter> self(this);
  setPayBusy(true);
  try {
    auto run = action();
    co_await std::move(run);
  } catch (...) {
    // The flag must be cleared on failure too, or the pay keys would stay dead. The exception then
    // travels on to the reporting in detach.
    if (self) self->setPayBusy(false);
    throw;
  }
  if (!self) co_return;
  setPayBusy(false);
}

void OrvikCounter::setPayBusy(bool busy) {
  _payBusy = busy;
  bump();
  emit payBusyChanged();
}

// No sale is paid while a line waits for its price: the first one is asked first.
QCoro::Task<bool> OrvikCounter::askMissingPrice() {
  // Returns true whenever a price was asked, even if the question was closed without an answer,
  // and the callers then end the tap. Nothing after the wait touches the counter, which may be
  // gone by then.
  const BasketLinePtr line = _in.basket.basket()->firstPriceNeeded();
  if (!line) co_return false;
  const QString lineId = line->id;
  // The screen shows which line is asked.
  _in.basket.select(lineId);
  emit priceAsked(lineId);
  auto asking = _in.payments.askLinePrice(lineId);
  co_await std::move(asking);
  co_return true;
}

// Returns false when the pay key must stop. An empty box is fine and leaves the payment's keyed
// amount alone. Unreadable text stays in the box, whereas an amount that is too large is cleared
// away.
bool OrvikCounter::keyedAmount() {
  const CounterAmount amount = counterAmount(_in.screen.searchText());
  switch (amount.kind) {
    case CounterAmount::Kind::none:
      return true;
    case CounterAmount::Kind::unreadable:
      _in.screen.toast(counterUnreadableText(), ToastKind::warning);
      _in.screen.refocus();
      return false;
    case CounterAmount::Kind::tooLarge:
      _in.screen.clearSearch();
      _in.screen.toast(counterTooLargeText(), ToastKind::warning);
      _in.screen.refocus();
      return false;
    case CounterAmount::Kind::amount:
      // Cleared first so that earlier digits do not run into the new ones; the amount is then
      // keyed in digit by digit, as if on the payment's own keypad.
      _in.payment.clear();
      for (const QString& digit : counterDigits(amount.pence)) _in.payment.key(digit);
      _in.screen.clearSearch();
      return true;
  }
  // Each case above returns, so only a value outside them gets here.
  return true;
}

void OrvikCounter::pay(const QString& tender) {
  const TenderKind kind = tenderOf(tender);
  if (!payKey(tender, 0).value(QStringLiteral("active")).toBool()) return;
  switch (kind) {
    case TenderKind::cash:
      detach(cashKey(), QStringLiteral("cash key"));
      break;
    case TenderKind::card:
      detach(cardKey(), QStringLiteral("card key"));
      break;
    case TenderKind::voucher:
      detach(voucherKey(), QStringLiteral("voucher key"));
      break;
  }
}

// Tries the cases in a fixed order: a cash line alone, a missing price, a sale covered by
// winnings, a keyed amount, nothing left to pay, and last the payment window. Each case that
// applies ends the tap, so moving one changes which of them wins.
QCoro::Task<> OrvikCounter::cashKey() {
  const QPointer<OrvikCounter> self(this);
  // The captured pointer lives in the lambda, which is moved into onePayTap's parameter and so
  // stays alive until the work is done. After each wait the pointer is checked before the counter
  // is used again.
  auto work = [self]() -> QCoro::Task<> {
    if (!self) co_return;
    OrvikCounter& me = *self;
    if (me.cashLineAlone()) {
      auto complete = me._in.steps.completeCashLine();
      co_await std::move(complete);
      co_return;
    }
    auto ask = me.askMissingPrice();
    const bool asked = co_await std::move(ask);
    if (!self) co_return;
    if (asked) {
      me._in.screen.clearSearch();
      me._in.screen.refocus();
      co_return;
    }
    // The screen may have been left during the wait, and no payment should start from a hidden
    // one.
    if (!me.mounted()) co_return;
    PaymentController* payment = &me._in.payment;
    const bool winnings = me._in.sale.winnings().has_value();
    // Having winnings is not enough; they must leave nothing to pay. With 300 pence still left,
    // the tap goes on to the cases below.
    if (winnings && payment->left() <= 0) {
      me._in.screen.clearSearch();
      auto finish = payment->finishWithWinnings();
      co_await std::move(finish);
      if (self) me._in.screen.refocus();
      co_return;
    }
    const bool keyedBefore = !payment->state().tendered.isEmpty();
    const bool boxText = !me._in.screen.searchText().trimmed().isEmpty();
    // An amount counts whether it is in the search box or already keyed into the payment. The box
    // is read only when it holds more than spaces, and text that cannot be used ends the tap
    // before any cash is taken.
    if (boxText || keyedBefore) {
      if (boxText && !me.keyedAmount()) co_return;
      auto cash = payment->cash();
      co_await std::move(cash);
      if (self) me._in.screen.refocus();
      co_return;
    }
    if (payment->left() <= 0) {
      me._in.screen.refocus();
      co_return;
    }
    // Tenders already taken, such as a note on part of the sale, must survive the opening of the
    // payment window; with none taken there is nothing to keep.
    const bool keep = !payment->state().tenders.isEmpty();
    auto charge = me._in.steps.charge(keep);
    co_await std::move(charge);
    // A finished payment is reset here only while the screen is still shown.
    if (self && me.mounted() && payment->state().done) payment->reset();
  };
  std::function<QCoro::Task<>()> action = work;
  auto tap = onePayTap(std::move(action));
  co_await std::move(tap);
}

QCoro::Task<> OrvikCounter::cardKey() { return keyedTenderKey(TenderKind::card); }

QCoro::Task<> OrvikCounter::voucherKey() { return keyedTenderKey(TenderKind::voucher); }

// Shared by the card and voucher keys, which differ only in the last step: card opens a window
// through the payments interface, voucher goes straight to the payment controller. Like cash, both
// ask for a missing price first and end the tap if one was asked.
QCoro::Task<> OrvikCounter::keyedTenderKey(TenderKind kind) {
  const QPointer<OrvikCounter> self(this);
  auto work = [self, kind]() -> QCoro::Task<> {
    if (!self) co_return;
    auto ask = self->askMissingPrice();
    const bool asked = co_await std::move(ask);
    if (!self) co_return;
    if (asked) {
      self->_in.screen.clearSearch();
      self->_in.screen.refocus();
      co_return;
    }
    // The order matters: keyedAmount changes the payment and can show a toast, so it must not run
    // once the screen is gone.
    if (!self->mounted() || !self->keyedAmount()) co_return;
    auto tender = kind == TenderKind::card ? self->_in.payments.payByCard() : self->_in.payment.voucher();
    co_await std::move(tender);
    if (self) self->_in.screen.refocus();
  };
  // The function object is moved on so that the captures last as long as the task that uses them.
  std::function<QCoro::Task<>()> action = work;
  auto tap = onePayTap(std::move(action));
  co_await std::move(tap);
}
