// "Add product" through its real dialog offscreen over the demo shop's
// catalogue: an unknown barcode added with a category and a price and then
// sold, the PLU it proposes saved with the product, what the barcode and
// price boxes save, a PLU taken meanwhile, and typed words.
#include <QQuickItem>
#include <QTest>

#include "features/sale_ops/quick_add/quick_add_fixture.h"

namespace {

// The PLU is stored without leading zeros ("1000"), while the form shows it padded to six digits
// ("001000"). A comparison with a stored PLU has to use the short form.
Product holdingPlu(const char* id, const char* plu) {
  Product product = item(QString::fromLatin1(id), 100);
  product.pluCode = QString::fromLatin1(plu);
  return product;
}

// The demo shop with two products holding PLUs 1000 and 1001, and an ID
// check on alcohol.
void shopWithPlus(SaleOpsTill& till) {
  // 1000 and 1001 are consecutive from the first number the form proposes, so the next free one,
  // and the proposal the tests expect, is 1002.
  till.world.stock(holdingPlu("plu-a", "1000"));
  till.world.stock(holdingPlu("plu-b", "1001"));
  // The form words this age of 18 as "Challenge 25", but the saved product carries 18 itself.
  till.world.shop->departments[QStringLiteral("alcohol")].minAge = 18;
}

// Searches by exact name and returns a copy of the first match, or nothing when there is none.
// Tests use the empty result to prove that a refused save left no product behind. as_const keeps
// the loop from detaching the shared container.
std::optional<Product> productNamed(SaleOpsTill& till, const QString& name) {
  for (const Product& product : std::as_const(till.world.shop->products)) {
    if (product.name == name) return product;
  }
  return std::nullopt;
}

// "Sold by" is picked from its menu.
void pickSoldBy(QmlHarness& harness, const char* row) {
  // The menu has to be open before its row can be found and clicked, hence the settle between the
  // two clicks. The second settle lets the form take up the new unit before anything else is read
  // or typed.
  harness.click(harness.find("pf-sold"));
  harness.settle();
  harness.click(harness.find(QString::fromLatin1(row)));
  harness.settle();
}

// Moves the fake clock 150 ms before a key rather than after it, so the first key is also set
// apart from whatever was pressed just before the call. No real time passes.
void typeSlowly(SaleOpsTill& till, const QString& text) {
  for (const QChar key : text) {
    till.clock.advance(std::chrono::milliseconds(150));
    till.harness.type(QString(key));
  }
}

}  // namespace

// Each test builds its own SaleOpsTill, so products and sales never carry over. Where the dialog
// is opened on screen, the call returns a task that stays pending until the dialog ends: a save
// gives the new product, a close or dismissal gives nothing. Awaiting it therefore comes after one
// of those two. A refused save does not end it.
class TestQuickAdd : public QObject {
  Q_OBJECT

 private slots:
  // Off a till in GB the form does not offer "Decline 09".
  void theFormOffersTheIdChecksOfTheShopsCountry() {
    // Builds the controller directly, with no screen, because the chips can be read from its form.
    // One controller is made per country, each from its own copy of the services.
    SaleOpsTill till;
    FakeQuickAddTill quickAdd(till);
    for (const QString& country : {QStringLiteral("GB"), QStringLiteral("IE")}) {
      QuickAddServices services = quickAdd.services();
      services.country = country;
      QuickAddDialogController dialog(QuickAddRequest{.staffId = kManager, .barcode = {}, .name = {}}, services);
      bool offered = false;
      for (const QVariant& chip : dialog.form()->ageChips()) {
        // Once the chip has been seen the flag stays true, whatever chips follow it.
        offered = offered || chip.toMap().value(QStringLiteral("key")) == QStringLiteral("pf-age-decline09");
      }
      // One comparison covers both directions: GB must offer the chip and IE must not.
      QCOMPARE(offered, country == QLatin1String("GB"));
    }
  }

  // Follows one product from scan to sale: the form starts with nothing but the code, its hint
  // names what is still missing, Save comes on when nothing is, and the saved product is then
  // found by PLU and by barcode and sold.
  void anUnknownCodeIsAddedWithAPriceAndSold() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    shopWithPlus(till);
    // Scanned with a 5-digit add-on, which is not part of the product's barcode.
    FakeQuickAddTill quickAdd(till);
    auto adding = showQuickAddDialog(
        till.screen(),
        QuickAddRequest{.staffId = kManager, .barcode = QStringLiteral("501999900001812345"), .name = {}},
        quickAdd.services());
    harness.settle();
    auto* dialog = dialogController<QuickAddDialogController>(harness);
    QVERIFY(dialog);
    QCOMPARE(textOf(harness, "pf-title"), QStringLiteral("Add product"));
    QCOMPARE(textOf(harness, "pf-not-in-till"), QStringLiteral("Product not in till"));
    // The box keeps the 18 digits as scanned. The last five, 12345, are dropped on saving, which
    // leaves 5019999000018.
    QCOMPARE(textOf(harness, "pf-barcode"), QStringLiteral("501999900001812345"));
    QCOMPARE(textOf(harness, "pf-plu"), QStringLiteral("001002"));
    // With no name in the request the cursor starts in the name box, so the typing further down
    // needs no click first.
    QVERIFY(harness.find("pf-name")->hasActiveFocus());
    QCOMPARE(textOf(harness, "pf-hint"), QStringLiteral("Choose a category"));
    // VAT and the ID check depend on the category, so before one is chosen the form shows a dash
    // and "Set by category" instead of guessing values.
    QCOMPARE(textOf(harness, "pf-vat"), QStringLiteral("–"));
    QCOMPARE(textOf(harness, "pf-id"), QStringLiteral("Set by category"));
    QVERIFY(!acts(harness, "pf-save"));

    // Goes to the name box because that has the focus. The hint asks for a category even while the
    // name is empty.
    harness.type(QStringLiteral("Damson gin"));
    harness.click(harness.find("pf-category"));
    harness.settle();
    QQuickItem* alcohol = harness.find("pf-category-alcohol");
    QVERIFY(alcohol);
    harness.click(alcohol);
    harness.settle();
    // With the category chosen the hint moves on to the next missing value, and the category's VAT
    // and ID check are filled in at the same time.
    QCOMPARE(textOf(harness, "pf-hint"), QStringLiteral("Enter the price"));
    QCOMPARE(textOf(harness, "pf-vat"), QStringLiteral("20%"));
    QCOMPARE(textOf(harness, "pf-id"), QStringLiteral("Challenge 25"));
    QCOMPARE(textOf(harness, "pf-id-note"), QStringLiteral("from category"));
    QVERIFY(!acts(harness, "pf-save"));

    harness.click(harness.find("pf-price"));
    // Digits are taken as pence, so no decimal point is typed: 1899 reads as 18.99 and is saved as
    // 1899.
    harness.type(QStringLiteral("1899"));
    QCOMPARE(textOf(harness, "pf-price"), QStringLiteral("18.99"));
    // Hint and Save change together: when nothing is missing the hint goes and the key starts to
    // act.
    QVERIFY(!shown(harness, "pf-hint"));
    QVERIFY(acts(harness, "pf-save"));
    harness.saveScreen(QStringLiteral("quick-add"));
    harness.click(harness.find("pf-save"));

    // The task ends once the product is saved, so everything checked from here on is the stored
    // result and not the state of the form.
    const std::optional<Product> added = awaitTask(adding);
    QVERIFY(added);
    QCOMPARE(added->name, QStringLiteral("Damson gin"));
    QCOMPARE(added->barcode, std::optional<QString>(QStringLiteral("5019999000018")));
    QCOMPARE(added->pricePence, std::optional<std::int64_t>(1899));
    QCOMPARE(added->departmentId, QStringLiteral("alcohol"));
    QCOMPARE(added->vatRate, 20);
    // The department's own age is saved, not the 25 in the wording of the check.
    QCOMPARE(added->minAge, std::optional<int>(18));
    QVERIFY(added->ageRestricted);
    QCOMPARE(added->saleUnit, SaleUnit::each);
    // The PLU the dialog showed is the product's: keying it finds the product.
    QCOMPARE(added->pluCode, std::optional<QString>(QStringLiteral("1002")));
    // Looks up the short form 1002, not the padded 001002 that the dialog showed.
    const std::optional<Product> byPlu = awaitTask(till.world.catalogue->findByCode(QStringLiteral("1002")));
    QVERIFY(byPlu);
    QCOMPARE(byPlu->id, added->id);

    // Scanned again, it sells.
    const std::optional<Product> scanned = awaitTask(till.world.catalogue->findByCode(QStringLiteral("5019999000018")));
    QVERIFY(scanned);
    // The add goes straight through although the product is age restricted.
    QCOMPARE(till.sale.notifier.add(*scanned), AddOutcome::added);
    QCOMPARE(till.sale.basket()->totalPence(), 1899);
    // The second cash figure, 2000, is above the total. The recorded sale must still come to 1899.
    const SaleRecord sale = awaitTask(till.sale.notifier.complete({Tender::cash(1899, 2000)}, {})).record;
    QCOMPARE(sale.totalPence, 1899);
    QCOMPARE(sale.lines.size(), 1);
    QCOMPARE(sale.lines.first().productId, added->id);
    QCOMPARE(till.world.shop->sales.size(), 1);
  }

  // The rows take two paths. An empty error text means the save must succeed and the last two
  // columns are compared with the product. Any other text means the save must be refused with it.
  void savesWhatTheFormShows_data() {
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<bool>("weighed");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("priceLabel");
    QTest::addColumn<QString>("priceShown");  // as the price box shows it
    QTest::addColumn<QString>("error");
    // An optional, so that "no barcode" is distinct from an empty one: an empty box must save as
    // no value.
    QTest::addColumn<std::optional<QString>>("savedBarcode");
    QTest::addColumn<std::int64_t>("savedPence");
    // The saved barcode and the 0 pence are never compared in this row, since the test returns
    // once it has checked the refusal.
    QTest::newRow("barcode of 7 digits") << "1234567" << false << "250"
                                         << "Selling price"
                                         << "2.50"
                                         << "That barcode doesn’t look right. Check it, or leave it empty."
                                         << std::optional<QString>() << std::int64_t(0);
    // Leaving the box empty is allowed, unlike filling it with a code of the wrong length.
    QTest::newRow("no barcode") << "" << false << "250"
                                << "Selling price"
                                << "2.50"
                                << "" << std::optional<QString>() << std::int64_t(250);
    // The spaces around the code are trimmed before it is checked and saved. A single price digit
    // is whole pence: "5" shows as 0.05 and saves as 5.
    QTest::newRow("8 digits") << " 12345670 " << false << "5"
                              << "Selling price"
                              << "0.05"
                              << "" << std::optional<QString>(QStringLiteral("12345670")) << std::int64_t(5);
    // The same digits are the price per kilogram in pence.
    QTest::newRow("by weight") << "" << true << "1234"
                               << "Price per 100g"
                               << "1.234"
                               << "" << std::optional<QString>() << std::int64_t(1234);
  }
  // Category and price are set on the controller, while the unit and Save go through the screen,
  // so the price box is checked against what the controller was given.
  void savesWhatTheFormShows() {
    QFETCH(QString, barcode);
    QFETCH(bool, weighed);
    QFETCH(QString, price);
    QFETCH(QString, priceLabel);
    QFETCH(QString, priceShown);
    QFETCH(QString, error);
    QFETCH(std::optional<QString>, savedBarcode);
    QFETCH(std::int64_t, savedPence);
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    FakeQuickAddTill quickAdd(till);
    auto adding = showQuickAddDialog(
        till.screen(), QuickAddRequest{.staffId = kManager, .barcode = barcode, .name = QStringLiteral("Loose dates")},
        quickAdd.services());
    harness.settle();
    auto* dialog = dialogController<QuickAddDialogController>(harness);
    QVERIFY(dialog);
    dialog->chooseCategory(QStringLiteral("grocery"));
    // The unit is picked before the price goes in, so the digits are read back under the label
    // that belongs to that unit.
    if (weighed) pickSoldBy(harness, "pf-sold-weight");
    dialog->setPrice(price);
    harness.settle();
    QCOMPARE(dialog->priceLabel(), priceLabel);
    // For the weighed row 1234 pence per kilogram is £12.34, which is £1.234 per 100 g. The box
    // shows that figure with three decimals and the saved price stays 1234.
    QCOMPARE(textOf(harness, "pf-price"), priceShown);
    if (weighed) harness.saveScreen(QStringLiteral("quick-add-weighed"));
    harness.click(harness.find("pf-save"));
    harness.settle();
    // A refused save keeps the dialog open with its error, so the task is still pending here.
    // Dismissing the dialog is what lets the await finish, with no product.
    if (!error.isEmpty()) {
      QCOMPARE(textOf(harness, "pf-error"), error);
      QVERIFY(shown(harness, "pf-error"));
      QVERIFY(!productNamed(till, QStringLiteral("Loose dates")));
      harness.saveScreen(QStringLiteral("quick-add-bad-barcode"));
      dialog->dismiss();
      QVERIFY(!awaitTask(adding));
      return;
    }
    const std::optional<Product> added = awaitTask(adding);
    QVERIFY(added);
    QCOMPARE(added->barcode, savedBarcode);
    QCOMPARE(added->pricePence, std::optional<std::int64_t>(savedPence));
    QCOMPARE(added->saleUnit, weighed ? SaleUnit::kg : SaleUnit::each);
    // The same ID shows that the product handed back by the dialog is the one now in the shop.
    QCOMPARE(productNamed(till, QStringLiteral("Loose dates"))->id, added->id);
  }

  // The PLU on show is either saved with the product or nothing is saved.
  void aPluTakenMeanwhileSavesNothing() {
    // The proposal is made when the dialog opens, so a product stocked after that can take the
    // number. The clash then has to come to light while saving.
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    shopWithPlus(till);
    FakeQuickAddTill quickAdd(till);
    auto adding = showQuickAddDialog(
        till.screen(), QuickAddRequest{.staffId = kManager, .barcode = {}, .name = QStringLiteral("Figs")},
        quickAdd.services());
    harness.settle();
    auto* dialog = dialogController<QuickAddDialogController>(harness);
    QVERIFY(dialog);
    QCOMPARE(textOf(harness, "pf-plu"), QStringLiteral("001002"));
    // Another till takes 1002 before this one saves.
    till.world.stock(holdingPlu("plu-c", "1002"));
    // Everything the form needs is given, which leaves the PLU as the one reason for the save to
    // fail.
    dialog->chooseCategory(QStringLiteral("fruit-veg"));
    dialog->setPrice(QStringLiteral("300"));
    harness.settle();
    harness.click(harness.find("pf-save"));
    harness.settle();
    // The save is refused rather than moved on to the next free number, because staff have already
    // been shown 1002.
    QCOMPARE(textOf(harness, "pf-error"), QStringLiteral("Another product already has this product code"));
    QVERIFY(!productNamed(till, QStringLiteral("Figs")));
    // The failed attempt must leave the saving state, so that Save acts again and staff can retry
    // without reopening the dialog.
    QVERIFY(!dialog->saving());
    QVERIFY(acts(harness, "pf-save"));
    harness.saveScreen(QStringLiteral("quick-add-plu-taken"));
    // Changing the name clears the error; Close gives no product.
    dialog->setName(QStringLiteral("Dried figs"));
    harness.settle();
    QVERIFY(!shown(harness, "pf-error"));
    // Close ends the task, which is still pending after the refused save.
    harness.click(harness.find("pf-close"));
    QVERIFY(!awaitTask(adding));
  }

  // An in-store scale label for an item the shop lacks: its code is locked
  // and not saved as a barcode, its item code is the PLU unless another is
  // typed after "Edit", and the price box means the price of each item
  // (optional, the label prices it) or of the labelled pack.
  void aScaleLabel_data() {
    // The price column holds the digits entered, and savedPence is what they become: the price of
    // one item, or the price per kilogram worked out from the pack.
    QTest::addColumn<int>("grams");
    QTest::addColumn<bool>("weighed");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("typedPlu");
    QTest::addColumn<QString>("priceLabel");
    QTest::addColumn<QString>("priceNote");
    QTest::addColumn<QString>("savedPlu");
    QTest::addColumn<std::int64_t>("savedPence");
    // A saved figure of 0 stands for no price entered. The form lets this through for a label sold
    // by the item.
    QTest::newRow("sold by the item, no price") << 450 << false << ""
                                                << ""
                                                << "Selling price"
                                                << ""
                                                << "123" << std::int64_t(0);
    // 180 pence for 450 g is 180 × 1000 / 450 = 400 pence per kilogram, which the note gives as
    // £0.400 per 100 g.
    QTest::newRow("a 450 g pack at 1.80") << 450 << true << "180"
                                          << ""
                                          << "Price for 450 g"
                                          << "£0.400 per 100g"
                                          << "123" << std::int64_t(400);
    // 500 pence for 1.25 kg is again 400 per kilogram. This pack is named in kilograms with three
    // decimals, where the 450 g one is named in grams.
    QTest::newRow("a 1,250 g pack") << 1250 << true << "500"
                                    << ""
                                    << "Price for 1.250 kg"
                                    << "£0.400 per 100g"
                                    << "123" << std::int64_t(400);
    // Sold by the item, the 99 pence is saved as it stands. The 450 g plays no part in it.
    QTest::newRow("another PLU typed") << 450 << false << "99"
                                       << "777"
                                       << "Selling price"
                                       << ""
                                       << "777" << std::int64_t(99);
  }
  // The label comes in the request in its own field, with the barcode left empty. That is what
  // makes the form lock the code and take the PLU from the label.
  void aScaleLabel() {
    QFETCH(int, grams);
    QFETCH(bool, weighed);
    QFETCH(QString, price);
    QFETCH(QString, typedPlu);
    QFETCH(QString, priceLabel);
    QFETCH(QString, priceNote);
    QFETCH(QString, savedPlu);
    QFETCH(std::int64_t, savedPence);
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    // With 1000 and 1001 held, an ordinary product would be offered 1002. Showing 000123 instead
    // proves that the label's item code wins.
    shopWithPlus(till);
    // The code is the same text in each row. The weight used for the pack price comes from the
    // separate grams value.
    const ScaleLabel label{QStringLiteral("2000123004501"), QStringLiteral("00123"), grams};
    FakeQuickAddTill quickAdd(till);
    auto adding = showQuickAddDialog(
        till.screen(),
        QuickAddRequest{.staffId = kManager, .barcode = {}, .name = QStringLiteral("Olives"), .label = label},
        quickAdd.services());
    harness.settle();
    auto* dialog = dialogController<QuickAddDialogController>(harness);
    QVERIFY(dialog);
    QCOMPARE(textOf(harness, "pf-barcode"), QStringLiteral("2000123004501"));
    QVERIFY(!harness.find("pf-barcode")->isEnabled());
    // No PLU is proposed over the label's own.
    QCOMPARE(textOf(harness, "pf-plu"), QStringLiteral("000123"));
    dialog->chooseCategory(QStringLiteral("grocery"));
    if (weighed) pickSoldBy(harness, "pf-sold-weight");
    // After "Edit" the cursor is in the PLU box and typing replaces what was there: 777 is saved,
    // not 123777.
    if (!typedPlu.isEmpty()) {
      harness.click(harness.find("pf-plu-edit"));
      harness.settle();
      QVERIFY(harness.find("pf-plu")->hasActiveFocus());
      harness.type(typedPlu);
    }
    // In the first row this sets an empty price, which the form must accept as none given.
    dialog->setPrice(price);
    harness.settle();
    QCOMPARE(dialog->priceLabel(), priceLabel);
    QCOMPARE(textOf(harness, "pf-pack-note"), priceNote);
    // Save acts even in the row without a price, where a plain product would still be held back by
    // "Enter the price".
    QVERIFY(acts(harness, "pf-save"));
    // The row's name goes into the picture's name so that rows do not overwrite each other. Spaces
    // become hyphens and commas go: "a 1,250 g pack" gives "a-1250-g-pack".
    harness.saveScreen(QStringLiteral("quick-add-label-") +
                       QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(','));
    harness.click(harness.find("pf-save"));
    const std::optional<Product> added = awaitTask(adding);
    QVERIFY(added);
    // The locked code was on show all along but must not reach the product, since it was printed
    // for one pack.
    QCOMPARE(added->barcode, std::optional<QString>());
    QCOMPARE(added->pluCode, std::optional<QString>(savedPlu));
    // value_or makes a missing price and a price of 0 count alike, so the first row passes with
    // either.
    QCOMPARE(added->pricePence.value_or(0), savedPence);
    QCOMPARE(added->saleUnit, weighed ? SaleUnit::kg : SaleUnit::each);
  }

  // A typed PLU that another product holds is named and keeps Save off until
  // it changes; an in-store label code typed as a barcode offers "Edit" and
  // is itself saved as the barcode.
  void aTypedPluHeldByAnotherProduct() {
    // The same digits as on the scale label above, but passed as a barcode. The form therefore
    // treats them as an ordinary code to save, and still lets the PLU be edited.
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    shopWithPlus(till);
    FakeQuickAddTill quickAdd(till);
    auto adding = showQuickAddDialog(
        till.screen(),
        QuickAddRequest{
            .staffId = kManager, .barcode = QStringLiteral("2000123004501"), .name = QStringLiteral("Feta")},
        quickAdd.services());
    harness.settle();
    auto* dialog = dialogController<QuickAddDialogController>(harness);
    QVERIFY(dialog);
    dialog->chooseCategory(QStringLiteral("dairy"));
    dialog->setPrice(QStringLiteral("275"));
    harness.click(harness.find("pf-plu-edit"));
    harness.settle();
    // Typed as a person types, not as a scanner's burst.
    harness.key(Qt::Key_Backspace);
    // After the Backspace the typed digits alone make up the PLU. It ends as 1000, which plu-a
    // holds.
    typeSlowly(till, QStringLiteral("1000"));
    // The warning comes while typing, before any attempt to save. It also holds Save back although
    // category and price are already in.
    QCOMPARE(textOf(harness, "pf-plu-warning"), QStringLiteral("Used by Item plu-a. Use another PLU."));
    QVERIFY(!acts(harness, "pf-save"));
    harness.saveScreen(QStringLiteral("quick-add-plu-clash"));
    // Removes the last digit, so 1000 becomes 100 and the 5 makes it 1005, a number no product
    // holds.
    harness.key(Qt::Key_Backspace);
    harness.type(QStringLiteral("5"));
    QVERIFY(!shown(harness, "pf-plu-warning"));
    harness.click(harness.find("pf-save"));
    const std::optional<Product> added = awaitTask(adding);
    QVERIFY(added);
    QCOMPARE(added->pluCode, std::optional<QString>(QStringLiteral("1005")));
    QCOMPARE(added->barcode, std::optional<QString>(QStringLiteral("2000123004501")));
  }

  // A plain barcode offers no "Edit": the proposed PLU is the one saved.
  void noPluEditForAPlainBarcode() {
    // The counterpart of the label code above: same dialog, but a code that is not an in-store
    // label, so "Edit" must not act.
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    FakeQuickAddTill quickAdd(till);
    auto adding = showQuickAddDialog(
        till.screen(), QuickAddRequest{.staffId = kManager, .barcode = QStringLiteral("5019999000018"), .name = {}},
        quickAdd.services());
    harness.settle();
    QVERIFY(!acts(harness, "pf-plu-edit"));
    dialogController<QuickAddDialogController>(harness)->dismiss();
    QVERIFY(!awaitTask(adding));
  }

  // VAT and the ID check overridden for this product only, and a first stock
  // count recorded once the product is saved (or, when counting fails, the
  // product kept and staff told).
  void overridesAndAFirstCountAreSavedWithTheProduct_data() {
    QTest::addColumn<bool>("countFails");
    QTest::newRow("counted") << false;
    QTest::newRow("count refused") << true;
  }
  // Each override is first picked from its menu, then dropped by a change of category, then set
  // again on the controller. The values saved at the end come from that last round.
  void overridesAndAFirstCountAreSavedWithTheProduct() {
    QFETCH(bool, countFails);
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    shopWithPlus(till);
    FakeQuickAddTill quickAdd(till);
    quickAdd.countFails = countFails;
    // References rather than copies: the fake fills both lists during the save, and they are read
    // after it.
    const QList<std::tuple<QString, std::int64_t, QString>>& counts = quickAdd.counts;
    const QStringList& toasts = quickAdd.toasts;
    auto adding = showQuickAddDialog(
        till.screen(), QuickAddRequest{.staffId = kManager, .barcode = {}, .name = QStringLiteral("Shandy")},
        quickAdd.services());
    harness.settle();
    auto* dialog = dialogController<QuickAddDialogController>(harness);
    QVERIFY(dialog);
    // None of the demo shop's categories sits under a department here, so there is nothing to pick
    // first.
    QVERIFY(!shown(harness, "pf-department"));
    dialog->chooseCategory(QStringLiteral("alcohol"));
    harness.settle();
    QCOMPARE(textOf(harness, "pf-vat"), "20%");

    // The VAT menu offers the shop's rates in their order.
    harness.click(harness.find("pf-vat"));
    harness.settle();
    QVERIFY(shown(harness, "pf-vat-reduced"));
    harness.click(harness.find("pf-vat-reduced"));
    harness.settle();
    QCOMPARE(textOf(harness, "pf-vat"), "5%");

    harness.click(harness.find("pf-id"));
    harness.settle();
    QVERIFY(shown(harness, "pf-age-decline09"));
    harness.click(harness.find("pf-age-16"));
    harness.settle();
    // Picking a row closes the menu, and the note beside the value turns from "from category" to
    // "override".
    QVERIFY(!shown(harness, "pf-age-16"));
    QCOMPARE(textOf(harness, "pf-id"), "16+");
    QCOMPARE(textOf(harness, "pf-id-note"), "override");

    // Another category drops both overrides; back to alcohol they start again from it.
    dialog->chooseCategory(QStringLiteral("bakery"));
    dialog->chooseCategory(QStringLiteral("alcohol"));
    QCOMPARE(dialog->vat(), "20%");
    QCOMPARE(dialog->idCheckSource(), "from category");
    // Both choices differ from what alcohol brings, 20% and 18, so the saved product can only
    // match if the overrides are used.
    dialog->chooseVat(QStringLiteral("zero"));
    dialog->chooseAge(QStringLiteral("none"));

    // A count of items is emptied when the product is sold by weight instead.
    harness.click(harness.find("pf-stock"));
    // Items are counted whole, so the point is ignored and "1.5" becomes 15.
    harness.type(QStringLiteral("1.5"));
    QCOMPARE(dialog->stock(), "15");
    // Without this the 15 items would be read as 15 kg. Switching back to items does not restore
    // the number, so the count is typed again below.
    pickSoldBy(harness, "pf-sold-weight");
    QCOMPARE(dialog->stock(), QString());
    QCOMPARE(textOf(harness, "pf-stock-unit"), unitWord(SaleUnit::kg));
    pickSoldBy(harness, "pf-sold-item");
    harness.click(harness.find("pf-stock"));
    harness.type(QStringLiteral("24"));
    dialog->setPrice(QStringLiteral("250"));
    harness.settle();
    harness.saveScreen(QStringLiteral("quick-add-overrides"));
    harness.click(harness.find("pf-save"));

    const std::optional<Product> added = awaitTask(adding);
    QVERIFY(added);
    QCOMPARE(added->vatRate, 0);
    // The rate's ID is saved beside its percentage.
    QCOMPARE(added->taxRateId, std::optional<QString>("tax-zero"));
    // "none" clears both the flag and the age, although the department still asks for 18.
    QVERIFY(!added->ageRestricted);
    QCOMPARE(added->minAge, std::nullopt);
    // The product has already been checked as added, so a refused count must not undo the save. It
    // leaves no count and one message for staff.
    if (countFails) {
      QVERIFY(counts.isEmpty());
      QCOMPARE(toasts, QStringList{"It’s added, but its stock wasn’t counted. Count it again."});
    } else {
      // Counts are kept in thousandths, so 24 items are recorded as 24000, against the new product
      // and the staff member who opened the dialog.
      QCOMPARE(counts, (QList<std::tuple<QString, std::int64_t, QString>>{{added->id, 24000, kManager}}));
      QVERIFY(toasts.isEmpty());
    }
  }

  // Works on the controller alone. Input that does not fit is refused as a whole: the box keeps
  // its previous text instead of a shortened version of the new one.
  void aStockCountOfNothingCountsNothingAndWeightsTakeThreeDecimals() {
    SaleOpsTill till;
    FakeQuickAddTill quickAdd(till);
    QuickAddDialogController dialog(QuickAddRequest{.staffId = kManager}, quickAdd.services());
    dialog.setStock(QStringLiteral("0"));
    // A count of 0 gives no value at all, so nothing would be recorded for it.
    QCOMPARE(dialog.stockMilli(), std::nullopt);
    dialog.setStock(QStringLiteral("1234567"));
    // Seven digits are too many for a count of items, so the earlier "0" stays.
    QCOMPARE(dialog.stock(), "0");
    dialog.pickSoldBy(true);
    dialog.setStock(QStringLiteral("12.345"));
    // 12.345 kg is 12345 thousandths, the same scale as for items. A fourth decimal would not fit
    // it.
    QCOMPARE(dialog.stockMilli(), std::optional<std::int64_t>(12345));
    dialog.setStock(QStringLiteral("12.3456"));
    QCOMPARE(dialog.stock(), "12.345");
  }

  // Builds two levels, drinks over beer and juice, and snacks over crisps. Having categories under
  // departments is what makes the form show its department picker.
  void aShopOfDepartmentsAndCategoriesPicksTheDepartmentFirst() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    Department drinks;
    drinks.id = QStringLiteral("drinks");
    drinks.name = QStringLiteral("Drinks");
    drinks.active = true;
    Department beer = drinks;
    beer.id = QStringLiteral("beer");
    beer.name = QStringLiteral("Beer");
    beer.parentId = drinks.id;
    beer.minAge = 18;
    // Copied from beer, so it keeps drinks as its parent. The age has to be cleared, or juice
    // would ask for ID too.
    Department juice = beer;
    juice.id = QStringLiteral("juice");
    juice.name = QStringLiteral("Juice");
    juice.minAge = std::nullopt;
    Department snacks = drinks;
    snacks.id = QStringLiteral("snacks");
    snacks.name = QStringLiteral("Snacks");
    Department crisps = beer;
    crisps.id = QStringLiteral("crisps");
    crisps.name = QStringLiteral("Crisps");
    crisps.parentId = snacks.id;
    // The departments must be in the shop before the dialog opens, because the picker is checked
    // straight afterwards.
    for (const Department& d : {drinks, beer, juice, snacks, crisps}) till.world.shop->departments.insert(d.id, d);
    FakeQuickAddTill quickAdd(till);
    auto adding = showQuickAddDialog(
        till.screen(), QuickAddRequest{.staffId = kManager, .barcode = {}, .name = QStringLiteral("Pale ale")},
        quickAdd.services());
    harness.settle();
    auto* dialog = dialogController<QuickAddDialogController>(harness);
    QVERIFY(shown(harness, "pf-department"));
    // Before a department is picked the categories of both are offered: beer, juice and crisps.
    // The departments above them are not counted.
    QCOMPARE(dialog->categories().size(), 3);
    harness.click(harness.find("pf-department"));
    harness.settle();
    harness.click(harness.find("pf-department-drinks"));
    harness.settle();
    QVERIFY(shown(harness, "pf-category-beer"));
    QVERIFY(shown(harness, "pf-category-juice"));
    QVERIFY(!shown(harness, "pf-category-crisps"));
    dialog->chooseCategory(QStringLiteral("beer"));
    // Choosing a category inside the picked department leaves that department in place, and the
    // category's own age of 18 brings the ID check.
    QCOMPARE(dialog->departmentId(), "drinks");
    QCOMPARE(dialog->idCheck(), "Challenge 25");
    harness.settle();
    harness.saveScreen(QStringLiteral("quick-add-department"));
    // An empty ID lifts the filter, so crisps is offered again.
    dialog->chooseDepartment(QString());
    QCOMPARE(dialog->categories().size(), 3);
    dialog->dismiss();
    QVERIFY(!awaitTask(adding));
  }

  // The words arrive as the request's name, so the name box starts filled and, unlike in the scan
  // test, does not take the focus. The barcode box stays empty.
  void typedWordsOpenWithTheName() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    FakeQuickAddTill quickAdd(till);
    auto adding = showQuickAddDialog(
        till.screen(), QuickAddRequest{.staffId = kManager, .barcode = {}, .name = QStringLiteral("damson gin")},
        quickAdd.services());
    harness.settle();
    QCOMPARE(textOf(harness, "pf-name"), QStringLiteral("damson gin"));
    QVERIFY(!harness.find("pf-name")->hasActiveFocus());
    QCOMPARE(textOf(harness, "pf-barcode"), QString());
    // With no PLU held anywhere the first proposal is 1000.
    QCOMPARE(textOf(harness, "pf-plu"), QStringLiteral("001000"));
    dialogController<QuickAddDialogController>(harness)->dismiss();
    QVERIFY(!awaitTask(adding));
  }
};

// Supplies main and runs the private slots. The .moc include after it is needed because a class
// with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestQuickAdd)
#include "tst_quick_add.moc"
