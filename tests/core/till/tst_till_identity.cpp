// The till identity's stored JSON: required keys fail the read, the rest fall
// back to their defaults; counters only ever rise; training copies never change
// the real identity.
#include <QTest>

#include "core/till/till_identity.h"

using Json = nlohmann::ordered_json;

// Registers the type with Qt's meta-type system, so that QVariant can carry it: the data tables
// below hold TillCounters in a column and fetch them back with QFETCH.
Q_DECLARE_METATYPE(TillCounters)

namespace {

// The round-trip test compares this text character for character with what toJson() dumps, so
// spacing and key order count here. The locale (IE, EUR, Dublin) differs from the defaults (GB,
// GBP, London), so a value that was read can be told from one that fell back.
const char* const storedText =
    "{\"tillId\":\"till-42\",\"tillNumber\":2,\"tillName\":\"Front till\",\"organisationId\":\"org-1\","
    "\"organisationName\":\"Corner Shop Ltd\",\"organisationSlug\":\"corner\","
    "\"site\":{\"id\":\"site-1\",\"name\":\"High Street\",\"address\":\"1 High Street, Leeds\"},"
    "\"locale\":{\"country\":\"IE\",\"currency\":\"EUR\",\"timezone\":\"Europe/Dublin\"},"
    "\"counters\":{\"seq\":120,\"receiptSeq\":80,\"returnSeq\":3,\"zNumber\":14,\"xNumber\":15,\"slipSeq\":2}}";

// Parses afresh on each call, so a test can edit its own copy. The ordered JSON type matters: it
// keeps keys in insertion order, while the library's default type would sort them and break the
// text comparison.
Json stored() { return Json::parse(storedText); }

}  // namespace

// The read tests start from stored(), damage or replace one place in it with changed(), and give
// the result to TillIdentity::fromJson(). The counter and training tests work on the parsed values
// alone.
class TestTillIdentity : public QObject {
  Q_OBJECT
 private slots:
  void readsAndWritesTheStoredForm() {
    const TillIdentity identity = TillIdentity::fromJson(stored());
    QCOMPARE(identity.tillId, "till-42");
    QCOMPARE(identity.tillNumber, 2);
    QCOMPARE(identity.site.address, "1 High Street, Leeds");
    QCOMPARE(identity.locale.timezone, "Europe/Dublin");
    // The aggregate is filled by position: seq, receiptSeq, returnSeq, zNumber, xNumber, slipSeq.
    // The round brackets around it keep the macro from splitting its arguments at the commas
    // inside the braces.
    QCOMPARE(identity.counters, (TillCounters{120, 80, 3, 14, 15, 2}));
    QVERIFY(!identity.training);
    // Written back key for key, in the same order; training is never written.
    TillIdentity training = identity;
    // The flag goes on before writing, so the comparison shows that toJson() leaves it out:
    // storedText has no such key, and a written one would make the texts differ.
    training.training = true;
    QCOMPARE(QString::fromStdString(training.toJson().dump()), QString::fromLatin1(storedText));
  }

  // The change column uses the small notation of changed(); the other columns are what the read
  // must then give. A row repeats the stored values for the parts it leaves alone, which proves
  // that one missing key does not disturb its neighbours.
  void missingOptionalKeysTakeTheirDefaults_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("timezone");
    QTest::addColumn<TillCounters>("counters");
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("address");

    const TillCounters all{120, 80, 3, 14, 15, 2};
    QTest::newRow("no locale") << "/locale"
                               << "GB"
                               << "GBP"
                               << "Europe/London" << all << "corner"
                               << "1 High Street, Leeds";
    // The whole locale is replaced by one key. Each key falls back by itself, so the currency
    // stays EUR while the country becomes GB, although the stored text said IE.
    QTest::newRow("locale with only a currency") << "/locale={\"currency\":\"EUR\"}"
                                                 << "GB"
                                                 << "EUR"
                                                 << "Europe/London" << all << "corner"
                                                 << "1 High Street, Leeds";
    // A null in an optional key counts as a missing key, not as an error.
    QTest::newRow("locale of nulls") << "/locale={\"country\":null,\"currency\":null,\"timezone\":null}"
                                     << "GB"
                                     << "GBP"
                                     << "Europe/London" << all << "corner"
                                     << "1 High Street, Leeds";
    QTest::newRow("no counters") << "/counters"
                                 << "IE"
                                 << "EUR"
                                 << "Europe/Dublin" << TillCounters{} << "corner"
                                 << "1 High Street, Leeds";
    // The missing seq, returnSeq and xNumber and the null zNumber become 0, while receiptSeq 9 and
    // slipSeq 4 are kept, giving {0, 9, 0, 0, 0, 4}.
    QTest::newRow("some counters") << "/counters={\"receiptSeq\":9,\"zNumber\":null,\"slipSeq\":4}"
                                   << "IE"
                                   << "EUR"
                                   << "Europe/Dublin" << TillCounters{0, 9, 0, 0, 0, 4} << "corner"
                                   << "1 High Street, Leeds";
    QTest::newRow("slug null") << "/organisationSlug=null"
                               << "IE"
                               << "EUR"
                               << "Europe/Dublin" << all << ""
                               << "1 High Street, Leeds";
    QTest::newRow("no address") << "/site/address"
                                << "IE"
                                << "EUR"
                                << "Europe/Dublin" << all << "corner"
                                << "";
  }

  void missingOptionalKeysTakeTheirDefaults() {
    QFETCH(QString, change);
    QFETCH(QString, country);
    QFETCH(QString, currency);
    QFETCH(QString, timezone);
    QFETCH(TillCounters, counters);
    QFETCH(QString, slug);
    QFETCH(QString, address);

    const TillIdentity identity = TillIdentity::fromJson(changed(stored(), change));
    QCOMPARE(identity.locale, (TillLocale{country, currency, timezone}));
    QCOMPARE(identity.counters, counters);
    QCOMPARE(identity.organisationSlug, slug);
    QCOMPARE(identity.site.address, address);
  }

  // A required key fails the read when it is absent, null or of the wrong JSON type. No value is
  // converted to make it fit: the text "2" is not taken as a till number, and 2.5 is not cut down
  // to 2.
  void missingOrWrongRequiredKeysFailTheRead_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("no till id") << "/tillId";
    QTest::newRow("till id a number") << "/tillId=42";
    QTest::newRow("till number as text") << "/tillNumber=\"2\"";
    QTest::newRow("till number with a fraction") << "/tillNumber=2.5";
    QTest::newRow("no till name") << "/tillName";
    QTest::newRow("organisation id null") << "/organisationId=null";
    QTest::newRow("no organisation name") << "/organisationName";
    QTest::newRow("no site") << "/site";
    QTest::newRow("site not an object") << "/site=\"High Street\"";
    QTest::newRow("site without id") << "/site/id";
    QTest::newRow("site name a number") << "/site/name=7";
  }

  void missingOrWrongRequiredKeysFailTheRead() {
    QFETCH(QString, change);
    // Passes only when TillIdentityError is thrown. An exception of an unrelated type, such as one
    // of the JSON library's own, would fail the row, so callers can rely on catching one type for
    // a bad document.
    QVERIFY_THROWS_EXCEPTION(TillIdentityError, (void)TillIdentity::fromJson(changed(stored(), change)));
  }

  void countersOnlyRise() {
    const TillCounters stored{120, 80, 3, 14, 15, 2};
    // atLeast() takes the larger value field by field, not the larger set as a whole: 100 loses to
    // 120, 81 beats 80, 0 loses to 3, 14 ties, 20 beats 15 and 1 loses to 2.
    QCOMPARE(stored.atLeast({100, 81, 0, 14, 20, 1}), (TillCounters{120, 81, 3, 14, 20, 2}));
    QCOMPARE(stored.atLeast({}), stored);
    QCOMPARE(TillCounters{}.atLeast(stored), stored);
    QCOMPARE(qHash(stored), qHash(TillCounters{120, 80, 3, 14, 15, 2}));
    // Same six numbers with the first two swapped. A hash that merely summed or XORed the fields
    // would give both the same value, so this holds it to depending on position.
    QVERIFY(qHash(stored) != qHash(TillCounters{80, 120, 3, 14, 15, 2}));
  }

  // The value column is raw JSON text for receiptSeq, read is the number the counter must end
  // with, and refused is the report. A refused value reads as 0 and leaves an empty report only
  // where nothing was wrong.
  void countersTheTillCannotNumberFromAreRefused_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<qint64>("read");
    QTest::addColumn<QString>("refused");
    const QString highest = QString::number(kMaxTillCounter);
    QTest::newRow("the largest number JSON's signed range holds")
        << "9223372036854775807" << 0LL << "receiptSeq 9223372036854775807";
    // This fits only an unsigned 64-bit number. A plain conversion to qint64 would turn it into
    // -1, so the full value in the report shows that it was checked before any narrowing.
    QTest::newRow("above the signed range") << "18446744073709551615" << 0LL << "receiptSeq 18446744073709551615";
    QTest::newRow("one past the highest taken")
        << QString::number(kMaxTillCounter + 1) << 0LL << "receiptSeq " + QString::number(kMaxTillCounter + 1);
    // The limit itself is still accepted; the row above shows that one more is refused.
    QTest::newRow("the highest taken") << highest << qint64(kMaxTillCounter) << "";
    QTest::newRow("below zero") << "-4" << 0LL << "receiptSeq -4";
    QTest::newRow("not whole") << "12.5" << 0LL << "receiptSeq 12.5";
    QTest::newRow("text") << "\"12\"" << 0LL << "receiptSeq \"12\"";
    QTest::newRow("null reads as none") << "null" << 0LL << "";
    // The JSON text is 502 characters long with its quotes. The report keeps the first 40, which
    // are the opening quote and 39 nines, and then an ellipsis.
    QTest::newRow("a long value is shortened")
        << "\"" + QString(500, u'9') + "\"" << 0LL << "receiptSeq \"" + QString(39, u'9') + "…";
  }
  void countersTheTillCannotNumberFromAreRefused() {
    QFETCH(QString, value);
    QFETCH(qint64, read);
    QFETCH(QString, refused);
    // The value is pasted in unquoted, so each row decides its own JSON type. The good counters on
    // either side, 7 and 2, show that one refusal does not spoil the rest.
    const Json counters = Json::parse(("{\"seq\":7,\"receiptSeq\":" + value + ",\"zNumber\":2}").toStdString());
    const TillCountersRead got = readTillCounters(counters);
    // The others still read.
    QCOMPARE(got.counters, (TillCounters{7, read, 0, 2, 0, 0}));
    QCOMPARE(describeRefused(got.refused), refused);
    QCOMPARE(TillCounters::fromJson(counters), got.counters);
    // A stored identity holding it reads the same way.
    QCOMPARE(TillIdentity::fromJson(changed(stored(), "/counters=" + QString::fromStdString(counters.dump()))).counters,
             got.counters);
  }

  void trainingCopiesStartFromZero() {
    const TillIdentity real = TillIdentity::fromJson(stored());
    const TillIdentity training = real.forTraining();
    QVERIFY(training.training);
    QCOMPARE(training.counters, TillCounters{});
    // Taking a training copy of a training copy that has counted on resets it to zero again, and
    // nothing else changes.
    QCOMPARE(training.withCounters(real.counters).forTraining(), training);
    // Everything but the counters and the flag is the real till's.
    TillIdentity back = training.withCounters(real.counters);
    // withCounters() replaces the numbers and keeps the training flag, so a training identity
    // cannot turn into a real one by being given real counters. The flag has to be lowered by hand
    // before the comparison with the real identity.
    QVERIFY(back.training);
    back.training = false;
    QCOMPARE(back, real);
  }

 private:
  // Applies "/key" (remove) or "/key=json" (set), where key may be "a/b".
  static Json changed(Json json, const QString& change) {
    // Splits at the first equals sign, so later ones belong to the JSON value. With no sign the
    // index is -1 and the whole text is the path.
    const qsizetype equals = change.indexOf(u'=');
    const Json::json_pointer pointer(change.left(equals < 0 ? change.size() : equals).toStdString());
    if (equals < 0) {
      // Erasing is done on the parent: for "/site/address" that is the site object, with "address"
      // as the key, and for "/locale" it is the document itself.
      json[pointer.parent_pointer()].erase(pointer.back());
    } else {
      // The text after the sign is parsed as JSON, so a string value needs its own quotes, as in
      // /tillNumber="2". The document was passed by value, so the caller's copy stays as it was.
      json[pointer] = Json::parse(change.mid(equals + 1).toStdString());
    }
    return json;
  }
};

QTEST_GUILESS_MAIN(TestTillIdentity)
#include "tst_till_identity.moc"
