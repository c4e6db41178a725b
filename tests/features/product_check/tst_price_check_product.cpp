// Editing one of the shop's products from the price check, over the till's
// encrypted database: a new price and a stock count saved as one product edit
// and one count, each queued once for upload; a refused approval stages and
// writes nothing; a save that fails part way and is tried again writes
// nothing twice; and details the online catalogue found taken into the
// product and saved.
#include <QTest>

#include "features/product_check/domain/check_rules.h"
#include "price_check_product_fixture.h"

using namespace price_check_product;

// Drives a product card from a fresh Shop through its public calls, then checks the card's own
// state, the fakes that record what was asked of them, and the rows in the database. Editing
// starts with an approval, through ensure() or a call that asks for it itself; then values are
// staged, and saveAndClose() writes them in a fixed order: a new category, the product edit, the
// stock count. The order matters, because setters called before the approval stage nothing. Rows a
// test needs go in with shop.keep before shop.card(), so the card is built over them.
class TestPriceCheckProduct : public QObject {
  Q_OBJECT

 private slots:
  // The product starts at £1.20 with 10 in stock, so 120 pence in the row means an untouched price
  // in the other tests too.
  void aNewPriceAndACountSaveOnceEach() {
    Shop shop;
    auto card = shop.card();
    QVERIFY(card->editable());
    QCOMPARE(card->price(), QStringLiteral("1.20"));
    QCOMPARE(card->stock(), QStringLiteral("10"));
    // Typing before editing is allowed stages nothing.
    card->setPrice(QStringLiteral("1.35"));
    QVERIFY(!card->staged());
    card->setPrice(QStringLiteral("1.20"));

    // Two taps while the approval is asked ask it once.
    auto first = card->ensure();
    // Started before the first call is awaited, so it finds the approval still open and answers
    // false instead of asking again. The third call comes after the approval and answers true at
    // once, which leaves the count of approvals asked at 1.
    auto second = card->ensure();
    QVERIFY(awaitTask(first));
    QVERIFY(!awaitTask(second));
    QVERIFY(awaitTask(card->ensure()));
    QCOMPARE(shop.editTill.editApproval.asked, 1);

    card->setPrice(QStringLiteral("1.35"));
    card->setStock(QStringLiteral("14"));
    QCOMPARE(card->priceNote(), QStringLiteral("Was £1.20"));
    QVERIFY(card->canSave());
    awaitTask(card->saveAndClose());

    QCOMPARE(card->error(), QString());
    QCOMPARE(shop.dialog.saved.size(), 1);
    QCOMPARE(shop.dialog.saved[0].pricePence, 135);
    // One report with the flag true: the price moved from 120 to 135. A save of the stock count
    // alone reports false.
    QCOMPARE(shop.editTill.pricesChanged, QList<bool>{true});
    QCOMPARE(shop.editTill.forgotten, QStringList{"p1"});
    QCOMPARE(shop.product().pricePence, 135);
    QCOMPARE(shop.product().onHand, 14);

    QCOMPARE(shop.journalled("product_edit"), 1);
    QCOMPARE(shop.journalled("stock_count"), 1);
    QCOMPARE(shop.count("SELECT count(*) FROM stock_counts"), 1);
    QCOMPARE(shop.count("SELECT count(*) FROM stock_count_lines WHERE product_id = 'p1' AND counted = 14"), 1);
    QCOMPARE(shop.queued("site_products"), 1);
    QCOMPARE(shop.queued("stock_counts"), 1);
    QCOMPARE(shop.queued("stock_count_lines"), 1);
    // One row for the product edit and one for the stock count, so two journal rows wait for
    // upload from a single save.
    QCOMPARE(shop.queued("till_transactions"), 2);
    // The edit names the signed-in person, with the manager as approver.
    const SqlRow entry =
        awaitTask(shop.db->get(QStringLiteral("SELECT * FROM till_transactions WHERE kind = 'product_edit'")));
    QCOMPARE(entry.text(u"staff_id"), QStringLiteral("u2"));
    QCOMPARE(entry.text(u"approved_by"), QStringLiteral("u1"));
    QCOMPARE(entry.integer(u"amount_pence"), 135);
  }

  // Only the staged stock differs from the stored product, so the save skips the product edit and
  // goes straight to the count. The card still closes through the dialog, as it does for a full
  // save.
  void aStockCountAloneMakesNoProductEdit() {
    Shop shop;
    auto card = shop.card();
    QVERIFY(awaitTask(card->ensure()));
    card->setStock(QStringLiteral("7"));
    awaitTask(card->saveAndClose());

    QCOMPARE(shop.dialog.saved.size(), 1);
    QCOMPARE(shop.journalled("product_edit"), 0);
    QCOMPARE(shop.journalled("stock_count"), 1);
    QCOMPARE(shop.editTill.pricesChanged, QList<bool>{false});
  }

  void aRefusedApprovalChangesNothing() {
    Shop shop;
    // An empty approver stands for a refusal, and it holds for every approval asked in this test.
    shop.editTill.editApproval.approves.reset();
    auto card = shop.card();
    QVERIFY(!awaitTask(card->ensure()));
    card->setPrice(QStringLiteral("9.99"));
    card->setName(QStringLiteral("Beans"));
    // Staging a ready-made edit is another way in, and it has to pass the same approval. The 50
    // pence must not reach the card when that approval is refused.
    awaitTask(card->keep(ProductEdit{.productId = "p1", .pricePence = 50}));
    QVERIFY(!card->staged());
    QVERIFY(!card->canSave());
    awaitTask(card->saveAndClose());

    QCOMPARE(shop.dialog.saved.size(), 0);
    QCOMPARE(shop.product().pricePence, 120);
    QCOMPARE(shop.count("SELECT count(*) FROM till_transactions"), 0);
    // The upload queue has to be empty as well as the journal: a row queued here would send a
    // change nobody approved.
    QCOMPARE(shop.count("SELECT count(*) FROM ps_crud"), 0);
    // Each attempt asks again: nobody approved yet.
    QCOMPARE(shop.editTill.editApproval.asked, 2);
  }

  void aProductThatCannotBeEditedStaysReadOnly() {
    Shop shop;
    // Marks the product as a kit before the card is made. Such a product can be looked at, but
    // ensure() answers false with a toast, so nothing can be staged.
    shop.keep("products", "p1",
              {{"name", "Baked beans"}, {"active", 1}, {"price_pence", 120}, {"is_kit", 1}, {"barcode", kBarcode}});
    auto card = shop.card();
    QVERIFY(!card->editable());
    QVERIFY(!card->canPickSoldBy());
    QVERIFY(!awaitTask(card->ensure()));
    QCOMPARE(shop.editTill.toasts, QStringList{PriceCheckProduct::kCantChange});
    QVERIFY(!card->canSave());
  }

  void aRetriedSaveWritesNothingTwice() {
    Shop shop;
    auto card = shop.card();
    QVERIFY(awaitTask(card->ensure()));
    card->setPrice(QStringLiteral("1.35"));
    card->setStock(QStringLiteral("14"));
    // Makes the next stock count fail and the one after it succeed. The product edit is written
    // before the count, so this stops the save exactly between the two writes.
    shop.stock.failures = 1;

    awaitTask(card->saveAndClose());
    // The price was written before the count failed; the card stays open.
    QCOMPARE(card->error(), PriceCheckProduct::kNotSaved);
    // The saving flag has to drop after a failure too, or the card could not be saved again.
    QVERIFY(!card->saving());
    QCOMPARE(shop.dialog.saved.size(), 0);
    QCOMPARE(shop.journalled("product_edit"), 1);
    QCOMPARE(shop.journalled("stock_count"), 0);

    awaitTask(card->saveAndClose());
    QCOMPARE(card->error(), QString());
    QCOMPARE(shop.dialog.saved.size(), 1);
    // The failed count and its retry make two calls, yet only the second leaves a row. The product
    // edit is not repeated, because the card remembers that 135 is already written.
    QCOMPARE(shop.stock.asked, 2);
    QCOMPARE(shop.journalled("product_edit"), 1);
    QCOMPARE(shop.journalled("stock_count"), 1);
    QCOMPARE(shop.queued("site_products"), 1);
    QCOMPARE(shop.queued("stock_counts"), 1);
    QCOMPARE(shop.product().pricePence, 135);
    QCOMPARE(shop.product().onHand, 14);
  }

  // After a half-finished save the card compares with what was written, not with what it first
  // loaded. The price of 135 is then no longer a change, while the new name and the unwritten
  // count still are.
  void aRetryWritesOnlyWhatChangedSince() {
    Shop shop;
    auto card = shop.card();
    QVERIFY(awaitTask(card->ensure()));
    card->setPrice(QStringLiteral("1.35"));
    card->setStock(QStringLiteral("14"));
    shop.stock.failures = 1;
    awaitTask(card->saveAndClose());
    QCOMPARE(shop.journalled("product_edit"), 1);

    // A new name typed before the retry is the only change written.
    card->setName(QStringLiteral("Beans in sauce"));
    awaitTask(card->saveAndClose());
    QCOMPARE(shop.journalled("product_edit"), 2);
    // The second product edit carries the name alone, so its amount is not 135. Two rows with that
    // amount would mean the price had been written again on the retry.
    QCOMPARE(shop.count("SELECT count(*) FROM till_transactions WHERE amount_pence = 135"), 1);
    QCOMPARE(shop.journalled("stock_count"), 1);
    QCOMPARE(shop.product().displayName(), QStringLiteral("Beans in sauce"));
    QCOMPARE(shop.product().pricePence, 135);
  }

  // The first try wrote £1.35 and then failed on the count: typing the old
  // £1.20 back is a change from what the product holds now, and is saved.
  void aPriceTypedBackAfterAHalfFinishedSaveIsSaved() {
    Shop shop;
    auto card = shop.card();
    QVERIFY(awaitTask(card->ensure()));
    card->setPrice(QStringLiteral("1.35"));
    card->setStock(QStringLiteral("14"));
    shop.stock.failures = 1;
    awaitTask(card->saveAndClose());
    QCOMPARE(shop.product().pricePence, 135);
    QCOMPARE(card->error(), PriceCheckProduct::kNotSaved);

    // Compared with the £1.20 the card opened with, this would look like no change and the product
    // would stay at £1.35. The comparison has to be with the 135 pence now in the row.
    card->setPrice(QStringLiteral("1.20"));
    QVERIFY(card->canSave());
    awaitTask(card->saveAndClose());
    QCOMPARE(card->error(), QString());
    QCOMPARE(shop.product().pricePence, 120);
    QCOMPARE(shop.product().onHand, 14);
    QCOMPARE(shop.dialog.saved.size(), 1);
    QCOMPARE(shop.dialog.saved.at(0).pricePence, 120);
    // One report covers both tries. It says the price changed although it ends at the 120 it
    // started from, since 135 was stored in between.
    QCOMPARE(shop.editTill.pricesChanged, QList<bool>{true});
    QCOMPARE(shop.journalled("product_edit"), 2);
    QCOMPARE(shop.journalled("stock_count"), 1);
  }

  // Off a till in GB neither our product's card nor the form that adds a
  // product found online offers "Decline 09".
  void theFormsOfferTheIdChecksOfTheShopsCountry() {
    for (const QString& country : {QStringLiteral("GB"), QStringLiteral("IE")}) {
      Shop shop;
      // The country is set before the card and the services are made, so both forms are built for
      // it. Each round takes a new Shop, so nothing carries over from the other country.
      shop.country = country;
      const bool gb = country == QLatin1String("GB");
      auto card = shop.card();
      // Looks for the chip by its key rather than its label, so a change of wording on the form
      // does not affect the answer.
      const auto offers = [](const ProductFormController& form) {
        for (const QVariant& chip : form.ageChips()) {
          if (chip.toMap().value(QStringLiteral("key")) == QStringLiteral("pf-age-decline09")) return true;
        }
        return false;
      };
      QCOMPARE(offers(*card->form()), gb);
      PriceCheckOnlineProduct adding(kBarcode, FoundOnline{}, shop.services(), shop.dialog);
      QCOMPARE(offers(*adding.form()), gb);
    }
  }

  void takingOnlineDetailsIntoOurProduct() {
    Shop shop;
    auto details = std::make_shared<FoundOnline>();
    details->name = QStringLiteral("Cream of tomato soup");
    // Lower case on purpose: it still has to match the shop's own category c2, so that no new
    // category is made for it.
    details->categoryName = QStringLiteral("soups");
    details->vatRate = 5;
    shop.catalogues->online.rrpPence = 149;
    shop.catalogues->online.confidence = 80;
    shop.catalogues->online.details = details;

    auto card = shop.card();
    QVERIFY(card->checksAvailable());
    awaitTask(card->run(CheckSource::online));
    QVERIFY(card->checks().found());
    QCOMPARE(card->chipTone(), QStringLiteral("good"));
    QVERIFY(card->panel());
    QCOMPARE(card->panel()->columns.first().side, PriceCheckProduct::kMineSide);

    // The product's own values go back only once editing has started.
    awaitTask(card->takeResultCell(PriceCheckProduct::kMineSide, QStringLiteral("price")));
    QVERIFY(!card->staged());
    QCOMPARE(shop.editTill.editApproval.asked, 0);

    // Taking a whole column asks for the approval itself, so no ensure() is needed first.
    awaitTask(card->useAllFrom(QStringLiteral("online")));
    QCOMPARE(shop.editTill.editApproval.asked, 1);
    QVERIFY(card->staged());
    QCOMPARE(card->name(), QStringLiteral("Cream of tomato soup"));
    QCOMPARE(card->price(), QStringLiteral("1.49"));
    QCOMPARE(card->staged()->categoryId(), QStringLiteral("c2"));
    QCOMPARE(card->shown().vatRate, 5);
    // The price taken in the same step is not in this list, though price() already shows 1.49.
    QCOMPARE(card->applied(), (QStringList{"name", "department", "category", "id"}));

    // The stored price tapped back leaves no price staged.
    awaitTask(card->takeResultCell(PriceCheckProduct::kMineSide, QStringLiteral("price")));
    QCOMPARE(card->price(), QStringLiteral("1.20"));
    // A staged value equal to the stored one is dropped rather than kept as a change. The save
    // below therefore leaves the price at 120 while the name, category and VAT still go through.
    QVERIFY(!card->staged()->pricePence());

    awaitTask(card->saveAndClose());
    QCOMPARE(card->error(), QString());
    const Product saved = shop.product();
    QCOMPARE(saved.displayName(), QStringLiteral("Cream of tomato soup"));
    // The product's department field holds the category's id, here c2.
    QCOMPARE(saved.departmentId, QStringLiteral("c2"));
    QCOMPARE(saved.vatRate, 5);
    QCOMPARE(saved.pricePence, 120);
    QCOMPARE(shop.journalled("product_edit"), 1);
    QVERIFY(shop.catalogues->made.isEmpty());
  }

  void anOnlineCategoryTheShopLacksIsMadeOnceOnSave() {
    Shop shop;
    auto details = std::make_shared<FoundOnline>();
    details->name = QStringLiteral("Baked beans");
    // The spaces around the name are trimmed when it is staged. Otherwise the shop would get a
    // category whose name differs from the one shown only by blanks.
    details->categoryName = QStringLiteral(" Beans & pulses ");
    details->departmentName = QStringLiteral("Grocery");
    shop.catalogues->online.details = details;
    auto card = shop.card();
    awaitTask(card->run(CheckSource::online));
    awaitTask(card->useAllFrom(QStringLiteral("online")));
    QVERIFY(card->staged());
    // Staging only remembers the names. The category is made during the save, so a card closed
    // without saving leaves no unused category behind.
    QCOMPARE(card->staged()->newCategory(), (NewCategory{"Beans & pulses", "Grocery"}));
    // Same name as stored: not staged.
    QVERIFY(!card->staged()->name());

    card->setStock(QStringLiteral("3"));
    shop.stock.failures = 1;
    awaitTask(card->saveAndClose());
    QCOMPARE(card->error(), PriceCheckProduct::kNotSaved);
    awaitTask(card->saveAndClose());
    QCOMPARE(card->error(), QString());

    // Two saves, one category: the first try made it and wrote the product edit before the count
    // failed, and the retry reuses both. The request carries u1, the approver, not the signed-in
    // u2.
    QCOMPARE(shop.catalogues->made, (QList<QStringList>{{kBarcode, "u1", "Beans & pulses", "Grocery"}}));
    QCOMPARE(shop.journalled("product_edit"), 1);
    QCOMPARE(shop.count("SELECT count(*) FROM products WHERE id = 'p1' AND department_id = 'c-made'"), 1);
  }
  void switchingSoldByAsksForANewPrice() {
    Shop shop;
    // Member prices keep a product from being sold by weight: the catalogue refuses.
    shop.keep("product_group_prices", "g1", {{"product_id", "p1"}, {"group_code", "staff"}, {"price_pence", 99}});
    auto card = shop.card();
    QVERIFY(card->canPickSoldBy());
    // Comes before any approval and does not survive the switch: the stock below reads 10.000, the
    // stored 10 with three decimals, not 12.000.
    card->setStock(QStringLiteral("12"));
    // Starts the editing by itself, approval included. The old price is cleared because £1.20 for
    // one item says nothing about 100g, and saving stays blocked until a new price is typed.
    awaitTask(card->soldPicked(true));
    QCOMPARE(card->soldBy(), QStringLiteral("By weight"));
    QCOMPARE(card->priceLabel(), QStringLiteral("Price per 100g"));
    QCOMPARE(card->price(), QString());
    QCOMPARE(card->stock(), QStringLiteral("10.000"));
    QVERIFY(!card->canSave());
    // The price pad's "Save" saves nothing the grey key would not.
    awaitTask(card->saveAndClose());
    QCOMPARE(shop.count("SELECT count(*) FROM till_transactions"), 0);

    card->setPrice(QStringLiteral("0.899"));
    // £0.899 for 100g is 89.9p, and ten times that is 899p for a kilogram, so the third decimal is
    // kept in whole pence.
    QCOMPARE(card->staged()->pricePence(), 899);
    QVERIFY(card->canSave());
    awaitTask(card->saveAndClose());
    QCOMPARE(card->error(), QStringLiteral("This product has member prices, so it can’t be sold by weight."));
    // The refusal comes from the save, not from canSave(), which was true just before. The staged
    // change stays on the card so the person can correct it.
    QVERIFY(card->staged()->saleUnit());
    QCOMPARE(shop.dialog.saved.size(), 0);
    QCOMPARE(shop.count("SELECT count(*) FROM till_transactions"), 0);

    // Back to the item: the stored price and stock return, and nothing is staged.
    awaitTask(card->soldPicked(false));
    QCOMPARE(card->price(), QStringLiteral("1.20"));
    QCOMPARE(card->stock(), QStringLiteral("10"));
    // The staged edit still exists, since editing goes on, but it holds no change. Code that asks
    // whether there is something to save has to use changed(), not the mere presence of the edit.
    QVERIFY(!card->staged()->changed());
    QVERIFY(!card->canSave());
  }

  void aPluHeldByAnotherProductWarns() {
    Shop shop;
    shop.keep("products", "p3", {{"name", "Tomato soup"}, {"active", 1}, {"plu_code", "789"}});
    // Unlike p3, this holder is a kit with a component. Its PLU cannot be taken away, so the same
    // clash blocks the save instead of only warning.
    shop.keep("products", "p4", {{"name", "Soup kit"}, {"active", 1}, {"plu_code", "790"}, {"is_kit", 1}});
    shop.keep("product_kit_components", "k1", {{"kit_product_id", "p4"}, {"component_product_id", "p3"}});
    auto card = shop.card();
    QVERIFY(awaitTask(card->ensure()));
    // Leading zeros do not count: 000789 is the same PLU as the stored 789. The warning is waited
    // for, as it may not be there when setPlu returns.
    card->setPlu(QStringLiteral("000789"));
    QTRY_COMPARE(card->pluWarning(), QStringLiteral("Used by Tomato soup. Saving will give it a new PLU."));
    QVERIFY(card->canSave());
    card->setPlu(QStringLiteral("790"));
    QCOMPARE(card->pluWarning(), QStringLiteral("Used by Soup kit. Use another PLU."));
    QVERIFY(!card->canSave());
    card->setPlu(QString());
    QCOMPARE(card->pluWarning(), QString());
  }

  // The category is made first because the product edit needs its id. When that is refused, the
  // save stops before its first write, so the price staged beside it is not stored either.
  void aCategoryThatCannotBeMadeWritesNothing() {
    Shop shop;
    auto details = std::make_shared<FoundOnline>();
    details->categoryName = QStringLiteral("Beans & pulses");
    shop.catalogues->online.details = details;
    shop.catalogues->online.rrpPence = 140;
    shop.catalogues->online.confidence = 80;
    shop.catalogues->refuseCategories = true;
    auto card = shop.card();
    awaitTask(card->run(CheckSource::online));
    // The category the shop lacks is offered, and tapping it asks the approval first.
    awaitTask(card->takeResultCell(QStringLiteral("online"), QStringLiteral("category")));
    // There is no staged edit until the approval is through, so the first half of the condition
    // guards the second while waiting.
    QTRY_VERIFY(card->staged() && card->staged()->newCategory());
    QCOMPARE(shop.editTill.editApproval.asked, 1);
    QVERIFY(card->panel()->columns.last().cell(BothRow::category)->used);
    card->setPrice(QStringLiteral("1.40"));

    awaitTask(card->saveAndClose());
    QCOMPARE(card->error(), PriceCheckProduct::kCantAddCategory);
    QVERIFY(!card->saving());
    // The category stays staged after the refusal, so another try can ask for it again.
    QVERIFY(card->staged()->newCategory());
    QCOMPARE(shop.product().pricePence, 120);
    QCOMPARE(shop.count("SELECT count(*) FROM till_transactions"), 0);
  }

  // The product is restricted to 18, and so is its category c1, but not the category c2 it moves
  // to. Following the new category blindly would drop the check.
  void useAllTakesWhatEachCatalogueKnowsAndNeverWeakensTheIdCheck() {
    Shop shop;
    shop.keep("departments", "c1",
              {{"name", "Tins"}, {"parent_id", "d1"}, {"active", 1}, {"vat_rate", 20}, {"min_age", 18}});
    shop.keep("products", "p1",
              {{"name", "Baked beans"},
               {"active", 1},
               {"price_pence", 120},
               {"sale_unit", "ea"},
               {"barcode", kBarcode},
               {"department_id", "c1"},
               {"age_restricted", 1},
               {"min_age", 18}});
    auto details = std::make_shared<FoundOnline>();
    details->name = QStringLiteral("Baked beans");
    details->categoryName = QStringLiteral("Soups");
    shop.catalogues->online.details = details;
    shop.catalogues->community.checkerName = QStringLiteral("Beanz 415g");
    shop.catalogues->community.rrpPence = 110;
    shop.catalogues->community.confidence = 60;

    auto card = shop.card();
    awaitTask(card->run(CheckSource::both));
    QCOMPARE(card->checks().knownIn().size(), 2);
    QCOMPARE(card->chip(), QStringLiteral("Found in 2 catalogues"));

    // The community answer carries no details: only its name and price.
    awaitTask(card->useAllFrom(QStringLiteral("community")));
    QCOMPARE(card->name(), QStringLiteral("Beanz 415g"));
    QCOMPARE(card->price(), QStringLiteral("1.10"));
    QVERIFY(!card->staged()->categoryId());
    // No category came with this answer, so there is nothing that could alter the ID check.
    QVERIFY(!card->staged()->idCheck());

    // The online category has no age rule; the product stays at 18. Its
    // name is the stored one, so the staged name goes again.
    awaitTask(card->useAllFrom(QStringLiteral("online")));
    QCOMPARE(card->staged()->categoryId(), QStringLiteral("c2"));
    QCOMPARE(ownAge(card->shown()), 18);
    QCOMPARE(card->name(), QStringLiteral("Baked beans"));

    awaitTask(card->saveAndClose());
    QCOMPARE(card->error(), QString());
    const Product saved = shop.product();
    QCOMPARE(saved.departmentId, QStringLiteral("c2"));
    QVERIFY(saved.ageRestricted);
    QCOMPARE(saved.minAge, 18);
    QCOMPARE(saved.displayName(), QStringLiteral("Baked beans"));
    // The 110 came from the community column. The online answer sets no price here, so taking it
    // second leaves the earlier price alone instead of clearing it.
    QCOMPARE(saved.pricePence, 110);
  }
};

// The card is driven without any window, so a core application with an event loop is enough.
QTEST_GUILESS_MAIN(TestPriceCheckProduct)
#include "tst_price_check_product.moc"
