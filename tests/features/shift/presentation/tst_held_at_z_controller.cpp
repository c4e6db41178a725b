// The sales on hold at the Z: the list holds the held sales of the Z's tills
// alone, oldest first, each told by when, by whom and (when not this till's)
// where it was held; a void needs a reason and one approval for the whole
// dialog, a refused approval or a failed void voids nothing, and the dialog
// ends with the number voided once the last sale has gone.
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <stdexcept>
#include <tuple>

#include "core/demo/mock_store.h"
#include "features/shift/data/mock_shift_repository.h"
#include "features/shift/presentation/held_at_z_controller.h"
#include "features/shift/presentation/reason_lists.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// The shop's wall time in March 2025 (GMT): the fake clock stands at Sunday 9 March, 12:00.
Instant shopAt(int day, int h, int mi) {
  return shopInstant(local_days(year(2025) / 3 / day) + hours(h) + minutes(mi));
}

// The item count comes from the names passed in, while the lines hold one extra entry with a
// number for a name. The sale's own id gets a "sale-" prefix, so mixing it up with the held sale's
// id would show in the tests.
HeldAtZSale held(const QString& id, const QString& till, const QString& staff, Instant at, const QStringList& names,
                 std::int64_t pence) {
  OrderedJson lines = OrderedJson::array();
  for (const QString& name : names) lines.push_back({{"name", name.toStdString()}, {"quantity", 1}});
  // A line whose name is not text is left out of the names.
  lines.push_back({{"name", 7}});
  return HeldAtZSale{
      id, till, staff, pence, names.size(), at, OrderedJson{{"id", "sale-" + id.toStdString()}, {"lines", lines}}};
}

CashReason reason(const QString& id, const QString& name) {
  CashReason made;
  made.id = id;
  made.name = name;
  return made;
}

// What the session answers: the staff names, one approval per question
// asked, and each void kept (or refused).
class FakeSession final : public HeldAtZSession {
 public:
  QHash<QString, QString> names{{"ann", "Ann"}};
  // Answers are taken from the front, one per question. An empty optional is a refusal, and so is
  // an empty list. The default holds a single approval, so a second question in the same test
  // would be refused.
  QList<std::optional<QString>> approvals{QStringLiteral("boss")};
  int asked = 0;
  bool hiddenWhileAsked = false;
  // Not owned. Z::open sets it once the controller exists, and while it is null hiddenWhileAsked
  // comes out false.
  HeldAtZController* controller = nullptr;
  // When set, voidHeldSale rethrows it before recording anything, so a failed void leaves the
  // voids list as it was.
  std::exception_ptr voidFails;
  QList<std::tuple<QString, QString, QString, std::optional<QString>>> voids;
  int queued = 0;

  QCoro::Task<QHash<QString, QString>> staffNames() override { co_return names; }
  QCoro::Task<std::optional<QString>> approveVoid() override {
    ++asked;
    hiddenWhileAsked = controller && controller->hidden();
    co_return approvals.isEmpty() ? std::nullopt : approvals.takeFirst();
  }
  // The arguments are taken by value because a coroutine can outlive the call that started it. An
  // exception thrown here is held by the task and reaches the code that awaits it. The held sale
  // is just recorded: the shared list is not changed.
  QCoro::Task<void> voidHeldSale(QString heldSaleId, QString approverId, QString reasonText,
                                 std::optional<QString> reasonId) override {
    if (voidFails) std::rethrow_exception(voidFails);
    voids.append({heldSaleId, approverId, reasonText, reasonId});
    co_return;
  }
  void writeQueued() override { ++queued; }
};

// Sets up the shop time, the void reasons and a controller over a fake session. Members are
// destroyed in reverse order, so the controller, declared last, goes before the session, list and
// reason lists it was given. A new member it uses should be declared above it.
struct Z {
  explicit Z(QList<CashReason> voidReasons = {reason("r1", "Damaged"), reason("r2", "Customer left")}) {
    useClockDifference(Micros(0));
    // Awaited so that the zone is in place before a test formats a time; day words such as
    // "yesterday" depend on the shop's own day.
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
    // The reasons go into the store before the reason lists are built on top of it, which is why
    // the lists are made here and not in a member initialiser.
    store->voidReasons = std::move(voidReasons);
    lists = std::make_unique<ShiftReasonLists>(shifts);
  }
  ~Z() { resetShopTimeForTests(); }

  // The Z of this till "t1" and the other till "t2".
  HeldAtZController& open(QList<HeldAtZSale> sales) {
    // The sales are put in the list before the controller is built, so it starts with them.
    list->set(std::move(sales));
    controller = std::make_unique<HeldAtZController>(HeldAtZInputs{list, session, lists->voidReasons()},
                                                     QList<HeldAtZTill>{{"t1", "Front till"}, {"t2", "Kiosk"}});
    session->controller = controller.get();
    // Gives work queued while the controller was being built a turn before the test reads its
    // rows.
    QCoreApplication::processEvents();
    return *controller;
  }
  [[nodiscard]] QStringList rowIds() const {
    QStringList ids;
    for (const QVariant& row : controller->rows()) ids << row.toMap().value("id").toString();
    return ids;
  }

  FakeClock clock;
  std::shared_ptr<MockStore> store = std::make_shared<MockStore>();
  MockShiftRepository shifts{store};
  std::unique_ptr<ShiftReasonLists> lists;
  std::shared_ptr<ValueNotifierOf<QList<HeldAtZSale>>> list =
      std::make_shared<ValueNotifierOf<QList<HeldAtZSale>>>(QList<HeldAtZSale>{});
  std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
  std::unique_ptr<HeldAtZController> controller;
};

// The four samples differ in what a row must tell: one from today by "zed", whom the staff names
// lack, one from yesterday, one from three days back on the other till, and one on "t9", which is
// not among the Z's tills.
const HeldAtZSale kToday = held("today", "t1", "zed", shopAt(9, 11, 30), {"Milk"}, 125);
const HeldAtZSale kYesterday = held("yday", "t1", "ann", shopAt(8, 17, 5), {"Bread", "Tea"}, 350);
const HeldAtZSale kKiosk = held("kiosk", "t2", "ann", shopAt(6, 9, 15), {"Eggs", "Jam", "Oats"}, 1099);
const HeldAtZSale kElsewhere = held("far", "t9", "ann", shopAt(7, 10, 0), {"Cake"}, 200);

}  // namespace

class TestHeldAtZController : public QObject {
  Q_OBJECT

 private slots:
  void theListHoldsTheZsTillsOldestFirstToldByWhenWhoAndWhere() {
    Z z;
    // The sales go in out of order. The expected order follows the held times, 6, 8 and 9 March,
    // and the one of 7 March drops out because of its till.
    HeldAtZController& c = z.open({kToday, kYesterday, kElsewhere, kKiosk});
    QCOMPARE(z.rowIds(), (QStringList{"kiosk", "yday", "today"}));
    const QVariantList rows = c.rows();
    const auto field = [&rows](int row, const char* name) { return rows.at(row).toMap().value(name).toString(); };

    // The till's name ends the line for the sale held on t2 alone; the rows of t1 carry none.
    QCOMPARE(field(0, "heldLine"), QString::fromUtf8("Held Thu 6 Mar 09:15 · Ann · Kiosk"));
    QCOMPARE(field(0, "dayTag"), "THU 6 MAR");
    QCOMPARE(field(0, "count"), "3 items");
    // Three names, although the sale has four lines: the one with a number for a name is skipped
    // and not shown as text.
    QCOMPARE(field(0, "items"), "Eggs, Jam, Oats");
    QCOMPARE(field(0, "total"), QString::fromUtf8("£10.99"));
    QCOMPARE(field(0, "voidKey"), "held-at-z-void-kiosk");
    QCOMPARE(field(1, "heldLine"), QString::fromUtf8("Held yesterday 17:05 · Ann"));
    QCOMPARE(field(1, "dayTag"), "YESTERDAY");
    // A member the shop's staff list does not name is left out.
    QCOMPARE(field(2, "heldLine"), "Held 11:30");
    // A sale held today needs no day tag, and its line gives the time alone.
    QCOMPARE(field(2, "dayTag"), "");
    QCOMPARE(field(2, "count"), "1 item");

    c.pick("kiosk");
    QCOMPARE(c.formKey(), "void-held-form-kiosk");
    QCOMPARE(c.selectedHeld(), QString::fromUtf8("Thu 6 Mar 09:15 · Ann · Kiosk"));
    QCOMPARE(c.selectedTotal(), QString::fromUtf8("£10.99"));
    // A sale of a till outside the Z cannot be picked.
    c.back();
    c.pick("far");
    QVERIFY(!c.voiding());
  }

  void oneApprovalServesEveryVoidAndTheLastVoidEndsTheDialog() {
    Z z;
    HeldAtZController& c = z.open({kToday, kYesterday});
    QSignalSpy closed(&c, &HeldAtZController::closed);

    c.pick("yday");
    c.choose("r1");
    QCOMPARE(c.chosen().toString(), "r1");
    // Choosing a chip starts a pause of 150 ms before the approval is asked for, which leaves time
    // to change one's mind. The clock stops 1 ms short to show that nothing has been asked, then
    // covers the last millisecond.
    z.clock.advance(149ms);
    QCOMPARE(z.session->asked, 0);
    z.clock.advance(1ms);
    QTRY_COMPARE(z.session->voids.size(), 1);
    // The session noted this at the moment it was asked: the dialog must be out of the way while
    // the approval question is up, and back again once the void is done.
    QVERIFY(z.session->hiddenWhileAsked);
    // The choice "r1" is handed on as both the reason's text and its id, along with the held
    // sale's id and the approver.
    QCOMPARE(z.session->voids.at(0),
             std::make_tuple(QString("yday"), QString("boss"), QString("Damaged"), std::optional<QString>("r1")));
    QCOMPARE(z.session->queued, 1);
    QVERIFY(!c.voiding());
    QVERIFY(!c.hidden());
    // The fake session leaves the shared list alone, so the voided sale is gone because the
    // controller itself drops it.
    QCOMPARE(z.rowIds(), QStringList{"today"});
    QCOMPARE(closed.size(), 0);

    c.pick("today");
    c.choose("r2");
    z.clock.advance(150ms);
    QTRY_COMPARE(closed.size(), 1);
    // Still one question after two voids: the approver from the first is kept and passed on with
    // the second.
    QCOMPARE(z.session->asked, 1);
    QCOMPARE(std::get<1>(z.session->voids.at(1)), "boss");
    QCOMPARE(c.voidedCount(), 2);
  }

  void aRefusedApprovalVoidsNothingAndTheNextTryAsksAgain() {
    Z z;
    // The first question is refused, the second approved.
    z.session->approvals = {std::nullopt, QStringLiteral("boss")};
    HeldAtZController& c = z.open({kToday, kYesterday});
    c.pick("today");
    c.choose("r1");
    z.clock.advance(150ms);
    QTRY_COMPARE(z.session->asked, 1);
    QVERIFY(z.session->voids.isEmpty());
    // A refusal leaves the member on the same sale's void view, visible again, so another try does
    // not start from the list.
    QVERIFY(c.voiding());
    QVERIFY(!c.hidden());
    QCOMPARE(c.rows().size(), 2);

    c.choose("");  // the chosen chip tapped again clears it
    QVERIFY(!c.canConfirm());
    c.choose("r2");
    z.clock.advance(150ms);
    QTRY_COMPARE(z.session->voids.size(), 1);
    // The refusal is not remembered as an answer, so the second try asks again.
    QCOMPARE(z.session->asked, 2);
  }

  // A ShiftException carries words meant for staff and is shown as it stands. Another kind of
  // exception, here with the text "disk I/O error", is replaced by a general message.
  void aFailedVoidIsToldOnTheListAndTheSaleStays_data() {
    QTest::addColumn<bool>("forStaff");
    QTest::addColumn<QString>("told");
    QTest::newRow("the records' own words") << true << "This held sale was already recalled or cancelled.";
    QTest::newRow("anything else") << false << QString::fromUtf8("Couldn’t void this sale. Try again.");
  }
  void aFailedVoidIsToldOnTheListAndTheSaleStays() {
    QFETCH(bool, forStaff);
    QFETCH(QString, told);
    Z z;
    z.session->voidFails = forStaff ? std::make_exception_ptr(ShiftException(
                                          QStringLiteral("This held sale was already recalled or cancelled.")))
                                    : std::make_exception_ptr(std::runtime_error("disk I/O error"));
    HeldAtZController& c = z.open({kToday});
    QSignalSpy closed(&c, &HeldAtZController::closed);
    c.pick("today");
    c.choose("r1");
    z.clock.advance(150ms);
    QTRY_COMPARE(c.error(), told);
    QVERIFY(!c.voiding());
    QVERIFY(!c.busy());
    QCOMPARE(z.rowIds(), QStringList{"today"});
    // The approval was given but the void threw, so no write may be announced: writeQueued follows
    // a void that succeeded.
    QCOMPARE(z.session->queued, 0);
    QCOMPARE(closed.size(), 0);
    // Picking the sale again clears the note.
    c.pick("today");
    QCOMPARE(c.error(), "");
  }

  void aTypedReasonIsTrimmedAndSpacesAloneAreNoReason() {
    // With no reasons set up there are no chips to offer, so the void view opens on the typed
    // face.
    Z z(QList<CashReason>{});
    HeldAtZController& c = z.open({kToday, kKiosk});
    c.pick("kiosk");
    QCOMPARE(c.face(), HeldAtZController::Face::Typed);
    c.setTyped("   ");
    QVERIFY(!c.canConfirm());
    // Calls confirm although canConfirm is false: the method has to refuse by itself and not rely
    // on a disabled button.
    c.confirm();
    QCOMPARE(z.session->asked, 0);
    c.setTyped("  Customer walked off  ");
    QVERIFY(c.canConfirm());
    c.confirm();
    QTRY_COMPARE(z.session->voids.size(), 1);
    // The text is passed on without its outer spaces, and the reason id is empty because nothing
    // was chosen from a list. The clock was not moved, so a typed reason has no chip pause to wait
    // out.
    QCOMPARE(z.session->voids.at(0), std::make_tuple(QString("kiosk"), QString("boss"), QString("Customer walked off"),
                                                     std::optional<QString>()));
  }

  void goingBackBeforeTheChipsPauseEndsVoidsNothing() {
    Z z;
    HeldAtZController& c = z.open({kToday});
    QSignalSpy closed(&c, &HeldAtZController::closed);
    c.pick("today");
    c.choose("r1");
    c.tapOutside();  // from the void view: back to the list
    QVERIFY(!c.voiding());
    // Well past the 150 ms pause, so a choice still pending after going back would have asked for
    // approval by now.
    z.clock.advance(1s);
    QCoreApplication::processEvents();
    QCOMPARE(z.session->asked, 0);
    QCOMPARE(closed.size(), 0);
    c.tapOutside();  // from the list: the dialog ends, nothing voided
    QCOMPARE(closed.size(), 1);
    QCOMPARE(c.voidedCount(), 0);
  }
};

QTEST_GUILESS_MAIN(TestHeldAtZController)
#include "tst_held_at_z_controller.moc"
