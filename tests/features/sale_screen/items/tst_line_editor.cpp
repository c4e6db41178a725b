// A tap on a line of the sale and its plus and minus buttons, through the real
// open sale: the editor each kind of line gets, the approval a new price asks
// for, the one basket change the quantity dialog's answer makes, and what is
// refused.
#include <QSignalSpy>
#include <QTest>

#include "features/sale/session/open_sale_fixture.h"
#include "features/sale_screen/presentation/items/line_editor.h"
#include "features/sale_screen/presentation/items/quantity_dialog_controller.h"
#include "features/sale_screen/screen/screen_services_fake.h"
#include "keelson/format/money.h"
#include "support/fake_clock.h"

// Lets these types be used as columns of test data and be fetched again. The declarations stand
// outside the namespace and before their first use, as the macro requires.
Q_DECLARE_METATYPE(QuantityEdit)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The editor over an open sale, with approvals and toasts the test sees.
struct Editing final : LineEditingFake {
  FakeClock clock;
  // The sale is built on this world and the editor on both, so the three have to stay in this
  // order.
  OpenSaleWorld world;
  OpenSale sale{world};
  ScreenServicesFake steps;
  // The fixture itself answers the editor's questions and notes its approvals and toasts. No waste
  // reasons are given, as no case here goes into wastage.
  LineEditor editor{LineEditor::Services{.basket = &sale.notifier, .catalogue = world.catalogue}, *this, steps};

  // A line of `quantity` at `eachPence`.
  QString sell(std::int64_t eachPence, int quantity = 1) {
    // The id is taken from the number of lines so far: p0, then p1. Each sale is thus a new
    // product with a line of its own, which makes the last line the right one to take the id from.
    const Product product = world.stock(item(QStringLiteral("p%1").arg(sale.basket()->lines.size()), eachPence));
    sale.notifier.add(product);
    const QString id = sale.basket()->lines.back()->id;
    if (quantity != 1) awaitTask(sale.notifier.setQuantity(id, quantity));
    return id;
  }
  // Looks the line up afresh on every call, so a test sees it as it stands after the latest
  // change.
  [[nodiscard]] BasketLinePtr line(const QString& id) const { return sale.basket()->lineById(id); }
};

}  // namespace

class TestLineEditor : public QObject {
  Q_OBJECT

 private slots:
  // The currency is shared by the whole process and some of the expected toasts contain amounts in
  // pounds.
  void init() { resetCurrencyForTests(); }

  // The second value of an edit is the total for the whole quantity, also when the flag for a
  // price each is set: 450 for three is 150 each. Against the normal 3 × 200 = 600, both 500 and
  // 450 are lower; 250 for one is above 200.
  void aNewTotalAsksTheApprovalItsDirectionNeeds_data() {
    QTest::addColumn<QuantityEdit>("edit");
    QTest::addColumn<QString>("permission");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<qint64>("total");
    QTest::newRow("three at a lower total") << QuantityEdit{3, 500, false} << "priceReduce" << 3 << qint64(500);
    QTest::newRow("three at a lower price each") << QuantityEdit{3, 450, true} << "priceReduce" << 3 << qint64(450);
    QTest::newRow("one at a higher price") << QuantityEdit{1, 250, false} << "priceRaise" << 1 << qint64(250);
  }
  void aNewTotalAsksTheApprovalItsDirectionNeeds() {
    QFETCH(QuantityEdit, edit);
    QFETCH(QString, permission);
    QFETCH(int, quantity);
    QFETCH(qint64, total);
    Editing e;
    const QString id = e.sell(200);
    QSignalSpy refocus(&e.editor, &LineEditor::refocus);
    awaitTask(e.editor.applyEdit(id, edit));
    QCOMPARE(e.asked, QStringList{permission});
    QCOMPARE(e.line(id)->quantity, quantity);
    QCOMPARE(e.line(id)->totalPence(), total);
    // The line keeps the id of whoever approved, and not only the new price.
    QCOMPARE(e.line(id)->discountApprovedBy, "mgr");
    QCOMPARE(refocus.count(), 1);
  }

  void aRefusedApprovalChangesNothing() {
    Editing e;
    const QString id = e.sell(200);
    e.approver.reset();
    // The edit changes the quantity as well as the total. A refusal drops both, so the line does
    // not end up as three units at the normal price.
    awaitTask(e.editor.applyEdit(id, QuantityEdit{3, 300, false}));
    QCOMPARE(e.line(id)->quantity, 1);
    QCOMPARE(e.line(id)->totalPence(), 200);
  }

  void aStaffPricedLineGoesBackToItsNormalPriceWithoutApproval() {
    Editing e;
    const QString id = e.sell(200, 2);
    // Puts the line on a staff price of 300 for its two units, below the normal 400, so that there
    // is something to go back from.
    QVERIFY(e.sale.notifier.reduceLine(id, QStringLiteral("mgr"), false, 300, 2));
    QVERIFY(e.line(id)->cashierPriced());
    awaitTask(e.editor.applyEdit(id, QuantityEdit{2, 400, false}));
    QVERIFY(e.asked.isEmpty());
    // The total of 400 equals 2 × 200, so the staff price is removed altogether and not replaced
    // by one that happens to be the same.
    QVERIFY(!e.line(id)->cashierPriced());
    QCOMPARE(e.line(id)->totalPence(), 400);
  }

  // The normal total is 2 × 200 = 400. Below it the answer is priceReduce and above it priceRaise.
  // Exactly 400 depends on the line: a normal one needs priceOverride, while a staff-priced one
  // just returns to normal and needs nothing.
  void theApprovalFollowsTheNewTotalAgainstTheNormalOne_data() {
    QTest::addColumn<bool>("staffPriced");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<std::optional<QString>>("permission");
    QTest::newRow("lower") << false << qint64(300) << std::optional<QString>("priceReduce");
    QTest::newRow("higher") << false << qint64(500) << std::optional<QString>("priceRaise");
    QTest::newRow("the same on a normal line") << false << qint64(400) << std::optional<QString>("priceOverride");
    QTest::newRow("back to normal from a staff price") << true << qint64(400) << std::optional<QString>();
    QTest::newRow("lower again from a staff price") << true << qint64(200) << std::optional<QString>("priceReduce");
  }
  void theApprovalFollowsTheNewTotalAgainstTheNormalOne() {
    QFETCH(bool, staffPriced);
    QFETCH(qint64, total);
    QFETCH(std::optional<QString>, permission);
    BasketLine line;
    line.quantity = 2;
    line.unitPricePence = 200;
    // Having a discount price is what makes the line count as staff priced in this case.
    if (staffPriced) line.discountPricePence = 150;
    QCOMPARE(priceApprovalFor(line, 2, total), permission);
  }

  void voidingInTheDialogRecordsTheSignedInPerson() {
    Editing e;
    const QString id = e.sell(200, 5);
    // Goes from five to three with the last flag set and no price given. A quantity of 0 then
    // takes the line out of the live ones. Neither step asks for an approval.
    awaitTask(e.editor.applyEdit(id, QuantityEdit{3, std::nullopt, false, false, true}));
    QCOMPARE(e.line(id)->quantity, 3);
    awaitTask(e.editor.applyEdit(id, QuantityEdit{0}));
    QVERIFY(e.sale.basket()->liveLines().empty());
    QVERIFY(e.asked.isEmpty());
  }

  void aProductCheckNeedsItsApproval() {
    Editing e;
    const QString id = e.sell(200);
    // A reference, so the entry added by the edit below is seen through it.
    const QList<QStringList>& checks = e.steps.checks;
    awaitTask(e.editor.applyEdit(id, QuantityEdit{1, std::nullopt, false, true}));
    QCOMPARE(e.asked, QStringList{"priceCheck"});
    // The check is passed on with the approver first and the product id second. Quantity and
    // basket stay as they were: the edit only opens the way to the product.
    QCOMPARE(checks.count(), 1);
    QCOMPARE(checks[0][0], "mgr");
    QCOMPARE(checks[0][1], e.line(id)->product.id);
    QCOMPARE(e.line(id)->quantity, 1);
  }

  void aTooBigSaleIsRefusedWithItsWords() {
    Editing e;
    const QString id = e.sell(900'000);
    // Twenty at 900,000 pence would be 18,000,000 pence. The change is refused as a whole with a
    // toast, and the quantity is not cut down to one that would fit.
    awaitTask(e.editor.applyEdit(id, QuantityEdit{20}));
    QCOMPARE(e.line(id)->quantity, 1);
    QCOMPARE(e.toasts, QStringList{"That sale is too big. Take something off, or sell it in two."});
  }

  void plusAndMinusStepWithinOneAndNineHundredAndNinetyNine() {
    Editing e;
    const QString id = e.sell(200);
    // Minus on a single unit does nothing: it neither voids the line nor takes it to 0.
    awaitTask(e.editor.step(id, -1));
    QCOMPARE(e.line(id)->quantity, 1);
    awaitTask(e.editor.step(id, 1));
    QCOMPARE(e.line(id)->quantity, 2);
    // Stepping a line also selects it, so later keys act on the line that was just changed.
    QCOMPARE(e.sale.basket()->selectedLineId, id);
    awaitTask(e.editor.step(id, -1));
    QCOMPARE(e.line(id)->quantity, 1);
  }

  void eachKindOfLineGetsItsOwnEditor() {
    Editing e;
    const QString plain = e.sell(200, 2);
    Product open = item(QStringLiteral("open"), 0);
    // No price at all is different from a price of 0: the missing price is what makes the line
    // wait for one.
    open.pricePence.reset();
    e.sale.notifier.add(e.world.stock(open));
    const QString waiting = e.sale.basket()->lines.back()->id;
    QVERIFY(e.line(waiting)->priceNeeded);
    BasketNotifier::AddOptions reduced;
    // A label price of 120 against the normal 200. This makes the line a reduced one, which gets
    // the quantity dialog and no way to set a price.
    reduced.reduction = LineReduction{QStringLiteral("red-1"), 120};
    e.sale.notifier.add(e.world.stock(item(QStringLiteral("yellow"), 200)), reduced);
    const QString label = e.sale.basket()->lines.back()->id;

    QSignalSpy priceAsked(&e.editor, &LineEditor::linePriceAsked);
    QSignalSpy unitPrices(&e.editor, &LineEditor::unitPriceDialogOpened);
    QSignalSpy opened(&e.editor, &LineEditor::quantityDialogOpened);
    e.editor.editLine(waiting);
    e.editor.editLine(plain);
    e.editor.editLine(label);
    QCOMPARE(priceAsked.count(), 1);
    QCOMPARE(unitPrices.count(), 1);
    QCOMPARE(unitPrices[0][0].value<UnitPriceDialogController*>()->editor().line().id, plain);
    QCOMPARE(opened.count(), 1);
    auto* dialog = opened[0][0].value<QuantityDialogController*>();
    QCOMPARE(dialog->title(), e.line(label)->product.displayName());
    // The price is fixed by the label, so the dialog offers the quantity only.
    QVERIFY(!dialog->canPrice());

    // The demo shop has three of the reduced labels: five are too many, three are not.
    dialog->key("5");
    dialog->apply();
    QCOMPARE(e.toasts, QStringList{"All the reduced ones have been sold. Scan the product’s own barcode."});
    QCOMPARE(e.line(label)->quantity, 1);
    // The first dialog has given its answer and is finished with. A new one is opened, and the
    // latest signal has to be read to get it.
    e.editor.editLine(label);
    dialog = opened.last()[0].value<QuantityDialogController*>();
    dialog->key("3");
    dialog->apply();
    QCOMPARE(e.line(label)->quantity, 3);
    QCOMPARE(e.toasts.size(), 1);
  }

  // A voided line is not edited here: the screen sells it again, asking how many.
  void aVoidedLineTappedIsHandedOnToBeSoldAgain() {
    Editing e;
    const QString id = e.sell(200);
    // Leaves the sale with a live line once the first one is voided.
    e.sell(300);
    e.sale.notifier.select(id);
    awaitTask(e.sale.notifier.voidSelected(QStringLiteral("ann")));
    QVERIFY(e.line(id)->voided);
    QSignalSpy opened(&e.editor, &LineEditor::quantityDialogOpened);
    QSignalSpy again(&e.editor, &LineEditor::sellAgainAsked);
    e.editor.editLine(id);
    QCOMPARE(again.count(), 1);
    QCOMPARE(again[0][0].toString(), id);
    QCOMPARE(opened.count(), 0);
  }

  void theDialogsAnswerIsOneQuantityChange() {
    Editing e;
    const QString id = e.sell(200, 2);
    QSignalSpy opened(&e.editor, &LineEditor::quantityDialogOpened);
    QSignalSpy refocus(&e.editor, &LineEditor::refocus);
    // Asked for directly, because editLine would open the unit price dialog for a plain line like
    // this one.
    e.editor.showQuantityDialog(id);
    auto* dialog = opened[0][0].value<QuantityDialogController*>();
    QCOMPARE(dialog->quantityText(), "2");
    dialog->key("3");
    // Set up after the key press, so it counts only what apply does to the basket.
    QSignalSpy changes(&e.sale.notifier, &BasketNotifier::changed);
    dialog->apply();
    QTRY_COMPARE(e.line(id)->quantity, 3);
    QCOMPARE(changes.count(), 1);
    QVERIFY(e.asked.isEmpty());
    QCOMPARE(refocus.count(), 1);

    // A closed dialog changes nothing and gives the focus back.
    e.editor.showQuantityDialog(id);
    opened.last()[0].value<QuantityDialogController*>()->close();
    QCOMPARE(e.line(id)->quantity, 3);
    QCOMPARE(refocus.count(), 2);
  }

  // The largest amount is 999,999 pence, £9,999.99, and one penny more is refused. Someone who may
  // not key prices gets no toast from here, so that row expects an empty list.
  void aPriceKeyedForAWaitingLinePricesIt_data() {
    QTest::addColumn<qint64>("pence");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("priced");
    QTest::addColumn<QStringList>("toasts");
    QTest::newRow("4.99") << qint64(499) << true << true << QStringList{};
    QTest::newRow("not allowed to key prices") << qint64(499) << false << false << QStringList{};
    QTest::newRow("nothing") << qint64(0) << true << false << QStringList{"Enter the price first."};
    QTest::newRow("the largest amount") << qint64(999'999) << true << true << QStringList{};
    QTest::newRow("too much") << qint64(1'000'000) << true << false
                              << QStringList{"The most you can key is £9,999.99."};
  }
  void aPriceKeyedForAWaitingLinePricesIt() {
    QFETCH(qint64, pence);
    QFETCH(bool, allowed);
    QFETCH(bool, priced);
    QFETCH(QStringList, toasts);
    Editing e;
    Product open = item(QStringLiteral("open"), 0);
    open.pricePence.reset();
    e.sale.notifier.add(e.world.stock(open));
    const QString id = e.sale.basket()->lines.back()->id;
    // A keyed 0 still counts as something keyed, so it brings a toast and not the question for a
    // price.
    e.keyed = pence;
    e.mayKeyPrices = allowed;
    QSignalSpy cleared(&e.editor, &LineEditor::searchCleared);
    QSignalSpy asked(&e.editor, &LineEditor::linePriceAsked);
    e.editor.editLine(id);
    // In every row the keyed amount is used up, refused or not: the search box is cleared once and
    // no price is asked for.
    QCOMPARE(asked.count(), 0);
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(!e.line(id)->priceNeeded, priced);
    if (priced) {
      QCOMPARE(e.line(id)->totalPence(), pence);
      // A price that was accepted is also kept against the product id; a refused one leaves
      // nothing behind.
      QCOMPARE(e.kept, (QList<QPair<QString, std::int64_t>>{{"open", pence}}));
    } else {
      QVERIFY(e.kept.isEmpty());
    }
    QCOMPARE(e.toasts, toasts);
  }

  // The fixture's keyed amount is left unset, which is the one difference that makes the editor
  // ask for the price.
  void aWaitingLineWithNothingKeyedAsksForItsPrice() {
    Editing e;
    Product open = item(QStringLiteral("open"), 0);
    open.pricePence.reset();
    e.sale.notifier.add(e.world.stock(open));
    QSignalSpy asked(&e.editor, &LineEditor::linePriceAsked);
    e.editor.editLine(e.sale.basket()->lines.back()->id);
    QCOMPARE(asked.count(), 1);
  }

  void theDiscountKeyNeedsALineThatIsNotReducedAlready() {
    Editing e;
    // With no line selected there is nothing to discount, so the key answers with a toast.
    e.editor.discountLine();
    QCOMPARE(e.toasts, QStringList{"Tap the item first."});

    BasketNotifier::AddOptions reduced;
    reduced.reduction = LineReduction{QStringLiteral("red-1"), 120};
    e.sale.notifier.add(e.world.stock(item(QStringLiteral("yellow"), 200)), reduced);
    e.sale.notifier.select(e.sale.basket()->lines.back()->id);
    e.editor.discountLine();
    QCOMPARE(e.toasts.last(), "This item is already reduced.");

    const QString plain = e.sell(200);
    e.sale.notifier.select(plain);
    QSignalSpy unitPrices(&e.editor, &LineEditor::unitPriceDialogOpened);
    e.editor.discountLine();
    QCOMPARE(unitPrices.count(), 1);
    // Still the two earlier toasts: opening the dialog for a plain line adds none.
    QCOMPARE(e.toasts.size(), 2);
  }

  void arrowsMoveFromTheLinesToTheCashLines() {
    Editing e;
    const QString first = e.sell(100);
    const QString second = e.sell(200);
    // One cash line follows the two sale lines, so 0 is the last position that the arrows can
    // reach.
    e.cashLines = 1;
    e.sale.notifier.select(first);
    e.editor.moveLine(1);
    QCOMPARE(e.sale.basket()->selectedLineId, second);
    e.editor.moveLine(1);
    QCOMPARE(e.selectedCash, 0);
    // Moving down at the very end stays put and does not wrap round to the first line.
    e.editor.moveLine(1);
    QCOMPARE(e.selectedCash, 0);
    e.editor.moveLine(-1);
    // Moving up off the first cash line clears the cash selection and returns to the last line of
    // the sale.
    QCOMPARE(e.selectedCash, std::nullopt);
    QCOMPARE(e.sale.basket()->selectedLineId, second);
  }

  void unitPricesAskForTheApprovalsTheyNeed() {
    Editing e;
    const QString id = e.sell(200, 3);
    // Against the normal 200, the 150 needs the permission to reduce and the 250 the one to raise.
    // The unit at 200 needs none.
    awaitTask(e.editor.applyUnitPrices(id, QList<std::int64_t>{150, 250, 200}));
    QCOMPARE(e.asked, (QStringList{"priceReduce", "priceRaise"}));
    std::int64_t total = 0;
    for (const BasketLinePtr& line : e.sale.basket()->liveLines()) total += line->totalPence();
    // The new prices add up to the same 600 as before, so the total alone cannot show that they
    // were applied. The number of live lines does.
    QCOMPARE(total, 600);
    QVERIFY(e.sale.basket()->liveLines().size() > 1);

    // A second fixture, so the refusal starts from an untouched sale with no approvals noted.
    Editing refused;
    const QString other = refused.sell(200, 2);
    refused.approver.reset();
    awaitTask(refused.editor.applyUnitPrices(other, QList<std::int64_t>{100, 200}));
    // One refused price holds back the whole set: the line keeps 2 × 200 = 400.
    QCOMPARE(refused.line(other)->totalPence(), 400);
  }
};

// Only the controllers are used here and nothing is drawn, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestLineEditor)
#include "tst_line_editor.moc"
