// The staff session: who is resumed after a restart (auto sign-out time,
// a clock put back, another shop, a person who left, a damaged document),
// that resuming keeps the session alive for the next restart, how often
// activity is written, and that signing out leaves nothing to resume.
#include <QFile>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "features/staff_login/data/staff_session.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/device_local_store.h"
#include "keelson/storage/memory_local_store.h"
#include "keelson/storage/memory_secret_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

using namespace std::chrono_literals;

namespace {

// Checks how a StaffSession saves the signed-in person, resumes them after a restart, writes their
// activity and clears on sign-out. A restart is played by building a second session over the same
// store, or over a newly opened device store in the same folder. Cases that count or refuse writes
// use a store in memory, while those about files use the device store. The fake clock drives both
// the idle time and the stored time, so it is set up before any session is saved.
const QString shop = QStringLiteral("site-high-street");
const QString document = QStringLiteral("staff_session");

// Permissions stay at their default and the staff number is the same for everyone, so two people
// made here differ by id, name and role.
StaffMember person(const char* id, const char* name, StaffRole role = StaffRole::cashier) {
  StaffMember member;
  member.id = QString::fromLatin1(id);
  member.name = QString::fromLatin1(name);
  member.role = role;
  member.staffNumber = 1001;
  return member;
}

// A store in memory that counts document writes and can refuse them.
class CountingStore final : public LocalStore {
 public:
  // Counts only writes let through: a refused one throws before the increment.
  int writes = 0;
  // Blocks document writes alone. Reads, deletes and secrets still pass, so a session can delete
  // its document while writing fails.
  bool failWrites = false;
  MemoryLocalStore inner;

  QCoro::Task<std::optional<LocalDocument>> readJson(QString name) override { return inner.readJson(name); }
  // A coroutine, unlike its forwarding neighbours, so the refusal is thrown inside the task and
  // reaches whoever awaits it.
  QCoro::Task<> writeJson(QString name, LocalDocument value) override {
    if (failWrites) throw std::runtime_error("disk full");
    ++writes;
    co_await inner.writeJson(name, std::move(value));
  }
  QCoro::Task<> deleteJson(QString name) override { return inner.deleteJson(name); }
  QCoro::Task<std::optional<QString>> readSecret(QString name) override { return inner.readSecret(name); }
  QCoro::Task<> writeSecret(QString name, QString secret) override { return inner.writeSecret(name, secret); }
  QCoro::Task<> deleteSecret(QString name) override { return inner.deleteSecret(name); }
};

// Every call starts with an empty secret store, so only what lies in the app's folder carries over
// from one opened store to the next.
std::unique_ptr<DeviceLocalStore> openStore() {
  return awaitTask(DeviceLocalStore::open(std::make_unique<MemorySecretStore>()));
}

}  // namespace

class TestStaffSession : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this before every test function and every data row, so no case inherits shop time
  // from the one before.
  void init() { resetShopTimeForTests(); }
  void cleanup() { resetShopTimeForTests(); }

  void resumesOnlyAFreshSessionOfThisShopsStaff_data() {
    // The LL suffixes in the rows matter: Qt Test wants the streamed type to match the column's
    // qint64.
    QTest::addColumn<qint64>("secondsSinceActive");  // negative: ahead of the PC clock
    QTest::addColumn<QString>("storedShop");
    QTest::addColumn<bool>("stillListed");
    QTest::addColumn<bool>("resumed");
    QTest::newRow("29 minutes ago") << 29 * 60LL << shop << true << true;
    // The idle limit is exclusive: 29 minutes resumes, 30 does not.
    QTest::newRow("exactly 30 minutes ago") << 30 * 60LL << shop << true << false;
    QTest::newRow("just now") << 0LL << shop << true << true;
    QTest::newRow("4 minutes ahead") << -4 * 60LL << shop << true << true;
    // The allowance for a clock put back is inclusive: 5 minutes ahead resumes, 6 does not.
    QTest::newRow("exactly 5 minutes ahead") << -5 * 60LL << shop << true << true;
    QTest::newRow("6 minutes ahead") << -6 * 60LL << shop << true << false;
    QTest::newRow("another shop") << 60LL << "site-station-road" << true << false;
    QTest::newRow("no longer on the staff list") << 60LL << shop << false << false;
  }
  void resumesOnlyAFreshSessionOfThisShopsStaff() {
    QFETCH(qint64, secondsSinceActive);
    QFETCH(QString, storedShop);
    QFETCH(bool, stillListed);
    QFETCH(bool, resumed);
    FakeClock clock;
    CountingStore store;
    const StaffMember sam = person("user-sam", "Sam Lee");
    // The temporary session lives until the end of the statement, by which time the save has
    // finished.
    awaitTask(StaffSession(store).save(sam, storedShop));
    // Only one of the two moves has an effect. For 1740 the clock advances 29 minutes; for -240 it
    // advances by 0 and the PC clock goes back 4 minutes, leaving the stored time 4 minutes ahead.
    clock.advance(std::chrono::seconds(std::max<qint64>(0, secondsSinceActive)));
    if (secondsSinceActive < 0) clock.shiftPcClock(std::chrono::seconds(secondsSinceActive));

    StaffSession restarted(store);
    const QList<StaffMember> staff = stillListed ? QList<StaffMember>{person("user-bea", "Bea"), sam}
                                                 : QList<StaffMember>{person("user-bea", "Bea")};
    const std::optional<StaffMember> who = awaitTask(restarted.resume(shop, staff, 30min));

    QCOMPARE(who.has_value(), resumed);
    const std::optional<LocalDocument> kept = awaitTask(store.readJson(document));
    // A refused session must also lose its document, or a later restart would face it again.
    QCOMPARE(kept.has_value(), resumed);
    // The comparisons above return on failure, so both optionals hold a value here.
    if (resumed) {
      QCOMPARE(*who, sam);
      // Resuming counts as activity now.
      QCOMPARE(QString::fromStdString((*kept)["lastActiveAt"].get<std::string>()), isoNow(clock.pcNow()));
      QCOMPARE(restarted.member(), std::optional(sam));
    } else {
      QCOMPARE(restarted.member(), std::nullopt);
    }
  }

  void theDocumentNamesThePersonForTheRecord() {
    FakeClock clock;
    CountingStore store;
    StaffSession session(store);
    awaitTask(session.save(person("user-mo", "Mo Khan", StaffRole::manager), shop));
    const LocalDocument kept = *awaitTask(store.readJson(document));
    QStringList keys;
    // The order is compared too, so the document has to keep its keys as they were written.
    for (const auto& [key, value] : kept.items())
      keys << QString::fromStdString(key) + "=" + value.get<std::string>().c_str();
    QCOMPARE(keys, (QStringList{"id=user-mo", "name=Mo Khan", "role=manager", "siteId=site-high-street",
                                "lastActiveAt=2025-03-09T12:00:00.000Z"}));
  }

  void aResumedSessionSurvivesTheNextRestartWithTheCurrentRecord() {
    FakeClock clock;
    TempAppFolder folder;
    const StaffMember sam = person("user-sam", "Sam Lee");
    {
      auto store = openStore();
      awaitTask(StaffSession(*store).save(sam, shop));
    }
    // The person's permissions changed while the till was off.
    StaffMember changed = sam;
    // The resumed person must equal this record, which shows that the staff list supplies it and
    // not the saved document.
    changed.permissions = RolePermissions::forTier(StaffRole::manager);
    // The second resume comes 40 minutes after the save, past the 30 minute limit. It passes only
    // because the first one, at 20 minutes, stored a new active time.
    for (int restart = 0; restart < 2; ++restart) {
      clock.advance(20min);
      auto store = openStore();
      StaffSession session(*store);
      QCOMPARE(awaitTask(session.resume(shop, {changed}, 30min)), std::optional(changed));
    }
    clock.advance(31min);
    auto store = openStore();
    StaffSession session(*store);
    QCOMPARE(awaitTask(session.resume(shop, {changed}, 30min)), std::nullopt);
    QVERIFY(!QFile::exists(store->documentPath(document)));
  }

  void aDamagedDocumentIsDeletedAndResumesNobody_data() {
    QTest::addColumn<QString>("json");
    // The times in these rows match the fake clock's start and the shop is the right one where
    // given, so staleness or another shop can't be what refuses them.
    QTest::newRow("no id") << R"({"siteId":"site-high-street","lastActiveAt":"2025-03-09T12:00:00.000Z"})";
    QTest::newRow("id not text") << R"({"id":7,"siteId":"site-high-street","lastActiveAt":"2025-03-09T12:00:00Z"})";
    QTest::newRow("time not a time") << R"({"id":"user-sam","siteId":"site-high-street","lastActiveAt":"noon"})";
    QTest::newRow("no shop") << R"({"id":"user-sam","lastActiveAt":"2025-03-09T12:00:00.000Z"})";
  }
  void aDamagedDocumentIsDeletedAndResumesNobody() {
    QFETCH(QString, json);
    FakeClock clock;
    CountingStore store;
    awaitTask(store.writeJson(document, LocalDocument::parse(json.toStdString())));
    StaffSession session(store);
    QCOMPARE(awaitTask(session.resume(shop, {person("user-sam", "Sam")}, 30min)), std::nullopt);
    QCOMPARE(awaitTask(store.readJson(document)), std::nullopt);
  }

  void aFileThatIsNotJsonResumesNobodyAndStays() {
    FakeClock clock;
    TempAppFolder folder;
    auto store = openStore();
    // Written straight to the path because a store's own write takes a parsed document and
    // couldn't produce broken text.
    QFile file(store->documentPath(document));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    StaffSession session(*store);
    QCOMPARE(awaitTask(session.resume(shop, {person("user-sam", "Sam")}, 30min)), std::nullopt);
    // Unlike a parsed document with bad fields, which is deleted, unreadable text is left on disk.
    QVERIFY(QFile::exists(store->documentPath(document)));
  }

  void noDocumentResumesNobodyAndWritesNothing() {
    FakeClock clock;
    CountingStore store;
    StaffSession session(store);
    QCOMPARE(awaitTask(session.resume(shop, {person("user-sam", "Sam")}, 30min)), std::nullopt);
    QCOMPARE(store.writes, 0);
  }

  void aFailedWriteWhileResumingResumesNobody() {
    FakeClock clock;
    CountingStore store;
    const StaffMember sam = person("user-sam", "Sam");
    awaitTask(StaffSession(store).save(sam, shop));
    store.failWrites = true;
    StaffSession session(store);
    // Resuming has to store the new active time; when that fails the person isn't signed in, and
    // the old document goes as well.
    QCOMPARE(awaitTask(session.resume(shop, {sam}, 30min)), std::nullopt);
    QCOMPARE(awaitTask(store.readJson(document)), std::nullopt);
  }

  void activityIsWrittenAtMostOnceAMinute() {
    FakeClock clock;
    CountingStore store;
    StaffSession session(store);
    // Nobody signed in: nothing to touch.
    awaitTask(session.touch());
    QCOMPARE(store.writes, 0);

    awaitTask(session.save(person("user-sam", "Sam"), shop));
    QCOMPARE(store.writes, 1);
    clock.advance(30s);
    awaitTask(session.touch());
    QCOMPARE(store.writes, 1);
    // 61 seconds since the save, so this touch writes. The next comes 59 seconds after that write
    // and is skipped.
    clock.advance(31s);
    awaitTask(session.touch());
    QCOMPARE(store.writes, 2);
    clock.advance(59s);
    awaitTask(session.touch());
    QCOMPARE(store.writes, 2);
  }

  void aFailedTouchIsDroppedAndTriedAgainAtTheNextActivity() {
    FakeClock clock;
    CountingStore store;
    StaffSession session(store);
    awaitTask(session.save(person("user-sam", "Sam"), shop));
    clock.advance(61s);
    store.failWrites = true;
    awaitTask(session.touch());
    store.failWrites = false;
    clock.advance(5s);
    awaitTask(session.touch());
    // The save and the retry. The retry comes 5 seconds after the failed touch, so a failure must
    // not restart the minute, or the count would stay at 1.
    QCOMPARE(store.writes, 2);
  }

  void signingOutLeavesNothingToResumeEvenWithATouchUnderWay() {
    FakeClock clock;
    TempAppFolder folder;
    auto store = openStore();
    const StaffMember sam = person("user-sam", "Sam");
    {
      StaffSession session(*store);
      awaitTask(session.save(sam, shop));
      // Past the one minute limit, so the touch below has a write to do.
      clock.advance(2min);
      // The activity's write is still on its way when the person signs out.
      auto touching = session.touch();
      // Sign-out is awaited first and the earlier touch after it, so a late write that brought the
      // document back would show in the file check below.
      awaitTask(session.clear());
      awaitTask(touching);
      QCOMPARE(session.member(), std::nullopt);
      // With nobody signed in, a further touch must not recreate the document either.
      awaitTask(session.touch());
    }
    QVERIFY(!QFile::exists(store->documentPath(document)));
    StaffSession restarted(*store);
    QCOMPARE(awaitTask(restarted.resume(shop, {sam}, 30min)), std::nullopt);
  }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestStaffSession)
#include "tst_staff_session.moc"
