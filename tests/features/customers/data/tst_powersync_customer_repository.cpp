// Shop customers in the till database: what a typed search finds and in what
// order, the back office's pages, adding and editing with their refusals, and
// that every change the store makes is queued for upload.
#include <QJsonArray>
#include <QTest>

#include "core/db/connector/sync_log.h"
#include "features/customers/data/customer_db_fixture.h"
#include "features/customers/domain/customer_exception.h"

namespace {

// Eight customers of the organisation; "old" is deleted and shares Sam's phone.
void keepCustomers(const CustomerDbFixture& till) {
  till.keepCustomer("sam", {{"nickname", "Sam"},
                            {"phone_e164", "+447700900123"},
                            {"email_lower", "sam.jones@example.com"},
                            {"customer_number", 12345},
                            {"updated_at", "2025-03-01T10:00:00.000Z"}});
  till.keepCustomer("bea", {{"nickname", "Bea"},
                            {"phone_e164", "+447712345999"},
                            {"email_lower", "bea@example.com"},
                            {"customer_number", 501},
                            {"updated_at", "2025-03-01T11:00:00.000Z"}});
  till.keepCustomer("cal", {{"nickname", "Cal"},
                            {"phone_e164", "+441632960001"},
                            {"email_lower", "john_smith@example.com"},
                            {"updated_at", "2025-03-01T12:00:00.000Z"}});
  till.keepCustomer("dee", {{"nickname", "Dee"},
                            {"phone_e164", "+441632960002"},
                            {"email_lower", "johnxsmith@example.com"},
                            {"updated_at", "2025-03-01T09:00:00.000Z"}});
  till.keepCustomer("ann", {{"first_name", "Ann"},
                            {"phone_e164", "+447000000007"},
                            {"email_lower", "ann@shop.co"},
                            {"customer_number", 7},
                            {"updated_at", "2025-03-01T08:00:00.000Z"}});
  till.keepCustomer(
      "obi", {{"nickname", "Obi"}, {"email_lower", "o'brien@example.com"}, {"updated_at", "2025-03-01T07:00:00.000Z"}});
  till.keepCustomer(
      "samantha",
      {{"nickname", "Samantha"}, {"email_lower", "h@example.com"}, {"updated_at", "2025-03-01T06:00:00.000Z"}});
  till.keepCustomer("old", {{"nickname", "Old Sam"},
                            {"phone_e164", "+447700900123"},
                            {"email_lower", "sam@old.example.com"},
                            {"customer_number", 12346},
                            {"deleted_at", "2025-02-01T00:00:00.000Z"},
                            {"updated_at", "2025-03-01T13:00:00.000Z"}});
}

template <typename T>
QString refusalOf(QCoro::Task<T>&& task) {
  try {
    awaitTask(task);
  } catch (const CustomerException& refused) {
    return refused.message();
  }
  return QStringLiteral("no refusal");
}

QString columnOf(const CustomerDbFixture& till, const QString& id, const QString& column) {
  const SqlRows rows = till.rows("SELECT " + column + " AS v FROM organisation_customers WHERE id = ?", {id});
  return rows.empty() ? QStringLiteral("no row") : rows.front().text(u"v").value_or(QStringLiteral("null"));
}

}  // namespace

class TestPowerSyncCustomerRepository : public QObject {
  Q_OBJECT
 private slots:
  void searchFindsByPhoneEmailOrNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("number or phone digits, by name") << "12345" << QStringList{"bea", "sam"};
    QTest::newRow("e-mail only, never names") << "sam" << QStringList{"sam"};
    QTest::newRow("e-mail in capitals") << " SAM.JONES " << QStringList{"sam"};
    QTest::newRow("customer number with #") << "#7" << QStringList{"ann"};
    QTest::newRow("national phone, deleted twin left out") << "07700 900123" << QStringList{"sam"};
    QTest::newRow("underscore matched as typed") << "john_smith" << QStringList{"cal"};
    QTest::newRow("per cent matched as typed") << "%%%" << QStringList{};
    QTest::newRow("quote is plain text") << "o'brien" << QStringList{"obi"};
    QTest::newRow("three digits after a leading zero") << "0123" << QStringList{};
    QTest::newRow("two letters") << "ab" << QStringList{};
  }
  void searchFindsByPhoneEmailOrNumber() {
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    CustomerDbFixture till;
    keepCustomers(till);
    QCOMPARE(idsOf(awaitTask(till.customers.search(text))), found);
  }

  void emptySearchGivesTheMostRecentlyChanged() {
    CustomerDbFixture till;
    keepCustomers(till);
    QCOMPARE(idsOf(awaitTask(till.customers.search("  ", 3))), (QStringList{"cal", "bea", "sam"}));
    QCOMPARE(awaitTask(till.customers.search("")).size(), 7);
  }

  void rowsReadAsCustomers() {
    CustomerDbFixture till;
    till.keepCustomer("k1", {{"nickname", "Kit"},
                             {"first_name", "Katherine"},
                             {"last_name", "Shaw"},
                             {"phone_e164", "+447700900555"},
                             {"email_lower", "kit@example.com"},
                             {"customer_number", 88},
                             {"groups", "[\"vip\",\"gold\",\"colleague\"]"}});
    till.keepCustomer("k2", {{"nickname", "Broken groups"}, {"groups", "not json"}});
    const QList<Customer> found = awaitTask(till.customers.search(""));
    QCOMPARE(found.size(), 2);
    const Customer& kit = found.at(found.at(0).id == "k1" ? 0 : 1);
    const Customer expected{"k1",
                            "c-k1",
                            QString("Kit"),
                            {"vip", "colleague"},
                            QString("Katherine"),
                            QString("Shaw"),
                            QString("+447700900555"),
                            QString("kit@example.com"),
                            qint64(88)};
    QCOMPARE(kit, expected);
    QCOMPARE(found.at(found.at(0).id == "k2" ? 0 : 1).groups, QList<QString>{});
  }

  void listPagesByNumberThenRecency_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("everyone: waiting for a number first")
        << "" << QStringList{"cal", "dee", "obi", "samantha", "sam", "bea", "ann"};
    QTest::newRow("nickname, any case") << "SAM" << QStringList{"samantha", "sam"};
    QTest::newRow("phone digits") << "0770 090" << QStringList{"sam"};
    QTest::newRow("customer number") << "#501" << QStringList{"bea"};
    QTest::newRow("underscore matched as typed") << "_" << QStringList{};
  }
  void listPagesByNumberThenRecency() {
    QFETCH(QString, query);
    QFETCH(QStringList, rows);
    CustomerDbFixture till;
    keepCustomers(till);
    const CustomerPage page = awaitTask(till.customers.list(query, 0));
    QCOMPARE(idsOf(page.rows), rows);
    QCOMPARE(page.total, rows.size());
  }

  void listGivesPagesOfTwentyWithTheWholeCount() {
    CustomerDbFixture till;
    for (int i = 1; i <= 25; ++i) {
      till.keepCustomer(QString("n%1").arg(i), {{"nickname", "Regular"}, {"customer_number", i}});
    }
    const CustomerPage first = awaitTask(till.customers.list("regular", 0));
    QCOMPARE(first.total, 25);
    QCOMPARE(first.rows.size(), 20);
    QCOMPARE(first.rows.front().number, qint64(25));
    const CustomerPage second = awaitTask(till.customers.list("regular", 20));
    QCOMPARE(second.total, 25);
    QCOMPARE(idsOf(second.rows), (QStringList{"n5", "n4", "n3", "n2", "n1"}));
  }

  void createAddsARowThatGoesUp_data() {
    QTest::addColumn<bool>("vip");
    QTest::addColumn<QString>("storedGroups");
    QTest::newRow("regular") << false << "null";
    QTest::newRow("vip") << true << R"(["vip"])";
  }
  void createAddsARowThatGoesUp() {
    QFETCH(bool, vip);
    QFETCH(QString, storedGroups);
    CustomerDbFixture till;
    const Customer added = awaitTask(till.customers.create({"  Jo  ", QString("07700 900456"), vip}, "staff-9"));

    QVERIFY(!added.id.isEmpty() && !added.customerId.isEmpty() && added.id != added.customerId);
    const Customer expected{added.id,
                            added.customerId,
                            QString("Jo"),
                            vip ? QList<QString>{"vip"} : QList<QString>{},
                            std::nullopt,
                            std::nullopt,
                            QString("+447700900456"),
                            std::nullopt,
                            std::nullopt};
    QCOMPARE(added, expected);
    const SqlRow row = till.rows("SELECT * FROM organisation_customers WHERE id = ?", {added.id}).at(0);
    QCOMPARE(PowerSyncCustomerRepository::customerFromRow(row), expected);
    QCOMPARE(row.text(u"organisation_id"), QString("o1"));
    QCOMPARE(row.text(u"first_seen_site_id"), QString("s1"));
    QCOMPARE(row.text(u"created_by"), QString("staff-9"));
    QCOMPARE(row.integer(u"marketing_opt_in"), qint64(0));
    QCOMPARE(row.text(u"groups").value_or("null"), storedGroups);
    QVERIFY(row.text(u"updated_at").value_or("").endsWith(u'Z'));

    const auto upload = awaitTask(till.db->nextCrudTransaction());
    QVERIFY(upload);
    QCOMPARE(upload->crud.size(), 1u);
    QCOMPARE(upload->crud.front().table, QString("organisation_customers"));
    QCOMPARE(upload->crud.front().id, added.id);
    QCOMPARE(toString(upload->crud.front().op), QString("PUT"));
  }

  void createGivesTheLiveCustomerWithThatPhone() {
    CustomerDbFixture till;
    keepCustomers(till);
    const Customer found = awaitTask(till.customers.create({"Samuel", QString("+44 (0)7700 900123"), true}, "s"));
    QCOMPARE(found.id, QString("sam"));
    QCOMPARE(found.nickname, QString("Sam"));
    QCOMPARE(till.customerRows(), 8);
    QCOMPARE(till.queued(), 0);
  }

  void createRefusesWhatStaffCanMend_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<std::optional<QString>>("phone");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank nickname") << "   " << std::optional<QString>("07700900456") << "Please add their nickname.";
    QTest::newRow("phone that is no number")
        << "Jo" << std::optional<QString>("0770") << "That phone number doesn’t look right. Please check it.";
    QTest::newRow("no phone") << "Jo" << std::optional<QString>()
                              << "Please add a phone number or an email, so you can find them again next time.";
    QTest::newRow("blank phone") << "Jo" << std::optional<QString>("  ")
                                 << "Please add a phone number or an email, so you can find them again next time.";
  }
  void createRefusesWhatStaffCanMend() {
    QFETCH(QString, nickname);
    QFETCH(std::optional<QString>, phone);
    QFETCH(QString, message);
    CustomerDbFixture till;
    QCOMPARE(refusalOf(till.customers.create({nickname, phone, false}, "s")), message);
    QCOMPARE(till.customerRows(), 0);
    QCOMPARE(till.queued(), 0);
  }

  void addingAndEditingNeedAnEnrolledTill() {
    CustomerDbFixture till;
    keepCustomers(till);
    till.identity.reset();
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(till.customers.create({"Jo", QString("07700900456"), false}, "s")));
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(till.customers.update("sam", "Sam", "07700900123", "s", false)));
    QCOMPARE(till.customerRows(), 8);
    QCOMPARE(till.queued(), 0);
  }

  void phonesAreReadForTheTillsCountry() {
    CustomerDbFixture till;
    till.identity->locale.country = QStringLiteral("IN");
    const Customer added = awaitTask(till.customers.create({"Ravi", QString("98765 43210"), false}, "s"));
    QCOMPARE(added.phone, QString("+919876543210"));
  }

  void updateSavesNicknamePhoneAndVip_data() {
    QTest::addColumn<QString>("storedGroups");
    QTest::addColumn<bool>("vip");
    QTest::addColumn<QString>("writtenGroups");
    QTest::newRow("vip cleared, nothing left") << R"(["vip"])" << false << "[]";
    QTest::newRow("vip set") << "" << true << R"(["vip"])";
    QTest::newRow("colleague kept when vip cleared") << R"(["colleague","vip"])" << false << R"(["colleague"])";
    QTest::newRow("colleague kept beside vip") << R"(["colleague"])" << true << R"(["vip","colleague"])";
  }
  void updateSavesNicknamePhoneAndVip() {
    QFETCH(QString, storedGroups);
    QFETCH(bool, vip);
    QFETCH(QString, writtenGroups);
    CustomerDbFixture till;
    keepCustomers(till);
    QJsonObject changes{{"groups", storedGroups}};
    if (storedGroups.isEmpty()) changes["groups"] = QJsonValue::Null;
    till.keepCustomer("bea", {{"nickname", "Bea"},
                              {"phone_e164", "+447712345999"},
                              {"customer_number", 501},
                              {"email_lower", "bea@example.com"},
                              {"groups", changes["groups"]}});

    const Customer saved = awaitTask(till.customers.update("bea", " Beatrice ", "07712 345000", "staff-2", vip));
    QCOMPARE(saved.nickname, QString("Beatrice"));
    QCOMPARE(saved.phone, QString("+447712345000"));
    QCOMPARE(saved.number, qint64(501));
    QCOMPARE(saved.email, QString("bea@example.com"));
    QCOMPARE(columnOf(till, "bea", "groups"), writtenGroups);
    QCOMPARE(columnOf(till, "bea", "nickname"), QString("Beatrice"));
    QCOMPARE(columnOf(till, "bea", "phone_e164"), QString("+447712345000"));
    QCOMPARE(columnOf(till, "bea", "updated_by"), QString("staff-2"));
    QCOMPARE(saved, PowerSyncCustomerRepository::customerFromRow(
                        till.rows("SELECT * FROM organisation_customers WHERE id = 'bea'").at(0)));
    QCOMPARE(till.queued(), 1);
  }

  void updateMayTakeTheDeletedCustomersPhone() {
    CustomerDbFixture till;
    keepCustomers(till);
    till.keepCustomer("old", {{"phone_e164", "+447700900999"}, {"deleted_at", "2025-02-01T00:00:00.000Z"}});
    const Customer saved = awaitTask(till.customers.update("bea", "Bea", "07700900999", "s", false));
    QCOMPARE(saved.phone, QString("+447700900999"));
  }

  void updateRefusesWhatStaffCanMend_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown customer") << "nobody"
                                      << "Jo"
                                      << "07700900456"
                                      << "That customer is no longer here.";
    QTest::newRow("deleted customer") << "old"
                                      << "Jo"
                                      << "07700900456"
                                      << "That customer is no longer here.";
    QTest::newRow("phone of a named customer") << "bea"
                                               << "Bea"
                                               << "07700 900123"
                                               << "That phone number is already Sam’s.";
    QTest::newRow("phone of an unnamed customer") << "bea"
                                                  << "Bea"
                                                  << "07000000007"
                                                  << "That phone number is already another customer’s.";
    QTest::newRow("blank phone") << "bea"
                                 << "Bea"
                                 << " "
                                 << "That phone number doesn’t look right. Please check it.";
    QTest::newRow("blank nickname") << "bea"
                                    << ""
                                    << "07700900456"
                                    << "Please add their nickname.";
  }
  void updateRefusesWhatStaffCanMend() {
    QFETCH(QString, id);
    QFETCH(QString, nickname);
    QFETCH(QString, phone);
    QFETCH(QString, message);
    CustomerDbFixture till;
    keepCustomers(till);
    QCOMPARE(refusalOf(till.customers.update(id, nickname, phone, "s", true)), message);
    QCOMPARE(columnOf(till, "bea", "phone_e164"), QString("+447712345999"));
    QCOMPARE(till.queued(), 0);
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncCustomerRepository)
#include "tst_powersync_customer_repository.moc"
