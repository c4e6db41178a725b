// A small day on two tills for the Reconcile page's tests: "Front" and a
// till with no name, a line of every kind, two named staff, a sale whose
// receipt opens, and fakes of the stores behind the page.
#pragma once

#include <QHash>
#include <QStringList>

#include <memory>
#include <stdexcept>

#include "core/demo/mock_store.h"
#include "features/shift/data/mock_shift_repository.h"
#include "features/shift/presentation/reconcile_controller.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"

namespace reconcile_day {

// The text must be a time parseIso accepts, because the result is dereferenced at once.
inline Instant at(const char* iso) { return *parseIso(QString::fromLatin1(iso)); }

// Gives a line the fields all of them need; the caller sets staff, sale, flag and wording
// afterwards. Pence carry a sign, so money going out is passed as a negative, such as -300 for a
// refund of £3.00. The lines share one time, so only their place in the list orders them.
inline MoneyLine line(const char* id, const char* till, MoneyKind kind, std::int64_t pence) {
  return MoneyLine{.id = QString::fromLatin1(id),
                   .at = at("2025-06-10T12:05:00.000Z"),
                   .tillId = QString::fromLatin1(till),
                   .kind = kind,
                   .totalPence = pence};
}

class FakeReconcile final : public ReconcileRepository {
 public:
  QList<MoneyLine> lines;
  QList<ShopTill> shopTills;
  // With 2, the first two calls to tills() throw and the third gives the list. Failures are
  // counted over the life of the fake and not reset, so raising this from 2 to 3 later allows one
  // more.
  int failTills = 0;  // how many reads fail first
  // Mutable because today() is const. It stays empty until today() has run, which lets a test
  // check the start time the page asked for.
  mutable std::optional<Instant> askedSince;

  QCoro::Task<QList<MoneyLine>> today(Instant since) const override {
    // The time is noted but does not filter: the whole list comes back whatever start is asked
    // for.
    askedSince = since;
    co_return lines;
  }
  QCoro::Task<QList<ShopTill>> tills() const override {
    if (_failed < failTills) {
      ++_failed;
      throw StaffMessageException(QStringLiteral("The shop's tills could not be read."));
    }
    co_return shopTills;
  }

 private:
  mutable int _failed = 0;
};

// Behaves as the mock repository except for the tills' Z list, which the test supplies or makes
// fail.
class OtherTills final : public MockShiftRepository {
 public:
  using MockShiftRepository::MockShiftRepository;
  QList<StoreZTill> others;
  bool fails = false;

  QCoro::Task<QList<StoreZTill>> storeZTills() override {
    // A plain runtime_error, unlike the StaffMessageException thrown by the other fakes, so its
    // text is not marked as one for staff to read.
    if (fails) throw std::runtime_error("backend down");
    co_return others;
  }
};

class FakeLinks final : public ReconcileLinks {
 public:
  std::optional<QString> shop = QStringLiteral("shop-1");
  QList<ReconcileStaff> staff;
  bool staffFails = false;
  QHash<QString, SaleRecord> sales;
  bool saleFails = false;
  QStringList shown;  // sale ids whose receipt was shown

  [[nodiscard]] std::optional<QString> shopId() const override { return shop; }
  QCoro::Task<QList<ReconcileStaff>> staffOfShop(QString) override {
    if (staffFails) throw std::runtime_error("staff unreadable");
    co_return staff;
  }
  QCoro::Task<std::optional<SaleRecord>> saleById(QString id) override {
    if (saleFails) throw StaffMessageException(QStringLiteral("That sale can't be read."));
    // An id with no record gives an empty answer and not an error; saleFails is the way to get the
    // error.
    co_return sales.contains(id) ? std::optional<SaleRecord>(sales.value(id)) : std::nullopt;
  }
  QCoro::Task<void> showSaleReceipt(SaleRecord sale) override {
    shown << sale.id;
    co_return;
  }
};

// Two tills, "Front" and one with no name, and a line of every kind.
struct Day {
  // Set to 14:00 on the day of the lines, which are all stamped 12:05, so they lie in the past of
  // the same day.
  FakeClock clock{at("2025-06-10T14:00:00.000Z")};
  FakeReconcile reconcile;
  OtherTills shifts{std::make_shared<MockStore>()};
  std::shared_ptr<FakeLinks> links = std::make_shared<FakeLinks>();

  Day() {
    // The installed clock is a pointer to this object's own member, so a Day must stay where it
    // was built while it is in use.
    installClock(&clock);
    reconcile.shopTills = {{QStringLiteral("t1"), 1, QStringLiteral("Front")}, {QStringLiteral("t2"), 2, QString()}};
    // Its sale id matches the one record put into links->sales below, so this is the line whose
    // receipt can be opened.
    MoneyLine sale = line("s1", "t1", MoneyKind::sale, 1250);
    sale.receiptNumber = QStringLiteral("R-101");
    sale.saleId = QStringLiteral("s1");
    sale.staffId = QStringLiteral("ann");
    sale.howPaid = QStringLiteral("Cash");
    MoneyLine reduced = line("s2", "t2", MoneyKind::sale, 800);
    // A sale id with no record behind it in links->sales, so looking it up gives nothing.
    reduced.saleId = QStringLiteral("s2");
    reduced.staffId = QStringLiteral("bob");
    reduced.what = QStringLiteral("Price reduced: Milk £0.30 off");
    reduced.flag = MoneyFlag::priceOverride;
    MoneyLine refund = line("r1", "t2", MoneyKind::refund, -300);
    refund.flag = MoneyFlag::noReceipt;
    MoneyLine voided = line("v1", "t1", MoneyKind::voided, -450);
    voided.saleId = QStringLiteral("gone");
    voided.flag = MoneyFlag::voided;
    MoneyLine paidOut = line("po", "t2", MoneyKind::paidOut, -500);
    paidOut.what = QStringLiteral("Milk supplier");
    // An id that is missing from the staff list below, so no name can be found for it.
    paidOut.staffId = QStringLiteral("zed");
    MoneyLine noSale = line("ns", "t2", MoneyKind::noSale, 0);
    noSale.flag = MoneyFlag::noSale;
    // Nine lines over eight kinds, with sale used twice. As signed pence the t1 lines add up to
    // 1250 - 450 + 1000 - 2000 = -200 and the t2 lines to 800 - 300 + 500 - 500 + 0 = 500, which
    // makes 300 for the day.
    reconcile.lines = {sale,
                       reduced,
                       refund,
                       voided,
                       line("pi", "t1", MoneyKind::paidIn, 1000),
                       line("ft", "t2", MoneyKind::floatTopUp, 500),
                       paidOut,
                       line("sd", "t1", MoneyKind::cashLift, -2000),
                       noSale};
    // The two entries differ on purpose: ann's name has leading spaces and no third value, while
    // bob has "Bobby" as well as his full name.
    links->staff = {{QStringLiteral("ann"), QStringLiteral("  Ann Marie Smith"), std::nullopt},
                    {QStringLiteral("bob"), QStringLiteral("Robert Jones"), QStringLiteral("Bobby")}};
    links->sales.insert(QStringLiteral("s1"), SaleRecord{.id = QStringLiteral("s1")});
  }
  // The destructor body runs before the members are destroyed, so the clock is uninstalled while
  // it still exists. Without this the next test would be left with a pointer to a dead clock.
  ~Day() { installClock(nullptr); }

  // The pointers lead into this Day, so it must outlive the controller built from them; links is
  // shared instead.
  [[nodiscard]] ReconcileInputs inputs() { return {.reconcile = &reconcile, .shifts = &shifts, .links = links}; }
};

}  // namespace reconcile_day
