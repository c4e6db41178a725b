/*
 * Holds the form's fields beside the values they started with, and takes an edit through checking,
 * approval and storing. Field edits are announced by formChanged, progress and messages by
 * stateChanged. open has to be called before the page can be left, because discard and a finished
 * save act only while this page is on top. Saving waits twice, and the controller may be gone
 * after either wait, so from there on it works through a guarded pointer.
 */
#include "features/back_office/presentation/customers/customer_edit_controller.h"

#include "features/customers/data/customer_repository.h"
#include "keelson/errors.h"

// _services must stay declared above _phoneCountry, which is built from the member because the
// parameter has been moved from.
CustomerEditController::CustomerEditController(CustomerPagesServices services, StaffMember acting,
                                               std::optional<Customer> customer, QObject* parent)
    : QObject(parent),
      _services(std::move(services)),
      _phoneCountry(PhoneCountry::of(_services.country)),
      _acting(std::move(acting)),
      _customer(std::move(customer)) {
  if (_customer) {
    _nickname = _customer->nickname.value_or(QString());
    _phone = editablePhone(_customer->phone, _phoneCountry);
    _vip = _customer->groups.contains(u"vip");
  }
  // Taken from the boxes after the stored phone was made editable, not from the customer, so a
  // phone that merely looks different in the box does not count as a change.
  _wasNickname = _nickname;
  _wasPhone = _phone;
  _wasVip = _vip;
}

QString CustomerEditController::backLabel() const {
  return _customer ? _customer->name() : QStringLiteral("Customers");
}

QString CustomerEditController::title() const {
  return _customer ? QStringLiteral("Edit ") + _customer->name() : QStringLiteral("New customer");
}

void CustomerEditController::setNickname(const QString& text) {
  if (_nickname == text) return;
  _nickname = text;
  emit formChanged();
}

void CustomerEditController::setPhone(const QString& text) {
  if (_phone == text) return;
  _phone = text;
  emit formChanged();
}

void CustomerEditController::setVip(bool vip) {
  if (_vip == vip) return;
  _vip = vip;
  emit formChanged();
}

bool CustomerEditController::dirty() const {
  // Compared with the start, not with the last edit: changing Ann to Anna and back leaves the form
  // clean.
  return _nickname != _wasNickname || _phone != _wasPhone || _vip != _wasVip;
}

void CustomerEditController::open(BackOfficeState* nav, const QString& pageKey) {
  _nav = nav;
  _pageKey = pageKey;
}

// False once another page covers this one or it has been popped, which keeps a late save from
// popping somebody else's page.
bool CustomerEditController::shown() const { return _nav && !_pageKey.isEmpty() && _nav->topKey() == _pageKey; }

void CustomerEditController::discard() {
  if (_saving || !shown()) return;
  _nav->pop();
}

void CustomerEditController::save() {
  QCoro::connect(saveNow(), this, [] {});
}

QCoro::Task<> CustomerEditController::saveNow() {
  if (_saving) co_return;
  // Only a nickname without a phone is caught here; with both empty, the decision falls to
  // phoneBoxComplete.
  if (!_nickname.trimmed().isEmpty() && _phone.trimmed().isEmpty()) {
    _error = QStringLiteral("Phone number is required.");
    emit stateChanged();
    co_return;
  }
  if (!phoneBoxComplete(_phone, _phoneCountry)) {
    _error = QStringLiteral("Check the phone number.");
    emit stateChanged();
    co_return;
  }
  const QPointer<CustomerEditController> self(this);
  // Whoever may change customers saves: the acting person, or an approver.
  std::optional<StaffMember> saver;
  {
    // A local share keeps the approval alive through the wait even if the controller and its
    // services go away.
    const std::shared_ptr<BackOfficeApproval> approval = _services.approval;
    auto approving = approval->approve(_acting, QStringLiteral("editCustomers"));
    saver = co_await approving;
  }
  // _saving is set only after the approval, so two saves can both be waiting for one. The first to
  // come back goes on and the other stops here.
  if (!self || !saver || self->_saving) co_return;
  self->_saving = true;
  self->_error.reset();
  emit self->stateChanged();
  const QString phone = phoneToStore(self->_phone, self->_phoneCountry);
  const std::shared_ptr<CustomerRepository> customers = self->_services.customers;
  std::optional<Customer> saved;
  try {
    if (self->_customer) {
      // The change is stored under the id of whoever was approved, which may not be the acting
      // person.
      auto updating = customers->update(self->_customer->id, self->_nickname, phone, saver->id, self->_vip);
      saved = co_await updating;
    } else {
      // An empty phone becomes none for a new customer, whereas an update is given the empty text
      // as it is.
      NewCustomer added{.nickname = self->_nickname,
                        .phone = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone),
                        .vip = self->_vip};
      auto creating = customers->create(added, saver->id);
      saved = co_await creating;
    }
  } catch (...) {
    const QString told = describeError(std::current_exception(), currentStack(), QStringLiteral("save customer"));
    if (!self) co_return;
    self->_error = told;
  }
  if (!self) co_return;
  // Reached after success and failure alike, so the form can be used again. After a failure saved
  // is still empty, which keeps the page open with its message.
  self->_saving = false;
  emit self->stateChanged();
  if (saved && self->shown()) self->_nav->pop(QVariant::fromValue(*saved));
}
