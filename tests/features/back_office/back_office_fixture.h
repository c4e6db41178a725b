// The back office opened over a small screen with fake areas: Reconcile over
// a small day of two tills, the other areas saying they are planned, and an
// approval that answers as the test says and records what it was asked.
#pragma once

#include <QQuickItem>
#include <QStringList>

#include <optional>

#include "features/back_office/presentation/back_office_controller.h"
#include "support/qml_harness.h"
#include "../shift/presentation/reconcile_day_fixture.h"

namespace back_office {

inline StaffMember manager() {
  return StaffMember{.id = QStringLiteral("m1"), .name = QStringLiteral("Mo Manager"), .role = StaffRole::manager};
}
inline StaffMember cashier() {
  return StaffMember{.id = QStringLiteral("c1"), .name = QStringLiteral("Cat Cashier"), .role = StaffRole::cashier};
}

class FakeAreas final : public ReconcileArea,
                        public CustomersArea,
                        public UsersArea,
                        public XzReportsArea,
                        public LossPreventionArea {
 public:
  reconcile_day::Day day;
  QStringList opened;  // area and the id of who acts
  bool customersFail = false;

  BoRoute reconcilePage(const StaffMember& acting) override {
    opened << QStringLiteral("Reconcile:") + acting.id;
    return BoRoute{.path = QStringLiteral("Vantrel/BackOffice/presentation/BoReconcilePage.qml"),
                   .controller = new ReconcileController(day.inputs(), 700)};
  }
  BoRoute customersPage(const StaffMember& acting) override {
    opened << QStringLiteral("Customers:") + acting.id;
    if (customersFail) throw std::runtime_error("customers unreadable");
    return plannedBoRoute(QStringLiteral("Customers"));
  }
  BoRoute usersPage(const QString& actorId) override {
    opened << QStringLiteral("Users:") + actorId;
    return plannedBoRoute(QStringLiteral("Users"));
  }
  BoRoute xzReportsPage() override {
    opened << QStringLiteral("X and Z reports");
    return plannedBoRoute(QStringLiteral("X and Z reports"));
  }
  BoRoute lossPreventionPage() override {
    opened << QStringLiteral("Loss prevention");
    return plannedBoRoute(QStringLiteral("Loss prevention"));
  }
};

class FakeApproval final : public BackOfficeApproval {
 public:
  QStringList asked;                    // the guarded steps asked for an approval
  std::optional<StaffMember> approver;  // who approves; none cancels

  QCoro::Task<std::optional<StaffMember>> approve(StaffMember acting, QString action) override {
    const bool may = action == u"reconcile" ? acting.may(TillPermission::reconcile)
                                            : acting.may(TillPermission::boCustomers);
    if (may) co_return acting;
    asked << action;
    co_return approver;
  }
};

struct Office {
  FakeAreas areas;
  FakeApproval approval;
  QmlHarness harness;

  [[nodiscard]] BackOfficeInputs inputs(bool master, StaffMember staff, double tileHeight = 120) {
    return BackOfficeInputs{.masterTill = master,
                            .staff = std::move(staff),
                            .areas = BackOfficeAreas{.reconcile = areas,
                                                     .customers = areas,
                                                     .users = areas,
                                                     .xzReports = areas,
                                                     .lossPrevention = areas},
                            .approval = approval,
                            .menuDialogHeight = 3 * tileHeight + 20 + 170,
                            .menuTileHeight = tileHeight};
  }

  // The screen the back office opens over; false when it does not load.
  bool screen(QSize size = QSize(1440, 900)) {
    return harness.load("import QtQuick\nItem { }\n", {}, size);
  }
  [[nodiscard]] QQuickItem* over() const { return qobject_cast<QQuickItem*>(harness.root()); }
  [[nodiscard]] BackOfficeState* state() const {
    QQuickItem* stack = harness.find(QStringLiteral("back-office-stack"));
    return stack ? qobject_cast<BackOfficeState*>(stack->property("boNavState").value<QObject*>()) : nullptr;
  }
};

}  // namespace back_office
