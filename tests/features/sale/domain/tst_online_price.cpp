// Answers about barcodes from beyond the shop: which codes may go online, the
// price to propose, the JSON forms of answers and found items (as sent and as
// kept), the details a shared item proposes, whether details are complete and
// how the backend's details take gaps from the till's, and how a product of
// the shop's cloud catalogue is read from an answer.
#include <QTest>

#include "features/sale/domain/fill_in.h"
#include "features/sale/domain/online_price.h"
#include "features/sale/domain/price_check_lookup.h"
#include "features/sale/domain/shared_item.h"

// Test columns store values by their Qt meta type. These declarations must stay outside any
// namespace and come before the first use of the types as columns.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Lets the rows write JSON with single quotes instead of escaped double ones. Every apostrophe is
// replaced, so no text in a row may contain one. Malformed JSON throws from parse.
OrderedJson json(const char* text) {
  QByteArray quoted(text);
  quoted.replace('\'', '"');
  return OrderedJson::parse(quoted.toStdString());
}

// JSON as text, for comparisons that show what differs.
QString text(const OrderedJson& value) { return QString::fromStdString(value.dump()); }

}  // namespace

// Follows a price answer from its raw JSON to a proposed product. Codes are screened first, then
// answers are read into OnlinePrice and FoundOnline, written in sent and stored forms, and filled
// in from other sources; CloudProduct is read last. Most tests go through json() and compare whole
// values, so a field added to these types also needs its place in the round trips.
class TestOnlinePrice : public QObject {
  Q_OBJECT
 private slots:
  void canCheckOnlineAllowsOnlyPlainBarcodes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("allowed");
    // Lengths from 8 to 14 digits pass; the rows for 7 and 15 mark the first lengths refused on
    // either side.
    QTest::newRow("8 digits") << "50123456" << true;
    QTest::newRow("13 digits") << "5012345678900" << true;
    QTest::newRow("14 digits") << "15012345678907" << true;
    QTest::newRow("7 digits") << "5012345" << false;
    QTest::newRow("15 digits") << "501234567890012" << false;
    // Codes that start with 2, 02 or 04 are numbered inside a shop, so the same digits can mean
    // another product elsewhere.
    QTest::newRow("in-store 2") << "2012345678901" << false;
    QTest::newRow("in-store 02") << "0212345678901" << false;
    QTest::newRow("in-store 04") << "0412345678901" << false;
    // A leading zero alone is no reason to refuse; the digit after it decides.
    QTest::newRow("other leading zero") << "0012345678905" << true;
    QTest::newRow("letters") << "50123456789AB" << false;
    // In a regular expression, $ also matches just before a final line break, so a pattern ended
    // that way would let this code through.
    QTest::newRow("trailing new line") << "5012345678900\n" << false;
    QTest::newRow("blank inside") << "501234 5678900" << false;
    // These are the digits of 5012345678900 in Arabic-Indic script. QChar::isDigit accepts them,
    // so the check has to be for 0 to 9 themselves.
    QTest::newRow("other script's digits") << QString::fromUtf8("٥٠١٢٣٤٥٦٧٨٩٠٠") << false;
    QTest::newRow("empty") << "" << false;
  }
  void canCheckOnlineAllowsOnlyPlainBarcodes() {
    QFETCH(QString, code);
    QFETCH(bool, allowed);
    QCOMPARE(canCheckOnline(code), allowed);
  }

  void canCheckOnlineRefusesNone() { QVERIFY(!canCheckOnline(std::nullopt)); }

  void startPenceProposesSuggestedThenTrustedPrice_data() {
    QTest::addColumn<std::optional<qint64>>("suggested");
    QTest::addColumn<std::optional<qint64>>("rrp");
    QTest::addColumn<std::optional<qint64>>("confidence");
    QTest::addColumn<std::optional<qint64>>("expected");
    const std::optional<qint64> none;
    // A suggested price is used whatever the online price or its confidence. Without one, the
    // online price is proposed if its confidence is above 50.
    QTest::newRow("suggested wins") << std::optional<qint64>(120) << std::optional<qint64>(150)
                                    << std::optional<qint64>(90) << std::optional<qint64>(120);
    QTest::newRow("trusted online price")
        << none << std::optional<qint64>(150) << std::optional<qint64>(51) << std::optional<qint64>(150);
    // The limit itself is not enough: 50 proposes nothing, while 51 in the row above does.
    QTest::newRow("confidence of exactly 50")
        << none << std::optional<qint64>(150) << std::optional<qint64>(50) << none;
    QTest::newRow("price without confidence") << none << std::optional<qint64>(150) << none << none;
    // A missing confidence holds back the online price but never the suggestion.
    QTest::newRow("price without confidence, suggested")
        << std::optional<qint64>(99) << std::optional<qint64>(150) << none << std::optional<qint64>(99);
    QTest::newRow("confidence without price") << none << none << std::optional<qint64>(90) << none;
  }
  void startPenceProposesSuggestedThenTrustedPrice() {
    QFETCH(std::optional<qint64>, suggested);
    QFETCH(std::optional<qint64>, rrp);
    QFETCH(std::optional<qint64>, confidence);
    QFETCH(std::optional<qint64>, expected);
    FoundOnline found;
    found.suggestedPence = suggested;
    found.online.rrpPence = rrp;
    found.online.confidence = confidence;
    QCOMPARE(found.startPence(), expected);
  }

  void onlineAnswerReadsAndWritesBack() {
    // Covers both kinds of conversion: lastSeen arrives with a time and is kept as a day, and
    // soldBy arrives as a word and is kept as a flag.
    const OnlinePrice price = onlinePriceFromJson(
        json("{'rrpPence':145,'confidence':80,'lastSeen':'2025-03-01T18:30:00.000Z','level':'medium',"
             "'reason':'Seen in 12 shops','details':{'name':'Cola','soldBy':'weight','vatRate':20},"
             "'source':'web','checkerName':'Price bot'}"));
    QCOMPARE(price.rrpPence, std::optional<std::int64_t>(145));
    QCOMPARE(price.lastSeen, std::optional<QDate>(QDate(2025, 3, 1)));
    QCOMPARE(price.level, std::optional<PriceRating>(PriceRating::medium));
    QVERIFY(price.details);
    QCOMPARE(price.details->name, QStringLiteral("Cola"));
    QVERIFY(price.details->soldByWeight);
    // The details are a FoundOnline, which has an online part of its own. It stays empty here, as
    // the price belongs to the outer answer.
    QCOMPARE(price.details->online, OnlinePrice{});
    QVERIFY(price.knowsProduct());

    const OrderedJson written = toJson(price);
    // The time of day is gone after reading, so the date is written in its short form. The reader
    // takes both forms, which lets the written answer read back equal below.
    QCOMPARE(text(written["lastSeen"]), text(OrderedJson("2025-03-01")));
    QCOMPARE(text(written["level"]), text(OrderedJson("medium")));
    QCOMPARE(text(written["details"]["soldBy"]), text(OrderedJson("weight")));
    QCOMPARE(onlinePriceFromJson(written), price);
  }

  void onlineAnswerToleratesUnreadableDateAndRating_data() {
    QTest::addColumn<QString>("answer");
    // Each row must end as an entirely empty answer. An unreadable rating or date, details of the
    // wrong shape, or an answer that is no object at all count as nothing known.
    QTest::newRow("unknown level") << "{'level':'very high'}";
    QTest::newRow("level not text") << "{'level':3}";
    QTest::newRow("date unreadable") << "{'lastSeen':'last week'}";
    QTest::newRow("date not text") << "{'lastSeen':20250301}";
    QTest::newRow("details not an object") << "{'details':'Cola'}";
    QTest::newRow("not an object") << "[1,2]";
    QTest::newRow("null") << "null";
  }
  void onlineAnswerToleratesUnreadableDateAndRating() {
    QFETCH(QString, answer);
    // The bytes from toUtf8() are a temporary that lives until the end of this statement. That is
    // long enough, as json() copies them before parsing.
    const OnlinePrice price = onlinePriceFromJson(json(answer.toUtf8().constData()));
    QCOMPARE(price, OnlinePrice{});
    QVERIFY(!price.knowsProduct());
  }

  void onlineAnswerOfWrongKindFails_data() {
    QTest::addColumn<QString>("answer");
    // Unlike dates and ratings, numbers, texts and flags of the wrong kind fail the whole read,
    // also when they sit inside details.
    QTest::newRow("price as text") << "{'rrpPence':'1.45'}";
    // Pence must be whole: 1.45 is refused, not cut to 1.
    QTest::newRow("price with a fraction") << "{'rrpPence':1.45}";
    QTest::newRow("confidence as text") << "{'confidence':'high'}";
    QTest::newRow("reason as a number") << "{'reason':7}";
    QTest::newRow("VAT rate as text in details") << "{'details':{'vatRate':'20'}}";
    // 99,999,999,999 is a valid 64-bit number but does not fit the int that holds a VAT rate,
    // whose limit is 2,147,483,647.
    QTest::newRow("VAT rate out of range") << "{'details':{'vatRate':99999999999}}";
    QTest::newRow("follows category as text") << "{'details':{'vatFollowsCategory':'yes'}}";
  }
  void onlineAnswerOfWrongKindFails() {
    QFETCH(QString, answer);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, onlinePriceFromJson(json(answer.toUtf8().constData())));
  }

  void knowsProductNeedsRatedPriceDetailsOrChecker_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("knows");
    QTest::newRow("price alone") << "{'rrpPence':100}" << false;
    // Any confidence will do here, even 10, which is too low for startPence() to propose the
    // price. Knowing a product and trusting its price are separate questions.
    QTest::newRow("price and confidence") << "{'rrpPence':100,'confidence':10}" << true;
    // Details count by being there at all, even with no field filled in.
    QTest::newRow("details") << "{'details':{}}" << true;
    QTest::newRow("checker") << "{'checkerName':'Bot'}" << true;
    QTest::newRow("reason alone") << "{'reason':'none seen'}" << false;
  }
  void knowsProductNeedsRatedPriceDetailsOrChecker() {
    QFETCH(QString, answer);
    QFETCH(bool, knows);
    QCOMPARE(onlinePriceFromJson(json(answer.toUtf8().constData())).knowsProduct(), knows);
  }

  void foundDetailsFormReadsDefaultsAndWritesInOrder() {
    // Missing keys take defaults: the name is empty, VAT follows the category and the product is
    // not sold by weight.
    const FoundOnline read = foundOnlineFromJson(json("{'brandName':'Fizz'}"));
    QCOMPARE(read.name, QString());
    QVERIFY(read.vatFollowsCategory);
    QVERIFY(!read.soldByWeight);
    QVERIFY(!read.catalogue);

    FoundOnline found;
    found.name = QStringLiteral("Cola");
    found.vatRate = 20;
    found.vatFollowsCategory = false;
    const OrderedJson written = toJson(found);
    QStringList keys;
    for (const auto& [key, value] : written.items()) keys << QString::fromStdString(key);
    // The twelve keys are written even where nothing is set, such as brandId and minAge here. The
    // catalogue is the exception: its key appears only once it has a value, as checked below.
    QCOMPARE(keys, (QStringList{"name", "brandName", "brandId", "size", "categoryId", "categoryName", "departmentName",
                                "vatRate", "taxRateId", "vatFollowsCategory", "minAge", "soldBy"}));
    QCOMPARE(text(written["soldBy"]), text(OrderedJson("each")));
    found.catalogue = kCommunityCatalogue;
    QCOMPARE(text(toJson(found)["catalogue"]), text(OrderedJson("community")));
    QCOMPARE(foundOnlineFromJson(toJson(found)), found);
  }

  void storedFormKeepsRatedPriceAndSuggestedPrice() {
    FoundOnline found;
    found.name = QStringLiteral("Cola");
    found.suggestedPence = 130;
    found.online.rrpPence = 145;
    found.online.confidence = 80;
    found.online.lastSeen = QDate(2025, 3, 1);
    found.online.level = PriceRating::high;
    found.online.reason = QStringLiteral("Seen in 12 shops");
    found.online.source = QStringLiteral("web");  // not kept
    const OrderedJson stored = toStoredJson(found);
    // Of the online part, these five fields are stored. The source is dropped, so the expected
    // value below has it cleared before the comparison.
    QCOMPARE(text(stored["online"]), text(json("{'rrpPence':145,'confidence':80,'lastSeen':'2025-03-01','level':'high',"
                                               "'reason':'Seen in 12 shops'}")));
    QCOMPARE(text(stored["suggestedPence"]), text(OrderedJson(130)));
    FoundOnline expected = found;
    expected.online.source.reset();
    QCOMPARE(foundOnlineFromStored(stored), expected);
  }

  void storedFormLeavesOutAPriceWithoutConfidence() {
    FoundOnline found;
    found.name = QStringLiteral("Cola");
    found.online.rrpPence = 145;
    const OrderedJson stored = toStoredJson(found);
    // A price without confidence is left out along with the whole online key, so nothing of it
    // comes back on reading.
    QVERIFY(!stored.contains("online"));
    QVERIFY(!stored.contains("suggestedPence"));
    QCOMPARE(foundOnlineFromStored(stored).online, OnlinePrice{});
  }

  void storedFormReadsOddOnlineAndSuggestedAsNone() {
    // The stored form is read more gently than a fresh answer: the price as text that would throw
    // in onlinePriceFromJson() is simply no suggestion here, and the name is still kept.
    const FoundOnline found = foundOnlineFromStored(json("{'name':'Cola','online':'cheap','suggestedPence':'1.30'}"));
    QCOMPARE(found.online, OnlinePrice{});
    QVERIFY(!found.suggestedPence);
  }

  void sharedItemProposesVatAndAge_data() {
    QTest::addColumn<QString>("vatCode");  // "-" for none
    QTest::addColumn<bool>("ageRestricted");
    QTest::addColumn<std::optional<int>>("vatRate");
    QTest::addColumn<std::optional<int>>("minAge");
    // The codes give rates of 20 for S, 5 for R and 0 for Z. An age-restricted item proposes a
    // minimum age of 18, whether or not its VAT code is known.
    QTest::newRow("standard") << "S" << false << std::optional<int>(20) << std::optional<int>();
    QTest::newRow("reduced") << "R" << false << std::optional<int>(5) << std::optional<int>();
    QTest::newRow("zero, age-restricted") << "Z" << true << std::optional<int>(0) << std::optional<int>(18);
    // An unknown code leaves the rate empty. It must not become 0, which is a real rate and would
    // count as one in isComplete().
    QTest::newRow("unknown code") << "X" << false << std::optional<int>() << std::optional<int>();
    QTest::newRow("no code") << "-" << true << std::optional<int>() << std::optional<int>(18);
  }
  void sharedItemProposesVatAndAge() {
    QFETCH(QString, vatCode);
    QFETCH(bool, ageRestricted);
    QFETCH(std::optional<int>, vatRate);
    QFETCH(std::optional<int>, minAge);
    SharedItem item;
    item.name = QStringLiteral("Lager");
    item.brandName = QStringLiteral("Brew");
    item.size = QStringLiteral("4 x 440ml");
    if (vatCode != QLatin1String("-")) item.vatCode = vatCode;
    item.ageRestricted = ageRestricted;
    item.soldByWeight = true;
    const FoundOnline found = foundFromShared(item);
    QCOMPARE(found.name, item.name);
    QCOMPARE(found.brandName, item.brandName);
    QCOMPARE(found.size, item.size);
    QCOMPARE(found.vatRate, vatRate);
    QCOMPARE(found.minAge, minAge);
    QVERIFY(found.vatFollowsCategory);
    QVERIFY(found.soldByWeight);
    QCOMPARE(found.catalogue, std::optional<QString>(QStringLiteral("vantrel")));
    // No price and no ids are proposed, and the online part stays empty, so startPence() has
    // nothing to offer for a shared item.
    QVERIFY(!found.categoryId && !found.brandId && !found.taxRateId && !found.suggestedPence);
    QCOMPARE(found.online, OnlinePrice{});
  }

  void completeDetailsNeedCategoryVatAndPrice_data() {
    QTest::addColumn<QString>("details");
    QTest::addColumn<bool>("complete");
    QTest::newRow("all there") << "{'categoryId':'c1','vatRate':20,'suggestedPence':100}" << true;
    QTest::newRow("category by name") << "{'categoryName':'Soft drinks','vatRate':20,'suggestedPence':100}" << true;
    // Two rules meet here: a product sold by weight is complete without a price, and a VAT rate of
    // 0 counts as given.
    QTest::newRow("weighed needs no price") << "{'categoryId':'c1','vatRate':0,'soldBy':'weight'}" << true;
    QTest::newRow("no category") << "{'vatRate':20,'suggestedPence':100}" << false;
    QTest::newRow("no VAT rate") << "{'categoryId':'c1','suggestedPence':100}" << false;
    QTest::newRow("no price") << "{'categoryId':'c1','vatRate':20}" << false;
    // The price test follows startPence(): a confidence of exactly 50 proposes nothing, so the
    // details are incomplete although a price is present.
    QTest::newRow("untrusted price") << "{'categoryId':'c1','vatRate':20,'online':{'rrpPence':100,'confidence':50}}"
                                     << false;
  }
  void completeDetailsNeedCategoryVatAndPrice() {
    QFETCH(QString, details);
    QFETCH(bool, complete);
    QCOMPARE(isComplete(foundOnlineFromStored(json(details.toUtf8().constData()))), complete);
  }

  void backendDetailsTakeOnlyGapsFromLocal() {
    // The name is a single blank, which counts as a gap. Category, VAT rate, catalogue and
    // suggested price are given on both sides with different values, so a wrong winner shows.
    const FoundOnline backend = foundOnlineFromStored(
        json("{'name':' ','categoryId':'c-cloud','departmentName':'Drinks','brandId':'b-cloud','vatRate':5,"
             "'vatFollowsCategory':false,'catalogue':'cloud','suggestedPence':99}"));
    const FoundOnline local = foundOnlineFromStored(
        json("{'name':'Cola','brandName':'Fizz','size':'500ml','vatRate':20,'minAge':16,'soldBy':'weight',"
             "'categoryId':'c-local','taxRateId':'t-local','catalogue':'community','suggestedPence':150,"
             "'online':{'rrpPence':150,'confidence':90}}"));
    // Starting from the backend's details makes every field not set below one that must stay the
    // backend's. That includes the tax rate id and the online price: the backend has neither, yet
    // the local ones are not taken, so its VAT rate of 5 is not paired with a foreign id.
    FoundOnline expected = backend;
    expected.name = QStringLiteral("Cola");
    expected.brandName = QStringLiteral("Fizz");
    expected.size = QStringLiteral("500ml");
    expected.minAge = 16;
    // A plain flag cannot tell "not given" from "no", so a local yes turns it on.
    expected.soldByWeight = true;
    QCOMPARE(fillGaps(backend, local), expected);
  }

  void cloudProductReadsWithShopDefaults() {
    // Gives the three required fields and a suggested price, so the checks below show the
    // defaults: a pack of 1, 20 % VAT, sold singly, stock tracked, and active in the shop.
    const CloudProduct cloud = CloudProduct::fromAnswer(
        json("{'found':true,'product':{'id':'p9','name':'Cola','departmentId':'d1','suggestedPricePence':145}}"));
    QCOMPARE(cloud.packQty, std::int64_t(1));
    const Product& product = cloud.product;
    QCOMPARE(product.id, QStringLiteral("p9"));
    QCOMPARE(product.pricePence, std::optional<std::int64_t>(145));  // a counted product takes the suggestion
    QCOMPARE(product.vatRate, 20);
    QCOMPARE(product.saleUnit, SaleUnit::each);
    QCOMPARE(product.unitsPerCase, 1);
    QVERIFY(product.trackStock);
    QVERIFY(product.active && product.ranged && product.inShop);
    QVERIFY(!product.deleted && !product.favourite && !product.isKit && !product.departmentItem);
    QVERIFY(!product.ageRestricted && !product.bornBan);
  }

  void cloudProductReadsEveryField() {
    // There is no 'found' key here, so reading must not depend on it. The price is null beside a
    // suggestion of 500 and an organisation price of 550, which shows that neither stands in for
    // the price of a product sold by the kilogram.
    const CloudProduct cloud = CloudProduct::fromAnswer(
        json("{'packQty':6,'product':{'id':'p9','name':'Lager','displayName':'Lager 4pk','departmentId':'d1',"
             "'brandId':'b1','barcode':'5012345678900','pluCode':'77','pricePence':null,'suggestedPricePence':500,"
             "'organisationPricePence':550,'vatRate':0,'taxRateId':'t0','saleUnit':'kg','ageRestricted':true,"
             "'minAge':18,'bornBan':true,'unitsPerCase':24,'trackStock':false,'size':'4 x 440ml'}}"));
    QCOMPARE(cloud.packQty, std::int64_t(6));
    const Product& product = cloud.product;
    QCOMPARE(product.customName, std::optional<QString>(QStringLiteral("Lager 4pk")));
    QCOMPARE(product.saleUnit, SaleUnit::kg);
    QCOMPARE(product.pricePence, std::optional<std::int64_t>());  // a weighed product never takes the suggestion
    QCOMPARE(product.organisationPricePence, std::optional<std::int64_t>(550));
    // A given 0 must be kept; treating it as missing would bring in the default of 20.
    QCOMPARE(product.vatRate, 0);
    QCOMPARE(product.minAge, std::optional<int>(18));
    QVERIFY(product.ageRestricted && product.bornBan && !product.trackStock);
    QCOMPARE(product.unitsPerCase, 24);
    QCOMPARE(product.size, std::optional<QString>(QStringLiteral("4 x 440ml")));
  }

  void cloudProductPackBelowOneSellsOne() {
    const CloudProduct cloud =
        CloudProduct::fromAnswer(json("{'packQty':0,'product':{'id':'p9','name':'Cola','departmentId':'d1'}}"));
    // A pack of 0 is raised to 1 so that a scan sells something, while a pack given as text fails
    // the read, as the table below shows.
    QCOMPARE(cloud.packQty, std::int64_t(1));
  }

  void cloudProductOfWrongShapeFails_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("no product") << "{'found':true}";
    QTest::newRow("product not an object") << "{'product':'p9'}";
    // The id, the name and the department are each required. These three rows leave out one at a
    // time, so each is shown to fail by itself.
    QTest::newRow("no id") << "{'product':{'name':'Cola','departmentId':'d1'}}";
    QTest::newRow("no name") << "{'product':{'id':'p9','departmentId':'d1'}}";
    QTest::newRow("no department") << "{'product':{'id':'p9','name':'Cola'}}";
    QTest::newRow("price as text") << "{'product':{'id':'p9','name':'Cola','departmentId':'d1','pricePence':'1'}}";
    QTest::newRow("pack as text") << "{'packQty':'6','product':{'id':'p9','name':'Cola','departmentId':'d1'}}";
  }
  void cloudProductOfWrongShapeFails() {
    QFETCH(QString, answer);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, CloudProduct::fromAnswer(json(answer.toUtf8().constData())));
  }
};

QTEST_GUILESS_MAIN(TestOnlinePrice)
#include "tst_online_price.moc"
