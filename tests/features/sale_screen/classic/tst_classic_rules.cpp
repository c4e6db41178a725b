// The orvik looks' decisions, case by case: which items they draw their own
// way, how their action keys light and act, the saving note under a line,
// the lines table's rows, the totals block's figures, the amount keyed for a
// pay key and the quick keys' entries.
#include <QTest>

#include "features/sale_screen/domain/classic/counter_keys.h"
#include "features/sale_screen/domain/classic/orvik_items.h"
#include "features/sale_screen/domain/classic/orvik_lines.h"
#include "features/sale_screen/domain/classic/orvik_totals.h"
#include "keelson/format/money.h"

// Checks the orvik looks' decision functions as plain calls, with no screen drawn. Small builders
// make an item, line, offer, tender, finished sale or basket with just the fields a case needs,
// and the tests change copies of them. Qt Test runs a slot ending in _data first to fill a table,
// then its partner once per row, with QFETCH reading the columns by name. Custom types travel
// through that table as QVariant values, which is why they are declared as metatypes here.
Q_DECLARE_METATYPE(OrvikItemInputs)
Q_DECLARE_METATYPE(LayoutItem)
Q_DECLARE_METATYPE(OrvikView)
Q_DECLARE_METATYPE(BasketLine)
Q_DECLARE_METATYPE(OrvikTotalsInputs)
Q_DECLARE_METATYPE(OrvikTotalsFigures)
Q_DECLARE_METATYPE(CounterAmount)

namespace {

// The id is x each time, so the names expected below, such as key-x and quick-keys-x, show the
// prefix put before an item's id.
LayoutItem itemOf(ItemKind kind, std::optional<TillAction> action = std::nullopt,
                  std::optional<TenderKind> tender = std::nullopt, int count = 0) {
  LayoutItem item;
  item.id = QStringLiteral("x");
  item.kind = kind;
  item.action = action;
  item.tender = tender;
  item.count = count;
  return item;
}

BasketLine lineOf(std::int64_t unitPence, int quantity = 1) {
  BasketLine line;
  line.id = QStringLiteral("l1");
  line.product.id = QStringLiteral("p1");
  line.product.name = QStringLiteral("Ready salted crisps");
  line.unitPricePence = unitPence;
  line.quantity = quantity;
  return line;
}

LinePromotion offer(const QString& label, std::int64_t saving) {
  LinePromotion promotion;
  promotion.promotionId = QStringLiteral("promo");
  promotion.name = label;
  promotion.label = label;
  promotion.savingPence = saving;
  return promotion;
}

Tender cashTender(std::int64_t amount, std::int64_t handed) { return Tender::cash(amount, handed); }

Tender cardTender(std::int64_t amount) {
  Tender tender;
  tender.method = PaymentMethod::card;
  tender.amountPence = amount;
  return tender;
}

// Change is handed less total, so 2000 handed for 1200 records 800 back. The lines carry an id and
// nothing else, which is enough where they are merely counted.
CompletedSale soldFor(std::int64_t total, std::int64_t handed, int lines) {
  CompletedSale sale;
  sale.record.totalPence = total;
  PaymentRecord payment;
  payment.amountPence = total;
  payment.tenderedPence = handed;
  payment.changePence = handed - total;
  sale.record.payments = {payment};
  for (int i = 0; i < lines; ++i) {
    SaleLineRecord line;
    line.id = QString::number(i);
    sale.record.lines << line;
  }
  return sale;
}

BasketPtr basketOf(QList<BasketLine> lines, std::optional<QString> selected = std::nullopt) {
  BasketLines ptrs;
  // Each line is copied into a shared constant, so a later change to the test's own line does not
  // reach a basket already built.
  for (const BasketLine& line : lines) ptrs.push_back(std::make_shared<const BasketLine>(line));
  Basket::Changes changes;
  changes.lines = ptrs;
  changes.selectedLineId = selected;
  return Basket::empty()->copyWith(changes);
}

}  // namespace

class TestClassicRules : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function and again before each data row, so no row
  // inherits a currency from the one before.
  void init() { resetCurrencyForTests(); }

  // The name is part of the decision: many drawn items are called key- plus their id, department
  // and quick keys have prefixes of their own, and search, the sale lines and items answered with
  // none have an empty name.
  void theOrvikLooksDrawTheirOwnKinds_data() {
    QTest::addColumn<LayoutItem>("item");
    QTest::addColumn<OrvikItemInputs>("inputs");
    QTest::addColumn<OrvikView>("view");
    QTest::addColumn<QString>("name");
    const OrvikItemInputs plain;
    OrvikItemInputs wastage;
    wastage.wastage = true;
    OrvikItemInputs withPage;
    withPage.quickKeyPage = true;
    OrvikItemInputs refundOff;
    refundOff.actionsOff = {QStringLiteral("refund"), QStringLiteral("no-sale")};
    // Starts from inputs that already list refund as switched off, so its row shows which setting
    // wins: with refundsOff set the key is still drawn. The action key cases then show it unlit
    // and inactive.
    OrvikItemInputs refundsSwitchedOff = refundOff;
    refundsSwitchedOff.refundsOff = true;

    QTest::newRow("search") << itemOf(ItemKind::search) << plain << OrvikView::search << "";
    QTest::newRow("sale") << itemOf(ItemKind::sale) << plain << OrvikView::saleLines << "";
    QTest::newRow("totals") << itemOf(ItemKind::totals) << plain << OrvikView::totals << "key-x";
    QTest::newRow("status line") << itemOf(ItemKind::statusLine) << plain << OrvikView::statusLine << "key-x";
    QTest::newRow("keypad") << itemOf(ItemKind::keypad) << plain << OrvikView::keypad << "key-x";
    QTest::newRow("departments") << itemOf(ItemKind::departmentKeys) << plain << OrvikView::departmentKeys
                                 << "department-keys-x";
    QTest::newRow("quick keys with a page")
        << itemOf(ItemKind::quickKeys) << withPage << OrvikView::quickKeys << "quick-keys-x";
    QTest::newRow("quick keys without a page") << itemOf(ItemKind::quickKeys) << plain << OrvikView::none << "";
    QTest::newRow("single product") << itemOf(ItemKind::products, {}, {}, 1) << plain << OrvikView::productKey
                                    << "key-x";
    QTest::newRow("product grid") << itemOf(ItemKind::products, {}, {}, 20) << plain << OrvikView::none << "";
    QTest::newRow("cash") << itemOf(ItemKind::tender, {}, TenderKind::cash) << plain << OrvikView::payKey << "key-x";
    // Recording wastage turns the cash key, or a tender item that names no kind, into the wastage
    // key with a fixed name instead of one built from the id. A card key stays a pay key.
    QTest::newRow("cash in wastage") << itemOf(ItemKind::tender, {}, TenderKind::cash) << wastage
                                     << OrvikView::recordWastage << "record-wastage";
    QTest::newRow("tender without kind in wastage")
        << itemOf(ItemKind::tender) << wastage << OrvikView::recordWastage << "record-wastage";
    QTest::newRow("card in wastage") << itemOf(ItemKind::tender, {}, TenderKind::card) << wastage << OrvikView::payKey
                                     << "key-x";
    QTest::newRow("note") << itemOf(ItemKind::cashNote) << plain << OrvikView::noteKey << "key-x";
    QTest::newRow("action") << itemOf(ItemKind::action, TillAction::voidLine) << plain << OrvikView::actionKey
                            << "key-x";
    QTest::newRow("action switched off") << itemOf(ItemKind::action, TillAction::noSale) << refundOff << OrvikView::none
                                         << "";
    QTest::newRow("refund switched off") << itemOf(ItemKind::action, TillAction::refund) << refundOff << OrvikView::none
                                         << "";
    QTest::newRow("refund while the shop has refunds off")
        << itemOf(ItemKind::action, TillAction::refund) << refundsSwitchedOff << OrvikView::actionKey << "key-x";
    QTest::newRow("clock") << itemOf(ItemKind::clock) << plain << OrvikView::none << "";
    QTest::newRow("customer") << itemOf(ItemKind::customer) << plain << OrvikView::none << "";
    QTest::newRow("payment") << itemOf(ItemKind::payment) << plain << OrvikView::none << "";
  }
  void theOrvikLooksDrawTheirOwnKinds() {
    QFETCH(LayoutItem, item);
    QFETCH(OrvikItemInputs, inputs);
    QFETCH(OrvikView, view);
    QFETCH(QString, name);
    const OrvikItemChoice choice = orvikItemFor(item, inputs);
    QCOMPARE(toText(choice.view), toText(view));
    QCOMPARE(choice.name, name);
  }

  // Lit and active are separate answers: a key may look unlit and still act, or look lit and do
  // nothing. The action is carried as an int and cast back in the test, so TillAction needs no
  // metatype here.
  void actionKeysLightAndAct_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("refundsOff");
    QTest::addColumn<bool>("lineChosen");
    QTest::addColumn<bool>("wastage");
    QTest::addColumn<bool>("lit");
    QTest::addColumn<bool>("active");
    // Five bools follow the action, and swapping two of them still compiles. In order they are
    // refunds off, line chosen, wastage, then the expected lit and active.
    const auto row = [](const char* name, TillAction action, bool refundsOff, bool chosen, bool wastage, bool lit,
                        bool active) {
      QTest::newRow(name) << int(action) << refundsOff << chosen << wastage << lit << active;
    };
    row("void line, nothing chosen: unlit but acts", TillAction::voidLine, false, false, false, false, true);
    row("void line, a line chosen", TillAction::voidLine, false, true, false, true, true);
    row("discount, nothing chosen", TillAction::lineDiscount, false, false, false, false, true);
    row("park", TillAction::park, false, false, false, true, true);
    // A line is chosen here, so it is refundsOff alone that leaves the key unlit and inactive.
    row("refund with refunds off", TillAction::refund, true, true, false, false, false);
    row("refund with refunds on", TillAction::refund, false, false, false, true, true);
    row("void line in wastage", TillAction::voidLine, false, true, true, true, true);
    // Wastage stops park and no sale from acting but leaves them lit, while void line still works
    // on the chosen line.
    row("park in wastage", TillAction::park, false, false, true, true, false);
    row("no sale in wastage", TillAction::noSale, false, false, true, true, false);
  }
  void actionKeysLightAndAct() {
    QFETCH(int, action);
    QFETCH(bool, refundsOff);
    QFETCH(bool, lineChosen);
    QFETCH(bool, wastage);
    QFETCH(bool, lit);
    QFETCH(bool, active);
    const OrvikActionKeyState state =
        orvikActionKeyState(static_cast<TillAction>(action), refundsOff, lineChosen, wastage);
    QCOMPARE(state.lit, lit);
    QCOMPARE(state.active, active);
  }

  // The note joins its parts with a middle dot: what gave the saving, the sum saved, and the
  // reason if a reduced line has one. It is empty for a voided line and where no saving was
  // earned.
  void aSavingNoteSaysWhatTheLineSaves_data() {
    QTest::addColumn<BasketLine>("line");
    QTest::addColumn<QString>("note");
    QTest::newRow("plain") << lineOf(90) << "";
    BasketLine multibuy = lineOf(90, 2);
    // Two at 90p come to 180p, and the offer takes that to 150p, hence the saving of 30p.
    multibuy.promotion = offer(QStringLiteral("2 for £1.50"), 30);
    QTest::newRow("promoted") << multibuy << "2 for £1.50 · Save £0.30";
    BasketLine two = multibuy;
    two.others = {offer(QStringLiteral("Meal deal"), 20)};
    QTest::newRow("two promotions") << two << "2 for £1.50, Meal deal · Save £0.50";
    BasketLine voided = multibuy;
    voided.voided = true;
    QTest::newRow("voided") << voided << "";
    BasketLine hint = lineOf(90);
    // The label is there but the saving is 0, and the saving decides whether there is a note.
    hint.promotion = offer(QStringLiteral("2 for £1.50"), 0);
    QTest::newRow("an offer not yet reached") << hint << "";
    BasketLine reduced = lineOf(200);
    reduced.reductionId = QStringLiteral("r1");
    reduced.discountPricePence = 150;
    QTest::newRow("reduced") << reduced << "Reduced · Save £0.50";
    BasketLine reason = reduced;
    reason.discountReason = QStringLiteral("Damaged");
    QTest::newRow("reduced with a reason") << reason << "Reduced · Save £0.50 · Damaged";
    // The same 50p off as the reduced line, but without a reductionId, so neither the saving nor
    // the reason is noted.
    BasketLine cashier = lineOf(200);
    cashier.discountPricePence = 150;
    cashier.discountReason = QStringLiteral("Price match");
    QTest::newRow("a cashier's price alone") << cashier << "";
  }
  void aSavingNoteSaysWhatTheLineSaves() {
    QFETCH(BasketLine, line);
    QFETCH(QString, note);
    QCOMPARE(savingNote(line), note);
  }

  void lineRowsShowWeightsPacksAndSteppers() {
    BasketLine loose = lineOf(110);
    loose.id = QStringLiteral("loose");
    loose.product.name = QStringLiteral("Loose potatoes");
    loose.product.saleUnit = SaleUnit::kg;
    loose.quantityMilli = 1235;
    BasketLine packs = lineOf(0);
    packs.id = QStringLiteral("packs");
    packs.product.name = QStringLiteral("Cheddar");
    packs.product.saleUnit = SaleUnit::kg;
    // Weight and label price cover the three packs together: 750 / 3 gives 250 g and £2.50 a pack
    // in the row, while the total stays £7.50. The unit price is 0, so the row's price has to come
    // from the label.
    packs.quantityMilli = 750;
    packs.scannedCode = QStringLiteral("2100001002509");
    packs.packs = 3;
    packs.labelPricePence = 750;
    BasketLine one = lineOf(90);
    one.id = QStringLiteral("one");
    BasketLine two = lineOf(90, 2);
    two.id = QStringLiteral("two");
    const QList<OrvikLineRowFacts> rows = orvikLineRows(*basketOf({loose, packs, one, two}, "two"), {});
    QCOMPARE(rows.size(), 4);

    QCOMPARE(rows[0].quantity, "");
    QCOMPARE(rows[0].name, "Loose potatoes  " + formatQuantity(SaleUnit::kg, 1235));
    QCOMPARE(rows[0].price, "£1.10");
    // 1.235 kg at 110p is 135.85p. Taking the expected figure from grossPence() checks that row
    // and line agree, without fixing how that is rounded.
    QCOMPARE(rows[0].total, formatPence(loose.grossPence()));
    QVERIFY(!rows[0].steppable);

    QCOMPARE(rows[1].quantity, "3");
    QCOMPARE(rows[1].name, "Cheddar  " + formatQuantity(SaleUnit::kg, 250));
    QCOMPARE(rows[1].price, "£2.50");
    QCOMPARE(rows[1].total, "£7.50");
    QVERIFY(rows[1].odd);

    QVERIFY(rows[2].steppable);
    QVERIFY(!rows[2].canFewer);
    QVERIFY(rows[3].canFewer);
    QVERIFY(rows[3].selected);

    OrvikLineInputs cashChosen;
    cashChosen.cashLineSelected = true;
    // The basket still has line two selected, but a selected cash line takes the highlight from
    // it.
    QVERIFY(!orvikLineRows(*basketOf({one, two}, "two"), cashChosen)[1].selected);

    // While wastage is recorded a line asks for its reason in red, then shows it.
    two.wasteReason = QStringLiteral("Out of date");
    OrvikLineInputs wastage;
    wastage.wastage = true;
    // Built after the waste reason is set, because basketOf copies its lines.
    const QList<OrvikLineRowFacts> wasted = orvikLineRows(*basketOf({one, two}), wastage);
    QCOMPARE(wasted[0].note, "Choose a reason");
    QCOMPARE(wasted[0].noteColour->red(), 0xC6);
    QCOMPARE(wasted[1].note, "Out of date");
    QVERIFY(!wasted[0].steppable);
  }

  // Figures are listed as total, change, items, tendered and left. Left is set only when part of
  // the total has been tendered, so it is also empty while goods are due and nothing has been
  // tendered yet.
  void theTotalsFollowTheSaleAndItsPayment_data() {
    QTest::addColumn<OrvikTotalsInputs>("inputs");
    QTest::addColumn<OrvikTotalsFigures>("figures");

    QTest::newRow("nothing at all") << OrvikTotalsInputs{} << OrvikTotalsFigures{0, 0, 0, 0, std::nullopt};

    OrvikTotalsInputs ten;
    ten.goodsPence = 1000;
    ten.itemCount = 2;
    ten.basketEmpty = false;
    OrvikTotalsInputs partKeyed = ten;
    // The keyed amount already counts as tendered: 1000 − 400 leaves 600. With 12.00 keyed it is
    // 1200 − 1000 = 200 change and nothing left.
    partKeyed.payment.tendered = QStringLiteral("4.00");
    QTest::newRow("£4 keyed of £10") << partKeyed << OrvikTotalsFigures{1000, 0, 2, 400, 600};
    OrvikTotalsInputs overKeyed = ten;
    overKeyed.payment.tendered = QStringLiteral("12.00");
    QTest::newRow("£12 keyed of £10") << overKeyed << OrvikTotalsFigures{1000, 200, 2, 1200, std::nullopt};

    OrvikTotalsInputs twelve = ten;
    twelve.goodsPence = 1200;
    OrvikTotalsInputs card = twelve;
    card.payment.tenders = {cardTender(500)};
    QTest::newRow("£5 card of £12") << card << OrvikTotalsFigures{1200, 0, 2, 500, 700};
    OrvikTotalsInputs cash = twelve;
    cash.payment.tenders = {cashTender(500, 500)};
    QTest::newRow("£5 cash of £12") << cash << OrvikTotalsFigures{1200, 0, 2, 500, 700};

    OrvikTotalsInputs after;
    // A finished sale supplies the figures while there are no goods: 2000 handed less 1200 gives
    // 800 change, and its three recorded lines are the items.
    after.payment.done = soldFor(1200, 2000, 3);
    QTest::newRow("after a £12 sale paid with £20") << after << OrvikTotalsFigures{1200, 800, 3, 2000, std::nullopt};
    OrvikTotalsInputs ended;
    ended.endedOnShow = soldFor(1200, 2000, 3);
    QTest::newRow("the ended sale on show") << ended << OrvikTotalsFigures{1200, 800, 3, 2000, std::nullopt};
    // Once the new basket has goods the ended sale no longer counts, so its 800 change and 2000
    // tendered drop out.
    OrvikTotalsInputs nextSale = ten;
    nextSale.endedOnShow = soldFor(1200, 2000, 3);
    QTest::newRow("the next sale's first line") << nextSale << OrvikTotalsFigures{1000, 0, 2, 0, std::nullopt};

    OrvikTotalsInputs winnings = ten;
    CashLine paidOut;
    paidOut.type = CashMovementType::paidOut;
    paidOut.amountPence = 1500;
    winnings.firstCashLine = paidOut;
    // Of the 1500 won, 1000 pays for the goods and shows as tendered, and the other 500 is change.
    // The item count stays at the 2 goods, without the cash line.
    winnings.winnings = 1500;
    winnings.winningsCredit = 1000;
    QTest::newRow("£15 winnings beside £10") << winnings << OrvikTotalsFigures{1000, 500, 2, 1000, std::nullopt};

    // With no goods, the cash line is the one item. Money paid out shows as change on a total of
    // 0; money paid in is the total itself.
    OrvikTotalsInputs paidOutAlone;
    CashLine twenty = paidOut;
    twenty.amountPence = 2000;
    paidOutAlone.firstCashLine = twenty;
    QTest::newRow("a £20 paid out alone") << paidOutAlone << OrvikTotalsFigures{0, 2000, 1, 0, std::nullopt};
    OrvikTotalsInputs paidIn;
    CashLine in = twenty;
    in.type = CashMovementType::paidIn;
    paidIn.firstCashLine = in;
    QTest::newRow("a £20 paid in") << paidIn << OrvikTotalsFigures{2000, 0, 1, 0, std::nullopt};
  }
  void theTotalsFollowTheSaleAndItsPayment() {
    QFETCH(OrvikTotalsInputs, inputs);
    QFETCH(OrvikTotalsFigures, figures);
    const OrvikTotalsFigures got = orvikTotals(inputs);
    QCOMPARE(got.totalPence, figures.totalPence);
    QCOMPARE(got.changePence, figures.changePence);
    QCOMPARE(got.items, figures.items);
    QCOMPARE(got.tenderedPence, figures.tenderedPence);
    QCOMPARE(got.leftPence, figures.leftPence);
  }

  // Cash can be taken back off, a card payment cannot. Rows are keyed by their place in the tender
  // list, and the voucher row is worded with voucherName.
  void paidRowsOfferRemoveOnlyWhereTheyMay() {
    OrvikPaidInputs in;
    in.payment.tenders = {cashTender(500, 500), cardTender(300), Tender::byVoucher(200)};
    in.voucherName = QStringLiteral("Gift card");
    QList<OrvikPaidRowFacts> rows = orvikPaidRows(in);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].key, "orvik-paid-0");
    QCOMPARE(rows[0].words, "Cash paid");
    QCOMPARE(rows[0].amount, "£5.00");
    QVERIFY(rows[0].removable);
    QCOMPARE(rows[1].words, "Card paid");
    QVERIFY(!rows[1].removable);
    QCOMPARE(rows[2].words, "Gift card paid");
    // Saving withdraws the offer to remove but keeps the rows; an open payment window hides the
    // rows altogether. Saving is put back to false first, so the empty list is due to the window
    // alone.
    in.payment.saving = true;
    QVERIFY(!orvikPaidRows(in)[0].removable);
    in.payment.saving = false;
    in.paymentWindowOpen = true;
    QVERIFY(orvikPaidRows(in).isEmpty());
  }

  // Without a point the digits are pence, so 250 is £2.50; with a point they are pounds, so 2.5 is
  // the same 250p. Three decimals are unreadable rather than rounded, and blanks count as nothing
  // keyed.
  void anAmountKeyedForAPayKey_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<CounterAmount>("amount");
    using Kind = CounterAmount::Kind;
    QTest::newRow("nothing") << "  " << CounterAmount{Kind::none, 0};
    QTest::newRow("digits carry pence") << "250" << CounterAmount{Kind::amount, 250};
    QTest::newRow("a point") << "2.5" << CounterAmount{Kind::amount, 250};
    QTest::newRow("three decimals") << "2.505" << CounterAmount{Kind::unreadable, 0};
    QTest::newRow("words") << "milk" << CounterAmount{Kind::unreadable, 0};
    QTest::newRow("the most") << "999999" << CounterAmount{Kind::amount, 999999};
    // 999999p is accepted and a penny more is refused. The answer keeps the amount read, 1000000p,
    // where unreadable text gives 0.
    QTest::newRow("above the most") << "10000.00" << CounterAmount{Kind::tooLarge, 1000000};
  }
  void anAmountKeyedForAPayKey() {
    QFETCH(QString, box);
    QFETCH(CounterAmount, amount);
    const CounterAmount got = counterAmount(box);
    QCOMPARE(int(got.kind), int(amount.kind));
    QCOMPARE(got.pence, amount.pence);
    QCOMPARE(counterDigits(1234), QStringList({"1", "2", "3", "4"}));
    QCOMPARE(counterTooLargeText(), "The most you can key is £9,999.99.");
  }

  // One set of inputs is changed step by step, so the checks depend on the lines before them.
  // Cashback and the card in progress are cleared before the next state is tried, otherwise a
  // refusal could come from the earlier one.
  void payKeysWaitForSomethingToPay() {
    PayKeysInputs in;
    in.cardPossible = true;
    // A paid in alone: only cash completes it.
    QVERIFY(orvikPayKeyActive(TenderKind::cash, in, true));
    QVERIFY(!orvikPayKeyActive(TenderKind::card, in, true));
    QVERIFY(!orvikPayKeyActive(TenderKind::voucher, in, true));
    in.basketEmpty = false;
    QVERIFY(orvikPayKeyActive(TenderKind::voucher, in, false));
    // Pending cashback leaves only the card.
    in.state.cashbackPence = 2000;
    QVERIFY(!orvikPayKeyActive(TenderKind::cash, in, false));
    QVERIFY(orvikPayKeyActive(TenderKind::card, in, false));
    QVERIFY(!orvikNoteKeyActive(in));
    in.state.cashbackPence = 0;
    in.state.cardInProgress = true;
    QCOMPARE(orvikPayKeyWords(TenderKind::card, in), "Waiting…");
    QVERIFY(!orvikPayKeyActive(TenderKind::card, in, false));
    in.state.cardInProgress = false;
    in.wastage = true;
    QVERIFY(!orvikPayKeyActive(TenderKind::cash, in, false));
    QCOMPARE(orvikPayKeyWords(TenderKind::voucher, in), "Voucher");
  }

  void quickKeysBecomeEntries() {
    QuickKeyTile blank{QuickKey::blank()};
    QuickKeyTile cashback{QuickKey::cashback()};
    QuickKeyTile paidOut{QuickKey{QuickKeyKind::action, QStringLiteral("paid-out"), QStringLiteral("lottery")}};
    Department news;
    news.id = QStringLiteral("news");
    news.name = QStringLiteral("News & magazines");
    news.colour = QStringLiteral("#7B1FA2");
    QuickKeyTile department{QuickKey{QuickKeyKind::department, news.id}, std::nullopt, news};
    Product cola;
    cola.id = QStringLiteral("p6");
    cola.name = QStringLiteral("Cola");
    QuickKeyTile product{QuickKey{QuickKeyKind::product, cola.id, {}, QStringLiteral("Coke")}, cola};
    // No product came with this tile, so it is left out instead of becoming an empty key.
    QuickKeyTile gone{QuickKey{QuickKeyKind::product, QStringLiteral("p99")}};

    QList<CounterQuickKey> keys = counterQuickKeys({blank, cashback, paidOut, department, gone, product}, 0);
    // Six tiles give five entries: a blank keeps its place and does nothing, the missing product
    // is dropped, and so the cola moves up from index 5 to 4.
    QCOMPARE(keys.size(), 5);
    QCOMPARE(int(keys[0].does), int(CounterQuickKey::Does::nothing));
    QCOMPARE(keys[1].key, "quick-cashback");
    QCOMPARE(keys[1].label, "Cashback");
    QCOMPARE(keys[1].colours->fill.isValid(), true);
    QCOMPARE(keys[2].key, "quick-action-paid-out-lottery");
    QCOMPARE(keys[2].label, "Paid out");
    QCOMPARE(keys[3].key, "quick-department-news");
    QCOMPARE(keys[3].label, "News & magazines");
    QVERIFY(keys[3].colours.has_value());
    QCOMPARE(keys[4].key, "product-p6");
    QCOMPARE(keys[4].label, "Coke");
    QVERIFY(!keys[4].colours.has_value());
    // The second argument is the pending cashback in pence; at 0 the label is the bare word.
    QCOMPARE(counterQuickKeys({cashback}, 1500)[0].label, "Cashback £15.00");
  }
};

QTEST_GUILESS_MAIN(TestClassicRules)
#include "tst_classic_rules.moc"
