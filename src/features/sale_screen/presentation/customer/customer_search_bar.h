// The customer box of the sale screen: staff type a customer's phone number,
// e-mail or customer number, or a colleague's Staff ID, and pick who the sale
// is for from a popover of shop customers, loyalty members and staff. Once
// somebody is on the sale the box shows them as a chip with a button that
// takes them off. A loyalty member code typed or scanned into the box is
// handed to the screen's member scan instead of being searched.
//
// Searches wait for a pause in typing and are numbered: only the answer of
// the last search started is ever shown.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "features/customers/domain/customer.h"
#include "features/customers/domain/prk_member.h"
#include "features/sale_screen/presentation/customer/signed_in_person.h"
#include "keelson/platform/clock.h"

class BasketNotifier;
class CustomerRepository;
class PrkRepository;
class StaffRepository;

// Who is signed in and whether the sale's payment has begun, read as the box draws.
class CustomerBoxSession : public SignedInPerson {
 public:
  // A tender is on the sale or a card payment runs.
  [[nodiscard]] virtual bool paymentStarted() const = 0;
};

// The check that a colleague picked in the box is the one buying.
class StaffBuyerCheck {
 public:
  virtual ~StaffBuyerCheck() = default;
  // Whether this person may be put on the sale as its staff buyer.
  virtual QCoro::Task<bool> confirmStaffBuyer(StaffMember buyer) = 0;
};

// All must outlive the bar.
struct CustomerSearchServices {
  BasketNotifier& basket;
  std::shared_ptr<CustomerRepository> customers;
  std::shared_ptr<PrkRepository> prk;
  std::shared_ptr<StaffRepository> staff;
  const CustomerBoxSession& session;
  StaffBuyerCheck& staffBuyer;
};

class CustomerSearchBarController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the sale screen")

  Q_PROPERTY(QString text READ text NOTIFY textChanged)
  Q_PROPERTY(bool popoverShown READ popoverShown NOTIFY popoverChanged)
  // "hint", "error", "searching", "notFound" or "rows".
  Q_PROPERTY(QString popoverKind READ popoverKind NOTIFY popoverChanged)
  Q_PROPERTY(QString popoverText READ popoverText NOTIFY popoverChanged)
  Q_PROPERTY(bool mayAdd READ mayAdd NOTIFY popoverChanged)
  // Each row as {kind, key, title, note, points, tags: [{badge, scheme}]}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY popoverChanged)
  // "staff", "member", "customer", or "" while the search field shows.
  Q_PROPERTY(QString chipKind READ chipKind NOTIFY chipChanged)
  Q_PROPERTY(QString chipName READ chipName NOTIFY chipChanged)
  Q_PROPERTY(bool chipClosable READ chipClosable NOTIFY chipChanged)
  Q_PROPERTY(QString chipCloseTip READ chipCloseTip NOTIFY chipChanged)
  // Raised whenever the chip may draw differently.
  Q_PROPERTY(int chipRevision READ chipRevision NOTIFY chipChanged)

 public:
  static constexpr Millis kDebounce{180};
  static constexpr int kCustomersShown = 4;
  static constexpr int kMembersShown = 4;

  explicit CustomerSearchBarController(CustomerSearchServices services, QObject* parent = nullptr);
  ~CustomerSearchBarController() override;

  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] bool popoverShown() const { return _popoverShown; }
  [[nodiscard]] QString popoverKind() const;
  [[nodiscard]] QString popoverText() const;
  [[nodiscard]] bool mayAdd() const;
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] QString chipKind() const;
  [[nodiscard]] QString chipName() const;
  [[nodiscard]] bool chipClosable() const;
  [[nodiscard]] QString chipCloseTip() const;
  [[nodiscard]] int chipRevision() const { return _chipRevision; }

  // The chip's tags for its width, as {badge, scheme}.
  Q_INVOKABLE QVariantList chipTags(qreal width) const;
  // The chip's figures for its width: the phone and customer number, or the
  // member's points; "" when there is no room or nothing to show.
  Q_INVOKABLE QString chipDetail(qreal width) const;

  // What the bar holds, for tests.
  [[nodiscard]] const QList<Customer>& customers() const { return _customers; }
  [[nodiscard]] const QList<PrkMember>& members() const { return _members; }
  [[nodiscard]] const QList<StaffMember>& staff() const { return _staff; }
  [[nodiscard]] QString searched() const { return _searched; }
  [[nodiscard]] int generation() const { return _generation; }

  // --- From the bar ---
  // The field's text as edited by staff.
  Q_INVOKABLE void edit(const QString& text);
  Q_INVOKABLE void setFocused(bool focused);
  // Enter in the field.
  Q_INVOKABLE void submit();
  Q_INVOKABLE void escape();
  // A row of the popover, by its place in `rows`.
  Q_INVOKABLE void pickRow(int index);
  // "Add new customer" under the not-found panel.
  Q_INVOKABLE void addNew();
  // The chip's close button.
  Q_INVOKABLE void takeOff();
  // The payment or the signed-in person changed: the chip and panel are drawn again.
  Q_INVOKABLE void refresh();

 signals:
  void textChanged();
  void popoverChanged();
  void chipChanged();
  // The create action: the new customer dialog with the typed text.
  void createWanted(const QString& text);
  // The member-code action: the code handled as if scanned.
  void memberCodeEntered(const QString& code);
  // The field gives up the keyboard focus.
  void blurWanted();

 private:
  [[nodiscard]] QString _typed() const { return _text.trimmed(); }
  void _setText(const QString& text);
  void _syncPopover();
  void _forget();
  void _dropResults();
  void _basketChanged();
  void _pickCustomer(const Customer& customer);
  void _pickMember(const PrkMember& member);
  void _pickStaff(const StaffMember& person);
  QCoro::Task<> _find(QString text);
  QCoro::Task<> _confirmStaff(StaffMember person);

  CustomerSearchServices _services;
  SeamTimer _debounce;
  QString _pendingSearch;
  QString _text;
  bool _focused = false;
  bool _popoverShown = false;
  int _generation = 0;
  QList<Customer> _customers;
  QList<PrkMember> _members;
  QList<StaffMember> _staff;
  QString _searched;
  std::optional<QString> _error;
  std::optional<QString> _customerId;
  std::optional<QString> _staffBuyerId;
  int _chipRevision = 0;
};
