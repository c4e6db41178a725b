// The quantity and price editor of a basket line, driven key by key as the
// cashier drives it: what the quantity and price read, the problems that stop
// it, the main button's words, and the answer it hands back.
#include <QTest>

#include "features/sale_screen/domain/items/quantity_edit.h"
#include "keelson/format/money.h"

// Builds an editor from a hand-made basket line, presses a string of keys into it, and compares
// the text, flags and answers it gives with fixed expectations. The helpers make the lines and
// turn each word of the string into one editor call, so a test row reads as a short script. Every
// row gets its own editor, so rows do not affect one another, but the order of keys within a row
// does matter. The two types are registered with Qt here because the tables below carry them as
// column values, which QFETCH can read only for known types.
Q_DECLARE_METATYPE(BasketLine)
Q_DECLARE_METATYPE(QuantityEdit)

namespace {

// A counted line of `quantity` at `eachPence` each.
BasketLine counted(int quantity, std::int64_t eachPence = 200) {
  BasketLine line;
  line.id = QStringLiteral("line-1");
  line.product.id = QStringLiteral("beans");
  line.product.name = QStringLiteral("Beans");
  // The product price and the line's unit price are set to the same amount, so the line starts
  // with no discount. At the default, counted(2) is worth 2 × 200 = 400 pence, which the tests
  // read as 4.00.
  line.product.pricePence = eachPence;
  line.quantity = quantity;
  line.unitPricePence = eachPence;
  return line;
}

// A weighed pack priced from its scanned label.
BasketLine labelled() {
  BasketLine line = counted(1, 700);
  // The figures agree with each other: 500 thousandths at 700 pence a unit is 350 pence, the label
  // price set below. Keep them in step if one changes.
  line.quantityMilli = 500;
  line.scannedCode = QStringLiteral("2100001003504");
  line.labelPricePence = 350;
  return line;
}

// Keys as the cashier presses them: "q" and "p" tap the quantity or price
// field, "+" and "-" step, "each" ticks Price each, "bs" is backspace; any
// other word is a keypad key.
void press(QuantityEditor& editor, const QString& keys) {
  // Empty parts are skipped, so an empty string presses nothing and leaves the editor as it
  // opened. Keys go to whichever field is active: until "p" or "each" is pressed, digits change
  // the quantity.
  for (const QString& k : keys.split(u' ', Qt::SkipEmptyParts)) {
    if (k == "q")
      editor.tapQuantity();
    else if (k == "p")
      editor.tapPrice();
    else if (k == "+")
      editor.step(1);
    else if (k == "-")
      editor.step(-1);
    else if (k == "each")
      editor.tickPriceEach();
    else if (k == "bs")
      editor.backspace();
    else
      editor.key(k);
  }
}

}  // namespace

// Qt Test finds the private slots by name. A slot ending in _data fills the table for the slot
// with the same name without that ending, so rename the two together.
class TestQuantityEdit : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before every test function and again before each data row. The expected
  // texts hold £ signs and two decimals, so no test may inherit a currency set by another.
  void init() { resetCurrencyForTests(); }

  void keysChangeTheQuantityWithinItsLimits_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<std::optional<int>>("top");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    // With no key pressed the line shows its own count and total, 2 × 200 = 4.00. The other rows
    // start from this same state.
    QTest::newRow("starts at the line's count") << "" << std::optional<int>() << "2"
                                                << "4.00";
    QTest::newRow("the first digit replaces") << "7" << std::optional<int>() << "7"
                                              << "14.00";
    QTest::newRow("0 then 5 is 5") << "0 5" << std::optional<int>() << "5"
                                   << "10.00";
    QTest::newRow("00 on nothing does nothing") << "00" << std::optional<int>() << "2"
                                                << "4.00";
    // A quantity of 0 does not price the line at nothing: the price stays at 4.00, the total for
    // the count the line opened with.
    QTest::newRow("00 after 0 does nothing") << "0 00" << std::optional<int>() << "0"
                                             << "4.00";
    QTest::newRow("no decimal point") << "1 ." << std::optional<int>() << "1"
                                      << "2.00";
    QTest::newRow("never above 999") << "9 9 9 9" << std::optional<int>() << "999"
                                     << "1998.00";
    // A digit that would pass the limit is dropped rather than cut down to it: 12 is above 5, so
    // the 2 is ignored and the quantity stays 1.
    QTest::newRow("never above the limit") << "1 2" << std::optional<int>(5) << "1"
                                           << "2.00";
    // The step gives 3, then 7 takes its place instead of joining on to make 37.
    QTest::newRow("after a step a digit replaces") << "+ 7" << std::optional<int>() << "7"
                                                   << "14.00";
    QTest::newRow("steps stop at the limit") << "+ + + + +" << std::optional<int>(4) << "4"
                                             << "8.00";
    // The step shows 3 and backspace removes that digit, leaving the field empty. With no quantity
    // to price, the total falls back to the opening 4.00.
    QTest::newRow("backspace edits what is shown") << "+ bs" << std::optional<int>() << ""
                                                   << "4.00";
    // The emptied field counts as the line's own 2 when stepped, so the result is 3, not 1.
    QTest::newRow("steps from nothing start at the count") << "bs +" << std::optional<int>() << "3"
                                                           << "6.00";
    // The steps run 2, 1, 0, and the third has no effect, so the quantity does not go negative.
    QTest::newRow("stepping down reaches 0") << "- - -" << std::optional<int>() << "0"
                                             << "4.00";
  }
  void keysChangeTheQuantityWithinItsLimits() {
    QFETCH(QString, keys);
    QFETCH(std::optional<int>, top);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    std::optional<QuantityLimit> limit;
    // An empty column leaves the limit unset. Otherwise both of its numbers get the same value, so
    // these rows do not tell the two apart.
    if (top) limit = QuantityLimit{*top, *top, QStringLiteral("Beans")};
    QuantityEditor editor(counted(2), limit);
    press(editor, keys);
    QCOMPARE(editor.quantityText(), quantity);
    QCOMPARE(editor.priceText(), price);
  }

  void theLimitBarShowsOnceTheQuantityReachesTheLimit() {
    QuantityEditor editor(counted(2), QuantityLimit{3, 3, QStringLiteral("Paracetamol")});
    QVERIFY(!editor.atLimit());
    editor.step(1);
    QVERIFY(editor.atLimit());
  }

  void pricesAreCheckedAsTheyAreKeyed_data() {
    QTest::addColumn<BasketLine>("line");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("was");
    QTest::addColumn<QString>("main");
    QTest::addColumn<bool>("enabled");
    // Three at 200 pence makes 600, the total that the keyed prices below are measured against.
    const BasketLine three = counted(3);
    QTest::newRow("untouched price") << three << ""
                                     << ""
                                     << ""
                                     << "Apply" << true;
    // A lower total need not divide evenly: 500 over 3 is not whole pennies, yet it is accepted.
    QTest::newRow("a lower total") << three << "p 5 0 0"
                                   << ""
                                   << "Was £6.00"
                                   << "Apply" << true;
    // Each backspace takes one digit off 6.00, so three of them empty the field. A missing price
    // gets the same message as a zero one.
    QTest::newRow("an empty price") << three << "p bs bs bs"
                                    << "Enter a price above £0.00."
                                    << ""
                                    << "Apply" << false;
    QTest::newRow("a zero price") << three << "p 0"
                                  << "Enter a price above £0.00."
                                  << ""
                                  << "Apply" << false;
    // A total above 6.00 has to divide by the count: 1000 over 3 leaves a remainder, so the main
    // button is disabled.
    QTest::newRow("a higher total not in whole pennies each") << three << "p 1 0 0 0"
                                                              << "Tick Price each to charge this much."
                                                              << ""
                                                              << "Apply" << false;
    // 900 over 3 is exactly 300 pence each, so this rise is allowed without ticking Price each.
    QTest::newRow("a higher total in whole pennies each") << three << "p 9 0 0"
                                                          << ""
                                                          << "Was £6.00"
                                                          << "Apply" << true;
    QTest::newRow("a price each is always whole") << three << "each 2 5 0"
                                                  << ""
                                                  << "Was £2.00 each"
                                                  << "Apply" << true;
    // The price part alone would be refused, as in the row above for 10.00. A quantity of 0 makes
    // the price irrelevant, so the problem goes and the button turns into a void.
    QTest::newRow("keying 0 voids even with a problem") << three << "p 1 0 0 0 q 0"
                                                        << ""
                                                        << ""
                                                        << "Void line" << true;
    // The label says 350 pence, and 400 is above it. The next row keys 300, which is allowed.
    QTest::newRow("a labelled pack only goes down") << labelled() << "p 4 0 0"
                                                    << "Enter £3.50 or less."
                                                    << ""
                                                    << "Apply" << false;
    QTest::newRow("a labelled pack may go down") << labelled() << "p 3 0 0"
                                                 << ""
                                                 << "Was £3.50"
                                                 << "Apply" << true;
  }
  void pricesAreCheckedAsTheyAreKeyed() {
    QFETCH(BasketLine, line);
    QFETCH(QString, keys);
    QFETCH(QString, problem);
    QFETCH(QString, was);
    QFETCH(QString, main);
    QFETCH(bool, enabled);
    QuantityEditor editor(line, std::nullopt);
    press(editor, keys);
    // An absent problem or earlier price is compared as an empty string, so the blank columns in
    // the table mean that none is expected.
    QCOMPARE(editor.priceProblem().value_or(QString()), problem);
    QCOMPARE(editor.wasText().value_or(QString()), was);
    QCOMPARE(editor.mainLabel(), main);
    QCOMPARE(editor.mainEnabled(), enabled);
  }

  void aPriceAboveTheLargestAmountCannotBeKeyed() {
    QuantityEditor editor(counted(1), std::nullopt);
    // Six nines fill the field to 9999.99 and the seventh is refused. The backspace and further 9
    // below show that the refused digit was not kept: the text drops to 999.99 and returns.
    press(editor, "p 9 9 9 9 9 9 9");
    QCOMPARE(editor.priceText(), "9999.99");
    press(editor, "bs");
    QCOMPARE(editor.priceText(), "999.99");
    press(editor, "9");
    QCOMPARE(editor.priceText(), "9999.99");
  }

  void changingTheQuantityRefillsThePriceButAKeyedPriceEachStays() {
    QuantityEditor refilled(counted(2), std::nullopt);
    // The keyed total of 3.00 was for two, so a new quantity discards it and the price is worked
    // out again as 4 × 200 = 8.00.
    press(refilled, "p 3 0 0 q 4");
    QCOMPARE(refilled.priceText(), "8.00");
    QCOMPARE(refilled.priceLabel(), "Total for 4");

    QuantityEditor kept(counted(2), std::nullopt);
    // A price each does not depend on the count, so it survives the change and the total becomes 4
    // × 150 = 600 pence.
    press(kept, "each 1 5 0 q 4");
    QCOMPARE(kept.priceText(), "1.50");
    QCOMPARE(kept.priceLabel(), "Price each");
    QCOMPARE(kept.total(), 600);
  }

  void aStaffPricedLineStartsFromItsPresentPrice() {
    BasketLine line = counted(2);
    // The present price is 2 × 150 = 3.00 and the price before it 2 × 200 = 4.00, so the earlier
    // price shows before any key is pressed.
    line.discountPricePence = 150;
    QuantityEditor editor(line, std::nullopt);
    QCOMPARE(editor.priceText(), "3.00");
    QCOMPARE(editor.wasText(), "Was £4.00");
    // Keying the amount already charged is not a change, so the answer carries no price.
    press(editor, "p 3 0 0");
    QVERIFY(!editor.priceChanged());
    QCOMPARE(editor.apply(), (QuantityEdit{2, std::nullopt, false, false, false}));
  }

  void theAnswersCarryWhatWasKeyed_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QuantityEdit>("edit");
    QTest::newRow("three at a total of 5.00") << 1 << "3 p 5 0 0"
                                              << "apply" << QuantityEdit{3, 500, false};
    // The answer holds the total even when the price was keyed each, 3 × 150 = 450, and the flag
    // after it records that it was a price each.
    QTest::newRow("three at 1.50 each") << 1 << "3 each 1 5 0"
                                        << "apply" << QuantityEdit{3, 450, true};
    QTest::newRow("only the quantity") << 2 << "5"
                                       << "apply" << QuantityEdit{5, std::nullopt, false};
    // Voiding by quantity drops the keyed 1.00, so the answer has no price.
    QTest::newRow("voided by keying 0") << 2 << "p 1 0 0 q 0"
                                        << "apply" << QuantityEdit{0, std::nullopt, false};
    // For the void button the keyed number is how many to take off, and the answer holds how many
    // stay: 5 − 2 = 3.
    QTest::newRow("void two of five") << 5 << "2"
                                      << "void" << QuantityEdit{3, std::nullopt, false, false, true};
    QTest::newRow("void five of five") << 5 << "5"
                                       << "void" << QuantityEdit{0, std::nullopt, false, false, true};
    // An empty quantity voids the whole line, leaving 0.
    QTest::newRow("void with nothing keyed") << 5 << "bs"
                                             << "void" << QuantityEdit{0, std::nullopt, false, false, true};
    // Going to the product drops the keyed 7, so the answer keeps the line's count of 4.
    QTest::newRow("edit the product") << 4 << "7"
                                      << "product" << QuantityEdit{4, std::nullopt, false, true, false};
  }
  void theAnswersCarryWhatWasKeyed() {
    QFETCH(int, count);
    QFETCH(QString, keys);
    QFETCH(QString, button);
    QFETCH(QuantityEdit, edit);
    QuantityEditor editor(counted(count), std::nullopt);
    press(editor, keys);
    // Any word other than apply or void falls through to editProduct, so spell the button column
    // with care.
    const QuantityEdit answer = button == "apply"  ? editor.apply()
                                : button == "void" ? editor.voidUnits()
                                                   : editor.editProduct();
    QCOMPARE(answer, edit);
  }

  void addingAgainStartsAtOneAndOffersNoPrice() {
    QuantityEditor editor(counted(4), std::nullopt, true);
    QCOMPARE(editor.quantityText(), "1");
    QVERIFY(!editor.canPrice());
    QCOMPARE(editor.mainLabel(), "Add to sale");
    // When adding again, stepping down stops at 1. A keyed 0 is still shown, but it disables the
    // main button instead of offering a void.
    editor.step(-1);
    QCOMPARE(editor.quantityText(), "1");
    press(editor, "q 0");
    QCOMPARE(editor.quantityText(), "0");
    QVERIFY(!editor.mainEnabled());
  }

  void aWeighedLineCarriesItsPackNote() {
    BasketLine loose = counted(1, 300);
    loose.product.saleUnit = SaleUnit::kg;
    // 0.750 kg at 300 pence a kilo is 225 pence.
    loose.quantityMilli = 750;
    QCOMPARE(saleNoteOf(loose), "On sale: 0.750 kg for £2.25");

    BasketLine packs = labelled();
    packs.product.saleUnit = SaleUnit::kg;
    // The note describes one pack, so both amounts are shared over the two packs: 1000 / 2 gives
    // 0.500 kg and 700 / 2 gives £3.50.
    packs.quantityMilli = 1000;
    packs.packs = 2;
    packs.labelPricePence = 700;
    QCOMPARE(saleNoteOf(packs), "On sale: 0.500 kg for £3.50");
    // A line sold by count has no note.
    QCOMPARE(saleNoteOf(counted(2)), std::nullopt);
  }

  void aReducedLabelLineOffersNoPrice() {
    BasketLine line = counted(1);
    // The reduction id is the only difference from an ordinary counted line.
    line.reductionId = QStringLiteral("red-1");
    QVERIFY(!QuantityEditor(line, std::nullopt).canPrice());
  }
};

// Starts the tests without a GUI application, which is enough because the editor is driven by
// plain calls and no window is made.
QTEST_GUILESS_MAIN(TestQuantityEdit)
#include "tst_quantity_edit.moc"
