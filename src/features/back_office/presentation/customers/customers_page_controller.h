// The list page of the Customers area: twenty customers a page, filtered by
// what is typed in the search box once typing pauses, with a pager, a
// "New customer" action and a tap on a row opening that customer's card.
// Loads are numbered and only the latest one's answer is shown.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/back_office/presentation/back_office_state.h"
#include "features/back_office/presentation/customers/customer_pages.h"
#include "features/customers/data/customer_repository.h"
#include "keelson/platform/clock.h"

class CustomersPageController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the Customers area")
  // Maps of "key", "id", "name", "phone", "pillText" and "pillKind".
  Q_PROPERTY(QVariantList rows READ rows NOTIFY pageChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY pageChanged)
  Q_PROPERTY(int offset READ offset NOTIFY pageChanged)
  Q_PROPERTY(int total READ total NOTIFY pageChanged)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY pageChanged)
  Q_PROPERTY(QString error READ error NOTIFY pageChanged)

 public:
  static constexpr Millis kDebounce{250};
  static constexpr int kPageSize = CustomerRepository::kPageSize;

  CustomersPageController(CustomerPagesServices services, StaffMember acting, QObject* parent = nullptr);

  [[nodiscard]] QVariantList rows() const;
  // Whether a first answer has come.
  [[nodiscard]] bool loaded() const { return _page.has_value(); }
  [[nodiscard]] int offset() const { return _offset; }
  [[nodiscard]] int total() const { return _page ? static_cast<int>(_page->total) : 0; }
  // "Nobody found." while the search box holds text, else "No customers yet."
  [[nodiscard]] QString emptyText() const;
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] QString query() const { return _query; }

  // The page opened on the stack as the page of that key: the first load.
  Q_INVOKABLE void open(BackOfficeState* nav, const QString& pageKey);
  // The search box's text after every change.
  Q_INVOKABLE void typed(const QString& text);
  // The pager's move to the page starting at `start`.
  Q_INVOKABLE void showFrom(int start);
  Q_INVOKABLE void newCustomer();
  // A tap on the row of that customer id.
  Q_INVOKABLE void view(const QString& id);

  // The steps as tasks, for the tests.
  QCoro::Task<> load();
  QCoro::Task<> addNew();
  QCoro::Task<> viewNow(Customer customer);

 signals:
  void pageChanged();

 private:
  [[nodiscard]] bool shown() const;

  CustomerPagesServices _services;
  StaffMember _acting;
  QPointer<BackOfficeState> _nav;
  QString _pageKey;
  SeamTimer _debounce;
  QString _query;
  int _offset = 0;
  int _generation = 0;
  std::optional<CustomerPage> _page;
  std::optional<QString> _error;
};
