// What every customer store does alike, run against the till database's and
// the demo shop's: the search bar finds by phone, e-mail or number and
// shows the latest added or edited when empty; the back office's pages go
// by number, new customers first; adding a phone that is already held gives
// that customer; edits are saved, refused for a phone another customer has
// and for a customer who is not there.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>

#include "core/db/till_db_fixture.h"
#include "features/customers/data/mock_customer_repository.h"
#include "features/customers/data/powersync_customer_repository.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/store_contract.h"
#include "support/till_fixture.h"

namespace {

Customer customerOf(const char* id, const char* nickname, const char* phone, std::optional<std::int64_t> number,
                    std::optional<QString> email = std::nullopt, QList<QString> groups = {}) {
  Customer customer;
  customer.id = QString::fromLatin1(id);
  customer.customerId = QStringLiteral("c-") + customer.id;
  customer.nickname = QString::fromLatin1(nickname);
  customer.phone = QString::fromLatin1(phone);
  customer.email = std::move(email);
  customer.number = number;
  customer.groups = std::move(groups);
  return customer;
}

// The shop's customers, the one changed longest ago first; Dee has no number
// yet. The demo store keeps matches in the order of adding and pages newest
// first, which its own tests hold it to, so the names and numbers here follow
// that order: the till's name and number orders are not compared.
QList<Customer> shopCustomers() {
  return {customerOf("bea", "Bea", "+447700900002", 101, QStringLiteral("bea@example.com"), {"colleague"}),
          customerOf("cal", "Cal", "+447700900003", 102, std::nullopt, {"vip"}),
          customerOf("sam", "Sam", "+447700900001", 103, QStringLiteral("sam_smith@example.com")),
          customerOf("dee", "Dee", "+447712345678", std::nullopt)};
}

class Subject {
 public:
  explicit Subject(const QString& kind) {
    const QList<Customer> customers = shopCustomers();
    if (!isDatabase(kind)) {
      _customers = std::make_unique<MockCustomerRepository>(customers, QStringLiteral("GB"));
      return;
    }
    _till = std::make_unique<TillDbFixture>();
    _customers = std::make_unique<PowerSyncCustomerRepository>(
        _till->db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); });
    // Each a minute after the one before, all before the till's day.
    Instant changed = clock.pcNow() - std::chrono::hours(24);
    QList<QPair<QString, QJsonObject>> rows;
    for (const Customer& customer : customers) {
      changed += std::chrono::minutes(1);
      QJsonObject row{{"organisation_id", "o1"},
                      {"customer_id", customer.customerId},
                      {"nickname", customer.nickname.value_or(QString())},
                      {"phone_e164", customer.phone.value_or(QString())},
                      {"updated_at", isoNow(changed)}};
      if (customer.email) row.insert("email_lower", *customer.email);
      if (customer.number) row.insert("customer_number", qint64(*customer.number));
      if (!customer.groups.isEmpty()) {
        // Groups are held as a JSON list in a text column.
        const QJsonDocument groups(QJsonArray::fromStringList(customer.groups));
        row.insert("groups", QString::fromUtf8(groups.toJson(QJsonDocument::Compact)));
      }
      rows << qMakePair(customer.id, row);
    }
    _till->keepAll(QStringLiteral("organisation_customers"), rows);
  }

  [[nodiscard]] CustomerRepository& customers() const { return *_customers; }

  mutable FakeClock clock;

 private:
  std::unique_ptr<TillDbFixture> _till;
  std::unique_ptr<CustomerRepository> _customers;
};

}  // namespace

class TestCustomerRepositoryContract : public QObject {
  Q_OBJECT

 private slots:
  void searchFindsByPhoneEmailOrNumber_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    addStoreRows("phone digits anywhere", QStringLiteral("07700 900"), QStringList{"bea", "cal", "sam"});
    addStoreRows("phone in full", QStringLiteral("+44 7712 345678"), QStringList{"dee"});
    addStoreRows("e-mail part, its underscore as typed", QStringLiteral("_SMITH@"), QStringList{"sam"});
    addStoreRows("e-mail that is nobody's", QStringLiteral("smith@example.org"), QStringList{});
    addStoreRows("customer number", QStringLiteral("103"), QStringList{"sam"});
    addStoreRows("too little to search with", QStringLiteral("0"), QStringList{});
  }
  void searchFindsByPhoneEmailOrNumber() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    const Subject subject(kind);
    QCOMPARE(idsOf(awaitTask(subject.customers().search(text))), found);
  }

  void customersReadBackAsHeld_data() { addStoreKinds(); }
  void customersReadBackAsHeld() {
    QFETCH(QString, kind);
    const Subject subject(kind);
    QList<Customer> held = shopCustomers();
    std::reverse(held.begin(), held.end());
    QCOMPARE(awaitTask(subject.customers().search(QString())), held);
  }

  void anEmptySearchShowsTheLatestChangedFirst_data() { addStoreKinds(); }
  void anEmptySearchShowsTheLatestChangedFirst() {
    QFETCH(QString, kind);
    const Subject subject(kind);
    CustomerRepository& customers = subject.customers();
    QCOMPARE(idsOf(awaitTask(customers.search(QStringLiteral("  "), 2))), (QStringList{"dee", "sam"}));

    awaitTask(customers.update("bea", "Beatrice", "+447700900002", "staff-1", false));
    subject.clock.advance(std::chrono::seconds(1));
    const Customer added = awaitTask(customers.create({"Eve", QString("07700 900777"), false}, "staff-1"));
    QCOMPARE(idsOf(awaitTask(customers.search(QString(), 3))), (QStringList{added.id, "bea", "dee"}));
  }

  void pagesGoByNumberWithNewCustomersFirst_data() { addStoreKinds(); }
  void pagesGoByNumberWithNewCustomersFirst() {
    QFETCH(QString, kind);
    const Subject subject(kind);
    CustomerRepository& customers = subject.customers();
    const CustomerPage all = awaitTask(customers.list(QString(), 0));
    QCOMPARE(idsOf(all.rows), (QStringList{"dee", "sam", "cal", "bea"}));
    QCOMPARE(all.total, 4);
    // An edit does not move a customer in the list.
    awaitTask(customers.update("bea", "Bea", "+447700900002", "staff-1", true));
    const CustomerPage later = awaitTask(customers.list(QString(), 2));
    QCOMPARE(idsOf(later.rows), (QStringList{"cal", "bea"}));
    QCOMPARE(later.total, 4);

    // Nickname in any case, phone digits or number; the total counts the matches.
    QCOMPARE(idsOf(awaitTask(customers.list(QStringLiteral("A"), 0)).rows), (QStringList{"sam", "cal", "bea"}));
    QCOMPARE(idsOf(awaitTask(customers.list(QStringLiteral("07712"), 0)).rows), QStringList{"dee"});
    QCOMPARE(awaitTask(customers.list(QStringLiteral("102"), 0)), (CustomerPage{{shopCustomers().at(1)}, 1}));
    QCOMPARE(awaitTask(customers.list(QStringLiteral("Zed"), 0)), CustomerPage{});
  }

  void addingGivesTheCustomerWhoHasThePhone_data() { addStoreKinds(); }
  void addingGivesTheCustomerWhoHasThePhone() {
    QFETCH(QString, kind);
    const Subject subject(kind);
    CustomerRepository& customers = subject.customers();

    const Customer known = awaitTask(customers.create({"Samuel", QString("+44 (0)7700 900001"), true}, "staff-1"));
    QCOMPARE(known, shopCustomers().at(2));

    const Customer added = awaitTask(customers.create({"  Eve ", QString("07700 900777"), true}, "staff-1"));
    QVERIFY(!added.id.isEmpty());
    QCOMPARE(added.nickname, QString("Eve"));
    QCOMPARE(added.phone, QString("+447700900777"));
    QCOMPARE(added.groups, QList<QString>{"vip"});
    QCOMPARE(added.number, std::nullopt);
    QCOMPARE(awaitTask(customers.search(QStringLiteral("07700900777"))), QList<Customer>{added});
    QCOMPARE(awaitTask(customers.create({"Eve", QString("07700900777"), false}, "staff-1")), added);

    QCOMPARE(refusalOf<CustomerException>(customers.create({"  ", QString("07700900888"), false}, "staff-1")),
             QStringLiteral("Please add their nickname."));
    QCOMPARE(refusalOf<CustomerException>(customers.create({"Jo", QString("0770"), false}, "staff-1")),
             QStringLiteral("That phone number doesn’t look right. Please check it."));
    QCOMPARE(awaitTask(customers.list(QString(), 0)).total, 5);
  }

  void editsAreSavedOrRefused_data() { addStoreKinds(); }
  void editsAreSavedOrRefused() {
    QFETCH(QString, kind);
    const Subject subject(kind);
    CustomerRepository& customers = subject.customers();

    // The colleague group stays; VIP is as asked.
    const Customer saved = awaitTask(customers.update("bea", " Beatrice ", "07712 000111", "staff-2", true));
    const Customer expected = shopCustomers().at(0).copyWith({.nickname = QString("Beatrice"),
                                                              .groups = QList<QString>{"vip", "colleague"},
                                                              .phone = QString("+447712000111")});
    QCOMPARE(saved, expected);
    QCOMPARE(awaitTask(customers.search(QStringLiteral("07712 000111"))), QList<Customer>{expected});
    QCOMPARE(idsOf(awaitTask(customers.search(QStringLiteral("07700 900002")))), QStringList{});

    QCOMPARE(refusalOf<CustomerException>(customers.update("bea", "Bea", "07700 900001", "staff-2", false)),
             QStringLiteral("That phone number is already Sam’s."));
    QCOMPARE(refusalOf<CustomerException>(customers.update("nobody", "Bea", "07700 900009", "staff-2", false)),
             QStringLiteral("That customer is no longer here."));
    QCOMPARE(refusalOf<CustomerException>(customers.update("bea", "", "07700 900009", "staff-2", false)),
             QStringLiteral("Please add their nickname."));
    // Refused edits change nothing.
    QCOMPARE(awaitTask(customers.search(QStringLiteral("07712 000111"))), QList<Customer>{expected});
  }
};

QTEST_GUILESS_MAIN(TestCustomerRepositoryContract)
#include "tst_customer_repository_contract.moc"
