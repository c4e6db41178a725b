// The session's values: the day flags on the till clock across the shop's
// midnight, the float flag after an X, and the in-memory defaults.
#include <QTest>

#include "app/session/session_providers.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using namespace std::chrono;

namespace {

// Winter, so London is on UTC: 23:59 shop time is 23:59 UTC.
Instant at(int day, int hour, int minute) {
  return Instant(sys_days(year(2025) / 1 / day)) + hours(hour) + minutes(minute);
}

Shift shiftOpenedAt(Instant openedAt) {
  Shift shift;
  shift.id = QStringLiteral("sh1");
  shift.openedAt = openedAt;
  return shift;
}

// A shop whose Fridays close at 18:00 and every other day at 22:00, noting
// each shop and date it is asked about.
class ShopHours final : public ShopRepository {
 public:
  explicit ShopHours(QStringList& asked) : _asked(asked) {}

  QCoro::Task<std::optional<QString>> shopCode(QString) override { co_return std::nullopt; }
  QCoro::Task<TillSettings> shopSettings(QString) override { co_return TillSettings::noSettings(); }
  QCoro::Task<OpeningHoursTexts> openingHours(QString site, QString date) override {
    _asked << site + QLatin1Char(' ') + date;
    co_return OpeningHoursTexts{std::nullopt, QStringLiteral(R"({"fri": [{"open": "8:00", "close": "18:00"}],
              "sat": [{"open": "8:00", "close": "22:00"}]})")};
  }
  QCoro::Task<ReceiptShop> receiptShop(TillIdentity till) override { co_return receiptShopOfTill(till); }

 private:
  QStringList& _asked;
};

TillSettings settings(bool zEveryDay, bool xFloatCount) {
  TillSettings value = TillSettings::noSettings();
  value.zEveryDay = zEveryDay;
  value.xFloatCount = xFloatCount;
  return value;
}

}  // namespace

class TestSessionProviders : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { awaitTask(useTimeZone(QStringLiteral("Europe/London"))); }

  void theZReminderFollowsTheShopsClosingTime() {
    ProviderContainer container;
    QStringList asked;
    container.overrideWithValue(shopRepositoryProvider,
                                std::shared_ptr<ShopRepository>(std::make_shared<ShopHours>(asked)));
    auto clock = container.read(tillClockProvider);
    clock->set(at(10, 17, 0));  // a Friday
    auto close = container.read(zCloseMinuteProvider);
    auto reminder = container.read(zReminderDueProvider);
    // No shop, no hours asked: the reminder falls back to late evening.
    QCOMPARE(close->value(), std::nullopt);
    QVERIFY(asked.isEmpty());

    container.read(tillIdentityProvider)->set(sampleTillIdentity());
    QTRY_COMPARE(close->value(), std::optional<int>(18 * 60));
    QCOMPARE(asked, QStringList{sampleTillIdentity().site.id + " 2025-01-10"});
    QCOMPARE(reminder->value(), std::nullopt);  // no open shift

    container.read(currentShiftProvider)->set(shiftOpenedAt(at(10, 8, 0)));
    clock->set(at(10, 17, 45));
    QCOMPARE(reminder->value(), std::optional<int>(1));  // the 20-minute reminder, 15 minutes before closing
    // Ticks within the day ask nothing again; the next shop day does.
    QCOMPARE(asked.size(), 1);
    clock->set(at(11, 9, 0));
    QTRY_COMPARE(close->value(), std::optional<int>(22 * 60));
    QCOMPARE(asked.size(), 2);
  }

  void zDueTurnsAtTheFirstClockTickOfTheNextShopDay() {
    ProviderContainer container;
    auto settingsNow = std::make_shared<TillSettingsHolder>(settings(true, true));
    container.overrideWithValue(tillSettingsProvider, settingsNow);
    container.read(currentShiftProvider)->set(shiftOpenedAt(at(9, 23, 59)));
    auto clock = container.read(tillClockProvider);
    clock->set(at(9, 23, 59) + seconds(30));
    auto due = container.read(zDueProvider);
    QVERIFY(!due->value());

    clock->set(at(10, 0, 0) + seconds(15));
    QVERIFY(due->value());

    // Without the Z lock a shift days old is never Z-due.
    settingsNow->set(settings(false, true));
    QVERIFY(!due->value());
    clock->set(at(14, 9, 0));
    QVERIFY(!due->value());
    settingsNow->set(settings(true, true));
    QVERIFY(due->value());

    // No open shift, nothing due.
    container.read(currentShiftProvider)->set(std::nullopt);
    QVERIFY(!due->value());
  }

  void zLockKeepsTheLastSettingsWhileTheyLoadAgain() {
    ProviderContainer container;
    auto settingsNow = std::make_shared<TillSettingsHolder>(std::nullopt);
    container.overrideWithValue(tillSettingsProvider, settingsNow);
    auto lock = container.read(zDueLockProvider);
    QVERIFY(!lock->value());
    settingsNow->set(settings(true, true));
    QVERIFY(lock->value());
    settingsNow->set(std::nullopt);
    QVERIFY(lock->value());
  }

  void floatDueFollowsTheXAndTheShopsSetting() {
    ProviderContainer container;
    auto settingsNow = std::make_shared<TillSettingsHolder>(std::nullopt);
    auto xBy = std::make_shared<StaffIdHolder>(std::nullopt);
    container.overrideWithValue(tillSettingsProvider, settingsNow);
    container.overrideWithValue(xByProvider, xBy);
    auto due = container.read(floatDueProvider);
    QVERIFY(!due->value());
    // Before any settings arrive an X waiting for its float count is enough.
    xBy->set(QStringLiteral("p1"));
    QVERIFY(due->value());
    settingsNow->set(settings(false, false));
    QVERIFY(!due->value());
    settingsNow->set(std::nullopt);  // loading again: the last value holds
    QVERIFY(!due->value());
    settingsNow->set(settings(false, true));
    QVERIFY(due->value());
    xBy->set(std::nullopt);  // the float was counted
    QVERIFY(!due->value());
  }

  void withoutATillTheSettingsAreTheDefaultAtOnce() {
    ProviderContainer container;
    const auto& value = container.read(tillSettingsProvider)->value();
    QVERIFY(value.has_value());
    QCOMPARE(*value, TillSettings::noSettings());
  }

  void xByIsNoneWithoutAShift() {
    ProviderContainer container;
    QVERIFY(!container.read(xByProvider)->value());
  }

  void aRepositoryPutInPlaceRemakesTheFlagsMadeFromIt() {
    ProviderContainer container;
    auto before = container.read(tillSettingsProvider);
    auto lockBefore = container.read(zDueLockProvider);
    container.overrideWithValue(tillSettingsProvider, std::make_shared<TillSettingsHolder>(settings(true, true)));
    QVERIFY(container.read(zDueLockProvider).get() != lockBefore.get());
    QVERIFY(container.read(zDueLockProvider)->value());
  }
};

QTEST_GUILESS_MAIN(TestSessionProviders)
#include "tst_session_providers.moc"
