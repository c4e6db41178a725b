// The back office opened over a screen with its slip areas given by the test:
// scripted tabs for the page itself, or the real areas over an in-memory shop
// whose receipt printer keeps every job. Time stands at a fixed Tuesday
// afternoon in London.
#pragma once

#include <QObject>
#include <QQuickItem>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorosignal.h>

#include "../receipt/printing/fake_receipt_session.h"
#include "core/data/mock_shop_repository.h"
#include "core/demo/mock_store.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/back_office/presentation/back_office_controller.h"
#include "features/back_office/presentation/slips/slip_areas.h"
#include "features/back_office/presentation/slips/slip_page_controller.h"
#include "features/sale/data/mock_sale_repository.h"
#include "features/shift/data/mock_shift_repository.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"

namespace slips {

inline Instant at(const char* iso) { return *parseIso(QString::fromLatin1(iso)); }
// 14:00 in London on Tuesday 10 June 2025.
inline const char* const kNow = "2025-06-10T13:00:00.000Z";

// Holds a load or a print until the test lets it go.
class Gate : public QObject {
  Q_OBJECT
 signals:
  void opened();
};

// A slip copy whose lines and prints answer as the test says.
class ScriptedCopy final : public SlipCopy {
 public:
  ReceiptLines made{ReceiptLine(QStringLiteral("SLIP"))};
  std::optional<QString> linesFail;
  bool canPrint = true;
  QList<bool> answers{true};  // one per print, the last repeating
  std::optional<QString> printFail;
  Gate* printGate = nullptr;
  int prints = 0;

  QCoro::Task<ReceiptLines> lines() override {
    if (linesFail) throw StaffMessageException(*linesFail);
    co_return made;
  }
  [[nodiscard]] bool printable() const override { return canPrint; }
  QCoro::Task<bool> print(QQuickItem*) override {
    ++prints;
    if (printGate) co_await qCoro(printGate, &Gate::opened);
    if (printFail) throw std::runtime_error(printFail->toStdString());
    co_return answers.value(prints - 1, answers.last());
  }
};

// Rows of a tab as the test lays them down, keyed by when they are asked for.
class ScriptedLoader final : public SlipLoader {
 public:
  // The rows since the instant asked for, from those set.
  QList<SlipRow> rows;
  std::optional<QString> fail;
  Gate* gate = nullptr;
  QList<Instant> asked;

  QCoro::Task<QList<SlipRow>> load(Instant since) override {
    asked << since;
    if (gate) co_await qCoro(gate, &Gate::opened);
    if (fail) throw StaffMessageException(*fail);
    QList<SlipRow> shown;
    for (const SlipRow& row : rows) {
      if (row.at >= since) shown << row;
    }
    co_return shown;
  }
};

inline SlipRow row(const char* iso, QStringList cells, std::shared_ptr<SlipCopy> copy = {}) {
  return SlipRow{.at = at(iso),
                 .cells = std::move(cells),
                 .kind = QStringLiteral("Z report"),
                 .copy = copy ? std::move(copy) : std::make_shared<ScriptedCopy>()};
}

class SlipAreas final : public ReconcileArea,
                        public CustomersArea,
                        public UsersArea,
                        public XzReportsArea,
                        public LossPreventionArea {
 public:
  std::function<BoRoute()> xz;
  std::function<BoRoute()> loss;

  BoRoute reconcilePage(const StaffMember&) override { return plannedBoRoute(QStringLiteral("Reconcile")); }
  BoRoute customersPage(const StaffMember&) override { return plannedBoRoute(QStringLiteral("Customers")); }
  BoRoute usersPage(const QString&) override { return plannedBoRoute(QStringLiteral("Users")); }
  BoRoute xzReportsPage() override { return xz(); }
  BoRoute lossPreventionPage() override { return loss(); }
};

class AskNobody final : public BackOfficeApproval {
 public:
  QCoro::Task<std::optional<StaffMember>> approve(StaffMember acting, QString) override { co_return acting; }
};

// A staff list that cannot be read.
class UnreadableStaff final : public StaffRepository {
 public:
  QCoro::Task<QList<StaffMember>> staffForSite(QString) override {
    throw std::runtime_error("staff list offline");
    co_return {};
  }
  QCoro::Task<QList<StaffMember>> savedStaff() override { co_return {}; }
  QCoro::Task<PinResult> verifyPin(QString, QString) override { co_return PinResult{}; }
  QCoro::Task<bool> pinMatches(QString, QString) override { co_return false; }
  QCoro::Task<std::optional<Instant>> lockedUntil(QString) override { co_return std::nullopt; }
};

// Shift records that cannot be read, as on a till that is not enrolled.
class UnreadableShifts final : public MockShiftRepository {
 public:
  using MockShiftRepository::MockShiftRepository;
  QCoro::Task<QList<PrintedShiftReport>> printedReports(Instant, bool) override {
    throw StaffMessageException(QStringLiteral("This till is not enrolled"));
    co_return {};
  }
};

// Keeps every job it is given, or fails each with the given sentence.
class KeepingPrinter final : public TillPrinter {
 public:
  struct Job {
    QString title;
    ReceiptLines lines;
  };
  QList<Job> jobs;
  std::optional<QString> fail;

  QString describe() const override { return QStringLiteral("keeping printer"); }
  bool canKickDrawer() const override { return false; }
  QCoro::Task<DeviceStatus> status() override {
    DeviceStatus ready;
    ready.state = DeviceState::ready;
    co_return ready;
  }
  QCoro::Task<> testPage(std::optional<QString>) override { co_return; }
  QCoro::Task<> kickDrawer() override { co_return; }
  QCoro::Task<> print(QList<ReceiptLine> lines, QString title) override {
    if (fail) throw StaffMessageException(*fail);
    jobs.append({title, lines});
    co_return;
  }
};

// The shop behind the real areas: its records in memory, this till enrolled
// in shop "site-1", the demo staff, and the printer above.
struct Shop {
  std::shared_ptr<MockStore> store = std::make_shared<MockStore>();
  std::shared_ptr<MockSaleRepository> sales = std::make_shared<MockSaleRepository>(store);
  std::shared_ptr<ShiftRepository> shifts = std::make_shared<MockShiftRepository>(store);
  std::shared_ptr<StaffRepository> staff = std::make_shared<MockStaffRepository>();
  std::shared_ptr<KeepingPrinter> printer = std::make_shared<KeepingPrinter>();
  std::shared_ptr<FakeReceiptSession> session = [this] {
    auto made = std::make_shared<FakeReceiptSession>();
    made->printerNow = printer;
    return made;
  }();
  std::shared_ptr<SlipIdentityHolder> identity = std::make_shared<SlipIdentityHolder>([] {
    TillIdentity till;
    till.tillId = QStringLiteral("till-1");
    till.tillNumber = 1;
    till.site.id = QStringLiteral("site-1");
    return std::optional<TillIdentity>(till);
  }());
  std::shared_ptr<SlipSettingsHolder> settings = std::make_shared<SlipSettingsHolder>(std::nullopt);

  [[nodiscard]] SlipAreaStores stores() {
    auto printing = std::make_shared<ReceiptPrinting>(
        ReceiptStores{sales, staff, std::make_shared<PrinterSwitch>(std::nullopt, std::nullopt),
                      std::make_shared<MockShopRepository>()},
        session);
    return SlipAreaStores{.shifts = shifts, .sales = sales, .staff = staff, .printing = printing, .identity = identity};
  }
};

struct Office {
  FakeClock clock{at(kNow)};
  SlipAreas areas;
  AskNobody approval;
  QmlHarness harness;

  [[nodiscard]] BackOfficeInputs inputs() {
    return BackOfficeInputs{
        .masterTill = false,
        .staff =
            StaffMember{.id = QStringLiteral("m1"), .name = QStringLiteral("Mo Manager"), .role = StaffRole::manager},
        .areas =
            BackOfficeAreas{
                .reconcile = areas, .customers = areas, .users = areas, .xzReports = areas, .lossPrevention = areas},
        .approval = approval,
        .menuDialogHeight = 3 * 120 + 20 + 170,
        .menuTileHeight = 120};
  }

  bool screen() { return harness.load("import QtQuick\nItem { }\n", {}, QSize(1440, 900)); }
  [[nodiscard]] QQuickItem* over() const { return qobject_cast<QQuickItem*>(harness.root()); }

  // The visible item of that name, on the top page.
  [[nodiscard]] QQuickItem* shown(const QString& name) const {
    for (QQuickItem* item : harness.findAll(name)) {
      if (item->isVisible()) return item;
    }
    return nullptr;
  }
  [[nodiscard]] QString text(const QString& name) const {
    QQuickItem* item = shown(name);
    return item ? item->property("text").toString() : QStringLiteral("<not shown>");
  }
  // The controller of the top page of the stack.
  template <typename Controller>
  [[nodiscard]] Controller* top() const {
    QQuickItem* stack = harness.find(QStringLiteral("back-office-stack"));
    if (!stack) return nullptr;
    const QList<QQuickItem*> pages = stack->childItems();
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
      if ((*it)->isVisible()) return qobject_cast<Controller*>((*it)->property("controller").value<QObject*>());
    }
    return nullptr;
  }
  // The keys of the table's rows on screen, top to bottom.
  [[nodiscard]] QStringList rowKeys() const {
    auto* list = shown(QStringLiteral("back-office-table-rows"));
    if (!list) return {QStringLiteral("<no table>")};
    auto* content = list->property("contentItem").value<QQuickItem*>();
    QList<QQuickItem*> rows;
    for (QQuickItem* item : content->childItems()) {
      if (item->isVisible() && item->objectName().startsWith(QStringLiteral("slip-row-"))) rows << item;
    }
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    QStringList keys;
    for (QQuickItem* item : rows) keys << item->objectName();
    return keys;
  }
  // The texts of the cells of the row with that key, left to right.
  [[nodiscard]] QStringList cellsOf(const QString& key) const {
    QQuickItem* row = harness.find(key);
    if (!row) return {QStringLiteral("<no row>")};
    QStringList texts;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      for (QQuickItem* child : item->childItems()) {
        if (child->inherits("QQuickText") && child->isVisible()) texts << child->property("text").toString();
        walk(child);
      }
    };
    walk(row);
    return texts;
  }
};

}  // namespace slips
