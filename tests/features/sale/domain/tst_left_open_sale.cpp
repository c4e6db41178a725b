// A sale left open on the till: its owner's JSON, how it was left, the start
// time inside the basket's id, and the look of product keys.
#include <QTest>

#include "features/sale/domain/button_look.h"
#include "features/sale/domain/left_open_sale.h"

using namespace std::chrono;
using Json = nlohmann::ordered_json;
using Owner = std::optional<SaleOwner>;
using When = std::optional<Instant>;
using Text = std::optional<QString>;

// Four small conversions are tested: an owner to and from JSON, the word for how a sale was left,
// the time inside an id, and the look of product keys. Apart from an owner's number, unusable
// input gives an empty or default result instead of an error.
class TestLeftOpenSale : public QObject {
  Q_OBJECT
 private slots:
  void ownersAreWrittenWithoutAnEmptyNumber_data() {
    QTest::addColumn<SaleOwner>("owner");
    QTest::addColumn<QString>("json");
    QTest::newRow("with number") << SaleOwner{"s1", "Priya", 1234} << R"({"id":"s1","name":"Priya","number":1234})";
    // 0 stands for no number. Its key is left out, and a missing key reads back as 0, so the round
    // trip still gives an equal owner.
    QTest::newRow("number 0 left out") << SaleOwner{"s1", "Priya", 0} << R"({"id":"s1","name":"Priya"})";
    // Written as a plain literal: a raw one holding \" trips up moc.
    QTest::newRow("escaped name") << SaleOwner{"s2", "Zoë \"Z\"", 7}
                                  << "{\"id\":\"s2\",\"name\":\"Zoë \\\"Z\\\"\",\"number\":7}";
  }
  void ownersAreWrittenWithoutAnEmptyNumber() {
    QFETCH(SaleOwner, owner);
    QFETCH(QString, json);
    const std::string written = owner.toJson().dump();
    QCOMPARE(QString::fromStdString(written), json);
    QCOMPARE(SaleOwner::fromJson(Json::parse(written)), Owner(owner));
  }

  void ownersAreReadLeniently_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<Owner>("owner");
    // The id is the one field an owner cannot do without: if it is not text there is no owner,
    // whereas a missing name or number falls back to empty or 0.
    QTest::newRow("id not text") << R"({"id": 5})" << Owner();
    QTest::newRow("not an object") << R"(["s1"])" << Owner();
    QTest::newRow("id alone") << R"({"id": "s1"})" << Owner(SaleOwner{"s1", "", 0});
    QTest::newRow("fraction cut") << R"({"id": "s1", "number": 12.7})" << Owner(SaleOwner{"s1", "", 12});
    // The fraction is cut towards zero; rounding down would give -3.
    QTest::newRow("negative fraction cut") << R"({"id": "s1", "number": -2.5})" << Owner(SaleOwner{"s1", "", -2});
    QTest::newRow("null number") << R"({"id": "s1", "number": null})" << Owner(SaleOwner{"s1", "", 0});
    QTest::newRow("name written as text") << R"({"id": "s1", "name": 42})" << Owner(SaleOwner{"s1", "42", 0});
    QTest::newRow("null name") << R"({"id": "s1", "name": null})" << Owner(SaleOwner{"s1", "", 0});
  }
  void ownersAreReadLeniently() {
    QFETCH(QString, json);
    QFETCH(Owner, owner);
    QCOMPARE(SaleOwner::fromJson(Json::parse(json.toStdString())), owner);
  }

  void aNumberThatIsNoNumberFailsTheRead() {
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, SaleOwner::fromJson(Json::parse(R"({"id": "s1", "number": "12"})")));
    // 1e300 is a number but far beyond any 64-bit integer, so it must be refused before
    // conversion: casting such a double to an integer is undefined in C++.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, SaleOwner::fromJson(Json::parse(R"({"id": "s1", "number": 1e300})")));
  }

  void leftHowIsStoredAsItsWord() {
    // This list is written by hand, so a new LeftHow value is tested only once it is added here.
    for (const auto how : {LeftHow::lock, LeftHow::idle, LeftHow::restart})
      QCOMPARE(leftHowOf(toText(how)), std::optional(how));
    QCOMPARE(toText(LeftHow::idle), QString("idle"));
    // Stored words match by exact case. Another case, an unknown word and no text all give no
    // value.
    QCOMPARE(leftHowOf(Text("Lock")), std::optional<LeftHow>());
    QCOMPARE(leftHowOf(Text("logout")), std::optional<LeftHow>());
    QCOMPARE(leftHowOf(Text()), std::optional<LeftHow>());
  }

  void startTimesComeFromVersion7Ids_data() {
    QTest::addColumn<Text>("id");
    QTest::addColumn<When>("started");
    // A version 7 id holds Unix milliseconds in its first 48 bits, the first twelve hexadecimal
    // digits: 0190a1b2c3d4 is 1,720,699,765,716.
    QTest::newRow("version 7") << Text("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b")
                               << When(Instant(milliseconds(1'720'699'765'716)));
    QTest::newRow("upper case") << Text("0190A1B2-C3D4-7E5F-8A9B-0C1D2E3F4A5B")
                                << When(Instant(milliseconds(1'720'699'765'716)));
    // Differs from the first row only in the version digit, which opens the third group. The
    // leading digits of a version 4 id are no time, so none may be read from them.
    QTest::newRow("version 4") << Text("0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4a5b") << When();
    QTest::newRow("short") << Text("0190a1b2-c3d4") << When();
    QTest::newRow("not hexadecimal") << Text("0190a1g2-c3d4-7e5f-8a9b-0c1d2e3f4a5b") << When();
    // Number parsers such as QString's skip leading blanks and would read the same time from this
    // text, so the digits need their own check.
    QTest::newRow("blank in the time") << Text(" 190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b") << When();
    QTest::newRow("none") << Text() << When();
  }
  void startTimesComeFromVersion7Ids() {
    QFETCH(Text, id);
    QFETCH(When, started);
    QCOMPARE(uuidV7Time(id), started);
  }

  void productKeysShowColoursOnlyWhenChosen_data() {
    QTest::addColumn<Text>("fields");
    QTest::addColumn<ButtonLook>("look");
    QTest::newRow("colour chosen") << Text(R"(["name","button_colour"])") << ButtonLook::colour;
    // A photo wins when both are listed. Colour needs a readable list made up of texts that names
    // button_colour and not photo; the other rows fall back to photo.
    QTest::newRow("both chosen") << Text(R"(["button_colour","photo"])") << ButtonLook::photo;
    QTest::newRow("empty list") << Text("[]") << ButtonLook::photo;
    QTest::newRow("not json") << Text("button_colour") << ButtonLook::photo;
    QTest::newRow("an object") << Text(R"({"a":1})") << ButtonLook::photo;
    // One entry that is not text spoils the whole list, even though button_colour is in it.
    QTest::newRow("not all texts") << Text(R"(["button_colour", 3])") << ButtonLook::photo;
    QTest::newRow("empty text") << Text("") << ButtonLook::photo;
    QTest::newRow("none") << Text() << ButtonLook::photo;
  }
  void productKeysShowColoursOnlyWhenChosen() {
    QFETCH(Text, fields);
    QFETCH(ButtonLook, look);
    QCOMPARE(buttonLookFromProductFields(fields), look);
  }
};

QTEST_GUILESS_MAIN(TestLeftOpenSale)
#include "tst_left_open_sale.moc"
