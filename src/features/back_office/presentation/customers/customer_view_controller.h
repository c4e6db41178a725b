// The card of one customer, read only, with "Edit"; after an edit it shows the
// customer as saved.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include "features/back_office/presentation/back_office_state.h"
#include "features/back_office/presentation/customers/customer_pages.h"

// Holds its own copy of the customer, so the card changes only when an edit puts a new copy in
// place and emits customerChanged. QML cannot create it, since it needs the services and the
// acting person.
class CustomerViewController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the Customers area")
  Q_PROPERTY(QString name READ name NOTIFY customerChanged)
  Q_PROPERTY(QString pillText READ pillText NOTIFY customerChanged)
  Q_PROPERTY(QString pillKind READ pillKind NOTIFY customerChanged)
  // Maps of "label" and "value".
  Q_PROPERTY(QVariantList rows READ rows NOTIFY customerChanged)

 public:
  CustomerViewController(CustomerPagesServices services, StaffMember acting, Customer customer,
                         QObject* parent = nullptr);

  [[nodiscard]] const Customer& customer() const { return _customer; }
  [[nodiscard]] QString name() const { return _customer.name(); }
  [[nodiscard]] QString pillText() const { return customerTypePill(_customer).text; }
  [[nodiscard]] QString pillKind() const { return customerTypePill(_customer).kind; }
  [[nodiscard]] QVariantList rows() const;

  // Has to come before edit, which needs the stack and compares the page key with the top of it.
  Q_INVOKABLE void open(BackOfficeState* nav, const QString& pageKey);
  Q_INVOKABLE void edit();
  // The work behind edit as a task, finished once the edit page has given its result or failed to
  // open.
  QCoro::Task<> editNow();

 signals:
  void customerChanged();

 private:
  CustomerPagesServices _services;
  StaffMember _acting;
  Customer _customer;
  // Turns null when the back office state is destroyed, so it is checked before each use.
  QPointer<BackOfficeState> _nav;
  QString _pageKey;
};
