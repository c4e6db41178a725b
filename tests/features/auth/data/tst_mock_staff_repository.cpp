// The demo staff: five people in order with Staff IDs 1001 to 1005 and the
// rights the demo relies on, one demo PIN for all of them under a lockout, and
// the session's default staff repository.
#include <QTest>

#include "features/auth/data/mock_staff_repository.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

class TestMockStaffRepository : public QObject {
  Q_OBJECT
 private slots:
  void init() { resetShopTimeForTests(); }

  void fiveDemoPeopleWhateverTheShop() {
    MockStaffRepository repository;
    const QList<StaffMember> staff = awaitTask(repository.staffForSite(QStringLiteral("any-shop")));
    QCOMPARE(staff, awaitTask(repository.savedStaff()));
    QCOMPARE(staff.size(), 5);
    const QList<StaffRole> roles{StaffRole::owner, StaffRole::manager, StaffRole::cashier, StaffRole::cashier,
                                 StaffRole::cashier};
    const QStringList roleNames{"Owner", "Manager", "Cashier", "Cashier", "Cashier"};
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(staff[i].staffNumber, 1001 + i);
      QCOMPARE(staff[i].role, roles[i]);
      QCOMPARE(staff[i].roleName, std::optional(roleNames[i]));
    }
    QVERIFY(!staff[0].permissions.has_value());

    for (TillPermission permission : allTillPermissions()) {
      const bool managerMay = permission != TillPermission::changeProduct && permission != TillPermission::boUsers;
      QCOMPARE(staff[1].may(permission), managerMay);
    }
    using P = TillPermission;
    for (int i : {2, 3}) {
      QVERIFY(staff[i].may(P::refunds) && staff[i].may(P::closeTill) && staff[i].may(P::remoteSupport));
      QVERIFY(!staff[i].may(P::voidLine) && !staff[i].may(P::itemDiscount));
      QVERIFY(staff[i].permissions->map.contains("holdRecall"));
    }
    QVERIFY(staff[4].may(P::till) && !staff[4].may(P::refunds));
  }

  void theDemoPinSignsEveryoneInUnderALockout() {
    FakeClock clock;
    MockStaffRepository repository;
    for (const StaffMember& member : demoStaff()) {
      QCOMPARE(awaitTask(repository.verifyPin(MockStaffRepository::kDemoPin, member.id)),
               PinResult(PinAccepted{member}));
      QVERIFY(awaitTask(repository.pinMatches(MockStaffRepository::kDemoPin, member.id)));
    }
    const QString owner = demoStaff().first().id;
    QCOMPARE(awaitTask(repository.verifyPin(QStringLiteral("1234"), owner)), PinResult(PinRejected{2}));
    QCOMPARE(awaitTask(repository.verifyPin(QStringLiteral("1234"), owner)), PinResult(PinRejected{1}));
    const Instant lockEnd = tillNow() + 30s;
    QCOMPARE(awaitTask(repository.verifyPin(QStringLiteral("1234"), owner)), PinResult(PinLocked{lockEnd}));
    QCOMPARE(awaitTask(repository.verifyPin(MockStaffRepository::kDemoPin, owner)), PinResult(PinLocked{lockEnd}));
    QCOMPARE(awaitTask(repository.lockedUntil(owner)), std::optional(lockEnd));
    QVERIFY(!awaitTask(repository.pinMatches(MockStaffRepository::kDemoPin, owner)));
    // Someone who is not on the demo list is never let in.
    QCOMPARE(awaitTask(repository.verifyPin(MockStaffRepository::kDemoPin, QStringLiteral("stranger"))),
             PinResult(PinRejected{2}));
  }

  void theSessionStartsWithTheDemoStaff() {
    ProviderContainer container;
    const auto repository = container.read(staffRepositoryProvider);
    QVERIFY(dynamic_cast<MockStaffRepository*>(repository.get()));
    QCOMPARE(awaitTask(repository->savedStaff()), demoStaff());
    ProviderContainer other;
    QVERIFY(static_cast<MockStaffRepository&>(*other.read(staffRepositoryProvider)).lockout() !=
            static_cast<MockStaffRepository&>(*repository).lockout());
  }
};

QTEST_GUILESS_MAIN(TestMockStaffRepository)
#include "tst_mock_staff_repository.moc"
