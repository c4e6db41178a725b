// The check before a sale becomes a staff purchase: unless the buyer is the
// person signed in, the buyer proves who they are with their own PIN. Wrong
// PINs count towards the buyer's lock-out as at sign-in.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "features/sale_screen/presentation/customer/signed_in_person.h"
#include "features/staff_login/presentation/staff_code_entry.h"

class QQuickItem;
class StaffRepository;

// All must outlive the dialog.
struct StaffBuyerServices {
  std::shared_ptr<StaffRepository> staff;
  const SignedInPerson& person;
  // The till's shop; empty when the till has no identity.
  QString siteId{};
};

class StaffBuyerDialogController : public QObject, private StaffCodeOwner {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by confirmStaffBuyer")
  Q_PROPERTY(StaffCodeEntry* entry READ entry CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)

 public:
  static inline const QString kWrongPerson = QStringLiteral("Staff ID or PIN is incorrect.");

  StaffBuyerDialogController(StaffMember buyer, StaffBuyerServices services, QObject* parent = nullptr);
  ~StaffBuyerDialogController() override;

  [[nodiscard]] StaffCodeEntry* entry() const { return _entry.get(); }
  // "Sam’s PIN".
  [[nodiscard]] QString title() const { return _buyer.firstName() + QStringLiteral("’s PIN"); }
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] bool confirmed() const { return _confirmed; }

  // The PIN check, run by the entry's submit.
  QCoro::Task<> submit();
  // "Close": not confirmed.
  Q_INVOKABLE void dismiss();

 signals:
  void closed();

 private:
  // A filled code is checked as if staff pressed the form's button.
  void codeSubmitted() override { auto checking = submit(); }
  void _finish(bool confirmed);

  StaffMember _buyer;
  StaffBuyerServices _services;
  std::unique_ptr<StaffCodeEntry> _entry;
  bool _closed = false;
  bool _confirmed = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Whether `buyer` may be set as the sale's staff buyer: at once for the
// person signed in, otherwise by their PIN in a dialog over `over`.
QCoro::Task<bool> confirmStaffBuyer(QQuickItem* over, StaffBuyerServices services, StaffMember buyer);
