// A product being added from found details: what staff typed against what
// was found, the rows where the two differ and the use-online / keep-mine
// swap, the choices carried over to newer details, and the product saved on
// the till when the cloud cannot be reached.
#include <QTest>

#include "features/product_check/domain/found_online_draft.h"

// Lets the offline rows carry an age that may be missing, which has to stay distinct from an age
// of 0.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

const QString kCode = QStringLiteral("5012345678900");

// Without a parent this makes a department, with one a category under it. The defaults are 20 %
// VAT and no age rule, so a call names only what differs.
Department dept(const char* id, const char* name, std::optional<QString> parent = std::nullopt, int vat = 20,
                std::optional<int> minAge = std::nullopt, bool bornBan = false) {
  Department d;
  d.id = QString::fromUtf8(id);
  d.name = QString::fromUtf8(name);
  d.parentId = std::move(parent);
  d.vatRate = vat;
  d.minAge = minAge;
  d.bornBan = bornBan;
  d.active = true;
  return d;
}

// A shop with two departments and three categories: soft drinks at 20 %,
// fruit at 0 %, and tobacco with a born-on ban at 18.
QList<Department> shop() {
  return {dept("d1", "Drinks"), dept("d2", "Grocery"), dept("c1", "Soft drinks", QStringLiteral("d1")),
          dept("c2", "Fruit", QStringLiteral("d2"), 0), dept("c3", "Tobacco", QStringLiteral("d2"), 20, 18, true)};
}

// These rates are in hundredths of a percent, 2000 for 20 %, while a department's vatRate is in
// whole percent. The ids are what a VatChoice refers to, such as t0 for zero.
QList<TaxRate> rates() {
  return {TaxRate{QStringLiteral("t20"), QStringLiteral("std"), QStringLiteral("Standard"), 2000},
          TaxRate{QStringLiteral("t5"), QStringLiteral("reduced"), QStringLiteral("Reduced"), 500},
          TaxRate{QStringLiteral("t0"), QStringLiteral("zero"), QStringLiteral("Zero"), 0}};
}

// Name and brand are held apart, and the draft joins them, so the name to start from is "Fizz
// Cola" and not "Cola".
FoundOnline cola() {
  FoundOnline found;
  found.name = QStringLiteral("Cola");
  found.brandName = QStringLiteral("Fizz");
  found.categoryId = QStringLiteral("c1");
  found.vatRate = 20;
  found.catalogue = QStringLiteral("online");
  return found;
}

}  // namespace

class TestFoundOnlineDraft : public QObject {
  Q_OBJECT
 private slots:
  void typedBarcodeAndNameDecideWhatIsEditedAndValid_data() {
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("barcodeEdited");
    QTest::addColumn<bool>("nameEdited");
    QTest::addColumn<bool>("fieldsOk");
    QTest::newRow("the found code again is no change") << kCode << "Fizz Cola" << false << false << true;
    // Eight digits are a valid code. The spaces around the name are ignored, so it equals the
    // found name and does not count as edited.
    QTest::newRow("another valid code") << "50123456"
                                        << " Fizz Cola " << true << false << true;
    // An invalid barcode is not taken as an edit; it only makes the fields not ok, so
    // barcodeEdited never offers a code that cannot be saved.
    QTest::newRow("seven digits") << "5012345"
                                  << "Fizz Cola" << false << false << false;
    // A blank name is treated the same way: no edit, but the form cannot be saved with it.
    QTest::newRow("cleared name") << kCode << "   " << false << false << false;
    QTest::newRow("a new name") << kCode << "Cola 330ml" << false << true << true;
  }
  void typedBarcodeAndNameDecideWhatIsEditedAndValid() {
    QFETCH(QString, barcode);
    QFETCH(QString, name);
    QFETCH(bool, barcodeEdited);
    QFETCH(bool, nameEdited);
    QFETCH(bool, fieldsOk);
    FoundOnlineDraft draft(kCode, cola());
    draft.typed(barcode, name);
    QCOMPARE(draft.barcodeEdited().has_value(), barcodeEdited);
    QCOMPARE(draft.nameEdited().has_value(), nameEdited);
    QCOMPARE(draft.fieldsOk(), fieldsOk);
    // Only valid edits count as a change, so seven digits or a blank name leave changed() false.
    QCOMPARE(draft.changed(), barcodeEdited || nameEdited);
    // The product keeps the code that was found even when another valid one was typed; the typed
    // one is available only through barcodeEdited().
    QCOMPARE(draft.product().barcode, std::optional(kCode));
  }

  void productFallsBackToWhatWasFound() {
    FoundOnline found = cola();
    // With no rate found the draft itself falls back to 20. The shop's categories are not passed
    // in here, so the figure cannot come from c1.
    found.vatRate.reset();
    FoundOnlineDraft draft(kCode, found);
    QCOMPARE(draft.startName(), QStringLiteral("Fizz Cola"));
    QCOMPARE(draft.product().vatRate, 20);
    QCOMPARE(draft.product().departmentId, QStringLiteral("c1"));
    QVERIFY(!draft.changed());
    // What matters is the difference from the found product, not whether a choice was made: an
    // explicit false equals what was found, while true below makes it a product sold by kg.
    draft.byWeight = false;  // the same as found
    QVERIFY(!draft.changed());
    draft.byWeight = true;
    QVERIFY(draft.changed());
    QCOMPARE(draft.product().saleUnit, SaleUnit::kg);
  }

  void nameRowSwapsBetweenOnlineAndMine() {
    FoundOnlineDraft draft(kCode, cola());
    // No barcode is passed, so only the name changes. "FIZZ-cola" and "Fizz Cola" compare as
    // equal, so staff are not asked to choose between them.
    draft.typed(std::nullopt, QStringLiteral("FIZZ-cola"));
    QVERIFY(draft.detailLines(shop(), rates()).isEmpty());  // only case and punctuation differ

    draft.typed(std::nullopt, QStringLiteral("Diet cola"));
    QCOMPARE(draft.detailLines(shop(), rates()),
             (QList<OnlineDetailLine>{{{OnlineDetail::name, "Diet cola", "Fizz Cola", false}, false}}));

    // Taking the online name sets the typed one aside without losing it. The row still carries
    // "Diet cola", now marked used, so keepMine can bring it back.
    draft.useOnline(OnlineDetail::name);
    QVERIFY(!draft.nameEdited());
    QCOMPARE(draft.shownName(), QStringLiteral("Fizz Cola"));
    QCOMPARE(draft.detailLines(shop(), rates()),
             (QList<OnlineDetailLine>{{{OnlineDetail::name, "Diet cola", "Fizz Cola", false}, true}}));

    draft.keepMine(OnlineDetail::name);
    QCOMPARE(draft.nameEdited(), std::optional<QString>("Diet cola"));
    QCOMPARE(draft.detailLines(shop(), rates()).first().used, false);
  }

  void categoryVatAndIdRowsShowTheShopsWords() {
    FoundOnline found = cola();
    // An age found online without a rule in category c1, so the online side of the ID row has
    // something to differ from.
    found.minAge = 16;
    FoundOnlineDraft draft(kCode, found);
    draft.category = QStringLiteral("c2");
    draft.vat = VatChoice{false, 0, QStringLiteral("t0")};
    draft.idCheck = AgeRule{false, false, std::nullopt};
    const QList<OnlineDetailLine> rows = draft.detailLines(shop(), rates());
    // The rows come in a fixed order, category, VAT, then ID check, and the comparisons below rely
    // on it.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0],
             (OnlineDetailLine{{OnlineDetail::category, "Fruit · Grocery", "Soft drinks · Drinks", false}, false}));
    QCOMPARE(rows[1], (OnlineDetailLine{{OnlineDetail::vat, "0%", "20%", false}, false}));
    QCOMPARE(rows[2], (OnlineDetailLine{{OnlineDetail::idCheck, "None", "16+ from Soft drinks", false}, false}));

    // The product goes back to the found category c1, but the row stays in the list, marked used,
    // so that the choice can be undone.
    draft.useOnline(OnlineDetail::category);
    QCOMPARE(draft.product().departmentId, QStringLiteral("c1"));
    QVERIFY(draft.detailLines(shop(), rates())[0].used);
  }

  void newerDetailsKeepEveryChoice() {
    // Starts from empty details, so what the newer draft shows afterwards can be traced to staff's
    // choices or to the newer details.
    FoundOnlineDraft older(kCode, FoundOnline{});
    older.category = QStringLiteral("c2");
    older.vat = VatChoice{false, 0, QStringLiteral("t0")};
    older.idCheck = AgeRule{false, false, 16};
    older.byWeight = true;
    older.pricePence = 250;
    older.stockMilli = 1500;
    older.plu = QStringLiteral("42");
    older.movePlu = true;
    older.typed(QStringLiteral("50123456"), QStringLiteral("Apples"));
    // Made after the VAT was chosen, so there are two things to carry over: the choice itself and
    // the mark that the online value is used instead.
    older.useOnline(OnlineDetail::vat);

    FoundOnlineDraft newer(kCode, cola());
    // The newer draft was built from the cola details, yet what staff chose in the older one takes
    // their place, including the typed name over "Fizz Cola".
    newer.keepFrom(older);
    QCOMPARE(newer.category, older.category);
    QCOMPARE(newer.idCheck, older.idCheck);
    QCOMPARE(newer.byWeight, std::optional(true));
    QCOMPARE(newer.pricePence, std::optional<std::int64_t>(250));
    QCOMPARE(newer.stockMilli, std::optional<std::int64_t>(1500));
    QCOMPARE(newer.plu, std::optional<QString>("42"));
    QVERIFY(newer.movePlu);
    QCOMPARE(newer.shownName(), QStringLiteral("Apples"));
    QCOMPARE(newer.barcodeEdited(), std::optional<QString>("50123456"));
    QVERIFY(newer.usesOnline(OnlineDetail::vat));
    // Taking the mark off brings out staff's own 0 % again, which shows that keepFrom copied the
    // hidden choice as well.
    newer.keepMine(OnlineDetail::vat);
    QCOMPARE(newer.vat, (std::optional<VatChoice>(VatChoice{false, 0, QStringLiteral("t0")})));

    // A blank typed name is no choice: the newer details' name shows.
    FoundOnlineDraft blank(kCode, FoundOnline{});
    blank.typed(std::nullopt, QStringLiteral(" "));
    FoundOnlineDraft again(kCode, cola());
    again.keepFrom(blank);
    QCOMPARE(again.shownName(), QStringLiteral("Fizz Cola"));
  }

  void offlineProductTakesTheShopsCategoryRules_data() {
    QTest::addColumn<QString>("chosen");  // empty: none chosen
    QTest::addColumn<std::optional<int>>("foundAge");
    QTest::addColumn<int>("vatRate");
    QTest::addColumn<bool>("vatFollows");
    QTest::addColumn<std::optional<int>>("minAge");
    QTest::addColumn<bool>("ageFollows");
    QTest::addColumn<bool>("bornBan");
    // The found 20 % equals the rate of category c1, so the product can follow its category
    // instead of holding a rate of its own.
    QTest::newRow("found category, same VAT")
        << "" << std::optional<int>() << 20 << true << std::optional<int>() << true << false;
    // Once staff choose fruit, its 0 % applies and the 20 % found for the old category is dropped.
    QTest::newRow("another category: its VAT")
        << "c2" << std::optional<int>() << 0 << true << std::optional<int>() << true << false;
    // Soft drinks have no age rule, so the found 18 would be lost by following the category; the
    // product gets its own rule and ageFollows is false.
    QTest::newRow("found 18 in a category without an age: own rule")
        << "" << std::optional<int>(18) << 20 << true << std::optional<int>(18) << false << false;
    // The category is stricter than what was found, 18 against 16, so the product follows it. The
    // born-on ban of tobacco is not copied into the saved product, hence the false at the end.
    QTest::newRow("found 16 under tobacco's 18: the category's")
        << "c3" << std::optional<int>(16) << 20 << true << std::optional<int>(18) << true << false;
  }
  void offlineProductTakesTheShopsCategoryRules() {
    QFETCH(QString, chosen);
    QFETCH(std::optional<int>, foundAge);
    QFETCH(int, vatRate);
    QFETCH(bool, vatFollows);
    QFETCH(std::optional<int>, minAge);
    QFETCH(bool, ageFollows);
    QFETCH(bool, bornBan);
    FoundOnline found = cola();
    found.minAge = foundAge;
    FoundOnlineDraft draft(kCode, found);
    // Left unset, the category is the found one, c1, which the comparison below expects for an
    // empty chosen.
    if (!chosen.isEmpty()) draft.category = chosen;
    const std::optional<ProductDraft> saved = draft.offlineDraft("u1", shop(), "new-1", 199, rates());
    QVERIFY(saved);
    QCOMPARE(saved->departmentId, chosen.isEmpty() ? QStringLiteral("c1") : chosen);
    QCOMPARE(saved->vatRate, vatRate);
    QCOMPARE(saved->vatFollowsCategory, vatFollows);
    QCOMPARE(saved->minAge, minAge);
    // The restricted flag has to agree with the age: set exactly when there is a minimum age,
    // whether it is the product's own or the category's.
    QCOMPARE(saved->ageRestricted, minAge.has_value());
    QCOMPARE(saved->ageFollowsCategory, ageFollows);
    QCOMPARE(saved->bornBan.value_or(false), bornBan);
    QCOMPARE(saved->pricePence, 199);
    QCOMPARE(saved->barcode, std::optional(kCode));
  }

  void offlineProductCutsLongDetailsAndNeedsACategory() {
    FoundOnline found = cola();
    // Too long a name is shortened to 120 characters, but a size of 41 characters is dropped
    // altogether, not cut.
    found.name = QString(130, QLatin1Char('n'));
    found.size = QString(41, QLatin1Char('s'));
    FoundOnlineDraft draft(kCode, found);
    const std::optional<ProductDraft> saved = draft.offlineDraft("u1", shop(), "new-1", 100, rates());
    QVERIFY(saved);
    QCOMPARE(saved->name.size(), 120);
    QVERIFY(!saved->size);

    FoundOnline unknown = cola();
    unknown.categoryId.reset();
    unknown.categoryName = QStringLiteral("Drinks");  // a department, never a category, in a shop with categories
    // With neither a category id nor a name that matches a category there is no product to save,
    // and the result is empty.
    QVERIFY(!FoundOnlineDraft(kCode, unknown).offlineDraft("u1", shop(), "new-1", 100, rates()));
    // The name is matched without regard to case, so this finds "Soft drinks" and the product
    // lands in c1.
    unknown.categoryName = QStringLiteral("soft DRINKS");
    const std::optional<ProductDraft> matched =
        FoundOnlineDraft(kCode, unknown).offlineDraft("u1", shop(), "new-1", 100, rates());
    QVERIFY(matched);
    QCOMPARE(matched->departmentId, QStringLiteral("c1"));
  }

  void foundInNamesTheCatalogue_data() {
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("words");
    QTest::newRow("online") << "online"
                            << "Online catalogue";
    QTest::newRow("community") << "community"
                               << "Community catalogue";
    // A catalogue name that is not known gives no words at all, not the raw name, and details
    // without a catalogue do the same.
    QTest::newRow("other") << "wholesale"
                           << "";
  }
  void foundInNamesTheCatalogue() {
    QFETCH(QString, catalogue);
    QFETCH(QString, words);
    FoundOnline found;
    found.catalogue = catalogue;
    QCOMPARE(foundIn(found), words);
    QCOMPARE(foundIn(FoundOnline{}), QString());
  }
};

QTEST_GUILESS_MAIN(TestFoundOnlineDraft)
#include "tst_found_online_draft.moc"
