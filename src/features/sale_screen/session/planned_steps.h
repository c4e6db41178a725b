// The steps whose screens are not in this build yet, in one place: the till
// actions' and the sale screen's keys and scans alike. Each says so in words
// staff can read ("X report is planned — not in this build yet") instead of
// doing nothing, and a later change finds every one of them here.
#pragma once

#include <QObject>
#include <QString>

#include "features/sale_screen/presentation/screen/sale_screen_services.h"
#include "features/sale_screen/session/till_collaborators.h"
#include "keelson/widgets/toasts.h"

class SaleScreenController;

class PlannedSteps : public QObject,
                     public UnbuiltSteps,
                     public ProductCheck,
                     public BackOffice,
                     public ContactSupport,
                     public ProductCheckStep {
  Q_OBJECT

 public:
  explicit PlannedSteps(QObject* parent = nullptr) : QObject(parent) {}

  // Shows the words over `screen` for as long as it lives.
  void showOn(SaleScreenController* screen);

  void sayPlanned(const QString& title) override;

  // --- The till actions ---
  QCoro::Task<void> productCheck(ProductCheckWay way, StaffMember approver) override;
  QCoro::Task<bool> backOffice(bool masterTill, StaffMember approver) override;
  QCoro::Task<void> contactSupport() override;

  // --- The sale screen's keys and scans ---
  void checkProduct(QString approverId, QString productId, QString scannedCode, QString saleNote) override;
  // How many of a voided line to sell again: none yet.
  QCoro::Task<std::optional<int>> sellAgainCount(BasketLine line);

 signals:
  void said(const QString& message, ToastKind kind);
};
