// The refund window's rules without its screen: what each line lets come
// back and how, the sale-wide discount on the money, the refund limit and
// its question, voided sales, paging the search, the reasons a refund waits
// for and the words the greyed refund key gives, and a product scanned into
// the receipt search.
#include <QSignalSpy>
#include <QTest>

#include "refund_fixture.h"
#include "refund_sales.h"

using namespace std::chrono_literals;

namespace {

QVariantMap boxOf(const RefundController& refund, const QString& lineKey) {
  for (const QVariant& box : refund.boxes()) {
    if (box.toMap().value("lineKey").toString() == lineKey) return box.toMap();
  }
  return {};
}

struct Window {
  SaleOpsTill till;
  StaffMember approver = demoPerson(kManager);
  FakeRefundTill fake{till, approver};
  TillSettings& settings = fake.shopSettings;
  QList<TillJournalEntry>& journal = fake.journal;
  QList<std::pair<RefundApproval, QString>>& asked = fake.asked;
  std::optional<StaffMember>& answer = fake.answer;
  bool& mayAfterLimit = fake.mayAfterLimit;

  Window() { mayAfterLimit = true; }
  RefundServices services() { return fake.services(); }
};

}  // namespace

class TestRefundWindow : public QObject {
  Q_OBJECT

 private slots:
  void linesCountedWeighedAndTheCashbackCharge() {
    Window w;
    SaleLineRecord charge = counted("fee", "Cashback fee", 1, 50);
    charge.cashbackCharge = true;
    const SaleRecord sale =
        handMade("s1", {charge, counted("tea", "Tea", 3, 250), weighedLine("cheese", 1250, 1200)}, 10);
    RefundController refund(w.services(), w.approver, std::nullopt);
    awaitTask(refund.pickSale(sale));

    // The cashback charge always comes last and cannot come back.
    const QVariantList boxes = refund.boxes();
    QCOMPARE(boxes.last().toMap().value("lineKey").toString(), QStringLiteral("fee"));
    QCOMPARE(boxOf(refund, "fee").value("closedText").toString(), QStringLiteral("Can’t be refunded"));
    QCOMPARE(boxOf(refund, "cheese").value("refundable").toString(), QStringLiteral("Refundable quantity 1.250"));
    QCOMPARE(boxOf(refund, "tea").value("detail").toString(), QStringLiteral("Sold 3 · paid £6.75"));

    // Counted lines step by one within what is left.
    refund.step("tea", -1);
    QCOMPARE(boxOf(refund, "tea").value("count").toString(), QStringLiteral("0"));
    for (int i = 0; i < 5; ++i) refund.step("tea", 1);
    QCOMPARE(boxOf(refund, "tea").value("count").toString(), QStringLiteral("3"));
    QVERIFY(!boxOf(refund, "tea").value("moreEnabled").toBool());
    refund.step("tea", -1);
    refund.step("tea", -1);
    QCOMPARE(boxOf(refund, "tea").value("count").toString(), QStringLiteral("1"));

    // A weighed line comes back whole or not at all, and its count is not keyed.
    refund.step("cheese", 1);
    QCOMPARE(boxOf(refund, "cheese").value("count").toString(), QStringLiteral("1.250"));
    QVERIFY(!boxOf(refund, "cheese").value("countTap").toBool());
    refund.openCount("cheese");
    QVERIFY(!refund.countOpen());
    refund.step("cheese", -1);
    QCOMPARE(boxOf(refund, "cheese").value("count").toString(), QStringLiteral("0"));

    // 10% off the sale: a £2.50 tea gives £2.25, and the cash row says why.
    QCOMPARE(refund.totalPence(), 225);
    const QVariantMap cash = refund.finishRows().first().toMap();
    QCOMPARE(cash.value("key").toString(), QStringLiteral("refund-in-cash"));
    QVERIFY(cash.value("large").toBool());
    QCOMPARE(cash.value("note").toString(), QStringLiteral("After the 10% discount  "));
    QCOMPARE(cash.value("amount").toString(), QStringLiteral("£2.25"));

    // The count keypad keeps within what is left.
    refund.openCount("tea");
    refund.countKey("9");
    QVERIFY(refund.countOver());
    refund.countDone();
    QCOMPARE(boxOf(refund, "tea").value("count").toString(), QStringLiteral("3"));
  }

  void theReasonsARefundWaitsFor() {
    Window w;
    w.till.world.shop->refundReasons.clear();
    ReasonList none{[&w](ShiftListener<QList<CashReason>> onList, ShiftErrorListener onError) {
                      return w.till.shifts.watchReasons(ReasonKind::refund, std::move(onList), std::move(onError));
                    },
                    QStringLiteral("watchRefundReasons")};
    RefundServices services = w.fake.services(none, w.fake);
    const SaleRecord sale = handMade("s1", {counted("a", "A", 1, 100), counted("b", "B", 1, 100)});
    RefundController refund(services, w.approver, std::nullopt);
    awaitTask(refund.pickSale(sale));
    QCOMPARE(toString(refund.reasonFace()), QStringLiteral("typed"));
    refund.step("a", 1);
    refund.step("b", 1);
    QVERIFY(!refund.canConfirm());
    refund.typeReason("a", QStringLiteral("Damaged"));
    refund.typeReason("b", QStringLiteral("   "));
    QVERIFY(!refund.canConfirm());
    refund.typeReason("b", QStringLiteral(" Damaged "));
    QVERIFY(refund.canConfirm());
    awaitTask(refund.refund());
    QCOMPARE(refund.saved()->reason, QStringLiteral("Damaged"));

    // A shop that asks no reason refunds at once, as "No reason".
    w.settings.reasonsRequired.remove(QStringLiteral("refund"));
    const SaleRecord other = handMade("s2", {counted("c", "C", 1, 100)});
    RefundController quick(services, w.approver, std::nullopt);
    awaitTask(quick.pickSale(other));
    quick.step("c", 1);
    QVERIFY(quick.canConfirm());
    awaitTask(quick.refund());
    QCOMPARE(quick.saved()->reason, QStringLiteral("No reason"));
  }

  // A greyed refund key says what it still waits for, and only while it is greyed.
  void aGreyedRefundSaysWhatItWaitsFor_data() {
    QTest::addColumn<QString>("reasons");  // the shop's: chips, typed, loading, or none asked
    QTest::addColumn<bool>("chosen");      // a line is coming back
    QTest::addColumn<bool>("reasoned");    // and has its reason
    QTest::addColumn<QString>("hint");
    QTest::newRow("nothing chosen") << "chips" << false << false << "Choose what comes back first.";
    QTest::newRow("a line without its reason chip")
        << "chips" << true << false << "Pick a reason for each line coming back.";
    QTest::newRow("a line without its typed reason")
        << "typed" << true << false << "Type a reason for each line coming back.";
    QTest::newRow("the reasons not loaded yet")
        << "loading" << true << false << "Waiting for the shop’s refund reasons…";
    QTest::newRow("every line with its reason") << "chips" << true << true << "";
    QTest::newRow("no reason asked") << "none" << true << false << "";
  }
  void aGreyedRefundSaysWhatItWaitsFor() {
    QFETCH(QString, reasons);
    QFETCH(bool, chosen);
    QFETCH(bool, reasoned);
    QFETCH(QString, hint);
    Window w;
    if (reasons == u"none") {
      w.settings.reasonsRequired.remove(QStringLiteral("refund"));
    } else {
      w.settings.reasonsRequired.insert(QStringLiteral("refund"));
    }
    if (reasons == u"typed") w.till.world.shop->refundReasons.clear();
    ReasonList shopReasons{[&w, reasons](ShiftListener<QList<CashReason>> onList, ShiftErrorListener onError) {
                             if (reasons == u"loading") return std::unique_ptr<ShiftWatch>();
                             return w.till.shifts.watchReasons(ReasonKind::refund, std::move(onList),
                                                               std::move(onError));
                           },
                           QStringLiteral("watchRefundReasons")};
    RefundController refund(w.fake.services(shopReasons, w.fake), w.approver, std::nullopt);
    awaitTask(refund.pickSale(handMade("s1", {counted("tea", "Tea", 2, 250)})));
    if (chosen) refund.step("tea", 1);
    if (reasoned) refund.chooseReason("tea", w.till.world.shop->refundReasons.first().id);
    QCOMPARE(refund.confirmHint(), hint);
    QCOMPARE(refund.canConfirm(), hint.isEmpty());
  }

  void aVoidedSaleAndTheRefundLimit() {
    Window w;
    SaleRecord voided = handMade("v", {counted("a", "A", 1, 100)});
    voided.voided = true;
    RefundController refund(w.services(), w.approver, std::nullopt);
    awaitTask(refund.pickSale(voided));
    QCOMPARE(refund.error(), RefundController::kVoided);
    QCOMPARE(toString(refund.face()), QStringLiteral("choose"));

    // A sale as old as the limit opens without a question.
    w.settings.refundDays = 1;
    const Instant now = tillNow();
    RefundController onTheDay(w.services(), w.approver, std::nullopt);
    awaitTask(onTheDay.pickSale(handMade("d1", {counted("a", "A", 1, 100)}, 0, now - 24h)));
    QCOMPARE(toString(onTheDay.face()), QStringLiteral("sale"));

    // Older: a person who may refund after the limit is asked, and "No" is journalled.
    const SaleRecord old = handMade("d3", {counted("a", "A", 1, 100)}, 0, now - 72h);
    RefundController asking(w.services(), w.approver, std::nullopt);
    auto picking = asking.pickSale(old);
    QTRY_COMPARE(asking.limitMessage(),
                 QStringLiteral("Your shop refunds sales up to 1 day old. This sale is 3 days old."));
    asking.answerLimit(false);
    awaitTask(picking);
    QCOMPARE(toString(asking.face()), QStringLiteral("choose"));
    QCOMPARE(w.journal.size(), 1);
    QCOMPARE(w.journal.first().approvedBy, std::optional<QString>());
    QCOMPARE(w.journal.first().saleId, std::optional<QString>(QStringLiteral("d3")));

    // Someone else must approve for a person who may not; nobody does.
    w.mayAfterLimit = false;
    RefundController approving(w.services(), w.approver, std::nullopt);
    awaitTask(approving.pickSale(old));
    QCOMPARE(toString(approving.face()), QStringLiteral("choose"));
    QCOMPARE(w.asked.size(), 1);
    QCOMPARE(w.asked.first().first, RefundApproval::afterLimit);
    w.answer = demoPerson(kOwner);
    awaitTask(approving.pickSale(old));
    QCOMPARE(toString(approving.face()), QStringLiteral("sale"));
  }

  void twentySalesOfferMore() {
    Window w;
    for (int i = 0; i < 21; ++i) {
      w.till.world.shop->sales << handMade(qPrintable(QString::number(100 + i)), {counted("a", "A", 1, 100)});
    }
    RefundController refund(w.services(), w.approver, std::nullopt);
    awaitTask(refund.chooseSubmit(QStringLiteral("1-1")));
    QCOMPARE(refund.saleRows().size(), 20);
    QVERIFY(refund.showMore());
    refund.more();
    QTRY_COMPARE(refund.saleRows().size(), 21);
    QVERIFY(!refund.showMore());
  }

  // Keys in the search boxes go through the scan reader: a scanner's burst is
  // submitted from the box it came into, typing reaches the box as typed.
  void keysInTheSearchBoxesAreReadForScans() {
    Window w;
    Product tea = item(QStringLiteral("tea"), 250);
    tea.barcode = QStringLiteral("5000000000011");
    w.till.world.stock(tea);
    w.till.world.shop->sales << handMade("101", {counted("a", "A", 1, 100)});
    RefundController refund(w.services(), w.approver, std::nullopt);
    QSignalSpy typed(&refund, &RefundController::typedInto);
    QSignalSpy scanned(&refund, &RefundController::scannedInto);
    const auto feed = [&](const QString& box, const QString& keys, std::chrono::milliseconds gap) {
      QList<bool> taken;
      for (const QChar key : keys) {
        taken << refund.keyDown(box, QString(key), false);
        w.till.clock.advance(gap);
      }
      return taken;
    };

    // Typed slowly, each key is held a moment and then given to the box as typed.
    feed(QStringLiteral("receipt"), QStringLiteral("1-1"), 300ms);
    QCOMPARE(typed.size(), 3);
    QCOMPARE(typed[1], (QVariantList{"receipt", "-"}));
    QVERIFY(scanned.isEmpty());

    // Two quick keys and Enter are typing too: the keys go first, then the Enter reaches the box.
    feed(QStringLiteral("receipt"), QStringLiteral("10"), 5ms);
    QVERIFY(!refund.keyDown(QStringLiteral("receipt"), QString(), true));
    QCOMPARE(typed.last(), (QVariantList{"receipt", "10"}));
    QVERIFY(scanned.isEmpty());

    // A scanner's burst of a product code into the receipt box switches to a refund
    // without a receipt; a second burst into the product box is submitted from there.
    feed(QStringLiteral("receipt"), *tea.barcode, 2ms);
    QVERIFY(refund.keyDown(QStringLiteral("receipt"), QString(), true));
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(scanned[0], (QVariantList{"receipt", *tea.barcode}));
    QTRY_COMPARE(toString(refund.face()), QStringLiteral("noReceipt"));
    QCOMPARE(boxOf(refund, "tea").value("count").toString(), QStringLiteral("1"));
    w.till.clock.advance(1s);
    feed(QStringLiteral("product"), *tea.barcode, 2ms);
    QVERIFY(refund.keyDown(QStringLiteral("product"), QString(), true));
    QCOMPARE(scanned.last(), (QVariantList{"product", *tea.barcode}));
    QTRY_COMPARE(boxOf(refund, "tea").value("count").toString(), QStringLiteral("2"));
  }

  // Typing the scan reader held back goes to the box it was typed into: the
  // window names that box, and the box's text then drives that box's search
  // only (the product list follows the product box, never the receipt box).
  void typingGoesBackToTheBoxItWasTypedInto_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("productsListed");
    QTest::newRow("receipt search") << QStringLiteral("receipt") << false;
    QTest::newRow("product search") << QStringLiteral("product") << true;
  }
  void typingGoesBackToTheBoxItWasTypedInto() {
    QFETCH(QString, box);
    QFETCH(bool, productsListed);
    Window w;
    Product tea = item(QStringLiteral("tea"), 250);
    tea.name = QStringLiteral("Tea bags");
    tea.barcode = QStringLiteral("5000000000011");
    w.till.world.stock(tea);
    RefundController refund(w.services(), w.approver, std::nullopt);
    awaitTask(refund.chooseSubmit(*tea.barcode));
    QCOMPARE(toString(refund.face()), QStringLiteral("noReceipt"));
    QSignalSpy moved(&refund, &RefundController::keyBoxChanged);
    QSignalSpy typed(&refund, &RefundController::typedInto);

    // Held a moment by the reader, then released as typed.
    QVERIFY(refund.keyDown(box, QStringLiteral("t"), false));
    w.till.clock.advance(300ms);
    QTRY_COMPARE(typed.size(), 1);
    QCOMPARE(toString(refund.keyBox()), box);
    QCOMPARE(moved.size(), box == QLatin1String("product") ? 1 : 0);
    refund.keyBoxEdited(QStringLiteral("Tea"));
    w.till.clock.advance(NoReceiptSearch::kPause);
    QTRY_COMPARE(refund.productListShown(), productsListed);
    if (productsListed) QTRY_COMPARE(refund.productRows().size(), 1);
  }

  void aProductScannedIntoTheReceiptSearch() {
    Window w;
    Product tea = item(QStringLiteral("tea"), 250);
    tea.barcode = QStringLiteral("5000000000011");
    w.till.world.stock(tea);
    Product unpriced = item(QStringLiteral("free"), 0);
    unpriced.name = QStringLiteral("Free sample");
    unpriced.pricePence.reset();
    unpriced.barcode = QStringLiteral("5000000000028");
    w.till.world.stock(unpriced);

    RefundController refund(w.services(), w.approver, std::nullopt);
    awaitTask(refund.chooseSubmit(*tea.barcode));
    QCOMPARE(toString(refund.face()), QStringLiteral("noReceipt"));
    QCOMPARE(boxOf(refund, "tea").value("count").toString(), QStringLiteral("1"));
    QCOMPARE(boxOf(refund, "tea").value("detail").toString(), QStringLiteral("Today’s price £2.50 each"));
    // The scanner's double read is dropped; a second scan a moment later counts.
    awaitTask(refund.productSubmit(*tea.barcode));
    QCOMPARE(boxOf(refund, "tea").value("count").toString(), QStringLiteral("1"));
    w.till.clock.advance(1s);
    awaitTask(refund.productSubmit(*tea.barcode));
    QCOMPARE(boxOf(refund, "tea").value("count").toString(), QStringLiteral("2"));
    awaitTask(refund.productSubmit(*unpriced.barcode));
    QCOMPARE(refund.error(), QStringLiteral("Free sample has no price here. Refund it from its receipt."));
    QCOMPARE(refund.boxes().size(), 1);
    // Less on the last one takes the line away.
    refund.step("tea", -1);
    refund.step("tea", -1);
    QVERIFY(refund.boxes().isEmpty());

    // A shop without refunds without a receipt searches sales for the code.
    w.settings.noReceiptRefund = false;
    RefundController strict(w.services(), w.approver, std::nullopt);
    awaitTask(strict.chooseSubmit(*tea.barcode));
    QCOMPARE(toString(strict.face()), QStringLiteral("choose"));
    QCOMPARE(toString(strict.searchState()), QStringLiteral("empty"));
  }
};

QTEST_MAIN(TestRefundWindow)
#include "tst_refund_window.moc"
