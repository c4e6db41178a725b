// The department keys: a department sold at the price keyed on the pad, and
// the keys that sell nothing saying why.
#include <QSignalSpy>
#include <QTest>

#include "features/sale_screen/screen/sale_desk.h"

using namespace std::chrono_literals;

// Sells by department key in two ways: through the drawn screen of a SaleDesk, where the line
// first waits and the pad then prices it, and straight through sellDepartment on a controller of
// its own, for the cases that must add nothing. Those use ScreenServicesFake to set wastage, and
// then check the basket, the toast and the search box.
class TestDepartmentKeys : public QObject {
  Q_OBJECT

 private slots:
  // QTest runs this before each test and each data row, so no currency left by an earlier one
  // changes the £ texts compared below.
  void init() { resetCurrencyForTests(); }

  void aDepartmentKeyThenAPriceKeyedOnThePad() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.controller->departmentKey(QStringLiteral("bakery"));
    // The key's work may finish on a later turn of the event loop, so the check is retried. The
    // line's id can be read only once the line is there.
    QTRY_COMPARE(desk.controller->lineCount(), 1);
    const QString line = desk.basket->basket()->liveLines().front()->id;
    QCOMPARE(desk.text("line-total-" + line), QStringLiteral("Enter price"));

    // 250 keyed on the pad prices the waiting line; nothing is looked up.
    for (const char* key : {"pad-2", "pad-5", "pad-0"}) desk.harness.press(desk.harness.find(key));
    QCOMPARE(desk.text("search-field"), QStringLiteral("250"));
    QVERIFY(desk.harness.find("search-field")->hasActiveFocus());
    // The log's length is taken just before enter and compared after the price has landed, so an
    // entry written for a scan of "250" would show as a difference.
    const std::size_t logged = desk.container->read(deviceLogProvider)->entries().size();
    desk.harness.press(desk.harness.find("pad-enter"));
    QTRY_COMPARE(desk.text("line-total-" + line), QStringLiteral("£2.50"));
    QCOMPARE(desk.text("search-field"), QString());
    QCOMPARE(desk.container->read(deviceLogProvider)->entries().size(), logged);
  }

  void aDepartmentKeyThatSellsNothingSaysWhy_data() {
    QTest::addColumn<QString>("department");
    QTest::addColumn<bool>("wastage");
    QTest::addColumn<bool>("needPrice");
    QTest::addColumn<std::optional<qint64>>("price");
    QTest::addColumn<QString>("toast");
    QTest::newRow("in wastage") << "bakery" << true << false << std::optional<qint64>()
                                << "Scan or pick the item you are throwing away.";
    QTest::newRow("a price wanted and none keyed")
        << "bakery" << false << true << std::optional<qint64>() << "Enter the price first.";
    // 1'000'000 pence is £10,000.00, one penny over the £9,999.99 named in the toast.
    QTest::newRow("more than may be keyed")
        << "bakery" << false << true << std::optional<qint64>(1'000'000) << "The most you can key is £9,999.99.";
    QTest::newRow("a department the shop does not have")
        << "nowhere" << false << false << std::optional<qint64>() << "This key isn’t ready yet. Try again in a minute.";
  }
  void aDepartmentKeyThatSellsNothingSaysWhy() {
    QFETCH(QString, department);
    QFETCH(bool, wastage);
    QFETCH(bool, needPrice);
    QFETCH(std::optional<qint64>, price);
    QFETCH(QString, toast);
    SaleDesk desk;
    ScreenServicesFake services;
    services.inWastage = wastage;
    SaleScreenController screen(desk.inputsFor(services));
    // The box is filled before the key is pressed so the last check can tell a wiped box from an
    // untouched one.
    screen.textEdited(QStringLiteral("10000.00"));

    awaitTask(screen.sellDepartment(department, needPrice, price));
    QVERIFY(desk.basket->empty());
    QCOMPARE(screen.lastToast(), toast);
    // Only a price refused as too much is wiped from the box.
    QCOMPARE(screen.searchText(), price ? QString() : QStringLiteral("10000.00"));
  }
};

QTEST_MAIN(TestDepartmentKeys)
#include "tst_department_keys.moc"
