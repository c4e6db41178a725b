// A shop day traded through the screens of a live till against the fake
// backend, as staff would: Amira counts a £60.00 float, sells for cash and by
// card on the sale screen, pays money in and out, takes cash to the safe,
// ends her shift with the X (its safe-drop question answered through the
// real dialogs, the drawer handed over), counts the float she left, sells
// once more and closes the day with the Z. The Reconcile page is read from
// the page, and the stored X and Z are compared line by line with golden
// files whose figures are worked out below.
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include "core/db/client_schema.h"
#include "keelson/receipt/receipt_line.h"
#include "support/fake_shift_service.h"
#include "support/live_card_shop.h"
#include "support/paper_text.h"
#include "support/test_paths.h"

using live::Json;

namespace {

// The day, worked out by hand (the products are zero-rated, so no VAT):
//
// Amira's shift, her X (live_day_x.txt):
//   float counted                                   £60.00
//   sale 1, loaf and milk, cash  £1.20 + £1.35   =  £2.55  (a £5 note, £2.45 change)
//   sale 2, loaf, card                              £1.20
//   taken: £2.55 + £1.20 = £3.75 from 2 customers, 3 items
//   paid in (Change from the bank)                  £5.00
//   paid out (Window cleaner)                       £1.50
//   safe drop from the Menu, can 42                £20.00
//   should be in till: £60.00 + £2.55 + £5.00 - £1.50 - £20.00 = £46.05
//   counted at the X: 2 x £20 + £5 + £1 + 5p = £46.05, exact
//   safe drop at the X, can 43: £46.05 counted - £20.00 left = £26.05
//   safe drops listed: £20.00 + £26.05 = £46.05
//
// The next shift, the Z's own X (live_day_z_x.txt):
//   float counted (what Amira left)                 £20.00
//   sale 3, milk, cash                              £1.35  (a £5 note, £3.65 change)
//   should be in till: £20.00 + £1.35 = £21.35
//   counted: £20 + £1 + 20p + 10p + 5p = £21.35, exact; no safe drop
//
// The day, the Z (live_day_z.txt) and the Reconcile page:
//   sales: £2.55 + £1.20 + £1.35 = £5.10 from 3 customers, 4 items
//     cash £2.55 + £1.35 = £3.90, card £1.20
//   paid in £5.00, paid out £1.50, safe drops £20.00 + £26.05 = £46.05
//   should be in till: £60.00 + £3.90 + £5.00 - £1.50 - £46.05 = £21.35,
//   counted £21.35 (the X's count), left as the float; £46.05 to the bank
//   or safe; 2 X reports. The Reconcile page shows money out as negative.

// Each stored report as it reads on paper, with what changes from one run to
// the next put in angle brackets: the day, the date and the times (a line
// that holds one has its runs of spaces made one, as its width changes with
// them). The rows of sales by hour go, since the day may cross an hour;
// their total stays.
QString paperOf(const QString& storedLines, int width) {
  QList<ReceiptLine> lines;
  for (const Json& line : Json::parse(storedLines.toStdString())) lines << ReceiptLine::fromPrinted(line);
  static const QRegularExpression hourRow(QStringLiteral("^\\S+ +\\|\\d{2}:\\d{2}-\\d{2}:\\d{2} "));
  static const QList<QPair<QRegularExpression, QString>> changing{
      {QRegularExpression(QStringLiteral("\\b[A-Z][a-z]{2}\\d{8}(?=-T\\d)")), QStringLiteral("<day><date>")},
      {QRegularExpression(QStringLiteral("\\b(MON|TUES|WEDNES|THURS|FRI|SATUR|SUN)DAY\\b")), QStringLiteral("<DAY>")},
      {QRegularExpression(QStringLiteral("\\b\\d{1,2} [A-Za-z]+ \\d{4}\\b")), QStringLiteral("<date>")},
      {QRegularExpression(QStringLiteral("\\b\\d{2}:\\d{2}\\b")), QStringLiteral("<time>")}};
  static const QRegularExpression spaces(QStringLiteral(" {2,}"));
  QStringList out;
  for (QString line : paperText(lines, width).split(u'\n')) {
    if (hourRow.match(line).hasMatch()) continue;
    const QString before = line;
    for (const auto& [pattern, word] : changing) line.replace(pattern, word);
    if (line != before) {
      // The size and weight marks in front keep their places.
      const qsizetype frame = line.indexOf(u'|') + 1;
      line = line.left(frame) + line.mid(frame).replace(spaces, QStringLiteral(" "));
    }
    out << line;
  }
  return out.join(u'\n');
}

// The stored copy of the till's report of `kind` ("x" or "z"), the `nth` of
// the day, read while the till is down.
QString storedReport(const LiveTill& pc, const QString& kind, int nth) {
  SqlConnection db = openTillDatabase(pc.databasePath(), pc.databaseKey());
  const QString table = clientSchema().find(u"printed_reports")->storageTable();
  const auto rows = db.query(QStringLiteral("SELECT json_extract(data, '$.lines') AS lines, "
                                            "json_extract(data, '$.width') AS width FROM ") +
                             table + QStringLiteral(" WHERE json_extract(data, '$.kind') = '") + kind +
                             QStringLiteral("' ORDER BY julianday(json_extract(data, '$.printed_at'))"));
  if (int(rows.size()) <= nth) return QStringLiteral("<no report>");
  const auto& row = rows.at(std::size_t(nth));
  return paperOf(row.text(u"lines").value_or(QString()), int(row.integer(u"width").value_or(42)));
}

// Keys `digits` on the pad named `pad`.
bool keyOnPad(TillDriver& till, const QString& pad, const QString& digits) {
  for (const QChar digit : digits) {
    if (!till.tapKey(QString(digit), pad)) return false;
  }
  return true;
}

}  // namespace

class TestLiveDay : public QObject {
  Q_OBJECT
 private slots:
  void aDayTradedThroughTheScreensEndsInTheReportsWorkedOutByHand() {
    LiveCardShop pc(tillfrontPath());
    FakeShiftService shifts(pc.backend);
    pc.seedShop(Json{{"x_sign_out", 1},
                     {"x_end_count", 1},
                     {"x_safe_drop", 1},
                     {"x_print", 0},
                     {"z_print", 0},
                     {"paid_in_enabled", 1},
                     {"paid_out_enabled", 1}});
    // The shop's one till keeps the back office's Reconcile page.
    pc.sync.put("shop", "tills", live::kTill,
                Json{{"organisation_id", live::kOrganisation},
                     {"site_id", live::kShop},
                     {"number", 2},
                     {"name", "Back till"},
                     {"card_terminal_id", "teya:m1"},
                     {"is_master", 1}});
    pc.sync.publish();
    pc.start();
    TillDriver till(pc.driverName());
    const auto onFailure = qScopeGuard([&] {
      if (QTest::currentTestFailed()) pc.reportFailure(QStringLiteral("live-day-failed"));
    });
    QVERIFY2(pc.openTill(till), qPrintable(pc.diagnosis()));

    // Sale 1: a loaf and a milk, a £5 note.
    QVERIFY2(pc.scan(till, {live::kBread, live::kMilk}, QStringLiteral("£2.55")), qPrintable(pc.diagnosis()));
    QVERIFY(till.click(QStringLiteral("key-note-500")));
    QVERIFY(till.click(QStringLiteral("key-cash")));
    QVERIFY2(till.waitForProperty(QStringLiteral("change-due"), "text", QStringLiteral("£2.45")),
             qPrintable(pc.output()));
    QVERIFY2(till.waitForSaleSaved(), qPrintable(pc.output()));

    // Sale 2: a loaf by card.
    QVERIFY2(pc.scan(till, {live::kBread}, QStringLiteral("£1.20")), qPrintable(pc.diagnosis()));
    pc.card.checks = {jsonReply(200, envelopeOk(live::approvedCard("P1")))};
    QVERIFY(till.click(QStringLiteral("key-card")));
    // "Payment approved" shows for a moment once the card is taken, and takes
    // every tap until it goes.
    QVERIFY2(till.waitForShown(QStringLiteral("card-approved")), qPrintable(pc.output()));
    QVERIFY(till.waitForGone(QStringLiteral("card-approved")));
    QVERIFY2(till.waitForSaleSaved(), qPrintable(pc.output()));
    till.screenshot(QStringLiteral("live-day-after-sales"));

    // Paid in £5.00 from the Menu, with a reason typed.
    QVERIFY(till.click(QStringLiteral("key-menu")));
    QVERIFY(till.click(QStringLiteral("menu-paid-in")));
    QVERIFY2(till.waitForShown(QStringLiteral("cash-keypad")), qPrintable(pc.output()));
    QVERIFY(till.typeInto(QStringLiteral("cash-reason-typed"), QStringLiteral("Change from the bank")));
    QVERIFY(keyOnPad(till, QStringLiteral("cash-keypad"), QStringLiteral("500")));
    QVERIFY(till.waitForProperty(QStringLiteral("cash-amount"), "text", QStringLiteral("£5.00")));
    QVERIFY(till.click(QStringLiteral("save-cash-movement")));
    QVERIFY(till.waitForGone(QStringLiteral("cash-keypad")));

    // Paid out £1.50. The layout has its own Paid out key (the Menu then leaves the tile
    // out): the amount is keyed on the sale screen's pad first, and with no
    // reasons set up the cash movement dialog takes it with a reason typed.
    for (const char* key : {"pad-1", "pad-5", "pad-0"}) QVERIFY(till.click(QString::fromLatin1(key)));
    QVERIFY(till.waitForProperty(QStringLiteral("search-field"), "text", QStringLiteral("150")));
    QVERIFY(till.click(QStringLiteral("key-paid-out")));
    QVERIFY2(till.waitForShown(QStringLiteral("cash-keypad")), qPrintable(pc.output()));
    QVERIFY(till.waitForProperty(QStringLiteral("cash-amount"), "text", QStringLiteral("£1.50")));
    QVERIFY(till.typeInto(QStringLiteral("cash-reason-typed"), QStringLiteral("Window cleaner")));
    QVERIFY(till.click(QStringLiteral("save-cash-movement")));
    QVERIFY(till.waitForGone(QStringLiteral("cash-keypad")));

    // A safe drop of £20.00 in can 42, its amount checked before it is kept.
    QVERIFY(till.click(QStringLiteral("key-menu")));
    QVERIFY(till.click(QStringLiteral("menu-safe-drop")));
    QVERIFY2(till.waitForShown(QStringLiteral("cash-keypad")), qPrintable(pc.output()));
    QVERIFY(keyOnPad(till, QStringLiteral("cash-keypad"), QStringLiteral("42")));
    QVERIFY(till.waitForProperty(QStringLiteral("cash-reference"), "text", QStringLiteral("42")));
    QVERIFY(till.click(QStringLiteral("cash-next")));
    QVERIFY(keyOnPad(till, QStringLiteral("cash-keypad"), QStringLiteral("2000")));
    QVERIFY(till.waitForProperty(QStringLiteral("cash-amount"), "text", QStringLiteral("£20.00")));
    QVERIFY(till.click(QStringLiteral("save-cash-movement")));
    QVERIFY(till.waitForProperty(QStringLiteral("count-check-amount"), "text", QStringLiteral("£20.00")));
    QVERIFY(till.click(QStringLiteral("count-correct")));
    QVERIFY(till.waitForGone(QStringLiteral("cash-keypad")));
    till.screenshot(QStringLiteral("live-day-after-cash"));

    // The X ends Amira's shift: £46.05 counted, the safe drop asked and
    // answered, £26.05 taken to the safe in can 43 and £20.00 left.
    QVERIFY(till.click(QStringLiteral("key-menu")));
    QVERIFY(till.click(QStringLiteral("menu-x-read")));
    QVERIFY2(till.waitForShown(QStringLiteral("x-denom-2000")), qPrintable(pc.output()));
    QVERIFY(till.typeInto(QStringLiteral("x-denom-2000"), QStringLiteral("4000")));
    QVERIFY(till.typeInto(QStringLiteral("x-denom-500"), QStringLiteral("500")));
    QVERIFY(till.typeInto(QStringLiteral("x-denom-100"), QStringLiteral("100")));
    QVERIFY(till.typeInto(QStringLiteral("x-denom-5"), QStringLiteral("5")));
    QVERIFY(till.click(QStringLiteral("x-title")));
    QVERIFY(till.waitForProperty(QStringLiteral("x-counted"), "text", QStringLiteral("£46.05")));
    QVERIFY(till.click(QStringLiteral("x-done-counting")));
    QVERIFY(till.waitForProperty(QStringLiteral("count-check-amount"), "text", QStringLiteral("£46.05")));
    QVERIFY(till.click(QStringLiteral("count-correct")));
    QVERIFY2(till.click(QStringLiteral("close-question-yes")), qPrintable(pc.output()));
    QVERIFY2(till.waitForShown(QStringLiteral("safe-drop-keypad")), qPrintable(pc.output()));
    QVERIFY(till.waitForProperty(QStringLiteral("safe-drop-counted-value"), "text", QStringLiteral("£46.05")));
    QVERIFY(keyOnPad(till, QStringLiteral("safe-drop-keypad"), QStringLiteral("43")));
    QVERIFY(till.click(QStringLiteral("safe-drop-next")));
    QVERIFY(keyOnPad(till, QStringLiteral("safe-drop-keypad"), QStringLiteral("2000")));
    QVERIFY(till.waitForProperty(QStringLiteral("safe-drop-stays-value"), "text", QStringLiteral("£20.00")));
    QVERIFY(till.waitForProperty(QStringLiteral("safe-drop-amount-value"), "text", QStringLiteral("£26.05")));
    till.screenshot(QStringLiteral("live-day-x-safe-drop"));
    QVERIFY(till.click(QStringLiteral("safe-drop-ok")));
    QVERIFY2(till.waitForRoute(QStringLiteral("/login")), qPrintable(till.route() + "\n" + pc.output()));

    // She signs in again and counts the £20.00 she left.
    QVERIFY2(signInAgain(till), qPrintable(pc.diagnosis()));
    QVERIFY2(till.waitForRoute(QStringLiteral("/open-till")), qPrintable(till.route() + "\n" + pc.output()));
    QVERIFY(till.typeInto(QStringLiteral("denom-2000"), QStringLiteral("2000")));
    QVERIFY(till.click(QStringLiteral("open-till-card")));
    QVERIFY(till.waitForProperty(QStringLiteral("float-amount"), "text", QStringLiteral("£20.00")));
    till.screenshot(QStringLiteral("live-day-next-float"));
    QVERIFY(till.click(QStringLiteral("open-till")));
    QVERIFY2(till.waitForRoute(QStringLiteral("/sale")), qPrintable(pc.output()));

    // Sale 3: a milk, a £5 note.
    QVERIFY(till.waitForShown(QStringLiteral("key-cash")));
    QVERIFY2(pc.scan(till, {live::kMilk}, QStringLiteral("£1.35")), qPrintable(pc.diagnosis()));
    QVERIFY(till.click(QStringLiteral("key-note-500")));
    QVERIFY(till.click(QStringLiteral("key-cash")));
    QVERIFY2(till.waitForProperty(QStringLiteral("change-due"), "text", QStringLiteral("£3.65")),
             qPrintable(pc.output()));
    QVERIFY2(till.waitForSaleSaved(), qPrintable(pc.output()));

    // The Reconcile page: the day's money, read from the page.
    QVERIFY(till.click(QStringLiteral("key-menu")));
    QVERIFY(till.click(QStringLiteral("menu-reconcile")));
    QVERIFY2(till.click(QStringLiteral("back-office-Reconcile")), qPrintable(pc.output()));
    const QList<QPair<QString, QString>> totals{{"Sales", "£5.10"},      {"Refunds", "£0.00"},
                                                {"Void sales", "£0.00"}, {"Paid in", "£5.00"},
                                                {"Paid out", "-£1.50"},  {"Safe drops", "-£46.05"}};
    for (const auto& [label, amount] : totals) {
      QVERIFY2(till.waitForProperty(QStringLiteral("reconcile-total-") + label, "text", amount),
               qPrintable(label + QStringLiteral(": ") + till.values("text").join(u'|')));
    }
    till.screenshot(QStringLiteral("live-day-reconcile"));
    QVERIFY(till.click(QStringLiteral("back-office-page-close")));
    QVERIFY(till.waitForGone(QStringLiteral("reconcile-totals")));

    // The Z: this till's X first (£21.35 counted, no safe drop), then the
    // end of the day.
    QVERIFY(till.click(QStringLiteral("key-menu")));
    QVERIFY(till.click(QStringLiteral("menu-z-read")));
    QVERIFY2(till.click(QStringLiteral("checks-run-x")), qPrintable(pc.output()));
    QVERIFY2(till.waitForShown(QStringLiteral("x-denom-2000")), qPrintable(pc.output()));
    QVERIFY(till.typeInto(QStringLiteral("x-denom-2000"), QStringLiteral("2000")));
    QVERIFY(till.typeInto(QStringLiteral("x-denom-100"), QStringLiteral("100")));
    QVERIFY(till.typeInto(QStringLiteral("x-denom-20"), QStringLiteral("20")));
    QVERIFY(till.typeInto(QStringLiteral("x-denom-10"), QStringLiteral("10")));
    QVERIFY(till.typeInto(QStringLiteral("x-denom-5"), QStringLiteral("5")));
    QVERIFY(till.click(QStringLiteral("x-title")));
    QVERIFY(till.waitForProperty(QStringLiteral("x-counted"), "text", QStringLiteral("£21.35")));
    QVERIFY(till.click(QStringLiteral("x-done-counting")));
    QVERIFY(till.waitForProperty(QStringLiteral("count-check-amount"), "text", QStringLiteral("£21.35")));
    QVERIFY(till.click(QStringLiteral("count-correct")));
    QVERIFY2(till.click(QStringLiteral("close-question-no")), qPrintable(pc.output()));
    // With the X's count standing for the drawer, nothing is left to count.
    QVERIFY2(till.waitForProperty(QStringLiteral("checks-next"), "label", QStringLiteral("End of day")),
             qPrintable(pc.output()));
    QVERIFY(till.click(QStringLiteral("checks-next")));
    QVERIFY(till.click(QStringLiteral("close-question-yes")));
    QVERIFY2(till.waitForRoute(QStringLiteral("/login")), qPrintable(till.route() + "\n" + pc.output()));
    QVERIFY(live::waitUntil([&] {
      const Json state = till.syncState();
      return state.value("unsent", -1) == 0 && state.value("rejected", -1) == 0;
    }));
    QVERIFY(pc.kill());

    QVERIFY(matchesGolden(testSourcePath(QStringLiteral("tests/app/golden/live_day_x.txt")),
                          storedReport(pc, QStringLiteral("x"), 0)));
    QVERIFY(matchesGolden(testSourcePath(QStringLiteral("tests/app/golden/live_day_z_x.txt")),
                          storedReport(pc, QStringLiteral("x"), 1)));
    QVERIFY(matchesGolden(testSourcePath(QStringLiteral("tests/app/golden/live_day_z.txt")),
                          storedReport(pc, QStringLiteral("z"), 0)));
  }

 private:
  // Amira signs in again: the till now lists the staff who signed in on it,
  // so she picks her name, and her PIN signs her in as it is keyed.
  static bool signInAgain(TillDriver& till) {
    return till.click(QStringLiteral("staff-select")) && till.click(QStringLiteral("staff-select-u-staff-9")) &&
           till.typeInto(QStringLiteral("auth-PIN"), QStringLiteral("1234"));
  }
};

QTEST_GUILESS_MAIN(TestLiveDay)
#include "tst_live_day.moc"
