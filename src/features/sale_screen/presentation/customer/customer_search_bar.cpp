/*
 * Carries the customer box from keystroke to sale. An edit starts the debounce timer, whose
 * timeout runs _find; that fills the result lists and _searched, and the popover's kind, text and
 * rows are worked out from those whenever they are read. Results count only while _searched equals
 * the trimmed field text. A pick goes to the basket, whose changed signal comes back through
 * _basketChanged to redraw the chip and, for a new customer or staff buyer, to clear the search.
 * The chip holds no copy of the person: it is read straight from the basket.
 */
#include "features/sale_screen/presentation/customer/customer_search_bar.h"

#include <QPointer>
#include <QVariantMap>

#include "features/auth/data/staff_repository.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/data/prk_repository.h"
#include "features/customers/domain/customer_search.h"
#include "features/sale/session/basket_notifier.h"
#include "keelson/errors.h"
#include "keelson/format/phone.h"

namespace {

// Text that starts like a loyalty member code is never searched.
bool startsAsMemberCode(const QString& typed) { return typed.startsWith(u"PRK1."); }

QVariantMap tag(PrkBadge badge, bool scheme = false) {
  return {{QStringLiteral("badge"), toText(badge)}, {QStringLiteral("scheme"), scheme}};
}

// Keeps the first `most` badges in the order given; a shorter list is taken whole, so a limit of 2
// on one badge gives one tag.
QVariantList tags(const QList<PrkBadge>& badges, qsizetype most, bool scheme = false) {
  QVariantList list;
  for (const PrkBadge badge : badges.mid(0, most)) list << tag(badge, scheme);
  return list;
}

// A display name that is missing or only blanks falls back to the plain name.
QString shownName(const StaffMember& person) {
  if (person.displayName && !person.displayName->trimmed().isEmpty()) return *person.displayName;
  return person.name;
}

// The person's colleagues with that Staff ID, when the text is one.
QCoro::Task<QList<StaffMember>> staffMatches(std::shared_ptr<StaffRepository> repository, QString text) {
  QList<StaffMember> found;
  const std::optional<std::int64_t> number = parseStaffNumber(text);
  // Text that is no staff number ends here with an empty list, before the repository is asked.
  if (!number || !repository) co_return found;
  try {
    const QList<StaffMember> saved = co_await repository->savedStaff();
    for (const StaffMember& person : saved)
      if (person.staffNumber == *number) found << person;
  } catch (...) {
    // A failed read is reported and leaves the list empty, so the customer and member results
    // still come through.
    reportError(std::current_exception(), currentStack(), QStringLiteral("Staff ID search"));
  }
  co_return found;
}

// Answers false both for a missing repository and for a failed check, so trouble with the scheme
// narrows the search to customers and staff instead of failing it.
QCoro::Task<bool> schemeOn(std::shared_ptr<PrkRepository> prk) {
  if (!prk) co_return false;
  try {
    co_return co_await prk->connected();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("Neighbour Perks connected check"));
  }
  co_return false;
}

// prk is used without a null check: _find calls this only after schemeOn has answered true, which
// it cannot do for a null repository. A failure gives an empty list, and the popover then rests on
// what the other lookups found.
QCoro::Task<QList<PrkMember>> memberMatches(std::shared_ptr<PrkRepository> prk, QString text) {
  try {
    const QList<PrkMember> found = co_await prk->search(text);
    co_return found.mid(0, CustomerSearchBarController::kMembersShown);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("Neighbour Perks search"));
  }
  co_return QList<PrkMember>{};
}

}  // namespace

CustomerSearchBarController::CustomerSearchBarController(CustomerSearchServices services, QObject* parent)
    : QObject(parent), _services(std::move(services)), _debounce(this) {
  _debounce.setSingleShot(true);
  // The task runs on by itself, with nothing to do at its end. It searches _pendingSearch, the
  // text as it stood when the timer was last started.
  connect(&_debounce, &SeamTimer::timeout, this, [this] { QCoro::connect(_find(_pendingSearch), this, [] {}); });
  // Whoever is already on the sale is noted now, so that the first basket change does not take
  // them for a newcomer and wipe what is being typed.
  const BasketPtr& basket = _services.basket.basket();
  if (basket->customer) _customerId = basket->customer->id;
  if (basket->staffBuyer) _staffBuyerId = basket->staffBuyer->id;
  connect(&_services.basket, &BasketNotifier::changed, this, &CustomerSearchBarController::_basketChanged);
}

CustomerSearchBarController::~CustomerSearchBarController() = default;

// --- What the popover shows ---

QString CustomerSearchBarController::popoverKind() const {
  const QString typed = _typed();
  if (!customerSearchReady(typed)) return QStringLiteral("hint");
  // An error counts only for the text that caused it; after an edit the same state reads as
  // searching. Empty lists are judged last, since they mean nobody matched only when _searched is
  // the current text.
  if (_error && _searched == typed) return QStringLiteral("error");
  if (_searched != typed) return QStringLiteral("searching");
  if (_customers.isEmpty() && _members.isEmpty() && _staff.isEmpty()) return QStringLiteral("notFound");
  return QStringLiteral("rows");
}

QString CustomerSearchBarController::popoverText() const {
  const QString kind = popoverKind();
  if (kind == u"hint") return QStringLiteral("Type their phone number, email or customer number.");
  // The kind is "error" only while _error is set, so it can be dereferenced here.
  if (kind == u"error") return *_error;
  if (kind == u"searching") return QStringLiteral("Looking…");
  if (kind == u"notFound") return QStringLiteral("We couldn’t find “%1”.").arg(_typed());
  return {};
}

bool CustomerSearchBarController::mayAdd() const {
  const std::optional<StaffMember> person = _services.session.signedIn();
  return person && person->may(TillPermission::customersAdd);
}

QVariantList CustomerSearchBarController::rows() const {
  QVariantList rows;
  if (popoverKind() != u"rows") return rows;
  // Staff first, then members, then customers: pickRow counts through the lists in this same
  // order, so the two must change together.
  for (const StaffMember& person : _staff) {
    rows << QVariantMap{{QStringLiteral("kind"), QStringLiteral("staff")},
                        {QStringLiteral("key"), QStringLiteral("staff-result-") + person.id},
                        {QStringLiteral("title"), shownName(person)},
                        {QStringLiteral("note"), QStringLiteral("Staff ID %1").arg(person.staffNumber)},
                        {QStringLiteral("points"), QString()},
                        {QStringLiteral("tags"), QVariantList{tag(PrkBadge::colleague)}}};
  }
  for (const PrkMember& member : _members) {
    rows << QVariantMap{
        {QStringLiteral("kind"), QStringLiteral("member")},
        {QStringLiteral("key"), QStringLiteral("member-result-") + member.memberRef.value_or(QString())},
        {QStringLiteral("title"), member.nickname},
        {QStringLiteral("note"), QString()},
        {QStringLiteral("points"), QStringLiteral("%1 pts").arg(member.balance)},
        {QStringLiteral("tags"), QVariantList{}}};
  }
  for (const Customer& customer : _customers) {
    // Empty parts are left out, so a customer with only a contact gets no dangling separator.
    QStringList note;
    for (const QString& part : {customer.contact(), customer.numberLabel()})
      if (!part.isEmpty()) note << part;
    rows << QVariantMap{{QStringLiteral("kind"), QStringLiteral("customer")},
                        {QStringLiteral("key"), QStringLiteral("customer-result-") + customer.id},
                        {QStringLiteral("title"), customer.name()},
                        {QStringLiteral("note"), note.join(QStringLiteral(" · "))},
                        {QStringLiteral("points"), QString()},
                        {QStringLiteral("tags"), tags(customer.badges(), 2)}};
  }
  return rows;
}

// --- The chip ---

QString CustomerSearchBarController::chipKind() const {
  // When the basket holds more than one of them, a staff buyer hides a member and a member hides a
  // customer. The other chip methods and takeOff go by this answer, which is also what lets them
  // dereference the matching basket field.
  const BasketPtr& basket = _services.basket.basket();
  if (basket->staffBuyer) return QStringLiteral("staff");
  if (basket->member) return QStringLiteral("member");
  if (basket->customer) return QStringLiteral("customer");
  return {};
}

QString CustomerSearchBarController::chipName() const {
  const QString kind = chipKind();
  const BasketPtr& basket = _services.basket.basket();
  if (kind == u"staff") return basket->staffBuyer->name;
  if (kind == u"member") return basket->member->nickname;
  if (kind == u"customer") return basket->customer->name();
  return {};
}

bool CustomerSearchBarController::chipClosable() const {
  const QString kind = chipKind();
  if (kind.isEmpty()) return false;
  // A member or customer stays on a sale that has started to be paid: taking
  // them off would re-price lines that tenders were already taken against.
  if (kind == u"member" || kind == u"customer") return !_services.session.paymentStarted();
  return true;
}

QString CustomerSearchBarController::chipCloseTip() const {
  return chipKind() == u"staff" ? QStringLiteral("Take them off this sale")
                                : QStringLiteral("Take the customer off this sale");
}

QVariantList CustomerSearchBarController::chipTags(qreal width) const {
  const QString kind = chipKind();
  // Below 160 a member gets one tag with the scheme flag off, from 160 one with it on, and from
  // 300 up to two. A staff buyer's single tag ignores the width.
  const qsizetype most = width >= 300 ? 2 : 1;
  if (kind == u"staff") return {tag(PrkBadge::colleague)};
  if (kind == u"member") {
    const PrkMember& member = *_services.basket.basket()->member;
    // Only a member who scanned their code shows their tier.
    if (!member.code) return {};
    return tags(member.badges(), most, width >= 160);
  }
  if (kind == u"customer") return tags(customerTypeBadges(_services.basket.basket()->customer->groups), most);
  return {};
}

QString CustomerSearchBarController::chipDetail(qreal width) const {
  // A member's points need a width of at least 340 and a customer's details 420, so at 400 a
  // member shows points while a customer shows nothing.
  const QString kind = chipKind();
  if (kind == u"member") {
    if (width < 340) return {};
    return QStringLiteral("%1 pts").arg(_services.basket.basket()->member->balance);
  }
  if (kind == u"customer") {
    if (width < 420) return {};
    const Customer& customer = *_services.basket.basket()->customer;
    QStringList parts;
    if (const std::optional<QString> phone = formatPhone(customer.phone); phone && !phone->isEmpty()) parts << *phone;
    if (const QString number = customer.numberLabel(); !number.isEmpty()) parts << number;
    return parts.join(QStringLiteral(" · "));
  }
  return {};
}

// --- Typing and searching ---

void CustomerSearchBarController::_setText(const QString& text) {
  // Setting the same text raises no signal, so a field that is bound to the text and reports its
  // changes back does not go round in a loop.
  if (_text == text) return;
  _text = text;
  emit textChanged();
}

void CustomerSearchBarController::edit(const QString& text) {
  _setText(text);
  // Each edit restarts the pause, so a run of quick keystrokes leads to one search, for the last
  // text. A search already running keeps its number here; if it lands meanwhile it records its own
  // text in _searched, and while that differs from the field the popover stays on searching.
  _debounce.stop();
  const QString typed = _typed();
  if (!startsAsMemberCode(typed) && customerSearchReady(typed)) {
    _pendingSearch = typed;
    _debounce.start(kDebounce);
  } else {
    _dropResults();
  }
  _syncPopover();
}

void CustomerSearchBarController::_dropResults() {
  // Taking a new number makes a search still under way give up at its next check.
  ++_generation;
  _customers.clear();
  _staff.clear();
  _searched.clear();
  _error.reset();
}

void CustomerSearchBarController::setFocused(bool focused) {
  _focused = focused;
  _syncPopover();
}

void CustomerSearchBarController::_syncPopover() {
  const QString typed = _typed();
  _popoverShown = _focused && !typed.isEmpty() && !startsAsMemberCode(typed);
  // Raised even when the popover stays open, because its kind and text depend on the typed text as
  // well.
  emit popoverChanged();
}

void CustomerSearchBarController::_forget() {
  _debounce.stop();
  _dropResults();
  _members.clear();
  // The text is emptied before _syncPopover, which reads it to decide that the popover closes.
  _setText(QString());
  _syncPopover();
}

// Asks for customers, then staff, then whether the scheme is on, and last for members. During a
// wait the controller may be destroyed or a newer search begun, so current() is asked before
// results are stored. The text comes by value and the repositories are copied into locals because
// they must last through the waits.
QCoro::Task<> CustomerSearchBarController::_find(QString text) {
  const int generation = ++_generation;
  const QPointer<CustomerSearchBarController> self(this);
  const auto current = [&] { return self && self->_generation == generation; };
  const std::shared_ptr<CustomerRepository> customers = _services.customers;
  const std::shared_ptr<StaffRepository> staffRepository = _services.staff;
  const std::shared_ptr<PrkRepository> prk = _services.prk;
  try {
    QList<Customer> found;
    if (customers) found = co_await customers->search(text, kCustomersShown);
    const QList<StaffMember> staff = co_await staffMatches(staffRepository, text);
    if (!current()) co_return;
    const bool on = co_await schemeOn(prk);
    if (!current()) co_return;
    // Sets the lists and _searched together, so the popover goes from searching to its answer in
    // one step. It can run twice: in the scheme with a customer or staff match, first without
    // members and then again with them.
    const auto show = [&](const QList<PrkMember>& members) {
      _customers = found;
      _members = members;
      _staff = staff;
      _searched = text;
      _error.reset();
      emit popoverChanged();
    };
    // In the scheme with nobody found yet, the popover keeps saying
    // "Looking…" until the members are in rather than saying nobody matched.
    if (!on || !found.isEmpty() || !staff.isEmpty()) show({});
    // Outside the scheme the answer shown above is final, even when it is empty.
    if (!on) co_return;
    const QList<PrkMember> members = co_await memberMatches(prk, text);
    if (!current()) co_return;
    show(members);
  } catch (...) {
    // The staff and member lookups handle their own failures, so what arrives here is the customer
    // search failing. Storing the text beside the error is what makes popoverKind show it.
    const QString told = describeError(std::current_exception(), currentStack(), QStringLiteral("customer search"));
    if (!current()) co_return;
    _error = told;
    _searched = text;
    emit popoverChanged();
  }
}

// --- Enter, Escape and picks ---

void CustomerSearchBarController::submit() {
  const QString typed = _typed();
  // typed is a copy, so it still holds the code after _forget has emptied the field. The code goes
  // out last, once the box is cleared.
  if (prkUserIdOfCode(typed)) {
    _forget();
    emit blurWanted();
    _syncPopover();
    emit memberCodeEntered(typed);
    return;
  }
  // Enter never waits for a search: it acts on answers already shown.
  if (!customerSearchReady(typed) || _searched != typed || _error) return;
  const qsizetype found = _customers.size() + _members.size() + _staff.size();
  // A single answer across the three lists is taken outright; with two or more, Enter does nothing
  // and a row has to be picked. In the scheme with no customer or staff match, _searched is not
  // set until the member search ends, so Enter cannot offer a new customer too early.
  if (found == 1) {
    if (!_staff.isEmpty()) _pickStaff(_staff.first());
    if (!_members.isEmpty()) _pickMember(_members.first());
    if (!_customers.isEmpty()) _pickCustomer(_customers.first());
  } else if (found == 0 && mayAdd()) {
    emit createWanted(typed);
  }
}

void CustomerSearchBarController::escape() {
  _debounce.stop();
  _dropResults();
  _setText(QString());
  _syncPopover();
}

void CustomerSearchBarController::pickRow(int index) {
  if (popoverKind() != u"rows" || index < 0) return;
  // The index is reduced by each list passed over. With 1 colleague and 2 members, row 3 becomes 2
  // after the staff and 0 after the members, which is the first customer.
  if (index < _staff.size()) return _pickStaff(_staff.at(index));
  index -= int(_staff.size());
  if (index < _members.size()) return _pickMember(_members.at(index));
  index -= int(_members.size());
  if (index < _customers.size()) _pickCustomer(_customers.at(index));
}

void CustomerSearchBarController::addNew() {
  if (mayAdd()) emit createWanted(_typed());
}

void CustomerSearchBarController::_pickCustomer(const Customer& customer) { _services.basket.setCustomer(customer); }

void CustomerSearchBarController::_pickMember(const PrkMember& member) {
  // The reference may point into _members, which _forget clears, so the member is copied first.
  // The search is cleared here because _basketChanged watches only the customer's and the staff
  // buyer's ids.
  const PrkMember picked = member;
  _forget();
  _services.basket.setMember(picked);
}

void CustomerSearchBarController::_pickStaff(const StaffMember& person) {
  QCoro::connect(_confirmStaff(person), this, [] {});
}

// Takes the person by value, since _staff may be replaced while the confirmation is awaited. A
// refusal and a failure both leave `confirmed` false, and the sale is then not touched.
QCoro::Task<> CustomerSearchBarController::_confirmStaff(StaffMember person) {
  const QPointer<CustomerSearchBarController> self(this);
  bool confirmed = false;
  try {
    auto confirming = _services.staffBuyer.confirmStaffBuyer(person);
    confirmed = co_await confirming;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("staff purchase PIN"));
  }
  if (!confirmed || !self) co_return;
  _forget();
  _services.basket.setStaffBuyer(StaffBuyer{person.id, shownName(person), person.staffNumber});
}

void CustomerSearchBarController::takeOff() {
  if (!chipClosable()) return;
  // Read once, before the basket changes: if a member lies under a staff buyer, reading it again
  // after the first removal would take the member off too.
  const QString kind = chipKind();
  if (kind == u"staff") _services.basket.setStaffBuyer(std::nullopt);
  if (kind == u"member") _services.basket.setMember(std::nullopt);
  if (kind == u"customer") _services.basket.setCustomer(std::nullopt);
}

// mayAdd and chipClosable read the session, which this class gets no signal from, so both the chip
// and the popover are announced. No search is run.
void CustomerSearchBarController::refresh() {
  ++_chipRevision;
  emit chipChanged();
  emit popoverChanged();
}

void CustomerSearchBarController::_basketChanged() {
  const BasketPtr& basket = _services.basket.basket();
  // People are compared by id: going from nobody to A clears the search, while A to A, A to nobody
  // or a change to an empty id does not.
  const std::optional<QString> customerId =
      basket->customer ? std::optional<QString>(basket->customer->id) : std::nullopt;
  const std::optional<QString> buyerId =
      basket->staffBuyer ? std::optional<QString>(basket->staffBuyer->id) : std::nullopt;
  // Whoever put someone new on the sale, the search that found them is done.
  const bool newCustomer = customerId != _customerId && customerId && !customerId->isEmpty();
  const bool newBuyer = buyerId != _staffBuyerId && buyerId && !buyerId->isEmpty();
  _customerId = customerId;
  _staffBuyerId = buyerId;
  if (newCustomer || newBuyer) _forget();
  ++_chipRevision;
  emit chipChanged();
}
