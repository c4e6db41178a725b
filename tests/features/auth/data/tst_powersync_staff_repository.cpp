// Staff from the till database: rows of the shop in row order, the cloud list
// only while the shop or the person has no rows, PIN checks against the row's
// hash under the lockout the cloud list shares, permissions text that is not a
// map, and the watch that reports fresh lists but never an empty one.
#include <QJsonObject>
#include <QTest>

#include <memory>

#include "core/db/till_db_fixture.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/auth/data/powersync_staff_repository.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// echo -n 1234 | argon2 'till>>>salt?' -id -t 2 -k 1024 -p 1 -e
const QString hash1234 =
    QStringLiteral("$argon2id$v=19$m=1024,t=2,p=1$dGlsbD4+PnNhbHQ/$qRczTR3+r5ItAuKrER6mKd3MFZiS0F5NYeFpky8CNzM");

// Defaults describe the plain case: no permissions of their own and the hash of PIN 1234. The
// staff number comes from the length of the user id, so "u-ann" with 5 characters gets 1005. The
// active flag is stored as 1 or 0, as a database column holds it.
QJsonObject row(const QString& site, const QString& user, const QString& name, const QString& role, bool active,
                const QJsonValue& permissions = QJsonValue::Null, const QJsonValue& hash = hash1234) {
  return QJsonObject{{"organisation_id", "org-1"},
                     {"site_id", site},
                     {"user_id", user},
                     {"name", name},
                     {"display_name", QJsonValue::Null},
                     {"username", QJsonValue::Null},
                     {"staff_number", 1000 + user.size()},
                     {"role", role},
                     {"role_name", "Till staff"},
                     {"permissions", permissions},
                     {"login_code_hash", hash},
                     {"active", active ? 1 : 0}};
}

// Reduces a list to its ids but keeps the order, so comparing two results checks who is in the
// list and in which order.
QStringList idsOf(const QList<StaffMember>& members) {
  QStringList ids;
  for (const StaffMember& member : members) ids << member.id;
  return ids;
}

QStringList demoIds() { return idsOf(demoStaff()); }

}  // namespace

// Each case gets a new till database, a mock cloud list, one lockout and the repository under test
// that joins them. Tests put rows into till_staff and then ask the repository; where rows are
// lacking, its answer comes from the mock, recognisable by the demo staff. Lists reported by the
// watch arrive in _refreshed as ids, and errors in _reported.
class TestPowerSyncStaffRepository : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    resetShopTimeForTests();
    _clock = std::make_unique<FakeClock>();
    _db = std::make_unique<TillDbFixture>();
    _reported = std::make_unique<ReportedErrors>();
    // The same lockout goes to the mock and to the repository. With one each, wrong PINs checked
    // by the cloud would not show in the lock that the repository asks about.
    _lockout = std::make_shared<PinLockout>();
    _cloud = std::make_shared<MockStaffRepository>(_lockout);
    _refreshed.clear();
    _repository = std::make_unique<PowerSyncStaffRepository>(
        _db->db, _cloud,
        StaffRepositoryOptions{.lockout = _lockout,
                               .onRefreshed = [this](const QList<StaffMember>& staff) { _refreshed << idsOf(staff); }});
  }

  void cleanup() {
    // The repository goes first because it was given the database and a callback that writes into
    // this object. Both must still be there while it is being destroyed.
    _repository.reset();
    _cloud.reset();
    _lockout.reset();
    _reported.reset();
    _db.reset();
    _clock.reset();
    resetShopTimeForTests();
  }

  void theShopsRowsOrTheCloudListUntilThereAreAny() {
    // With an empty table both calls fall back to the cloud, here the demo staff.
    QCOMPARE(idsOf(awaitTask(_repository->staffForSite("site-1"))), demoIds());
    QCOMPARE(idsOf(awaitTask(_repository->savedStaff())), demoIds());

    _db->keepAll("till_staff", {{"r1", row("site-1", "u-ann", "Ann Bell", "owner", true)},
                                {"r2", row("site-1", "u-gus", "Gus Old", "cashier", false)},
                                {"r3", row("site-1", "u-raj", "Raj Patel", "cashier", true)},
                                {"r4", row("site-2", "u-zoe", "Zoe Hart", "manager", true)},
                                {"r5", row("site-3", "u-ivy", "Ivy Lamb", "cashier", false)}});
    QCOMPARE(idsOf(awaitTask(_repository->staffForSite("site-1"))), (QStringList{"u-ann", "u-raj"}));
    // Having rows and having active rows are different questions. Shop 3 has a row, so its empty
    // list is the true answer and the cloud is not asked, while shop 9 has no row and gets the
    // cloud list.
    QCOMPARE(idsOf(awaitTask(_repository->staffForSite("site-3"))), QStringList());  // all inactive
    QCOMPARE(idsOf(awaitTask(_repository->staffForSite("site-9"))), demoIds());      // no rows yet
    // savedStaff() goes across shops: the active people of shops 1 and 2 are there, and Gus and
    // Ivy, both inactive, are left out.
    QCOMPARE(idsOf(awaitTask(_repository->savedStaff())), (QStringList{"u-ann", "u-raj", "u-zoe"}));

    const StaffMember ann = awaitTask(_repository->staffForSite("site-1")).first();
    QCOMPARE(ann.name, QStringLiteral("Ann Bell"));
    QCOMPARE(ann.role, StaffRole::owner);
    // A null user name is read as empty text, while a null display name stays absent.
    QCOMPARE(ann.username, QString());
    QCOMPARE(ann.staffNumber, 1005);
    QCOMPARE(ann.roleName, std::optional<QString>("Till staff"));
    QCOMPARE(ann.displayName, std::nullopt);
  }

  // An empty list in the column counts as no permissions and passes quietly. Text that is not JSON
  // has the same effect on the person but is reported as well.
  void permissionsTextThatIsNoMapMeansTheRole_data() {
    QTest::addColumn<QJsonValue>("permissions");
    QTest::addColumn<bool>("ownMap");
    QTest::addColumn<QStringList>("reported");
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false << QStringList();
    QTest::newRow("empty text") << QJsonValue("") << false << QStringList();
    QTest::newRow("empty JSON list") << QJsonValue("[]") << false << QStringList();
    QTest::newRow("not JSON") << QJsonValue("till=yes") << false << QStringList{"read a person’s permissions"};
    QTest::newRow("a map") << QJsonValue(R"({"refunds": true})") << true << QStringList();
  }

  void permissionsTextThatIsNoMapMeansTheRole() {
    QFETCH(QJsonValue, permissions);
    QFETCH(bool, ownMap);
    _db->keep("till_staff", "r1", row("site-1", "u-sam", "Sam Lee", "cashier", true, permissions));
    const StaffMember sam = awaitTask(_repository->staffForSite("site-1")).first();
    QCOMPARE(sam.permissions.has_value(), ownMap);
    // The two questions are chosen to flip together. A cashier's defaults refuse refunds and allow
    // the item discount; the map in the last row grants refunds and says nothing of the discount,
    // which is then refused because a map's gaps are not filled from the role.
    QCOMPARE(sam.may(TillPermission::refunds), ownMap);
    QCOMPARE(sam.may(TillPermission::itemDiscount), !ownMap);
    QTEST(_reported->wheres, "reported");
  }

  // One unreadable role makes the whole call throw; the person is not skipped or given some lower
  // role.
  void aRowOfAnUnknownRoleFailsTheList() {
    _db->keep("till_staff", "r1", row("site-1", "u-sam", "Sam Lee", "supervisor", true));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, awaitTask(_repository->staffForSite("site-1")));
  }

  void pinChecksAgainstTheRow() {
    _db->keepAll("till_staff",
                 {{"r1", row("site-1", "u-ann", "Ann Bell", "owner", true)},
                  {"r2", row("site-1", "u-gus", "Gus Old", "cashier", false)},
                  {"r3", row("site-1", "u-nop", "No Pin", "cashier", true, QJsonValue::Null, QJsonValue::Null)}});
    const PinResult right = awaitTask(_repository->verifyPin("1234", "u-ann"));
    QVERIFY(std::holds_alternative<PinAccepted>(right));
    QCOMPARE(std::get<PinAccepted>(right).member.name, QStringLiteral("Ann Bell"));

    // One wrong PIN leaves 2 tries, the right one clears the count, and the next wrong one leaves
    // 2 again. Had the count been kept, the last answer would be 1.
    QCOMPARE(awaitTask(_repository->verifyPin("4321", "u-ann")), PinResult(PinRejected{2}));
    QCOMPARE(awaitTask(_repository->verifyPin("1234", "u-ann")),
             PinResult(PinAccepted{std::get<PinAccepted>(right).member}));
    QCOMPARE(awaitTask(_repository->verifyPin("4321", "u-ann")), PinResult(PinRejected{2}));  // count forgotten

    // An inactive person's right PIN, and any PIN of a person without a hash, count as wrong.
    QCOMPARE(awaitTask(_repository->verifyPin("1234", "u-gus")), PinResult(PinRejected{2}));
    // An empty PIN must not be taken as equal to an absent hash, neither here nor in pinMatches()
    // below.
    QCOMPARE(awaitTask(_repository->verifyPin("", "u-nop")), PinResult(PinRejected{2}));
    QCOMPARE(awaitTask(_repository->pinMatches("1234", "u-gus")), false);
    QCOMPARE(awaitTask(_repository->pinMatches("", "u-nop")), false);
    QCOMPARE(awaitTask(_repository->pinMatches("1234", "u-ann")), true);
    QCOMPARE(awaitTask(_repository->pinMatches("1235", "u-ann")), false);
  }

  // While the lock runs, even the right PIN gets the same PinLocked back with its end unchanged,
  // so trying again does not lengthen the lock. pinMatches() can only say false then, which does
  // not mean that the PIN was wrong. Once 30 s have passed, the right PIN is accepted.
  void aLockedPersonsPinIsNotChecked() {
    _db->keep("till_staff", "r1", row("site-1", "u-ann", "Ann Bell", "owner", true));
    awaitTask(_repository->verifyPin("0", "u-ann"));
    awaitTask(_repository->verifyPin("0", "u-ann"));
    const PinResult locked = awaitTask(_repository->verifyPin("0", "u-ann"));
    QCOMPARE(locked, PinResult(PinLocked{tillNow() + 30s}));
    QCOMPARE(awaitTask(_repository->verifyPin("1234", "u-ann")), locked);
    QCOMPARE(awaitTask(_repository->pinMatches("1234", "u-ann")), false);
    QCOMPARE(awaitTask(_repository->lockedUntil("u-ann")), std::optional(tillNow() + 30s));
    _clock->advance(30s);
    QVERIFY(std::holds_alternative<PinAccepted>(awaitTask(_repository->verifyPin("1234", "u-ann"))));
  }

  // The shop has a row for Ann but none for the demo person, so the choice of the cloud is made
  // for the person and not for the shop. The case needs kDemoPin to be other than 1234, which
  // serves as the wrong PIN here.
  void aPersonWithoutRowsIsCheckedByTheCloudUnderTheSameLockout() {
    _db->keep("till_staff", "r1", row("site-1", "u-ann", "Ann Bell", "owner", true));
    const QString demoId = demoStaff().at(2).id;
    QVERIFY(
        std::holds_alternative<PinAccepted>(awaitTask(_repository->verifyPin(MockStaffRepository::kDemoPin, demoId))));
    // The tries go 2, 1, locked, so a wrong PIN is counted once even though the repository and the
    // cloud list hold the same lockout.
    QCOMPARE(awaitTask(_repository->verifyPin("1234", demoId)), PinResult(PinRejected{2}));
    QCOMPARE(awaitTask(_repository->verifyPin("1234", demoId)), PinResult(PinRejected{1}));
    QVERIFY(std::holds_alternative<PinLocked>(awaitTask(_repository->verifyPin("1234", demoId))));
    // Asking the lockout directly and through the repository shows that both see the lock the
    // cloud check caused.
    QVERIFY(_lockout->check(demoId).has_value());
    QVERIFY(awaitTask(_repository->lockedUntil(demoId)).has_value());
    QCOMPARE(awaitTask(_repository->pinMatches(MockStaffRepository::kDemoPin, demoId)), false);
  }

  void theWatchReportsFreshListsButNeverAnEmptyOne() {
    _db->keepAll("till_staff", {{"r1", row("site-1", "u-ann", "Ann Bell", "owner", true)},
                                {"r2", row("site-2", "u-zoe", "Zoe Hart", "manager", true)}});
    _repository->watch("site-1");
    // Results of a watch arrive through the event loop, hence the QTRY macros, which keep it
    // running until the comparison holds. Zoe belongs to the other shop and must not appear.
    QTRY_COMPARE(_refreshed, (QList<QStringList>{{"u-ann"}}));

    _db->keep("till_staff", "r3", row("site-1", "u-raj", "Raj Patel", "cashier", true));
    // Compares the last list and not the number of reports, which the test leaves open.
    QTRY_COMPARE(_refreshed.last(), (QStringList{"u-ann", "u-raj"}));

    // Everyone at the shop switched off: nobody is reported, so nobody is signed out.
    const qsizetype before = _refreshed.size();
    // Nothing happening cannot be waited for, so a second watch with the same filter serves as the
    // signal. Once the probe has turned empty, the change has reached the watchers, and the
    // unchanged count means more than that it was read too early.
    auto probe = _db->db->watch("SELECT * FROM till_staff WHERE site_id = ? AND active = 1", {"site-1"});
    QTRY_VERIFY(probe->hasResult());
    // Both people are switched off in one call. Done in two, a list with one person left could be
    // reported in between and raise the count.
    _db->keepAll("till_staff", {{"r1", row("site-1", "u-ann", "Ann Bell", "owner", false)},
                                {"r3", row("site-1", "u-raj", "Raj Patel", "cashier", false)}});
    QTRY_VERIFY(probe->hasResult() && probe->rows().empty());
    // Gives a report that is already queued the chance to arrive before the count is compared.
    QCoreApplication::processEvents();
    QCOMPARE(_refreshed.size(), before);

    // Ivy's row would make a list that is not empty, which the watch would report if it were still
    // running. The probe does not depend on the repository and still sees her, so it again marks
    // the moment to compare.
    _repository->dispose();
    _db->keep("till_staff", "r4", row("site-1", "u-ivy", "Ivy Lamb", "cashier", true));
    QTRY_VERIFY(!probe->rows().empty());
    QCoreApplication::processEvents();
    QCOMPARE(_refreshed.size(), before);
  }

 private:
  std::unique_ptr<FakeClock> _clock;
  std::unique_ptr<TillDbFixture> _db;
  std::unique_ptr<ReportedErrors> _reported;
  std::shared_ptr<PinLockout> _lockout;
  std::shared_ptr<MockStaffRepository> _cloud;
  std::unique_ptr<PowerSyncStaffRepository> _repository;
  // One entry for each call of onRefreshed, holding the ids of that list in order.
  QList<QStringList> _refreshed;
};

QTEST_GUILESS_MAIN(TestPowerSyncStaffRepository)
#include "tst_powersync_staff_repository.moc"
