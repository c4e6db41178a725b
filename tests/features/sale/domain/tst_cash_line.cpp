// Cash lines kept with a sale: their names, and their JSON in a parked sale,
// written in a fixed key order and read back leniently where it may be.
#include <QTest>

#include "features/sale/domain/cash_line.h"

using Json = nlohmann::ordered_json;

// Qt Test runs each private slot by name; one ending in _data fills a table, and its partner runs
// once per row, fetching the columns by name. Names and round trips come first, then the two ends
// for bad input: skipped or thrown.
class TestCashLine : public QObject {
  Q_OBJECT
 private slots:
  void namesShowTheReason_data() {
    QTest::addColumn<CashLine>("line");
    QTest::addColumn<QString>("name");
    QTest::newRow("paid out with reason")
        << CashLine{.type = CashMovementType::paidOut, .amountPence = 1500, .reason = "Window cleaner"}
        << "Paid out · Window cleaner";
    QTest::newRow("empty reason") << CashLine{.type = CashMovementType::paidOut, .reason = ""} << "Paid out";
    QTest::newRow("paid in without reason") << CashLine{.type = CashMovementType::paidIn} << "Paid in";
  }
  void namesShowTheReason() {
    QFETCH(CashLine, line);
    QFETCH(QString, name);
    QCOMPARE(line.name(), name);
  }

  void jsonIsWrittenInKeyOrderAndReadBack_data() {
    QTest::addColumn<CashLine>("line");
    QTest::addColumn<QString>("json");
    QTest::newRow("every key") << CashLine{.type = CashMovementType::paidOut,
                                           .amountPence = 1500,
                                           .reasonId = "r1",
                                           .categoryId = "c1",
                                           .reason = "Window cleaner",
                                           .approvedById = "m1"}
                               << R"({"type":"paid_out","amountPence":1500,"reasonId":"r1","categoryId":"c1",)"
                                  R"("reason":"Window cleaner","approvedById":"m1"})";
    QTest::newRow("bare paid in") << CashLine{.type = CashMovementType::paidIn, .amountPence = 2000}
                                  << R"({"type":"paid_in","amountPence":2000})";
    // An empty reason stays apart from a missing one in JSON, although name() shows both alike. An
    // amount that was never set is still written, as 0.
    QTest::newRow("empty reason is kept") << CashLine{.type = CashMovementType::paidIn, .reason = ""}
                                          << R"({"type":"paid_in","amountPence":0,"reason":""})";
  }
  void jsonIsWrittenInKeyOrderAndReadBack() {
    QFETCH(CashLine, line);
    QFETCH(QString, json);
    // The check must come before the dereference below: QVERIFY leaves the slot when there is no
    // value.
    const auto held = heldCashLines({line});
    QVERIFY(held);
    // Comparing the dumped text makes key order count, so moving a key in toJson() fails here even
    // though the data is the same.
    QCOMPARE(QString::fromStdString(line.toJson().dump()), json);
    QCOMPARE(CashLine::listFromHeld(Json{{"cashLines", *held}}), QList<CashLine>{line});
  }

  void heldSalesWithoutCashLinesHaveNoKey() {
    // An empty list gives no value rather than an empty array, so the caller has no key to write.
    // Reading treats a missing key and a null alike, as no cash lines.
    QCOMPARE(heldCashLines({}), std::optional<Json>());
    QCOMPARE(CashLine::listFromHeld(Json{{"lines", Json::array()}}), QList<CashLine>{});
    QCOMPARE(CashLine::listFromHeld(Json{{"cashLines", nullptr}}), QList<CashLine>{});
  }

  void readingSkipsWhatIsNotALine() {
    // Two of the five entries survive. The unknown type and the missing type both read as paidOut,
    // and a null reason reads as none. The bare text, the fractional amount and the missing amount
    // each drop their entry without failing the rest.
    const Json held = Json::parse(R"({"cashLines": [
        {"type": "safe_drop", "amountPence": 700},
        "not a line",
        {"type": "paid_in", "amountPence": 1.5},
        {"type": "paid_in"},
        {"amountPence": 300, "reason": null}
    ]})");
    QCOMPARE(CashLine::listFromHeld(held),
             (QList<CashLine>{CashLine{.type = CashMovementType::paidOut, .amountPence = 700},
                              CashLine{.type = CashMovementType::paidOut, .amountPence = 300}}));
  }

  void wrongTypesFailTheRecall_data() {
    QTest::addColumn<QString>("document");
    QTest::newRow("cashLines not a list") << R"({"cashLines": {"type": "paid_in"}})";
    // The amount is valid here, so the entry is not skipped for it and the reason's type decides.
    // Unlike a bad amount, a wrong type here fails the whole read.
    QTest::newRow("reason a number") << R"({"cashLines": [{"amountPence": 1, "reason": 5}]})";
    QTest::newRow("approver a list") << R"({"cashLines": [{"amountPence": 1, "approvedById": []}]})";
  }
  void wrongTypesFailTheRecall() {
    QFETCH(QString, document);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, CashLine::listFromHeld(Json::parse(document.toStdString())));
  }
};

QTEST_GUILESS_MAIN(TestCashLine)
#include "tst_cash_line.moc"
