// The Z close over a real till database whose cloud calls reach the scripted
// shift service: the shop-wide close sent again after a failure closes the
// day once, with one Z number and one print; the cloud's refusals lead where
// they should; the checks' rules over the loaded figures; a resumed Z and a
// "No" to the end of day.
#include <QTest>

#include "keelson/format/shop_time.h"
#include "support/task_wait.h"
#include "z_close_fixture.h"

using namespace zclose;
using Json = nlohmann::ordered_json;

namespace {

std::unique_ptr<ZCloseController> loadedZ(ZDay& day, ZCloseWay way = {}) {
  auto z = std::make_unique<ZCloseController>(day.inputs(), std::move(way));
  awaitTask(z->loaded());
  return z;
}

// Counts Till 2 at £95.50 and confirms it: the close starts.
void countTillTwo(ZCloseController& z) {
  QCOMPARE(z.action(), ZCloseController::Action::Count);
  QCOMPARE(z.actionLabel(), QStringLiteral("Count Till 2"));
  z.runAction();
  QTRY_COMPARE(z.step(), 1);
  QCOMPARE(z.countedIndex(), 1);
  QVERIFY(z.counter());
  keyIn(z.counter(), 5000, "5000");
  keyIn(z.counter(), 2000, "4000");
  keyIn(z.counter(), 50, "550");
  z.counter()->settle();
  QCOMPARE(z.countedText(), QStringLiteral("£95.50"));
  z.doneCounting();
  QVERIFY(z.checking());
  QCOMPARE(z.checkYesLabel(), QStringLiteral("Yes"));
  z.countCorrect();
}

}  // namespace

class TestZCloseController : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  void aShopWideCloseThatFailedIsSentAgainAndTheDayClosesOnce() {
    ZDay day;
    day.tradeAndCount();
    day.service.addTill("t2", 2, "shift-2", 9'550);
    day.service.closeFailures << FakeShiftService::error(503, "service_unavailable");
    auto z = loadedZ(day);
    QVERIFY(z->figures());
    QCOMPARE(z->countedHere(*z->figures()), QList<int>{1});

    countTillTwo(*z);
    QTRY_VERIFY(z->storeZFailed());
    QCOMPARE(z->step(), 1);
    QVERIFY(!z->failureNote().isEmpty());
    QCOMPARE(day.count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NOT NULL"), 0);
    QCOMPARE(day.prints->jobs.size(), 0);

    // The count is kept through the reload, and the close goes on at once.
    z->tryAgain();
    QTRY_VERIFY(z->isClosed());
    QCOMPARE(z->result(), std::optional<bool>(true));
    QCOMPARE(day.steps->questions, 1);
    QCOMPARE(day.service.closeCalls, 2);
    QCOMPARE(day.service.closedShifts, QStringList{"shift-2"});
    const Json sent = day.service.closes().last().json();
    QCOMPARE(sent["zShiftId"].get<std::string>(), day.shift.id.toStdString());
    QCOMPARE(sent["tills"][0]["countedCashPence"].get<qint64>(), 9'550);
    QCOMPARE(sent["tills"][0]["floatLeftPence"].get<qint64>(), 9'550);

    QCOMPARE(day.count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NOT NULL"), 1);
    QCOMPARE(day.value("SELECT z_number FROM shifts WHERE id = ?", {day.shift.id}).toLongLong(), 1);
    QCOMPARE(day.value("SELECT counted_cash_pence FROM shifts WHERE id = ?", {day.shift.id}).toLongLong(), 12'235);
    QCOMPARE(day.prints->jobs.size(), 1);
    QCOMPARE(awaitTask(day.shifts.nextZNumber()), 2);
    QCOMPARE(day.steps->sends, 1);
    const QList<PrintedShiftReport> stored = awaitTask(day.shifts.printedReports(Instant{}, true));
    QCOMPARE(stored.size(), 1);
    const QList<TillJournalEntry>& journal = day.session.journal;
    QCOMPARE(std::count_if(journal.cbegin(), journal.cend(),
                           [](const TillJournalEntry& e) { return e.event == TillJournalEvent::zStarted; }),
             1);
  }

  void aRetryAfterTheLocalFinishFailedDoesNotCloseTheOtherTillsAgain() {
    ZDay day;
    day.tradeAndCount();
    day.service.addTill("t2", 2, "shift-2", 9'550);
    day.prints->failingShopRead = 1;
    auto z = loadedZ(day);
    countTillTwo(*z);
    QTRY_VERIFY(z->finishFailed());
    QCOMPARE(z->step(), 2);
    QVERIFY(!z->busy());
    QCOMPARE(day.service.closeCalls, 1);
    QCOMPARE(day.count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NOT NULL"), 0);

    z->retryFinish();
    QTRY_VERIFY(z->isClosed());
    QCOMPARE(z->result(), std::optional<bool>(true));
    QCOMPARE(day.service.closeCalls, 1);
    QCOMPARE(day.service.closedShifts, QStringList{"shift-2"});
    QCOMPARE(day.steps->questions, 1);
    QCOMPARE(day.count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NOT NULL"), 1);
    QCOMPARE(day.prints->jobs.size(), 1);
    QCOMPARE(awaitTask(day.shifts.nextZNumber()), 2);
  }

  // The cloud closed Till 2's shift, then this till's finish failed and the
  // Z was left (or the till stopped): the next Z goes on from the cloud's
  // first answer without asking again, which would skip Till 2, and its
  // report covers Till 2 as well.
  void aLaterZGoesOnFromTheCloudsFirstAnswer() {
    ZDay day;
    day.tradeAndCount();
    day.service.addTill("t2", 2, "shift-2", 9'550);
    day.prints->failingShopRead = 1;
    {
      auto first = loadedZ(day);
      countTillTwo(*first);
      QTRY_VERIFY(first->finishFailed());
      QCOMPARE(day.service.closedShifts, QStringList{"shift-2"});
      first->close();
      QCOMPARE(first->result(), std::optional<bool>(false));
    }
    QCOMPARE(awaitTask(day.shifts.unfinishedCount(day.shift)), std::optional(TillJournalEvent::zStarted));

    ZCloseWay way;
    way.resumed = true;
    auto z = loadedZ(day, way);
    countTillTwo(*z);
    QTRY_VERIFY(z->isClosed());
    QCOMPARE(z->result(), std::optional<bool>(true));
    QCOMPARE(day.service.closeCalls, 1);
    // The Z reports go up to the cloud only, so they are read from the upload queue.
    const QString zReports = QStringLiteral(
        "SELECT COUNT(*) FROM ps_crud WHERE data LIKE '%shift_reports%' AND data LIKE '%\"kind\":\"z\"%'");
    QCOMPARE(day.count(zReports), 1);
    QCOMPARE(day.count(zReports + QStringLiteral(" AND data LIKE '%shift-2%'")), 1);
  }

  // A Z never runs over an open sale: one open as the Z loads stops it there;
  // one begun behind the Z after it loaded stops the close before anything is
  // sent or written, and the same count closes the day once it is finished.
  void anOpenSaleStopsTheZAtItsStartAndAtTheClose() {
    ZDay day;
    day.tradeAndCount();
    day.service.addTill("t2", 2, "shift-2", 9'550);
    day.session.saleOpen = true;
    {
      auto z = loadedZ(day);
      QCOMPARE(z->face(), ZCloseController::Face::Failed);
      QCOMPARE(z->loadFailure(), QStringLiteral("Finish this sale first"));
    }
    day.session.saleOpen = false;
    auto z = loadedZ(day);
    QCOMPARE(z->face(), ZCloseController::Face::Steps);
    day.session.saleOpen = true;  // a scan reached the sale behind the Z
    countTillTwo(*z);
    QTRY_COMPARE(z->failureNote(), QStringLiteral("Finish this sale first"));
    QCOMPARE(z->step(), 1);
    QVERIFY(!z->busy());
    QCOMPARE(day.steps->questions, 0);
    QCOMPARE(day.service.closeCalls, 0);
    QCOMPARE(day.count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NOT NULL"), 0);

    day.session.saleOpen = false;
    z->doneCounting();
    z->countCorrect();
    QTRY_VERIFY(z->isClosed());
    QCOMPARE(z->result(), std::optional<bool>(true));
    QCOMPARE(day.service.closeCalls, 1);
    QCOMPARE(day.count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NOT NULL"), 1);
  }

  void theCloudsRefusalsOfTheShopWideClose_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("refused for good") << 403 << "forbidden" << "store_closed" << "stopped";
    QTest::newRow("a conflict") << 409 << "conflict" << "" << "stopped";
    QTest::newRow("x not run") << 403 << "forbidden" << "x_not_run" << "checks";
    QTest::newRow("later day") << 409 << "conflict" << "later_day" << "checks";
    QTest::newRow("signed out") << 401 << "unauthorized" << "" << "try again";
    QTest::newRow("too many") << 429 << "rate_limited" << "" << "try again";
    QTest::newRow("server down") << 503 << "service_unavailable" << "" << "try again";
  }
  void theCloudsRefusalsOfTheShopWideClose() {
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, reason);
    QFETCH(QString, outcome);
    ZDay day;
    day.tradeAndCount();
    day.service.addTill("t2", 2, "shift-2", 9'550);
    day.service.closeFailures << FakeShiftService::error(status, code, reason);
    auto z = loadedZ(day);
    countTillTwo(*z);
    QTRY_VERIFY(day.service.closeCalls == 1 && (z->stopped() || z->storeZFailed() || z->step() == 0));
    QTRY_VERIFY(!z->busy() && !z->loading());
    QCOMPARE(z->stopped(), outcome == u"stopped");
    QCOMPARE(z->storeZFailed(), outcome == u"try again");
    QCOMPARE(z->step(), outcome == u"checks" ? 0 : 1);
    QCOMPARE(z->action(), outcome == u"stopped" ? ZCloseController::Action::Stop
                          : outcome == u"try again" ? ZCloseController::Action::TryAgainStoreZ
                                                     : ZCloseController::Action::Count);
    QCOMPARE(z->isClosed(), false);
    QCOMPARE(day.count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NOT NULL"), 0);
    QCOMPARE(day.prints->jobs.size(), 0);
  }

  void theChecksOfTheTills() {
    ZDay day;
    auto z = loadedZ(day);
    QVERIFY(z->figures());
    ZFigures f = *z->figures();
    f.ownXCount = XCount{12'000, Instant{}};
    StoreZTill other;
    other.tillId = QStringLiteral("t2");
    other.number = 2;
    other.shiftId = QStringLiteral("shift-2");
    other.online = true;
    other.xDone = true;

    // Offline, with other tills known on this PC: the one message blocks the Z.
    ZFigures offline = f;
    offline.offline = true;
    offline.otherTills = 2;
    QCOMPARE(z->blockers(offline), QStringList{"This till isn’t connected. Close the day from the back office."});
    QVERIFY(!z->clear(offline));
    offline.otherTills = 0;
    QVERIFY(z->blockers(offline).isEmpty());
    QVERIFY(z->clear(offline));

    // Another till offline with sales to send; with its X not done.
    ZFigures away = f;
    StoreZTill gone = other;
    gone.online = false;
    gone.unsent = 3;
    away.others = {gone};
    QCOMPARE(z->blockers(away), QStringList{"Till 2 has sales waiting to send. Close the day from the back office."});
    gone.unsent = 0;
    away.others = {gone};
    QVERIFY(z->clear(away));
    gone.xDone = false;
    away.others = {gone};
    QCOMPARE(z->blockers(away), QStringList{"Till 2 isn’t connected. Close the day from the back office."});
    QCOMPARE(z->noteBlockers(away), z->blockers(away));

    // An online till still to run its X: the checks say so in its row, not as a note.
    ZFigures xToDo = f;
    StoreZTill late = other;
    late.xDone = false;
    xToDo.others = {late};
    QCOMPARE(z->tillToDo(xToDo, 1), std::optional<QString>("Till 2 has to run its X report first."));
    QVERIFY(z->noteBlockers(xToDo).isEmpty());
    QVERIFY(!z->clear(xToDo));
    xToDo.status.blockers = {StoreZBlocker{2, QStringLiteral("Till 2"), QStringLiteral("x_not_run")}};
    QCOMPARE(z->blockers(xToDo), QStringList{"Till 2 has to run its X report first."});
    QVERIFY(z->noteBlockers(xToDo).isEmpty());

    // Held sales anywhere and a card still waiting here stop the close.
    ZFigures held = f;
    StoreZTill holding = other;
    holding.held = 1;
    held.others = {holding};
    QVERIFY(!z->clear(held));
    ZFigures card = f;
    card.cardOpen = true;
    QVERIFY(!z->clear(card));

    // Money of a till that uses its X count, and of one counted with no float set.
    ZFigures money = f;
    StoreZTill unfloated = other;
    unfloated.tillFloatPence = std::nullopt;
    money.others = {unfloated};
    QCOMPARE(z->countedOf(money, 0), 12'000);
    QCOMPARE(z->floatLeftOf(money, 0), 12'000);
    QCOMPARE(z->countsOf(money, 0), std::nullopt);
    QCOMPARE(z->floatLeftOf(money, 1), 0);
  }

  void theZOfEachTillNeverAsksTheShop() {
    ZDay day;
    day.settings({{"z_each_till", 1}, {"x_sign_out", 0}});
    day.service.addTill("t2", 2, "shift-2", 9'550);
    auto z = loadedZ(day);
    QVERIFY(z->figures());
    QVERIFY(z->figures()->others.isEmpty());
    QVERIFY(!z->figures()->offline);
    QVERIFY(day.backend.requestsTo(QStringLiteral("/tills/me/store-z")).isEmpty());
    QCOMPARE(z->countedHere(*z->figures()), QList<int>{0});
  }

  void aResumedZNeitherJournalsItsStartAgainNorAsksTheCloudOfTheX() {
    ZDay day;
    day.tradeAndCount();
    ZCloseWay way;
    way.resumed = true;
    auto z = loadedZ(day, way);
    QCOMPARE(z->action(), ZCloseController::Action::EndOfDay);
    QVERIFY(!z->showsClose());
    QVERIFY(!z->leave());
    const qsizetype cloudReads = day.backend.requestsTo(QStringLiteral("/tills/me/open-shift")).size();
    z->runAction();
    QTRY_VERIFY(z->isClosed());
    QCOMPARE(z->result(), std::optional<bool>(true));
    QVERIFY(day.session.journal.isEmpty());
    QCOMPARE(day.backend.requestsTo(QStringLiteral("/tills/me/open-shift")).size(), cloudReads);
  }

  void noToTheEndOfDayGoesBackToTheLastCountWithItKept() {
    ZDay day;
    day.settings({{"x_sign_out", 0}});
    day.steps->yes = false;
    auto z = loadedZ(day);
    QCOMPARE(z->action(), ZCloseController::Action::Count);
    QVERIFY(z->showsClose());
    z->runAction();
    QTRY_COMPARE(z->step(), 1);
    QVERIFY(!z->showsClose());
    keyIn(z->counter(), 2000, "6000");
    z->counter()->settle();
    z->doneCounting();
    z->countCorrect();
    QTRY_COMPARE(day.steps->questions, 1);
    QTRY_COMPARE(z->step(), 1);
    QCOMPARE(z->countedIndex(), 0);
    QCOMPARE(z->countedText(), QStringLiteral("£60.00"));
    QCOMPARE(z->counter()->count().totalPence, 6'000);
    QVERIFY(!z->isClosed());

    // Asked again on the next "Done counting", and the close goes on with yes.
    day.steps->yes = true;
    z->doneCounting();
    z->countCorrect();
    QTRY_VERIFY(z->isClosed());
    QCOMPARE(day.value("SELECT counted_cash_pence FROM shifts WHERE id = ?", {day.shift.id}).toLongLong(), 6'000);
    QCOMPARE(day.value("SELECT float_left_pence FROM shifts WHERE id = ?", {day.shift.id}).toLongLong(), 6'000);
  }
};

QTEST_MAIN(TestZCloseController)
#include "tst_z_close_controller.moc"
