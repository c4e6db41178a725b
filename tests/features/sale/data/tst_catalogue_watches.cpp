// The catalogue's live reads over the till database: departments with their
// colours, tax rates, product change notices (throttled, on the start of a
// scheduled price, driven by the fake clock, and a failure when the database
// closes) and the running promotions.
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "features/sale/data/catalogue_db_fixture.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// Lets the database worker answer every read asked for so far.
void settle(const TillDbFixture& till) {
  // The first pass delivers what is already queued, so that any read it sets off is asked for
  // before the SELECT below. That query's rows are thrown away; it serves as a marker behind the
  // earlier reads. The last pass hands their answers to the listeners on this thread.
  QCoreApplication::processEvents();
  (void)till.rows(QStringLiteral("SELECT 1"));
  QCoreApplication::processEvents();
}

// Collects what a watch delivers, values and failures apart, in order of arrival. Both listeners
// capture this object by its address, so it must outlive the watch and must not be moved; the
// tests declare it before the watch, which is therefore destroyed first.
template <typename T>
struct Heard {
  QList<T> values;
  QStringList errors;

  CatalogueListener<T> listener() {
    return [this](const T& value) { values << value; };
  }
  CatalogueErrorListener errorListener() {
    // The exception is turned into its text here, so that a test can compare failures with plain
    // strings.
    return [this](const std::exception_ptr& error) { errors << errorText(error); };
  }
};

// Keeps the order of the list, so comparing the result checks the sorting as well as which
// departments are there.
QStringList idsOf(const QList<Department>& departments) {
  QStringList ids;
  for (const Department& d : departments) ids << d.id;
  return ids;
}

// The pointer leads into the given list and holds as long as that list lives unchanged. An unknown
// id gives nullptr; the promotions test dereferences the result without a check because it has
// compared the full list of ids beforehand.
const Promotion* promotionById(const QList<Promotion>& promotions, const QString& id) {
  for (const Promotion& p : promotions) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

}  // namespace

// Each test slot builds its own fixture, so no rows pass from one test to the next. Where time
// matters, the fake clock is declared before the fixture and the watches after it; destruction
// runs the other way round, so the clock is still there while the watches and the database go.
class TestCatalogueWatches : public QObject {
  Q_OBJECT
 private slots:
  void departmentsLiveWithTheirParentsColours() {
    CatalogueDbFixture till;
    till.keepRows(
        parse("{'departments':["
              "{'id':'drink','name':'Drinks','colour':'#112233','sort':2,'active':1,'icon':'local_drink',"
              "'vat_rate':20},"
              "{'id':'soft','name':'Soft drinks','parent_id':'drink','sort':1,'active':1,'min_age':0,"
              "'born_ban':1,'is_tag':1},"
              "{'id':'beer','name':'Beer','parent_id':'drink','sort':1,'active':1,'colour':'#445566'},"
              "{'id':'off','name':'Off','sort':0,'active':0},"
              "{'id':'gone','name':'Gone','sort':0,'active':1,'deleted_at':'2025-01-01T00:00:00Z'},"
              "{'id':'lost','name':'Lost','parent_id':'off','active':1}]}"));
    Heard<QList<Department>> heard;
    auto watch = till.catalogue.watchDepartments(heard.listener(), heard.errorListener());
    // The answer comes from the database worker, so the check runs the event loop until it holds
    // or times out. A plain compare would look before anything had arrived.
    QTRY_COMPARE(heard.values.size(), 1);
    // This refers to an element of the list that the next answer is appended to, and appending may
    // move the elements. It is therefore read before the update below and not after it.
    const QList<Department>& first = heard.values[0];
    // Sorted by sort, then Beer before Soft drinks within sort 1. The row without a sort comes
    // ahead of 1, and the parent with sort 2 stands after its own children, so this is no tree
    // order. The switched-off and the deleted row are missing.
    QCOMPARE(idsOf(first), (QStringList{"lost", "beer", "soft", "drink"}));
    // A colour of its own wins over the parent's #112233; the next check is for soft, which has
    // none and borrows it.
    QCOMPARE(first[1].colour, std::optional<QString>("#445566"));
    QCOMPARE(first[2].colour, std::optional<QString>("#112233"));
    // Its parent is switched off, so not in the list to lend its colour.
    QCOMPARE(first[0].colour, std::optional<QString>());
    QCOMPARE(first[2].parentId, std::optional<QString>("drink"));
    QVERIFY(first[2].bornBan && first[2].isTag && first[2].active && !first[2].deleted);
    // A minimum age of 0 is kept as 0 and not turned into no age at all.
    QCOMPARE(first[2].minAge, std::optional<int>(0));
    // The row for soft holds no vat_rate; the 20 expected here is the same figure as in its
    // parent's row.
    QCOMPARE(first[2].vatRate, 20);
    QCOMPARE(first[3].icon, std::optional<QString>("local_drink"));
    QCOMPARE(first[3].sort, 2);

    // Writes to the stored JSON directly, past the catalogue, so a second answer shows that the
    // watch follows the database itself. The children stay in the list when the parent is switched
    // off.
    till.exec(
        QStringLiteral("UPDATE ps_data__departments SET data = json_set(data, '$.active', 0) WHERE id = 'drink'"));
    QTRY_COMPARE(heard.values.size(), 2);
    QCOMPARE(idsOf(heard.values[1]), (QStringList{"lost", "beer", "soft"}));
    // Index 2 is soft. The colour it borrowed goes with its parent, so it must be worked out
    // afresh for each answer and not kept from the last one.
    QCOMPARE(heard.values[1][2].colour, std::optional<QString>());

    // A row without a name fails that result; the watch answers again afterwards.
    till.keep("departments", "broken", parse("{'active':1}"));
    QTRY_COMPARE(heard.errors.size(), 1);
    till.exec(QStringLiteral("DELETE FROM ps_data__departments WHERE id = 'broken'"));
    // The failure added no value, so the count goes from 2 to 3 just when the watch reads again
    // after the bad row is gone. A watch that had ended with its first error would stay at 2.
    QTRY_COMPARE(heard.values.size(), 3);
    QVERIFY(heard.errors.size() == 1);
  }

  // A rate is listed unless it is deleted or its end has passed. A start still to come does not
  // keep it out: the one beginning in 2999 leads the list. The dates lie well in the past or in
  // 2999, so the outcome does not hang on the day of the run.
  void taxRatesNotYetEndedHighestFirst() {
    CatalogueDbFixture till;
    till.keepRows(
        parse("{'tax_rates':["
              "{'id':'zero','code':'zero','name':'Zero rate','rate_bp':0},"
              "{'id':'std','code':'std','name':'Standard rate','rate_bp':2000,'valid_from':'2011-01-04T00:00:00Z'},"
              "{'id':'exempt','code':'exempt','name':'Exempt','rate_bp':0},"
              "{'id':'old','code':'old','name':'Old rate','rate_bp':1750,'valid_to':'2011-01-04T00:00:00Z'},"
              "{'id':'next','code':'next','name':'Next rate','rate_bp':2200,'valid_from':'2999-01-01T00:00:00Z'},"
              "{'id':'gone','code':'gone','name':'Gone','rate_bp':500,'deleted_at':'2020-01-01T00:00:00Z'},"
              "{'id':'reduced','code':'reduced','name':'Reduced rate','rate_bp':500,"
              "'valid_to':'2999-01-01T00:00:00Z'}]}"));
    Heard<QList<TaxRate>> heard;
    auto watch = till.catalogue.watchTaxRates(heard.listener(), heard.errorListener());
    QTRY_COMPARE(heard.values.size(), 1);
    // The rates fall from 2200 to 0, and the two rates of 0 stand with exempt before zero. Being
    // compared as whole values, the order and each field count.
    const QList<TaxRate> expected{TaxRate{"next", "next", "Next rate", 2200},
                                  TaxRate{"std", "std", "Standard rate", 2000},
                                  TaxRate{"reduced", "reduced", "Reduced rate", 500},
                                  TaxRate{"exempt", "exempt", "Exempt", 0}, TaxRate{"zero", "zero", "Zero rate", 0}};
    QCOMPARE(heard.values[0], expected);

    // Moving the end from 2999 to 2020 turns a listed rate into an ended one, so four of the five
    // remain.
    till.exec(
        QStringLiteral("UPDATE ps_data__tax_rates SET data = json_set(data, '$.valid_to', "
                       "'2020-01-01T00:00:00Z') WHERE id = 'reduced'"));
    QTRY_COMPARE(heard.values.size(), 2);
    QCOMPARE(heard.values[1].size(), 4);
    QVERIFY(heard.errors.isEmpty());
  }

  // Qt Test pairs this with the slot of the same name without _data and runs that slot once for
  // each row. An empty id means that no rate may be found.
  void taxRateIdByCodeInForceNow_data() {
    QTest::addColumn<QJsonArray>("rates");
    QTest::addColumn<std::optional<QString>>("id");
    const QJsonObject shared = parse("{'id':'shared','code':'std','rate_bp':2000}");
    const QJsonObject own = parse("{'id':'own','organisation_id':'o1','code':'std','rate_bp':2000}");
    // The shared rate is put first, so simply taking the first row with the code would give the
    // wrong id.
    QTest::newRow("the organisation's before a shared one") << QJsonArray{shared, own} << std::optional<QString>("own");
    QTest::newRow("a shared one alone") << QJsonArray{shared} << std::optional<QString>("shared");
    // The winner stands in the middle, so neither the first nor the last row will do. 2011 beats
    // 2008, and the rate without a start ranks behind both dated ones.
    QTest::newRow("the latest to start")
        << QJsonArray{parse("{'id':'a','code':'std','rate_bp':1750,'valid_from':'2008-12-01T00:00:00Z'}"),
                      parse("{'id':'b','code':'std','rate_bp':2000,'valid_from':'2011-01-04T00:00:00Z'}"),
                      parse("{'id':'c','code':'std','rate_bp':1500}")}
        << std::optional<QString>("b");
    QTest::newRow("not started yet")
        << QJsonArray{parse("{'id':'a','code':'std','rate_bp':2000,'valid_from':'2999-01-01T00:00:00Z'}")}
        << std::optional<QString>();
    QTest::newRow("ended") << QJsonArray{parse(
                                  "{'id':'a','code':'std','rate_bp':2000,'valid_to':'2020-01-01T00:00:00Z'}")}
                           << std::optional<QString>();
    QTest::newRow("deleted") << QJsonArray{parse(
                                    "{'id':'a','code':'std','rate_bp':2000,'deleted_at':'2020-01-01T00:00:00Z'}")}
                             << std::optional<QString>();
    QTest::newRow("another code") << QJsonArray{parse("{'id':'a','code':'zero','rate_bp':0}")}
                                  << std::optional<QString>();
  }
  void taxRateIdByCodeInForceNow() {
    QFETCH(QJsonArray, rates);
    CatalogueDbFixture till;
    till.keepRows({{"tax_rates", rates}});
    // Compares with the id column of the current data row; an empty optional on both sides counts
    // as equal.
    QTEST(awaitTask(till.catalogue.taxRateIdByCode("std")), "id");
  }

  // Writes to three different product tables within one throttle span add up to a single notice,
  // due 300 ms after the stream hears of the change: none at 299 ms, one at 300 ms.
  void productTableChangesAreToldOncePerThrottle() {
    FakeClock clock;
    CatalogueDbFixture till([] { return clockSeam().pcNow(); });
    int told = 0;
    auto watch = till.catalogue.watchProductChanges([&told] { ++told; });
    settle(till);
    // With no scheduled price and no change yet there is nothing to wait for, so an idle watch
    // must leave no timer running.
    QCOMPARE(clock.pendingTimers(), std::size_t(0));

    till.keep("products", "p1", parse("{'name':'Beans','active':1}"));
    till.keep("stock_levels", "l1", parse("{'product_id':'p1','on_hand':3}"));
    till.keep("day_prices", "d1", parse("{'product_id':'p1','price_pence':90}"));
    // The changes must have reached the stream before fake time moves, as they start the throttle
    // timer. Advancing first would pass over the span with no timer set.
    settle(till);
    clock.advance(299ms);
    QCOMPARE(told, 0);
    clock.advance(1ms);
    QCOMPARE(told, 1);

    // Tables that are no product tables tell nothing.
    till.keep("tax_rates", "t1", parse("{'code':'std','rate_bp':2000}"));
    settle(till);
    // A whole second is well beyond the 300 ms throttle, so a notice wrongly started by the tax
    // rate would have come by now.
    clock.advance(1s);
    QCOMPARE(told, 1);
  }

  // The clock stands at 12:00:00, so the start at 12:10 is 600 s away. The other rows would start
  // at 12:03, 12:04 and 12:05, but are cancelled, without a price, or for another site. A count
  // still at 0 by 12:09:30 shows that none of them is told.
  void scheduledPriceStartIsToldWhenItComes() {
    FakeClock clock;
    CatalogueDbFixture till([] { return clockSeam().pcNow(); });
    till.keepRows(
        parse("{'scheduled_prices':["
              "{'id':'sc1','site_id':'s1','product_id':'p1','price_pence':90,'starts_at':'2025-03-09T12:10:00Z'},"
              "{'id':'sc2','site_id':'s2','product_id':'p1','price_pence':80,'starts_at':'2025-03-09T12:05:00Z'},"
              "{'id':'sc3','site_id':'s1','product_id':'p1','price_pence':70,"
              "'starts_at':'2025-03-09T12:03:00Z','cancelled_at':'2025-03-09T11:00:00Z'},"
              "{'id':'sc4','site_id':'s1','product_id':'p1','starts_at':'2025-03-09T12:04:00Z'}]}"));
    int told = 0;
    auto watch = till.catalogue.watchProductChanges([&told] { ++told; });
    settle(till);
    // Never more than 30 s between looks while a start lies ahead.
    QCOMPARE(clock.nextDueIn(), Micros(30s));
    // Goes forward 19 x 30 s = 570 s, to 12:09:30. Each timer that falls due asks the database
    // again and the next one is set from the answer, so every step needs its own settle.
    for (int step = 0; step < 19; ++step) {
      clock.advance(30s);
      settle(till);
    }
    QCOMPARE(told, 0);
    QCOMPARE(clock.nextDueIn(), Micros(30s));
    clock.advance(30s);
    settle(till);
    QCOMPARE(told, 1);
    // Nothing lies ahead: no timer runs.
    QCOMPARE(clock.pendingTimers(), std::size_t(0));
  }

  void aStartNearerThanThirtySecondsIsWaitedForExactly() {
    FakeClock clock;
    CatalogueDbFixture till([] { return clockSeam().pcNow(); });
    till.keep("scheduled_prices", "sc1",
              parse("{'site_id':'s1','product_id':'p1','price_pence':90,'starts_at':'2025-03-09T12:00:12.500Z'}"));
    int told = 0;
    auto watch = till.catalogue.watchProductChanges([&told] { ++told; });
    settle(till);
    // From 12:00:00 to 12:00:12.500 is 12.5 s, less than the 30 s limit, so the timer is set for
    // the start itself, fractions of a second included.
    QCOMPARE(clock.nextDueIn(), Micros(12500ms));
    clock.advance(12499ms);
    QCOMPARE(told, 0);
    clock.advance(1ms);
    settle(till);
    QCOMPARE(told, 1);
  }

  // A cancellation is itself a change of a product table and is told as one through the throttle.
  // The start that was being waited for must then be dropped, or the same price would be told a
  // second time at 12:10.
  void aScheduledPriceCancelledBeforeItsStartIsToldOnceOnly() {
    FakeClock clock;
    CatalogueDbFixture till([] { return clockSeam().pcNow(); });
    till.keep("scheduled_prices", "sc1",
              parse("{'site_id':'s1','product_id':'p1','price_pence':90,'starts_at':'2025-03-09T12:10:00Z'}"));
    int told = 0;
    auto watch = till.catalogue.watchProductChanges([&told] { ++told; });
    settle(till);
    // Brings the clock to 12:00:30, through one look ahead, so the cancellation arrives while the
    // next wait is already running.
    clock.advance(30s);
    settle(till);
    till.exec(
        QStringLiteral("UPDATE ps_data__scheduled_prices SET data = json_set(data, '$.cancelled_at', "
                       "'2025-03-09T12:00:30Z') WHERE id = 'sc1'"));
    settle(till);
    clock.advance(300ms);
    QCOMPARE(told, 1);
    settle(till);
    QCOMPARE(clock.pendingTimers(), std::size_t(0));
    // The clock goes from 12:00:30.3 to 12:10:30.3, past the cancelled start, and the count must
    // stay at 1.
    clock.advance(600s);
    settle(till);
    QCOMPARE(told, 1);
  }

  void aFailedLookAheadIsReportedAndTriedAgain() {
    FakeClock clock;
    ReportedErrors reported;
    CatalogueDbFixture till([] { return clockSeam().pcNow(); });
    // Without the view the look for the next start fails while the rest of the database still
    // answers, so the failure is confined to that one query.
    till.exec(QStringLiteral("DROP VIEW scheduled_prices"));
    int told = 0;
    auto watch = till.catalogue.watchProductChanges([&told] { ++told; });
    settle(till);
    QCOMPARE(reported.wheres, QStringList{"scheduled prices"});
    // After a failure the next start is unknown, so the stream waits the full 30 s and looks
    // again; giving up would lose every later start.
    QCOMPARE(clock.nextDueIn(), Micros(30s));
    clock.advance(30s);
    settle(till);
    // The second look fails and is reported like the first. The listener has been told once by
    // then although no look succeeded, so a failing look does not leave it without notice.
    QCOMPARE(reported.wheres.size(), 2);
    QCOMPARE(told, 1);
  }

  void listenersShareOneStreamThatStartsAgainAfterTheLastLeaves() {
    FakeClock clock;
    CatalogueDbFixture till([] { return clockSeam().pcNow(); });
    int first = 0;
    int second = 0;
    auto one = till.catalogue.watchProductChanges([&first] { ++first; });
    auto two = till.catalogue.watchProductChanges([&second] { ++second; });
    settle(till);
    till.keep("products", "p1", parse("{'name':'Beans'}"));
    settle(till);
    clock.advance(300ms);
    QCOMPARE(first, 1);
    QCOMPARE(second, 1);

    // Giving up one watch must silence that listener alone. The change to p2 raises the second
    // count to 2 and leaves the first at 1.
    one.reset();
    till.keep("products", "p2", parse("{'name':'Peas'}"));
    settle(till);
    clock.advance(300ms);
    QCOMPARE(first, 1);
    QCOMPARE(second, 2);

    // With the last watch gone the stream stops: the change to p3 sets no throttle timer, which
    // the count of pending timers shows. The third watch below must then set it going again.
    two.reset();
    settle(till);
    till.keep("products", "p3", parse("{'name':'Corn'}"));
    settle(till);
    QCOMPARE(clock.pendingTimers(), std::size_t(0));

    int third = 0;
    auto three = till.catalogue.watchProductChanges([&third] { ++third; });
    settle(till);
    till.keep("products", "p4", parse("{'name':'Rice'}"));
    settle(till);
    clock.advance(300ms);
    QCOMPARE(third, 1);
  }

  void leavingFromInsideTheNoticeIsSafe() {
    FakeClock clock;
    CatalogueDbFixture till([] { return clockSeam().pcNow(); });
    // Declared apart from its assignment because the callback names it, to give up its own watch
    // from inside the call.
    std::unique_ptr<CatalogueWatch> watch;
    int told = 0;
    watch = till.catalogue.watchProductChanges([&] {
      // Counted before the reset, since dropping the watch may destroy the very callback that is
      // running; nothing it captured is touched afterwards.
      ++told;
      watch.reset();
    });
    settle(till);
    till.keep("products", "p1", parse("{'name':'Beans'}"));
    settle(till);
    clock.advance(300ms);
    settle(till);
    QCOMPARE(told, 1);
    QCOMPARE(clock.pendingTimers(), std::size_t(0));
  }

  // Closing reaches the error listeners and does not count as a change. One of the two watches has
  // no error listener, so the failure must also pass where nobody takes it.
  void aDatabaseThatClosesIsToldAsAFailureOfTheNotices() {
    FakeClock clock;
    ReportedErrors reported;
    CatalogueDbFixture till([] { return clockSeam().pcNow(); });
    int told = 0;
    Heard<int> first;
    auto watch = till.catalogue.watchProductChanges([&told] { ++told; }, first.errorListener());
    auto quiet = till.catalogue.watchProductChanges([&told] { ++told; });
    settle(till);
    QVERIFY(first.errors.isEmpty());

    awaitTask(till.db->close());
    // Closing has finished by now, but its notice may still be queued for this thread; this pass
    // delivers it.
    QCoreApplication::processEvents();
    QCOMPARE(first.errors, QStringList{"the database is closed"});
    QCOMPARE(told, 0);
    QCOMPARE(clock.pendingTimers(), std::size_t(0));

    // A watch made once the last has gone is told at once.
    watch.reset();
    // Both watches have to go, as the stream lives on while one of them is left, and the next
    // watch is meant to start it anew.
    quiet.reset();
    QCoreApplication::processEvents();
    Heard<int> later;
    auto again = till.catalogue.watchProductChanges([&told] { ++told; }, later.errorListener());
    // No events are run between making the watch and this check, so the failure must be told
    // within the call itself.
    QCOMPARE(later.errors, QStringList{"the database is closed"});
    // The stream stays open: it still looks for the next scheduled price.
    QCOMPARE(reported.wheres, QStringList{"scheduled prices"});
    QCOMPARE(clock.nextDueIn(), Micros(30s));
  }

  void promotionsOfThisShop() {
    CatalogueDbFixture till;
    // The rows hold one reason each for leaving a promotion out: an unknown type, paused, deleted,
    // at another site alone, or without items. The other three run at site s1.
    till.keepRows(
        parse("{'departments':["
              "{'id':'food','name':'Food'},"
              "{'id':'snacks','name':'Snacks','parent_id':'food'},"
              "{'id':'crisps','name':'Crisps','parent_id':'snacks'},"
              "{'id':'nuts','name':'Nuts','parent_id':'snacks','deleted_at':'2025-01-01T00:00:00Z'},"
              "{'id':'loopa','name':'A','parent_id':'loopb'},"
              "{'id':'loopb','name':'B','parent_id':'loopa'}],"
              "'promotions':["
              "{'id':'meal','name':'Meal deal','type':'meal_deal','value':399,"
              "'starts_at':'2025-03-01T00:00:00Z','ends_at':'bad',"
              "'each_prices':'{@everyone@:150,@staff@:120,@x@:@y@}'},"
              "{'id':'bogof','name':'Buy one get one free','type':'multibuy','buy_qty':1,'free_qty':1,"
              "'mix_kind':'per_product'},"
              "{'id':'odd','name':'Odd','type':'mystery','value':1},"
              "{'id':'paused','name':'Paused','type':'price','value':1,'paused_at':'2025-03-01T00:00:00Z'},"
              "{'id':'deleted','name':'Deleted','type':'price','value':1,'deleted_at':'2025-03-01T00:00:00Z'},"
              "{'id':'elsewhere','name':'Elsewhere','type':'price','value':1},"
              "{'id':'empty','name':'No items','type':'price','value':1},"
              "{'id':'loop','type':'percent_off','value':10,'mix_kind':'unknown'}],"
              "'promotion_items':["
              "{'id':'i2','promotion_id':'meal','department_id':'snacks','group_no':2,'group_name':'Snack',"
              "'qty':5},"
              "{'id':'i1','promotion_id':'meal','product_id':'sandwich','group_no':1,'group_name':'Main','qty':1},"
              "{'id':'i3','promotion_id':'bogof','product_id':'choc','qty':2},"
              "{'id':'i4','promotion_id':'odd','product_id':'choc'},"
              "{'id':'i5','promotion_id':'paused','product_id':'choc'},"
              "{'id':'i6','promotion_id':'deleted','product_id':'choc'},"
              "{'id':'i7','promotion_id':'elsewhere','product_id':'choc'},"
              "{'id':'i8','promotion_id':'loop','department_id':'loopa'}],"
              "'promotion_groups':["
              "{'id':'g1','promotion_id':'meal','group_code':'staff','value':350},"
              "{'id':'g2','promotion_id':'meal','group_code':'trade','value':375}],"
              "'promotion_sites':["
              "{'id':'s1','promotion_id':'meal','site_id':'s1'},"
              "{'id':'s2','promotion_id':'bogof','site_id':'s1'},"
              "{'id':'s3','promotion_id':'odd','site_id':'s1'},"
              "{'id':'s4','promotion_id':'paused','site_id':'s1'},"
              "{'id':'s5','promotion_id':'deleted','site_id':'s1'},"
              "{'id':'s6','promotion_id':'elsewhere','site_id':'s2'},"
              "{'id':'s7','promotion_id':'empty','site_id':'s1'},"
              "{'id':'s8','promotion_id':'loop','site_id':'s1'}]}"));
    Heard<QList<Promotion>> heard;
    auto watch = till.catalogue.watchPromotions(heard.listener(), heard.errorListener());
    QTRY_COMPARE(heard.values.size(), 1);
    const QList<Promotion>& promotions = heard.values[0];
    QStringList ids;
    for (const Promotion& p : promotions) ids << p.id;
    // This is the order of the ids and not of the names: loop has no name and would otherwise come
    // first.
    QCOMPARE(ids, (QStringList{"bogof", "loop", "meal"}));

    const Promotion& meal = *promotionById(promotions, "meal");
    QVERIFY(meal.type == PromotionType::mealDeal);
    QCOMPARE(meal.value, std::int64_t(399));
    QVERIFY(!meal.noValue);
    QCOMPARE(meal.startsAt, parseIso("2025-03-01T00:00:00Z"));
    // An end that cannot be read counts as no end, and the promotion stays in the list.
    QCOMPARE(meal.endsAt, std::optional<Instant>());
    QCOMPARE(meal.groupValues, (GroupAmounts{{"staff", 350}, {"trade", 375}}));
    // The entry x holds text instead of an amount and is dropped, while the two prices beside it
    // are kept.
    QCOMPARE(meal.eachPrices, (GroupAmounts{{"everyone", 150}, {"staff", 120}}));
    QVERIFY(!meal.tier);
    QCOMPARE(meal.items.size(), 2);
    // Items in item order: the sandwich first.
    QCOMPARE(meal.items[0].productId, std::optional<QString>("sandwich"));
    QCOMPARE(meal.items[0].groupNo, std::optional<int>(1));
    QCOMPARE(meal.items[0].qty, std::optional<int>(1));
    // A category item covers every category below it, deleted ones too, and has no product or quantity.
    QCOMPARE(meal.items[1].departmentIds, (QSet<QString>{"snacks", "crisps", "nuts"}));
    QCOMPARE(meal.items[1].productId, std::optional<QString>());
    QCOMPARE(meal.items[1].qty, std::optional<int>());
    QCOMPARE(meal.items[1].groupName, std::optional<QString>("Snack"));

    const Promotion& bogof = *promotionById(promotions, "bogof");
    QCOMPARE(bogof.value, std::int64_t(0));
    // The missing value reads as 0, so this flag is what tells it from a value that really is 0.
    QVERIFY(bogof.noValue);
    QCOMPARE(bogof.buyQty, 1);
    QCOMPARE(bogof.freeQty, 1);
    QVERIFY(bogof.mixKind == MixKind::perProduct);
    QCOMPARE(bogof.groupValues, GroupAmounts{});

    // A category that is its own ancestor ends the walk.
    const Promotion& loop = *promotionById(promotions, "loop");
    QCOMPARE(loop.name, QString());
    // A mix kind that is not known falls back to anyFor, unlike an unknown type, which takes the
    // whole promotion out of the list.
    QVERIFY(loop.mixKind == MixKind::anyFor);
    // From loopa the walk goes to loopb and back to loopa, where it must stop; each of the two is
    // in the set once.
    QCOMPARE(loop.items[0].departmentIds, (QSet<QString>{"loopa", "loopb"}));

    // A change of the promotion tables loads the list again.
    till.keep("promotion_sites", "s9", parse("{'promotion_id':'elsewhere','site_id':'s1'}"));
    QTRY_COMPARE(heard.values.size(), 2);
    // The new row brings the promotion called elsewhere to site s1, so it joins the three from
    // before.
    QCOMPARE(heard.values[1].size(), 4);
    QVERIFY(heard.errors.isEmpty());
  }

  // The promotion has an item and site rows, one of them for s1, so the missing identity is what
  // keeps it out. The watch must still answer, with an empty list and not with silence.
  void aTillWithoutIdentityHasNoPromotions() {
    CatalogueDbFixture till;
    till.identity.reset();
    till.keepRows(
        parse("{'promotions':["
              "{'id':'p','name':'P','type':'price','value':1}],"
              "'promotion_items':["
              "{'id':'i','promotion_id':'p','product_id':'x'}],"
              "'promotion_sites':["
              "{'id':'s','promotion_id':'p','site_id':''},"
              "{'id':'t','promotion_id':'p','site_id':'s1'}]}"));
    Heard<QList<Promotion>> heard;
    auto watch = till.catalogue.watchPromotions(heard.listener(), heard.errorListener());
    QTRY_COMPARE(heard.values.size(), 1);
    QCOMPARE(heard.values[0], QList<Promotion>{});
  }
};

// Runs the tests under a QCoreApplication without a window system, which gives them the event
// loop. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestCatalogueWatches)
#include "tst_catalogue_watches.moc"
