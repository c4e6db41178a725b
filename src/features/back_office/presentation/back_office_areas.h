// What each area of the back office opens, one interface per area, so the
// pages of an area plug in where the app implements it and the dialog itself
// never changes for them. Each answers the route of the area's first page.
#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "features/back_office/presentation/back_office_state.h"

class ReconcileArea {
 public:
  virtual ~ReconcileArea() = default;
  virtual BoRoute reconcilePage(const StaffMember& acting) = 0;
};

class CustomersArea {
 public:
  virtual ~CustomersArea() = default;
  virtual BoRoute customersPage(const StaffMember& acting) = 0;
};

class UsersArea {
 public:
  virtual ~UsersArea() = default;
  // The staff pages, acting for the person of that id.
  virtual BoRoute usersPage(const QString& actorId) = 0;
};

class XzReportsArea {
 public:
  virtual ~XzReportsArea() = default;
  virtual BoRoute xzReportsPage() = 0;
};

class LossPreventionArea {
 public:
  virtual ~LossPreventionArea() = default;
  virtual BoRoute lossPreventionPage() = 0;
};

struct BackOfficeAreas {
  ReconcileArea& reconcile;
  CustomersArea& customers;
  UsersArea& users;
  XzReportsArea& xzReports;
  LossPreventionArea& lossPrevention;
};

// The approval an area asks for before it opens.
class BackOfficeApproval {
 public:
  virtual ~BackOfficeApproval() = default;
  // `acting` when they may do the guarded step of that stored name
  // ("reconcile", "seeCustomers"); otherwise whoever the approval dialog
  // finds may, or none when it was cancelled.
  virtual QCoro::Task<std::optional<StaffMember>> approve(StaffMember acting, QString action) = 0;
};

// A page that says its area is not in this build yet, with the back link and
// Close of every back office page.
[[nodiscard]] BoRoute plannedBoRoute(const QString& title);
