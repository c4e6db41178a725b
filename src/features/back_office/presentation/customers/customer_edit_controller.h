// The form that adds a customer or changes one: nickname, phone number and the
// VIP mark. Saving checks the phone, asks for an approval when the acting
// person may not change customers, and leaves the page with the customer as
// saved; a refusal stays on the form with its message.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/back_office/presentation/back_office_state.h"
#include "features/back_office/presentation/customers/customer_pages.h"

class CustomerEditController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the Customers area")
  Q_PROPERTY(QString country READ country CONSTANT)
  Q_PROPERTY(QString backLabel READ backLabel CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY formChanged)
  Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY formChanged)
  Q_PROPERTY(bool vip READ vip WRITE setVip NOTIFY formChanged)
  Q_PROPERTY(bool dirty READ dirty NOTIFY formChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
  Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)

 public:
  // `customer` none adds a new one.
  CustomerEditController(CustomerPagesServices services, StaffMember acting, std::optional<Customer> customer,
                         QObject* parent = nullptr);

  [[nodiscard]] QString country() const { return _services.country; }
  [[nodiscard]] QString backLabel() const;
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString nickname() const { return _nickname; }
  void setNickname(const QString& text);
  [[nodiscard]] QString phone() const { return _phone; }
  void setPhone(const QString& text);
  [[nodiscard]] bool vip() const { return _vip; }
  void setVip(bool vip);
  [[nodiscard]] bool dirty() const;
  [[nodiscard]] bool saving() const { return _saving; }
  [[nodiscard]] QString saveLabel() const {
    return _saving ? QStringLiteral("Saving…") : QStringLiteral("Save customer");
  }
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }

  Q_INVOKABLE void open(BackOfficeState* nav, const QString& pageKey);
  // "Discard" and the back link: nothing is saved.
  Q_INVOKABLE void discard();
  Q_INVOKABLE void save();
  QCoro::Task<> saveNow();

 signals:
  void formChanged();
  void stateChanged();

 private:
  [[nodiscard]] bool shown() const;

  CustomerPagesServices _services;
  PhoneCountry _phoneCountry;
  StaffMember _acting;
  std::optional<Customer> _customer;
  QString _nickname;
  QString _phone;
  bool _vip = false;
  QString _wasNickname;
  QString _wasPhone;
  bool _wasVip = false;
  bool _saving = false;
  std::optional<QString> _error;
  QPointer<BackOfficeState> _nav;
  QString _pageKey;
};
