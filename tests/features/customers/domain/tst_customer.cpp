// Shop customers and staff buyers: the names and labels staff see, their
// groups, and their JSON in a parked sale.
#include <QTest>

#include "features/customers/domain/customer.h"

using Json = nlohmann::ordered_json;

// Checks Customer and StaffBuyer as plain values: the name, contact line and badges worked out
// from their fields, and the JSON they are written to and read from. Most tests are table driven:
// Qt Test runs the slot once per row of the slot named with _data, and QFETCH needs the same
// column name and type as addColumn. Reading is strict or lenient by field, so the tests of wrong
// input come in two kinds, one expecting an empty list and one a JsonTypeError. No state passes
// between the tests.
class TestCustomer : public QObject {
  Q_OBJECT
 private slots:
  // The base customer holds only its two ids, so what a row adds is all name() has to choose from.
  // The order is nickname, first and last name, phone, e-mail, then the word "Customer".
  void namesFallBackInOrder_data() {
    QTest::addColumn<Customer>("customer");
    QTest::addColumn<QString>("name");
    const Customer base{.id = "c1", .customerId = "p1"};
    QTest::newRow("nickname trimmed") << base.copyWith({.nickname = "  Sam ", .firstName = "Samuel"}) << "Sam";
    QTest::newRow("blank nickname: full name")
        << base.copyWith({.nickname = " ", .firstName = "Sam", .lastName = "Lee"}) << "Sam Lee";
    // An empty first name must not leave a blank in front: "" and "Lee" give "Lee".
    QTest::newRow("last name alone") << base.copyWith({.firstName = "", .lastName = "Lee"}) << "Lee";
    // Both phone and e-mail are set here, which shows that the phone wins.
    QTest::newRow("then the phone") << base.copyWith({.phone = "+447700900123", .email = "s@x.com"}) << "+447700900123";
    QTest::newRow("then the e-mail") << base.copyWith({.email = "s@x.com"}) << "s@x.com";
    QTest::newRow("nothing") << base << "Customer";
  }
  void namesFallBackInOrder() {
    QFETCH(Customer, customer);
    QFETCH(QString, name);
    QCOMPARE(customer.name(), name);
  }

  // A field left out of copyWith keeps its old value, so it cannot mean "remove". Taking away the
  // number or phone needs the flags clearNumber and clearPhone.
  void labelsAndGroups() {
    const Customer sam{.id = "c1",
                       .customerId = "p1",
                       .groups = {"vip", "colleague"},
                       .phone = "+447700900123",
                       .email = "sam@example.com",
                       .number = 42};
    QCOMPARE(sam.numberLabel(), QString("Customer no. 42"));
    QCOMPARE(sam.copyWith({.clearNumber = true}).numberLabel(), QString("Customer no. coming soon"));
    QCOMPARE(sam.contact(), QString("+44 7700 900123 · sam@example.com"));
    QCOMPARE(sam.copyWith({.clearPhone = true}).contact(), QString("sam@example.com"));
    // The stored order does not decide the badge order: vip comes first in the groups, yet the
    // colleague badge leads. The member badge appears only when no group gives one, while
    // eligibleGroups() has member in it even beside vip and colleague.
    QCOMPARE(sam.badges(), (QList<PrkBadge>{PrkBadge::colleague, PrkBadge::vip}));
    QCOMPARE(sam.copyWith({.groups = QList<QString>{}}).badges(), QList<PrkBadge>{PrkBadge::member});
    QCOMPARE(sam.eligibleGroups(), (QList<QString>{"member", "vip", "colleague"}));
  }

  // ordered_json writes keys in the order they were added, so comparing whole texts pins the key
  // order too. An unset field is still written, as null, and no groups as [].
  void jsonKeepsEveryKeyInOrder_data() {
    QTest::addColumn<Customer>("customer");
    QTest::addColumn<QString>("json");
    QTest::newRow("full") << Customer{.id = "c1",
                                      .customerId = "p1",
                                      .nickname = "Sam",
                                      .groups = {"vip", "colleague"},
                                      .firstName = "Sam",
                                      .lastName = "Lee",
                                      .phone = "+447700900123",
                                      .email = "sam@example.com",
                                      .number = 42}
                          << R"({"id":"c1","customerId":"p1","nickname":"Sam","groups":["vip","colleague"],)"
                             R"("firstName":"Sam","lastName":"Lee","phone":"+447700900123",)"
                             R"("email":"sam@example.com","number":42})";
    QTest::newRow("sparse") << Customer{.id = "c2", .customerId = "p2"}
                            << R"({"id":"c2","customerId":"p2","nickname":null,"groups":[],"firstName":null,)"
                               R"("lastName":null,"phone":null,"email":null,"number":null})";
  }
  // The text is compared before it is read back, because a round trip alone would pass with the
  // keys in another order.
  void jsonKeepsEveryKeyInOrder() {
    QFETCH(Customer, customer);
    QFETCH(QString, json);
    const std::string written = customer.toJson().dump();
    QCOMPARE(QString::fromStdString(written), json);
    QCOMPARE(Customer::fromJson(Json::parse(written)), customer);
  }

  // The groups column is raw JSON put into the document as it stands, so a text value has to bring
  // its own quotes.
  void groupsAreReadLeniently_data() {
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QList<QString>>("read");
    // "gold" and 3 are dropped, and the rest comes out as vip, colleague although colleague was
    // written first.
    QTest::newRow("only shop groups, in order")
        << R"(["colleague", "gold", 3, "vip"])" << QList<QString>{"vip", "colleague"};
    // Without the C++ escapes the value is a JSON string whose content is ["vip"], so it has to be
    // parsed a second time to give the list.
    QTest::newRow("a list in text") << "\"[\\\"vip\\\"]\"" << QList<QString>{"vip"};
    QTest::newRow("text that is not json") << R"("vip")" << QList<QString>{};
    QTest::newRow("a number") << "7" << QList<QString>{};
    QTest::newRow("null") << "null" << QList<QString>{};
  }
  void groupsAreReadLeniently() {
    QFETCH(QString, groups);
    QFETCH(QList<QString>, read);
    const Json json = Json::parse(R"({"id": "c1", "customerId": "p1", "groups": )" + groups.toStdString() + "}");
    QCOMPARE(Customer::fromJson(json).groups, read);
  }

  // Outside groups a wrong type is an error, not a default. Each row is valid JSON, so the
  // exception comes from fromJson and not from the parser.
  void wrongTypesFailTheRead_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("id missing") << R"({"customerId": "p1"})";
    QTest::newRow("number as text") << R"({"id": "c1", "customerId": "p1", "number": "42"})";
    QTest::newRow("number a fraction") << R"({"id": "c1", "customerId": "p1", "number": 4.2})";
    QTest::newRow("nickname a list") << R"({"id": "c1", "customerId": "p1", "nickname": ["Sam"]})";
    QTest::newRow("not an object") << R"("c1")";
  }
  void wrongTypesFailTheRead() {
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, Customer::fromJson(Json::parse(json.toStdString())));
  }

  // A staff buyer has no optional parts: a missing number and a null name both throw, where a
  // customer's nickname may be null.
  void staffBuyersNeedEveryKey() {
    const StaffBuyer buyer{"s1", "Priya", 1234};
    const std::string written = buyer.toJson().dump();
    QCOMPARE(QString::fromStdString(written), QString(R"({"id":"s1","name":"Priya","number":1234})"));
    QCOMPARE(StaffBuyer::fromJson(Json::parse(written)), buyer);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, StaffBuyer::fromJson(Json::parse(R"({"id":"s1","name":"Priya"})")));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, StaffBuyer::fromJson(Json::parse(R"({"id":"s1","name":null,"number":1})")));
  }
};

QTEST_GUILESS_MAIN(TestCustomer)
#include "tst_customer.moc"
