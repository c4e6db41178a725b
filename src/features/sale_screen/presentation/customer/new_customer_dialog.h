// The new customer dialog, opened over the sale screen from the customer box:
// a nickname and a phone number of the shop's country, prefilled from what
// was typed in the box, saved as a shop customer and handed back to be put on
// the sale. A phone number already on file hands back its customer instead
// of adding a second one. Only its own buttons close it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "features/customers/domain/customer.h"
#include "features/sale_screen/presentation/customer/signed_in_person.h"
#include "keelson/format/phone.h"

class CustomerRepository;
class QQuickItem;

// All must outlive the dialog.
struct NewCustomerServices {
  std::shared_ptr<CustomerRepository> customers;
  // The signed-in person adds the customer.
  const SignedInPerson& person;
  // The till's country as an ISO code; unknown or empty reads as "GB".
  QString country{};
};

class NewCustomerDialogController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showCustomerDialog")
  Q_PROPERTY(QString country READ country CONSTANT)
  Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY formChanged)
  Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY formChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)
  Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY stateChanged)

 public:
  NewCustomerDialogController(NewCustomerServices services, const QString& typed, QObject* parent = nullptr);
  ~NewCustomerDialogController() override;

  [[nodiscard]] QString country() const { return _services.country; }
  [[nodiscard]] QString nickname() const { return _nickname; }
  void setNickname(const QString& text);
  [[nodiscard]] QString phone() const { return _phone; }
  void setPhone(const QString& text);
  [[nodiscard]] bool saving() const { return _saving; }
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] QString saveLabel() const {
    return _saving ? QStringLiteral("Saving…") : QStringLiteral("Add customer");
  }

  [[nodiscard]] bool isClosed() const { return _closed; }
  // The customer saved, once the dialog closed after a save.
  [[nodiscard]] const std::optional<Customer>& saved() const { return _saved; }

  // "Add customer".
  Q_INVOKABLE void save();
  QCoro::Task<> saveNow();
  // "Close": nobody is added.
  Q_INVOKABLE void dismiss();

 signals:
  void formChanged();
  void stateChanged();
  // Once, with or without a customer.
  void closed();

 private:
  void _finish(std::optional<Customer> customer);

  NewCustomerServices _services;
  PhoneCountry _phoneCountry;
  QString _nickname;
  QString _phone;
  bool _saving = false;
  std::optional<QString> _error;
  bool _closed = false;
  std::optional<Customer> _saved;
};

// Opens the dialog over the screen `over` is in, prefilled from `typed`, and
// answers the customer saved, or none when staff closed it.
QCoro::Task<std::optional<Customer>> showCustomerDialog(QQuickItem* over, NewCustomerServices services, QString typed);
