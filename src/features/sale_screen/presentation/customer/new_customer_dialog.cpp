/*
 * Collects a nickname and phone number for a new customer, saves them and hands the result to
 * whoever opened the dialog. showCustomerDialog makes the controller, opens the QML dialog over
 * the given item and waits for closed. Both ways out, a successful saveNow and dismiss, go through
 * _finish, which stores the outcome and raises that signal. A failed check or save leaves the
 * dialog open with an error.
 */
#include "features/sale_screen/presentation/customer/new_customer_dialog.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "features/customers/data/customer_repository.h"
#include "features/customers/domain/customer_search.h"
#include "keelson/errors.h"
#include "keelson/widgets/dialog_opening.h"

NewCustomerDialogController::NewCustomerDialogController(NewCustomerServices services, const QString& typed,
                                                         QObject* parent)
    : QObject(parent), _services(std::move(services)), _phoneCountry(PhoneCountry::of(_services.country)) {
  const NewCustomerPrefill prefill = newCustomerPrefill(typed, _phoneCountry.dialCode);
  _nickname = prefill.nickname;
  _phone = prefill.phone;
}

NewCustomerDialogController::~NewCustomerDialogController() = default;

void NewCustomerDialogController::setNickname(const QString& text) {
  if (_nickname == text) return;
  _nickname = text;
  emit formChanged();
}

void NewCustomerDialogController::setPhone(const QString& text) {
  if (_phone == text) return;
  _phone = text;
  emit formChanged();
}

void NewCustomerDialogController::save() {
  QCoro::connect(saveNow(), this, [] {});
}

QCoro::Task<> NewCustomerDialogController::saveNow() {
  const std::optional<StaffMember> staff = _services.person.signedIn();
  // Nothing happens without a signed-in person, during a running save or after closing, so a
  // second tap does not create the customer twice.
  if (!staff || _saving || _closed) co_return;
  _saving = true;
  _error.reset();
  emit stateChanged();
  const QPointer<NewCustomerDialogController> self(this);
  if (_phone.trimmed().isEmpty()) {
    _error = QStringLiteral("Please add a phone number, so you can find them again next time.");
  } else if (!_phoneCountry.isComplete(_phone)) {
    _error = QStringLiteral("Check the phone number.");
  } else {
    NewCustomer customer;
    customer.nickname = _nickname;
    customer.phone = _phoneCountry.fullNumber(_phone);
    customer.vip = false;
    try {
      const std::shared_ptr<CustomerRepository> customers = _services.customers;
      auto creating = customers->create(customer, staff->id);
      const Customer added = co_await creating;
      // The controller may have been destroyed during the wait, so no member is touched before
      // this check.
      if (!self) co_return;
      _saving = false;
      _finish(added);
      co_return;
    } catch (...) {
      const QString told = describeError(std::current_exception(), currentStack(), QStringLiteral("add customer"));
      if (!self) co_return;
      _error = told;
    }
  }
  // If the dialog was dismissed while the save ran, it gets no further state change.
  if (_closed) co_return;
  _saving = false;
  emit stateChanged();
}

void NewCustomerDialogController::dismiss() { _finish(std::nullopt); }

void NewCustomerDialogController::_finish(std::optional<Customer> customer) {
  // The first outcome stands and later ones are ignored. _saved is set before closed is raised,
  // because showCustomerDialog reads it on waking.
  if (_closed) return;
  _closed = true;
  _saved = std::move(customer);
  emit closed();
}

QCoro::Task<std::optional<Customer>> showCustomerDialog(QQuickItem* over, NewCustomerServices services, QString typed) {
  auto* controller = new NewCustomerDialogController(std::move(services), typed);
  const QPointer<NewCustomerDialogController> alive(controller);
  const QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/SaleScreen/presentation/customer/NewCustomerDialog.qml"), controller,
                     "the new customer dialog");
  co_await qCoro(controller, &NewCustomerDialogController::closed);
  const std::optional<Customer> saved = alive ? alive->saved() : std::nullopt;
  // This may run inside the controller's closed signal, so the dialog is deleted later rather than
  // on the spot.
  if (dialog) dialog->deleteLater();
  co_return saved;
}
