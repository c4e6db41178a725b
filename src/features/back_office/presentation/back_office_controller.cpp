/*
 * Builds the list of areas for this till and person, and runs the dialog from its opening to its
 * end. An area is picked by index, approved where it names an action, and its first page is pushed
 * on the shared BackOfficeState. Every way out, from the stack or from the dialog, meets in
 * finish, which lets only the first one through. showBackOfficeDialog waits for that signal, then
 * disposes of the pages and closes the dialog.
 */
#include "features/back_office/presentation/back_office_controller.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include <algorithm>

#include "keelson/errors.h"
#include "keelson/widgets/dialog_opening.h"
#include "keelson/widgets/planned_step.h"

namespace {

const QString kHomePage = QStringLiteral("Vantrel/BackOffice/presentation/BackOfficeHome.qml");
const QString kPlannedPage = QStringLiteral("Vantrel/BackOffice/presentation/BoPlannedPage.qml");

}  // namespace

BoRoute plannedBoRoute(const QString& title) {
  return BoRoute{.path = kPlannedPage,
                 .properties = {{QStringLiteral("title"), title}, {QStringLiteral("words"), plannedStepWords(title)}}};
}

QList<BoArea> backOfficeAreas(const BackOfficeInputs& inputs) {
  // Copying the struct copies its references, so the lambdas that capture it stay usable after the
  // inputs are gone. The area objects themselves must outlive the list.
  BackOfficeAreas areas = inputs.areas;
  QList<BoArea> list;
  if (inputs.masterTill) {
    list << BoArea{QStringLiteral("Reconcile"), QStringLiteral("Every till\u2019s money today"),
                   QStringLiteral("checklist"), QStringLiteral("reconcile"),
                   [areas](const StaffMember& acting) { return areas.reconcile.reconcilePage(acting); }};
  }
  list << BoArea{QStringLiteral("Customers"), QStringLiteral("Add and change"), QStringLiteral("group"),
                 QStringLiteral("seeCustomers"),
                 [areas](const StaffMember& acting) { return areas.customers.customersPage(acting); }};
  // No approval can add it: only someone who may manage users sees it.
  if (inputs.staff.may(TillPermission::boUsers)) {
    // Copied out so the lambda does not hold on to the inputs. With no action to approve, runOpen
    // would pass this same person, so the lambda's argument goes unused.
    const QString actorId = inputs.staff.id;
    list << BoArea{QStringLiteral("Users"), QStringLiteral("Staff, roles, PINs"), QStringLiteral("badge"), std::nullopt,
                   [areas, actorId](const StaffMember&) { return areas.users.usersPage(actorId); }};
  }
  list << BoArea{QStringLiteral("X and Z reports"), QStringLiteral("Print one again"), QStringLiteral("description"),
                 std::nullopt, [areas](const StaffMember&) { return areas.xzReports.xzReportsPage(); }};
  list << BoArea{QStringLiteral("Loss prevention"), QStringLiteral("Cash, wastage, voids"), QStringLiteral("shield"),
                 std::nullopt, [areas](const StaffMember&) { return areas.lossPrevention.lossPreventionPage(); }};
  return list;
}

// Members are initialised in the order they are declared, so _inputs must stay above _areas: the
// list is built from the member, as the parameter has been moved from by then.
BackOfficeController::BackOfficeController(BackOfficeInputs inputs, QObject* parent)
    : QObject(parent), _inputs(std::move(inputs)), _areas(backOfficeAreas(_inputs)) {
  // The signal's value becomes menuAgain: true when the home page is popped, false from closeAll.
  connect(&_state, &BackOfficeState::closeRequested, this, &BackOfficeController::finish);
}

// Keeps the order of _areas, so an item's position is the index openArea takes.
QVariantList BackOfficeController::areaItems() const {
  QVariantList items;
  for (const BoArea& area : _areas) {
    items << QVariantMap{{QStringLiteral("key"), QStringLiteral("back-office-") + area.title},
                         {QStringLiteral("title"), area.title},
                         {QStringLiteral("subtitle"), area.subtitle},
                         {QStringLiteral("icon"), area.icon}};
  }
  return items;
}

double BackOfficeController::dialogWidth(double windowWidth) const {
  // The lower limit is applied last and wins over the margin: a window of 2000 gives 1120, one of
  // 1000 gives 952, and one of 300 gives 320.
  return std::max(320.0, std::min(1120.0, windowWidth - 48));
}

double BackOfficeController::dialogHeight(double windowHeight) const {
  // Here the window wins over the lower limit: a menu height of 300 is raised to 420, but a window
  // of 400 brings it down to 352.
  return std::min(std::max(_inputs.menuDialogHeight, 420.0), windowHeight - 48);
}

void BackOfficeController::attach(QQuickItem* host) {
  try {
    _state.attach(host, BoRoute{.path = kHomePage, .properties = {{QStringLiteral("office"), QVariant::fromValue(this)}}});
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("back office home"));
  }
}

// The task is dropped on purpose: the coroutine has already started and goes on by itself,
// catching its own errors.
void BackOfficeController::openArea(int index) { runOpen(index); }

QCoro::Task<void> BackOfficeController::runOpen(int index) {
  if (index < 0 || index >= _areas.size() || _finished) co_return;
  // A copy, because the controller and its list may be gone after a wait, while the title is still
  // needed to report an error.
  const BoArea area = _areas.at(index);
  QPointer<BackOfficeController> self(this);
  try {
    // The approver acts for this area only; the back office's own person
    // stays who acts everywhere else.
    std::optional<StaffMember> acting = _inputs.staff;
    if (area.action) {
      acting = co_await _inputs.approval.approve(_inputs.staff, *area.action);
    }
    // The approval can take long enough for the dialog to close, so self is tested before anything
    // is read through it. An empty acting means the approval was cancelled.
    if (!self || self->_finished || !acting) co_return;
    const BoRoute route = area.firstPage(*acting);
    // This completes only when the area's page has left the stack, so the coroutine lasts as long
    // as the page. Nothing after it touches the controller.
    co_await self->_state.push(route);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("open ") + area.title);
  }
}

void BackOfficeController::menu() { _state.pop(); }

void BackOfficeController::close() { finish(false); }

void BackOfficeController::dismissed() { finish(false); }

void BackOfficeController::finish(bool menuAgain) {
  if (_finished) return;
  // Set before the signal, so a call that comes back in while its handlers run is ignored, and a
  // later dismissal cannot change the answer already given.
  _finished = true;
  emit finished(menuAgain);
}

QCoro::Task<bool> showBackOfficeDialog(QQuickItem* over, BackOfficeInputs inputs) {
  auto* controller = new BackOfficeController(std::move(inputs));
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/BackOffice/presentation/BackOffice.qml"), controller, "the back office");
  const bool menuAgain = co_await qCoro(controller, &BackOfficeController::finished);
  // The controller is used only while the dialog still stands. The pages are disposed of first, so
  // that the results of those still open fire before the dialog is taken down.
  if (dialog) {
    controller->state()->dispose();
    QMetaObject::invokeMethod(dialog, "close");
    dialog->deleteLater();
  }
  co_return menuAgain;
}
