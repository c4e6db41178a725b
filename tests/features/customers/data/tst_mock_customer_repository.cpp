// The demo customer store: the same refusals as the till's store, matching on
// its own list, the newest customers first where the till orders by recency,
// and the default of the session's customer store.
#include <QTest>

#include "features/customers/data/mock_customer_repository.h"
#include "features/customers/domain/customer_exception.h"
#include "support/task_wait.h"

namespace {

Customer customer(const QString& id, const QString& nickname, const QString& phone, const QString& email,
                  std::optional<std::int64_t> number = std::nullopt) {
  return Customer{id, "c-" + id, nickname, {}, std::nullopt, std::nullopt, phone, email, number};
}

// Added in this order: Sam first, Kit last.
QList<Customer> demoCustomers() {
  return {customer("sam", "Sam", "+447700900123", "sam@example.com", 12345),
          customer("bea", "Bea", "+447712345999", "bea@example.com", 501),
          customer("kit", "Kit", "+441632960001", "kit@example.com")};
}

QStringList idsOf(const QList<Customer>& customers) {
  QStringList ids;
  for (const auto& found : customers) ids << found.id;
  return ids;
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

}  // namespace

class TestMockCustomerRepository : public QObject {
  Q_OBJECT
 private slots:
  void sessionStartsWithAnEmptyDemoStore() {
    ProviderContainer container;
    auto* store = dynamic_cast<MockCustomerRepository*>(container.read(customerRepositoryProvider).get());
    QVERIFY(store);
    QVERIFY(store->customers().isEmpty());
  }

  void searchMatchesLikeTheTillsStore_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("empty: newest first") << "" << 2 << QStringList{"kit", "bea"};
    QTest::newRow("number or phone, in order of adding") << "12345" << 30 << QStringList{"sam", "bea"};
    QTest::newRow("phone digits") << "01632 960001" << 30 << QStringList{"kit"};
    QTest::newRow("e-mail, any case") << "KIT@" << 30 << QStringList{"kit"};
    QTest::newRow("not enough typed") << "ki" << 30 << QStringList{};
  }
  void searchMatchesLikeTheTillsStore() {
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QStringList, found);
    MockCustomerRepository store(demoCustomers());
    QCOMPARE(idsOf(awaitTask(store.search(text, limit))), found);
  }

  void listTakesTheNewestFirst_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("everyone") << "" << QStringList{"kit", "bea", "sam"};
    QTest::newRow("nickname") << "sA" << QStringList{"sam"};
    QTest::newRow("phone digits") << "0771" << QStringList{"bea"};
    QTest::newRow("number as text") << "501" << QStringList{"bea"};
    QTest::newRow("letters match no phone") << "zz" << QStringList{};
  }
  void listTakesTheNewestFirst() {
    QFETCH(QString, query);
    QFETCH(QStringList, rows);
    MockCustomerRepository store(demoCustomers());
    const CustomerPage page = awaitTask(store.list(query, 0));
    QCOMPARE(idsOf(page.rows), rows);
    QCOMPARE(page.total, rows.size());
  }

  void addingAndEditingKeepTheListInStep() {
    MockCustomerRepository store(demoCustomers());
    const Customer added = awaitTask(store.create({" Jo ", QString("07700 900456"), true}, "s"));
    QCOMPARE(added.nickname, QString("Jo"));
    QCOMPARE(added.phone, QString("+447700900456"));
    QCOMPARE(added.groups, QList<QString>{"vip"});
    QCOMPARE(store.customers().size(), 4);

    QCOMPARE(awaitTask(store.create({"Sammy", QString("+44 7700 900123"), false}, "s")).id, QString("sam"));
    QCOMPARE(store.customers().size(), 4);

    const Customer saved = awaitTask(store.update(added.id, "Joanne", "07700900457", "s", false));
    QCOMPARE(saved.nickname, QString("Joanne"));
    QCOMPARE(saved.groups, QList<QString>{});
    QCOMPARE(store.customers().last(), saved);
  }

  void refusalsAreWordedAsOnTheTill_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("message");
    QTest::newRow("phone of another, by name") << "kit"
                                               << "07700900123"
                                               << "That phone number is already Sam’s.";
    QTest::newRow("unknown customer") << "nobody"
                                      << "07700900999"
                                      << "That customer is no longer here.";
    QTest::newRow("bad phone") << "kit"
                               << "12"
                               << "That phone number doesn’t look right. Please check it.";
  }
  void refusalsAreWordedAsOnTheTill() {
    QFETCH(QString, id);
    QFETCH(QString, phone);
    QFETCH(QString, message);
    MockCustomerRepository store(demoCustomers());
    QCOMPARE(refusalOf(store.update(id, "Kit", phone, "s", false)), message);
    QCOMPARE(refusalOf(store.create({"", QString("07700900999"), false}, "s")), QString("Please add their nickname."));
    QCOMPARE(store.customers(), demoCustomers());
  }
};

QTEST_GUILESS_MAIN(TestMockCustomerRepository)
#include "tst_mock_customer_repository.moc"
