// The dialog in which someone else approves a guarded till step with their
// Staff ID (or picked name) and PIN. Only a person of the shop who may take
// the step is accepted, never the person asking; every refusal counts as a
// wrong try, which the caller writes into the till journal with the answer.
// Lock-outs after wrong PINs are the staff repository's, shared with sign-in.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "features/staff_login/presentation/staff_code_entry.h"

class QQuickItem;
class StaffRepository;

// What the approver is asked.
struct ApprovalRequest {
  // The step's label, as its journal entry names it.
  QString actionLabel;
  // The sentence for the approver: the caller's own, else the step's; none
  // gives the label followed by " needs permission".
  std::optional<QString> why{};
  std::optional<std::int64_t> amountPence{};
  // The person asking, who may not approve; none when nobody is signed in.
  std::optional<StaffMember> asker{};
  // Whether a person may take the step (the till's permission check).
  std::function<bool(const StaffMember&)> mayApprove;
};

// The dialog's answer: the approver, or none when closed, and the wrong tries.
struct ApprovalOutcome {
  std::optional<StaffMember> approver{};
  int wrongTries = 0;
};

class ApprovalDialogController : public QObject, private StaffCodeOwner {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showApprovalDialog")
  Q_PROPERTY(StaffCodeEntry* entry READ entry CONSTANT)
  Q_PROPERTY(QString askedBy READ askedBy CONSTANT)
  Q_PROPERTY(QString why READ why CONSTANT)
  Q_PROPERTY(QString amount READ amount CONSTANT)

 public:
  static inline const QString kOwnRequest = QStringLiteral("You can’t approve your own request. Ask someone else.");
  static inline const QString kCantApproveTail = QStringLiteral(" can’t approve this. Ask someone who can.");

  // `siteId` is the till's shop, empty when the till has no identity.
  ApprovalDialogController(ApprovalRequest request, std::shared_ptr<StaffRepository> staff, QString siteId,
                           QObject* parent = nullptr);
  ~ApprovalDialogController() override;

  [[nodiscard]] StaffCodeEntry* entry() const { return _entry.get(); }
  // Empty when there is no asker.
  [[nodiscard]] QString askedBy() const;
  [[nodiscard]] QString why() const;
  // Empty when no amount was given.
  [[nodiscard]] QString amount() const;

  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] ApprovalOutcome outcome() const { return {_approver, _wrongTries}; }

  // The approval check, run by the entry's submit.
  QCoro::Task<> submit();
  // "Close": nobody approved.
  Q_INVOKABLE void dismiss();

 signals:
  // Once, when the dialog ends with or without an approver.
  void closed();

 private:
  // A filled code is checked as if staff pressed the form's button.
  void codeSubmitted() override { auto checking = submit(); }
  void _wrongTry(const QString& message);
  void _finish(std::optional<StaffMember> approver);

  ApprovalRequest _request;
  std::shared_ptr<StaffRepository> _staff;
  QString _siteId;
  std::unique_ptr<StaffCodeEntry> _entry;
  std::optional<StaffMember> _approver;
  int _wrongTries = 0;
  bool _closed = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Shows the dialog over the screen `over` is in and answers when it closes.
QCoro::Task<ApprovalOutcome> showApprovalDialog(QQuickItem* over, ApprovalRequest request,
                                                std::shared_ptr<StaffRepository> staff, QString siteId);
