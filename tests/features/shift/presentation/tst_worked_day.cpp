// A whole shop day on one till, through the count and cash screens over a real
// till database: Ann counts her £100.00 float, trades, pays money in and out,
// takes cash to the safe and ends her shift with the X; Ben counts the float
// she left, makes a sale and closes the day on the Z screen, counted £1.00
// short. The printed X and Z are compared line by line with the reports
// written out in golden/ (once for a shop that prints the shift change on its
// Z, once for one that does not), and the Reconcile page's lines and totals
// with the day's money.
#include <QFile>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <functional>

#include "core/hardware/till_printer.h"
#include "core/hardware/transport/open_transport.h"
#include "count_screen_fixture.h"
#include "features/shift/data/powersync_reconcile_repository.h"
#include "features/shift/data/powersync_shift_repository.h"
#include "features/shift/data/shift_rows.h"
#include "features/shift/presentation/cash_movement_controller.h"
#include "features/shift/presentation/close_question.h"
#include "features/shift/presentation/open_till_controller.h"
#include "features/shift/presentation/shift_read_builder.h"
#include "features/shift/presentation/x_count_controller.h"
#include "features/shift/presentation/z_close_controller.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "support/fake_printer.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"
#include "support/test_paths.h"
#include "support/till_fixture.h"

namespace {

// The shop's details and staff, and a receipt printer whose jobs are kept too.
class ShopSources final : public ShiftReadSources {
 public:
  struct Job {
    QString title;
    ReceiptLines lines;
  };
  QList<Job> jobs;
  std::shared_ptr<TillPrinter> printer;

  QCoro::Task<ReceiptShop> receiptShop() override {
    ReceiptShop shop;
    shop.name = QStringLiteral("Corner Shop");
    shop.shopCode = QStringLiteral("CS");
    co_return shop;
  }
  QCoro::Task<std::optional<QString>> designLogo() override { co_return std::nullopt; }
  QCoro::Task<QHash<QString, QString>> staffNames(QString) override {
    QHash<QString, QString> names{{QStringLiteral("ann"), QStringLiteral("Ann")},
                                  {QStringLiteral("ben"), QStringLiteral("Ben")}};
    co_return names;
  }
  QCoro::Task<bool> cardPaymentWaiting() override { co_return false; }
  QCoro::Task<bool> printLines(QQuickItem*, ReceiptLines lines, QString title) override {
    jobs.append(Job{title, lines});
    try {
      co_await printer->print(lines, title);
    } catch (...) {
      co_return false;
    }
    co_return true;
  }
};

QByteArray screenQml(const QByteArray& type) {
  return "import QtQuick\nimport Vantrel\nimport Vantrel.Shift\n"
         "Item { id: root; width: 1440; height: 900; property var controller\n"
         "  function open() { screen.open() }\n  " +
         type + " { id: screen; anchors.fill: parent; controller: root.controller } }\n";
}

// Shows `type` on `controller`, which the harness then owns.
bool show(QmlHarness& harness, const QByteArray& type, QObject* controller, bool open) {
  if (!harness.load(screenQml(type), {{"controller", QVariant::fromValue(controller)}})) {
    qWarning() << harness.errors();
    return false;
  }
  controller->setParent(harness.root());
  if (open) QMetaObject::invokeMethod(harness.root(), "open");
  harness.settle();
  return true;
}

QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }
QString labelOf(QQuickItem* item) { return item ? item->property("label").toString() : QStringLiteral("<missing>"); }
bool shown(QQuickItem* item) { return item && item->isVisible(); }

// The controller of the open dialog of that type, or nullptr.
template <typename Controller>
Controller* dialogController(QmlHarness& harness) {
  for (QQuickItem* item : harness.window()->contentItem()->childItems()) {
    auto* controller = qobject_cast<Controller*>(item->property("controller").value<QObject*>());
    if (controller && !controller->isClosed()) return controller;
  }
  return nullptr;
}

// Each field's amount keyed on the count screen, as staff key it.
void keyCount(QmlHarness& harness, const QString& prefix, const QList<std::pair<int, QString>>& amounts) {
  for (const auto& [denomination, digits] : amounts) {
    harness.click(prefix + QString::number(denomination));
    harness.type(digits);
  }
}

// £68.34: three £20 notes, a £5 note, a £2, a £1, a 20p, a 10p and two 2p coins.
const QList<std::pair<int, QString>> kSixtyEight34{{2000, "6000"}, {500, "500"}, {200, "200"}, {100, "100"},
                                                   {20, "20"},     {10, "10"},   {2, "4"}};

QStringList textsOf(const ReceiptLines& lines) {
  QStringList texts;
  for (const ReceiptLine& line : lines) texts << line.text();
  return texts;
}

// The bold lines of a report, each by its text up to the gap before its value.
QStringList boldLabels(const ReceiptLines& lines) {
  QStringList labels;
  for (const ReceiptLine& line : lines) {
    if (line.bold()) labels << line.text().section(QStringLiteral("  "), 0, 0).trimmed();
  }
  return labels;
}

QStringList golden(const QString& name) {
  QFile file(testSourcePath(QStringLiteral(GOLDEN_DIR "/") + name));
  if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("<no golden file %1>").arg(name)};
  QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// The first line where the report leaves its golden text, with both versions.
QString firstDifference(const QStringList& printed, const QStringList& expected) {
  for (qsizetype at = 0; at < std::max(printed.size(), expected.size()); ++at) {
    const QString got = at < printed.size() ? printed[at] : QStringLiteral("<end>");
    const QString want = at < expected.size() ? expected[at] : QStringLiteral("<end>");
    if (got != want)
      return QStringLiteral("line %1\n printed: [%2]\n  golden: [%3]\n\n%4")
          .arg(at + 1)
          .arg(got, want, printed.join(QLatin1Char('\n')));
  }
  return {};
}

// The shop's one till and its records; the clock starts at 12:00 on Sunday 9 March 2025.
// Ann answers "No" when the X offers a safe drop: her day's drop was taken
// earlier from the Menu.
struct NoDropAtTheX final : XSafeDropAsks {
  int asked = 0;
  QCoro::Task<bool> askSafeDrop() override {
    ++asked;
    co_return false;
  }
  QCoro::Task<std::optional<QString>> approveSafeDrop() override { co_return std::nullopt; }
  QCoro::Task<SafeDropResult> countedDrop(std::int64_t, std::int64_t) override { co_return SafeDropResult{}; }
  QCoro::Task<bool> keyedDrop(QString) override { co_return false; }
};

// What the Z asks of the rest of the till on this day: the end-of-day
// question on the till's own dialog over the Z, and nothing else that a clear
// day would need (no sales on hold, no X inside the Z, no card waiting).
struct DayEndSteps final : ZCloseSteps {
  QPointer<QQuickItem> over;
  QStringList questions;
  int heldAsked = 0;
  int xRuns = 0;
  int sends = 0;

  QCoro::Task<bool> closeQuestion(QString question) override {
    questions << question;
    if (!over) co_return false;
    co_return co_await showCloseQuestion(over, std::move(question));
  }
  QCoro::Task<int> heldSalesAtZ(QList<QPair<QString, QString>>) override {
    ++heldAsked;
    co_return 0;
  }
  QCoro::Task<bool> runX() override {
    ++xRuns;
    co_return false;
  }
  QCoro::Task<void> salesNotSent() override { co_return; }
  QCoro::Task<bool> cardPending() override { co_return false; }
  void sendNow() override { ++sends; }
};

struct ShopDay : TillFixture {
  PowerSyncShiftRepository shifts{db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); },
                                  localOnlyShiftCloud()};
  ShiftRows rows{db};
  CountSession session{shifts};
  std::shared_ptr<ShopSources> sources = std::make_shared<ShopSources>();
  std::shared_ptr<DayEndSteps> zSteps = std::make_shared<DayEndSteps>();
  NoDropAtTheX drops;

  FakePrinter paper;

  // The shop counts its tills at the Z rather than by an X first, and prints
  // the Z sections named, or all of the usual ones when none are.
  explicit ShopDay(const QStringList& zSections = {}) {
    const NetworkConnection connection{QStringLiteral("127.0.0.1"), paper.port()};
    sources->printer = std::make_shared<EscPosPrinter>(connection, PrinterProfile{}, openTransport(connection));
    rows.insert("organisation_settings", {{"id", "o1"}, {"organisation_id", "o1"}});
    QVariantMap site{
        {"id", "s1"}, {"site_id", "s1"}, {"paid_in_enabled", 1}, {"paid_out_enabled", 1}, {"x_sign_out", 0}};
    if (!zSections.isEmpty())
      site.insert("z_sections", QStringLiteral("[\"%1\"]").arg(zSections.join(QStringLiteral("\",\""))));
    rows.insert("site_settings", site);
    rows.insert("departments", {{"id", "house"}, {"name", "Household"}});
    rows.insert("suppliers", {{"id", "acme"}, {"name", "Acme"}, {"active", 1}});
    session.till = sampleTillIdentity();
  }

  // The minute after the last thing done.
  QString nextMinute() {
    clock.advance(Millis(60'000));
    return isoNow();
  }

  XCountInputs xInputs() {
    XCountInputs in;
    in.count = session.inputs();
    in.reports = sources.get();
    in.safeDrops = &drops;
    return in;
  }

  ZCloseInputs zInputs() {
    ZCloseInputs in;
    in.count = session.inputs();
    in.reports = sources;
    in.steps = zSteps;
    return in;
  }
};

// One household item at the standard rate, its VAT as the till works it out.
QVariantMap item(qint64 pence, qint64 vat) { return line("house", 1, pence, 20, vat); }

// The movement keyed on the cash movement dialog and saved; false when it did not close.
bool keyMovement(ShopDay& day, CashMovementOpening opening, const std::function<void(QmlHarness&)>& fill,
                 const QString& amount) {
  opening.approverId = QStringLiteral("manager-1");
  auto* dialog = new CashMovementController(day.session.inputs(), opening);
  QmlHarness harness;
  if (!show(harness, "CashMovementDialog", dialog, true)) return false;
  fill(harness);
  for (const QChar key : amount) dialog->key(QString(key));
  harness.settle();
  if (!dialog->mainEnabled()) return false;
  harness.click("save-cash-movement");
  if (opening.type == CashMovementType::safeDrop) {
    if (!QTest::qWaitFor([&] { return dialog->checkingAmount(); })) return false;
    harness.settle();
    harness.click("count-correct");
  }
  return QTest::qWaitFor([&] { return dialog->isClosed(); });
}

}  // namespace

class TestWorkedDay : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    resetCurrencyForTests();
    useClockDifference(Micros(0));  // no till time left by the day before
  }

  void aWorkedDayPrintsTheXAndZOfItsGoldenFiles_data() {
    QTest::addColumn<QStringList>("zSections");
    QTest::addColumn<QString>("zGolden");
    QTest::newRow("the usual sections") << QStringList{} << "worked_day_z.txt";
    // A shop that prints the shift change sees Ann's hand-over, Ben's float
    // count and whose shift the £1.00 went missing on.
    QStringList withShiftChange = reportSections();
    withShiftChange << QStringLiteral("handover");
    QTest::newRow("with the shift change") << withShiftChange << "worked_day_z_shift_change.txt";
  }
  void aWorkedDayPrintsTheXAndZOfItsGoldenFiles() {
    QFETCH(QStringList, zSections);
    QFETCH(QString, zGolden);
    ShopDay day(zSections);

    // Ann counts her float; £7 on the £5 field is no number of £5 notes.
    day.session.staff = QStringLiteral("ann");
    {
      auto* opening = new OpenTillController(day.session.inputs());
      QmlHarness harness;
      QVERIFY(show(harness, "OpenTillScreen", opening, false));
      QTRY_VERIFY(harness.find("denom-2000"));
      keyCount(harness, "denom-", {{2000, "4000"}, {1000, "4000"}, {500, "700"}, {100, "500"}, {50, "500"}});
      harness.click("open-till-card");  // a tap outside the fields settles them
      harness.settle();
      QVERIFY(harness.find("denom-problem-500") && harness.find("denom-problem-500")->isVisible());
      QCOMPARE(textOf(harness.find("denom-problem-500")), "Check amount");
      QVERIFY(!harness.find("denom-count-500")->isVisible());
      QCOMPARE(textOf(harness.find("float-amount")), "£97.00");
      QVERIFY(!opening->counter()->complete());
      harness.click("denom-500");
      for (int digit = 0; digit < 3; ++digit) harness.key(Qt::Key_Backspace);
      harness.type("1000");
      harness.click("open-till-card");
      harness.settle();
      QVERIFY(!harness.find("denom-problem-500")->isVisible());
      QCOMPARE(textOf(harness.find("float-amount")), "£100.00");
      harness.click("open-till");
      QTRY_VERIFY(day.session.current.value());
    }
    const Shift annShift = *day.session.current.value();
    QCOMPARE(annShift.floatPence, 10'000);

    // Her trade, as the sale screen records it: £12.35 in cash (paid with a
    // £20 note), £8.40 by card, £4.99 in cash, and £2.00 of the first given back in cash.
    day.rows.sale("s1", annShift.id, "ann", day.nextMinute(), 1235,
                  {{{"method", "cash"}, {"amount_pence", 1235}, {"tendered_pence", 2000}, {"change_pence", 765}}},
                  {item(1235, 206)});
    day.rows.sale("s2", annShift.id, "ann", day.nextMinute(), 840, {pay("card", 840)}, {item(840, 140)});
    day.rows.sale("s3", annShift.id, "ann", day.nextMinute(), 499, {pay("cash", 499)}, {item(499, 83)});
    day.rows.refund(
        "r1", annShift.id, "ann", day.nextMinute(), 200, "s1", {pay("cash", 200)},
        {{{"department_id", "house"}, {"quantity", 1}, {"total_pence", 200}, {"vat_rate", 20}, {"vat_pence", 33}}});

    // Money in and out of the drawer, keyed on the cash movement dialog.
    day.nextMinute();
    QVERIFY(keyMovement(
        day, {.type = CashMovementType::paidIn},
        [](QmlHarness& harness) {
          QTRY_VERIFY(harness.find("cash-reason-typed"));
          harness.click("cash-reason-typed");
          harness.type("Change from bank");
        },
        "500"));
    day.nextMinute();
    QVERIFY(keyMovement(
        day, {.type = CashMovementType::paidOut, .supplier = true},
        [&day](QmlHarness& harness) {
          QTRY_VERIFY(day.session.reasons.suppliers());
          harness.click("cash-supplier");
          harness.type("Ac");
          harness.settle();
          QTRY_VERIFY(harness.find("supplier-option-acme"));
          harness.click("supplier-option-acme");
          harness.click("cash-reference");
          harness.type("INV7");
          harness.click("cash-amount");
        },
        "1200"));
    day.nextMinute();
    QVERIFY(keyMovement(
        day, {.type = CashMovementType::safeDrop},
        [](QmlHarness& harness) {
          harness.type("7");
          harness.click("cash-next");
        },
        "4000"));
    QCOMPARE(awaitTask(day.db->get(QStringLiteral("SELECT count(*) FROM cash_movements"), {})).at(0).toInt(), 3);

    // Everything recorded so far has gone up to the office.
    awaitTask(day.db->execute(QStringLiteral("DELETE FROM ps_crud"), {}));

    // Ann's X ends her shift: she counts the £68.34 that should be there.
    day.clock.advance(Millis(60'000));
    {
      auto* x = new XCountController(day.xInputs(), XCountWay{});
      QmlHarness harness;
      QVERIFY(show(harness, "XCountScreen", x, true));
      QTRY_VERIFY(harness.find("x-denom-2000") && harness.find("x-denom-2000")->isVisible());
      keyCount(harness, "x-denom-", kSixtyEight34);
      harness.click("x-title");
      harness.settle();
      QCOMPARE(textOf(harness.find("x-counted")), "£68.34");
      harness.click("x-done-counting");
      harness.settle();
      QTRY_VERIFY(harness.find("count-correct") && harness.find("count-correct")->isVisible());
      harness.click("count-correct");
      QTRY_VERIFY(x->isClosed());
      QCOMPARE(x->result(), std::optional<bool>(true));
    }
    QCOMPARE(day.drops.asked, 1);
    QCOMPARE(day.sources->jobs.size(), 1);
    QCOMPARE(day.sources->jobs.first().title, "X CS090325T1X001");
    QTRY_VERIFY(day.paper.received().contains("END OF CHECK CS090325T1X001"));
    // What stands out on the paper: the headings, the totals and the figures staff must look at.
    const QStringList boldX{"X REPORT (SHIFT END)",
                            "CS090325T1X001",
                            "SUNDAY",
                            "9 MARCH 2025",
                            "SHIFT ENDED - THE DAY GOES ON",
                            "1. SO FAR TODAY",
                            "Money taken so far",
                            "Cash in till",
                            "2. WHAT WE SOLD SO FAR",
                            "SHOP SALES",
                            "3. PAYMENTS TAKEN SO FAR",
                            "TOTAL TAKEN",
                            "4. CASH IN TILL NOW",
                            "Should be in till",
                            "COUNTED IN TILL",
                            "RESULT",
                            "NOTES AND COINS COUNTED",
                            "5. MONEY IN AND OUT",
                            "PAID OUT",
                            "TOTAL PAID OUT",
                            "PAID IN",
                            "TOTAL PAID IN",
                            "SAFE DROP",
                            "TOTAL",
                            "6. LOSS PREVENTION SO FAR",
                            "Refund, NO receipt",
                            "7. FOR ACCOUNTANT - VAT SO FAR",
                            "Total",
                            "8. EXCEPTIONS",
                            "9. SALES BY HOUR SO FAR",
                            "TOTAL",
                            "10. TILL CHECKS",
                            "END OF CHECK CS090325T1X001"};
    QCOMPARE(boldLabels(day.sources->jobs.first().lines), boldX);
    const QStringList printedX = textsOf(day.sources->jobs.first().lines);
    QVERIFY2(printedX == golden("worked_day_x.txt"), qPrintable(firstDifference(printedX, golden("worked_day_x.txt"))));

    // Ben takes over: the shift Ann handed over waits for its float count.
    day.session.staff = QStringLiteral("ben");
    const std::optional<Shift> next = awaitTask(day.shifts.currentShift());
    QVERIFY(next && next->id != annShift.id);
    QCOMPARE(next->floatPence, 6834);
    day.session.current.set(next);
    day.clock.advance(Millis(60'000));
    {
      auto* opening = new OpenTillController(day.session.inputs());
      QmlHarness harness;
      QVERIFY(show(harness, "OpenTillScreen", opening, false));
      QTRY_COMPARE(textOf(harness.find("open-till-title")), "Count the float");
      keyCount(harness, "denom-", kSixtyEight34);
      harness.click("open-till-card");
      harness.settle();
      QCOMPARE(textOf(harness.find("float-amount")), "£68.34");
      harness.click("open-till");
      QTRY_COMPARE(awaitTask(day.db->get(QStringLiteral("SELECT count(*) FROM shift_handovers WHERE shift_id = ? "
                                                        "AND kind = 'float' AND counted_cash_pence = 6834"),
                                         {next->id}))
                       .at(0)
                       .toInt(),
                   1);
    }
    day.rows.sale("s4", next->id, "ben", day.nextMinute(), 300, {pay("cash", 300)}, {item(300, 50)});
    awaitTask(day.db->execute(QStringLiteral("DELETE FROM ps_crud"), {}));

    // Ben's Z of the day on the Z screen, counted £70.34 where £71.34 should be.
    day.clock.advance(Millis(60'000));
    const QStringList printedZ = zOfTheDay(day, *next);
    QVERIFY2(printedZ == golden(zGolden), qPrintable(firstDifference(printedZ, golden(zGolden))));
    QCOMPARE(day.zSteps->questions, QStringList{"Do you want to perform end of day?"});
    QCOMPARE(day.zSteps->heldAsked + day.zSteps->xRuns, 0);
    QCOMPARE(day.zSteps->sends, 1);
    QTRY_VERIFY(day.paper.received().contains("END OF REPORT CS090325T1Z001"));
    QCOMPARE(day.paper.received().count("END OF REPORT"), 1);
    // The day is closed with what Ben counted, the float he left and the
    // report that was printed.
    QCOMPARE(
        awaitTask(day.db->get(QStringLiteral("SELECT count(*) FROM shifts WHERE closed_at IS NULL"), {})).at(0).toInt(),
        0);
    const SqlRow closed = awaitTask(day.db->get(
        QStringLiteral("SELECT z_number, counted_cash_pence, float_left_pence FROM shifts WHERE id = ?"), {next->id}));
    QCOMPARE(closed.at(0).toInt(), 1);
    QCOMPARE(closed.at(1).toLongLong(), 7034);
    QCOMPARE(closed.at(2).toLongLong(), 7034);
    const QList<PrintedShiftReport> stored = awaitTask(day.shifts.printedReports(Instant{}, true));
    QCOMPARE(stored.size(), 1);
    QStringList storedTexts;
    for (const nlohmann::ordered_json& line : stored.first().lines)
      storedTexts << QString::fromStdString(line.value("text", std::string()));
    QCOMPARE(storedTexts, printedZ);
    QCOMPARE(awaitTask(day.shifts.nextZNumber()), 2);

    // The Reconcile page: the day's lines, newest first, and their totals.
    const PowerSyncReconcileRepository reconcile{day.db,
                                                 [] { return std::optional<TillIdentity>(sampleTillIdentity()); }};
    const QList<MoneyLine> lines = awaitTask(reconcile.today(annShift.openedAt));
    struct Seen {
      MoneyKind kind;
      std::int64_t pence;
      QString staff;
      bool operator==(const Seen&) const = default;
    };
    QList<Seen> seen;
    for (const MoneyLine& line : lines) seen.append({line.kind, line.totalPence, line.staffId.value_or(QString())});
    const QList<Seen> expected{{MoneyKind::sale, 300, "ben"},      {MoneyKind::cashLift, -4000, "ann"},
                               {MoneyKind::paidOut, -1200, "ann"}, {MoneyKind::paidIn, 500, "ann"},
                               {MoneyKind::refund, -200, "ann"},   {MoneyKind::sale, 499, "ann"},
                               {MoneyKind::sale, 840, "ann"},      {MoneyKind::sale, 1235, "ann"}};
    QVERIFY(seen == expected);
    const MoneyTotals totals = MoneyTotals::of(lines);
    QCOMPARE(totals.salesPence, 2874);
    QCOMPARE(totals.refundsPence, -200);
    QCOMPARE(totals.voidedPence, 0);
    QCOMPARE(totals.moneyInPence, 500);
    QCOMPARE(totals.paidOutPence, -1200);
    QCOMPARE(totals.cashLiftsPence, -4000);
  }

 private:
  // Ben closes the day on the Z screen, opened as the till opens it for the
  // signed-in member: the checks, his count of the drawer, the count check,
  // the end-of-day question on the till's own dialog, and the close. Answers
  // the lines of the Z that was printed.
  static QStringList zOfTheDay(ShopDay& day, const Shift& shift) {
    QmlHarness harness;
    if (!harness.load("import QtQuick\nItem { width: 1440; height: 900 }")) return {harness.errors()};
    auto* over = qobject_cast<QQuickItem*>(harness.root());
    day.zSteps->over = over;
    ZCloseWay way;
    way.openedFor = QStringLiteral("ben");
    auto closing = showCloseTillDialog(over, day.zInputs(), way);
    [&] {
      QTRY_VERIFY(shown(harness.find("checks-next")));
      auto* z = dialogController<ZCloseController>(harness);
      QVERIFY(z);
      QCOMPARE(z->figures()->shift.id, shift.id);
      // Nothing stands in the way: the drawer is counted here, nothing is on
      // hold and everything has gone up to the office.
      QCOMPARE(z->rows().size(), 1);
      const QVariantMap row = z->rows().first().toMap();
      QCOMPARE(row.value("counted").toMap().value("text").toString(), "Not counted yet");
      QCOMPARE(row.value("held").toMap().value("text").toString(), "None");
      QCOMPARE(row.value("sales").toMap().value("text").toString(), "All sent");
      QCOMPARE(labelOf(harness.find("checks-next")), "Count Till 1");
      harness.click("checks-next");

      QTRY_VERIFY(shown(harness.find("close-denom-2000")));
      QCOMPARE(textOf(harness.find("z-title")), "Z Report (Day End) · Count Till 1");
      // £70.34: three £20 notes, a £5 note, two £2 and a £1 coin, a 20p, a 10p and two 2p coins.
      keyCount(harness, "close-denom-",
               {{2000, "6000"}, {500, "500"}, {200, "400"}, {100, "100"}, {20, "20"}, {10, "10"}, {2, "4"}});
      harness.click("z-title");
      harness.settle();
      QCOMPARE(textOf(harness.find("cash-up-amount")), "£70.34");
      harness.click("close-done-counting");
      QTRY_VERIFY(shown(harness.find("count-correct")));
      QCOMPARE(textOf(harness.find("count-check-amount")), "£70.34");
      harness.click("count-correct");

      QTRY_VERIFY(shown(harness.find("close-question-yes")));
      harness.click("close-question-yes");
    }();
    if (QTest::currentTestFailed()) return {QStringLiteral("<the Z screen stopped>")};
    if (awaitTask(std::move(closing)) != std::optional<bool>(true)) return {QStringLiteral("<the Z did not close>")};
    if (day.sources->jobs.size() != 2) return {QStringLiteral("<%1 jobs printed>").arg(day.sources->jobs.size())};
    if (day.sources->jobs.last().title != u"Z CS090325T1Z001") return {day.sources->jobs.last().title};
    return textsOf(day.sources->jobs.last().lines);
  }
};

QTEST_MAIN(TestWorkedDay)
#include "tst_worked_day.moc"
