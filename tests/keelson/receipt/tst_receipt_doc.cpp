// The receipt document's shared helpers: like payments added together, the
// shop's address cut into lines, and a shop with another logo.
#include <QTest>

#include "keelson/receipt/receipt_doc.h"

namespace {
// Payments can be merged unless the caller says otherwise, so only the rows about keeping them
// apart pass the last argument.
ReceiptPayment pay(const QString& label, std::int64_t amount, std::int64_t change = 0, bool mergeable = true) {
  return ReceiptPayment{.label = label, .amountPence = amount, .changePence = change, .mergeable = mergeable};
}
}  // namespace

class TestReceiptDoc : public QObject {
  Q_OBJECT
 private slots:
  // A payment is added to an earlier one with the same label if both may be merged, and the sum
  // stays at the earlier one's place. Cash 100, voucher 500, cash 200 becomes cash 300, voucher
  // 500.
  void likePaymentsAreAddedTogether_data() {
    using Payments = QList<ReceiptPayment>;
    QTest::addColumn<Payments>("payments");
    QTest::addColumn<Payments>("merged");
    // Change is summed along with the amount: 1000 + 500 gives 1500, and 0 + 100 gives 100.
    QTest::newRow("two cash") << Payments{pay("Cash", 1000), pay("Cash", 500, 100)} << Payments{pay("Cash", 1500, 100)};
    QTest::newRow("two cards stay apart") << Payments{pay("Visa", 500, 0, false), pay("Visa", 300, 0, false)}
                                          << Payments{pay("Visa", 500, 0, false), pay("Visa", 300, 0, false)};
    QTest::newRow("voucher between cash") << Payments{pay("Cash", 100), pay("Voucher", 500), pay("Cash", 200)}
                                          << Payments{pay("Cash", 300), pay("Voucher", 500)};
    // The flag protects the earlier payment too: the second one could be merged, but the first may
    // not receive it.
    QTest::newRow("paid-out share is not merged into") << Payments{pay("Cash", 100, 0, false), pay("Cash", 200)}
                                                       << Payments{pay("Cash", 100, 0, false), pay("Cash", 200)};
  }
  void likePaymentsAreAddedTogether() {
    QFETCH(QList<ReceiptPayment>, payments);
    QFETCH(QList<ReceiptPayment>, merged);
    QCOMPARE(mergePayments(payments), merged);
  }

  void cashbacksAddUpToo() {
    // Built directly because the pay helper has no cashback argument.
    ReceiptPayment a{.label = "Cash", .amountPence = 100, .cashbackPence = 20};
    ReceiptPayment b{.label = "Cash", .amountPence = 100, .cashbackPence = 30};
    QCOMPARE(mergePayments({a, b}).at(0).cashbackPence, 50);
  }

  void addressIsCutIntoLines_data() {
    QTest::addColumn<QString>("address");
    // The column type must match the streamed values exactly, so even an absent phone is written
    // as an empty std::optional<QString>.
    QTest::addColumn<std::optional<QString>>("phone");
    QTest::addColumn<bool>("includePhone");
    QTest::addColumn<QStringList>("parts");
    // Commas and line breaks both end a line, and the spaces around each piece are trimmed away.
    QTest::newRow("comma and line break") << "12 Quay Street , Anytown\n AB1 2CD" << std::optional<QString>() << true
                                          << QStringList{"12 Quay Street", "Anytown", "AB1 2CD"};
    // The empty piece after the last comma is dropped, so no blank line is printed.
    QTest::newRow("trailing comma") << "1 Road," << std::optional<QString>() << true << QStringList{"1 Road"};
    QTest::newRow("phone last") << "1 Road" << std::optional<QString>("01234 5") << true
                                << QStringList{"1 Road", "Tel 01234 5"};
    QTest::newRow("phone left off") << "1 Road" << std::optional<QString>("01234 5") << false << QStringList{"1 Road"};
    // A phone of only spaces adds no "Tel" line, and an empty address gives an empty list, not one
    // empty entry.
    QTest::newRow("blank phone") << "" << std::optional<QString>("  ") << true << QStringList{};
  }
  void addressIsCutIntoLines() {
    QFETCH(QString, address);
    QFETCH(std::optional<QString>, phone);
    QFETCH(bool, includePhone);
    QFETCH(QStringList, parts);
    QCOMPARE(shopAddressParts(ReceiptShop{.address = address, .phone = phone}, includePhone), parts);
  }

  void withLogoKeepsEverythingElse() {
    const ReceiptShop shop{.name = "Shop", .logoUrl = "https://logo", .receiptFooter = "Bye", .refundDays = 14};
    const ReceiptShop plain = shop.withLogo(std::nullopt);
    QCOMPARE(plain.logoUrl, std::nullopt);
    // Putting the same logo back must give an equal shop, which shows that the copy lost no other
    // compared field.
    QCOMPARE(plain.withLogo(QStringLiteral("https://logo")), shop);
    QCOMPARE(plain.refundDays, 14);
  }
};

QTEST_GUILESS_MAIN(TestReceiptDoc)
#include "tst_receipt_doc.moc"
