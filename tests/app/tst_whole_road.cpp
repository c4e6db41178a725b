// The whole road of a sale in a live till: tillfront started against the
// loopback backend (with its card payments service), the sync service and a
// network receipt printer. Through the screens, as staff would: the owner
// approves the PC, a manager signs in and opens the till with a float, sets
// up the receipt printer, scans a milk and a loaf that a multibuy prices
// together, takes the card (the machine asks for a signature, accepted in the
// card window), the receipt prints, the sale is refunded to the card from its
// receipt, and she signs out. Afterwards the till's database holds every
// record, nothing waits to be sent, the cloud has every write the till made,
// and the journal the cloud received chains to the head the till keeps.
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <map>
#include <memory>

#include "core/db/journal_check.h"
#include "core/db/pos_database.h"
#include "core/db/sync/sql_connection.h"
#include "support/fake_printer.h"
#include "support/live_card_shop.h"
#include "support/test_paths.h"

using live::Json;

namespace {

using live::kBread;
using live::kMilk;

Json jsonOf(const SqlRow& row, QStringView column) {
  return Json::parse(row.text(column).value_or(QStringLiteral("null")).toStdString(), nullptr, false);
}

// A journal row as the cloud received it, as a row of the till's table.
SqlRow journalRow(const Json& data) {
  static const auto columns = std::make_shared<const QStringList>(
      QStringList{"seq", "kind", "record_id", "shift_id", "staff_id", "approved_by", "amount_pence", "occurred_at",
                  "prev_hash", "hash", "content_hash"});
  QVariantList values;
  for (const QString& column : *columns) {
    const Json& value = data.contains(column.toStdString()) ? data[column.toStdString()] : Json(nullptr);
    if (value.is_null()) {
      values << QVariant();
    } else if (value.is_number_integer()) {
      values << QVariant(value.get<qint64>());
    } else {
      values << QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
    }
  }
  return SqlRow(columns, values);
}

}  // namespace

class TestWholeRoad : public QObject {
  Q_OBJECT
 private slots:
  void aSaleGoesTheWholeRoadAndEveryRecordReachesTheCloud() {
    LiveCardShop pc(tillfrontPath());
    const Cloud& cloud = pc.cloud;
    FakeCardService& card = pc.card;
    pc.backend.on("POST", QStringLiteral("/card-payments/refunds")).handle([](const FakeRequest&) {
      return jsonReply(200, envelopeOk(live::approvedCard("R1")));
    });
    FakePrinter printer;
    seedShop(pc);

    pc.start();
    TillDriver till(pc.driverName());
    // A failed step leaves the screen it stopped on and the till's last words.
    const auto onFailure = qScopeGuard([&] {
      if (QTest::currentTestFailed()) pc.reportFailure(QStringLiteral("whole-road-failed"));
    });
    // The owner approves the PC, the manager signs in, counts the float and
    // opens the till.
    QVERIFY2(pc.openTill(till), qPrintable(pc.diagnosis()));

    // The receipt printer is set up from the menu's System diagnostics: the
    // network printer at the address of the shop's printer.
    QVERIFY(till.click(QStringLiteral("key-menu")));
    QVERIFY(till.waitForShown(QStringLiteral("menu-hardware")));
    till.screenshot(QStringLiteral("whole-road-till-menu"));
    QVERIFY(till.click(QStringLiteral("menu-hardware")));
    QVERIFY2(till.click(QStringLiteral("hardware-setup-printer")), qPrintable(pc.output()));
    QVERIFY(till.click(QStringLiteral("printer-row-network")));
    QVERIFY(till.typeInto(QStringLiteral("printer-host"), QStringLiteral("127.0.0.1"), true));
    QVERIFY(till.typeInto(QStringLiteral("printer-port-number"), QString::number(printer.port()), true));
    QVERIFY(till.waitForProperty(QStringLiteral("printer-port-number"), "text", QString::number(printer.port())));
    till.screenshot(QStringLiteral("whole-road-printer-setup"));
    QVERIFY(till.click(QStringLiteral("printer-save")));
    // Back on the device list, the printer is the network one.
    QVERIFY(till.waitForShown(QStringLiteral("hardware-description")));
    QVERIFY(till.waitForProperty(
        QStringLiteral("hardware-description"), "text",
        QStringLiteral("Other receipt printer (80 mm) · Network: 127.0.0.1:") + QString::number(printer.port())));
    till.screenshot(QStringLiteral("whole-road-hardware-check"));
    QVERIFY(till.click(QStringLiteral("dialog-close")));
    QVERIFY(till.waitForGone(QStringLiteral("hardware-description")));

    // A milk and a loaf: the multibuy prices the two together and shows the saving.
    QVERIFY(till.type(kMilk));
    QVERIFY(till.enter());
    QVERIFY2(till.waitForProperty(QStringLiteral("total-value"), "text", QStringLiteral("£1.35")),
             qPrintable(pc.output()));
    QVERIFY(till.type(kBread));
    QVERIFY(till.enter());
    QVERIFY2(till.waitForProperty(QStringLiteral("total-value"), "text", QStringLiteral("£2.00")),
             qPrintable(pc.output()));
    const QStringList notes = till.values("note");
    QVERIFY2(notes.filter(QStringLiteral("Save ")).size() == 2, qPrintable(notes.join(QLatin1Char('\n'))));
    till.screenshot(QStringLiteral("whole-road-multibuy"));

    // The card: the machine asks for the customer's signature, and it matches.
    card.checks = {jsonReply(200, envelopeOk(payment("signature")))};
    card.signatureReply = jsonReply(200, envelopeOk(live::approvedCard("P1")));
    QVERIFY(till.click(QStringLiteral("key-card")));
    QVERIFY2(till.waitForShown(QStringLiteral("card-answer-yes")), qPrintable(pc.output()));
    till.screenshot(QStringLiteral("whole-road-card-signature"));
    QVERIFY(till.click(QStringLiteral("card-answer-yes")));
    // The approval shows for a moment by itself (its picture when the test
    // is quick enough to see it).
    if (till.send(Json{{"do", "find"}, {"name", "card-approved"}}).value("visible", false))
      till.screenshot(QStringLiteral("whole-road-card-approved"));
    QVERIFY2(live::waitUntil([&] { return !cloud.table("sales").empty(); }), qPrintable(pc.output()));
    QCOMPARE(pc.backend.requestsTo(card.path("/signature")).size(), 1);
    QVERIFY(pc.backend.requestsTo(card.path("/signature")).first().json().value("accepted", false));
    const auto [saleId, sale] = *cloud.table("sales").begin();
    QCOMPARE(sale.value("total_pence", 0), 200);
    const QByteArray receipt = QByteArray::fromStdString(sale.value("receipt_number", std::string()));
    QVERIFY(!receipt.isEmpty());

    // The receipt reaches the shop's printer with the sale's lines, the
    // saving and the total paid by card.
    QVERIFY2(live::waitUntil([&] { return printer.received().contains("Visa"); }), printer.received().constData());
    for (const QByteArray& words :
         {"Receipt " + receipt, QByteArray("1 x Semi-skimmed milk"), QByteArray("1 x Wholemeal loaf"),
          QByteArray("You saved"), QByteArray("0.55"), QByteArray("TOTAL"), QByteArray("2.00"), QByteArray("4242")}) {
      QVERIFY2(printer.received().contains(words), words.constData());
    }
    QVERIFY(till.waitForGone(QStringLiteral("card-approved")));

    // The customer brings it all back: refunded to the card from the receipt.
    QVERIFY(till.click(QStringLiteral("key-refund")));
    QVERIFY(till.typeInto(QStringLiteral("refund-search"), QString::fromUtf8(receipt)));
    QVERIFY(till.enter());
    QVERIFY(till.click(QStringLiteral("refund-sale-") + QString::fromStdString(saleId)));
    // Each line back, with the reason the shop asks for.
    for (const auto& [lineId, line] : cloud.table("sale_lines")) {
      const QString key = QString::fromStdString(lineId);
      QVERIFY(till.click(QStringLiteral("refund-line-") + key + QStringLiteral("-more")));
      QVERIFY(till.typeInto(QStringLiteral("refund-reason-typed-") + key, QStringLiteral("Not wanted")));
    }
    QVERIFY(till.waitForShown(QStringLiteral("refund-to-card")));
    till.screenshot(QStringLiteral("whole-road-refund"));
    QVERIFY(till.click(QStringLiteral("confirm-refund")));
    // The card is refunded through the backend: staff send it from the card refund window.
    QVERIFY2(till.waitForShown(QStringLiteral("linked-refund-send")), qPrintable(pc.output()));
    till.screenshot(QStringLiteral("whole-road-refund-send"));
    QVERIFY(till.click(QStringLiteral("linked-refund-send")));
    QVERIFY2(live::waitUntil([&] { return !cloud.table("sale_returns").empty(); }), qPrintable(pc.output()));
    const QList<FakeRequest> refunds = pc.backend.requestsTo(QStringLiteral("/card-payments/refunds"));
    QCOMPARE(refunds.size(), 1);
    QCOMPARE(refunds.first().json().value("refundOf", std::string()), std::string("P1"));
    QCOMPARE(refunds.first().json().value("amountPence", 0), 200);
    // Its slip prints too, naming the receipt it refunds.
    const auto [refundId, refund] = *cloud.table("sale_returns").begin();
    const QByteArray refundNumber = QByteArray::fromStdString(refund.value("return_number", std::string()));
    QVERIFY(!refundNumber.isEmpty());
    QVERIFY2(live::waitUntil([&] { return printer.received().contains("Refund " + refundNumber); }),
             printer.received().constData());
    QVERIFY(printer.received().contains("For receipt " + receipt));
    QVERIFY(till.waitForGone(QStringLiteral("card-approved")));

    // She signs out.
    QVERIFY(till.click(QStringLiteral("key-lock")));
    QVERIFY2(till.waitForRoute(QStringLiteral("/login")), qPrintable(pc.output()));
    till.screenshot(QStringLiteral("whole-road-signed-out"));

    // The sign-out is the till's last write of the road; once the cloud has
    // it, nothing waits to be sent and nothing was refused.
    QVERIFY(live::waitUntil([&] {
      for (const auto& [id, row] : cloud.table("till_transactions")) {
        if (row.value("kind", std::string()) == "sign_out") return true;
      }
      return false;
    }));
    QVERIFY(live::waitUntil([&] {
      const Json state = till.syncState();
      return state.value("unsent", -1) == 0 && state.value("rejected", -1) == 0;
    }));
    // The journal rows the cloud took are forgotten just after the queue
    // empties, in a transaction of their own.
    {
      SqlConnection db = openTillDatabase(pc.databasePath(), pc.databaseKey());
      QVERIFY(live::waitUntil([&db] {
        return db.query(QStringLiteral("SELECT count(*) AS n FROM ps_data__till_transactions"))
                   .front()
                   .integer(u"n")
                   .value_or(-1) == 0;
      }));
    }
    QVERIFY(pc.kill());
    checkDatabase(pc, cloud);
  }

 private:
  // The card shop with its two products in one multibuy, and receipts always
  // printed.
  static void seedShop(LiveCardShop& pc) {
    pc.putTwoForTwo();
    pc.seedShop(Json{{"receipt_print", "always"}});
  }

  // The till's database after the road, against what the cloud received.
  static void checkDatabase(LiveTill& pc, const Cloud& cloud) {
    const QString path = pc.databasePath();
    const QString key = pc.databaseKey();
    QVERIFY(!path.isEmpty());
    QVERIFY(!key.isEmpty());
    SqlConnection db = openTillDatabase(path, key);

    // Nothing is left in the upload queue.
    QStringList waiting;
    for (const SqlRow& row : db.query(QStringLiteral("SELECT data FROM ps_crud ORDER BY id")))
      waiting << row.text(u"data").value_or(QString());
    QVERIFY2(waiting.isEmpty(), qPrintable(waiting.join(QLatin1Char('\n'))));

    // Each record of the road is in the till's database.
    const auto count = [&db](const char* table) {
      return db.query(QStringLiteral("SELECT count(*) AS n FROM ps_data__") + QLatin1String(table))
          .front()
          .integer(u"n")
          .value_or(-1);
    };
    QCOMPARE(count("sales"), 1);
    QCOMPARE(count("sale_lines"), 2);
    QCOMPARE(count("sale_payments"), 1);
    QCOMPARE(count("sale_returns"), 1);
    QCOMPARE(count("sale_return_items"), 2);
    QCOMPARE(count("sale_return_payments"), 1);
    QCOMPARE(count("shifts"), 1);
    const SqlRow payment = db.query(QStringLiteral("SELECT data FROM ps_data__sale_payments")).front();
    QCOMPARE(jsonOf(payment, u"data").value("method", std::string()), std::string("card"));
    QCOMPARE(jsonOf(payment, u"data").value("provider_ref", std::string()), std::string("P1"));
    const SqlRow refund = db.query(QStringLiteral("SELECT data FROM ps_data__sale_return_payments")).front();
    QCOMPARE(jsonOf(refund, u"data").value("method", std::string()), std::string("card"));
    QCOMPARE(jsonOf(refund, u"data").value("amount_pence", 0), 200);

    // Every row the till wrote reached the cloud as the till holds it: each
    // table's rows that did not come down from the shop's own data.
    const SqlRows tables = db.query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'ps_data__*' ORDER BY name"));
    QSet<QString> compared;
    for (const SqlRow& table : tables) {
      const QString name = table.text(u"name")->mid(int(qstrlen("ps_data__")));
      if (name == QLatin1String("till_transactions")) continue;
      for (const SqlRow& row : db.query(QStringLiteral("SELECT id, data FROM ps_data__") + name)) {
        const std::string id = row.text(u"id").value_or(QString()).toStdString();
        const auto cloudTable = cloud.rows().find(name.toStdString());
        const bool fromCloud = cloudTable != cloud.rows().end() && cloudTable->second.count(id) > 0;
        if (!fromCloud && isShopData(name)) continue;
        QVERIFY2(fromCloud,
                 qPrintable(name + QLatin1Char(' ') + QString::fromStdString(id) + " never reached the cloud"));
        const Json local = jsonOf(row, u"data");
        for (const auto& [column, value] : local.items()) {
          const Json& sent = cloudTable->second.at(id);
          QVERIFY2(sent.contains(column) && sent[column] == value,
                   qPrintable(name + QLatin1Char('.') + QString::fromStdString(column) + " differs"));
        }
        compared << name;
      }
    }
    for (const char* table : {"sales", "sale_lines", "sale_payments", "sale_returns", "sale_return_items",
                              "sale_return_payments", "shifts", "stock_movements"}) {
      QVERIFY2(compared.contains(QLatin1String(table)), table);
    }

    // The journal: the cloud has every row, chained from the start to the
    // head the till keeps, and the till keeps none it has not sent.
    QCOMPARE(count("till_transactions"), 0);
    SqlRows journal;
    std::map<qint64, Json> bySeq;
    for (const auto& [id, data] : cloud.table("till_transactions")) bySeq[data.value("seq", qint64(0))] = data;
    for (const auto& [seq, data] : bySeq) journal.push_back(journalRow(data));
    const std::optional<SqlRow> head =
        db.queryOptional(QStringLiteral("SELECT seq, hash FROM till_counter WHERE id = ?"), {live::kTill});
    QVERIFY(head);
    QCOMPARE(head->integer(u"seq").value_or(-1), qint64(bySeq.size()));
    const QString problem = chainProblem(journal, QString::fromLatin1(live::kTill), head->text(u"hash"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QStringList kinds;
    for (const auto& [seq, data] : bySeq) kinds << QString::fromStdString(data.value("kind", std::string()));
    for (const char* kind : {"sign_in", "open_till", "sale", "refund", "sign_out"}) {
      QVERIFY2(kinds.contains(QLatin1String(kind)), qPrintable(kinds.join(QLatin1Char(' '))));
    }
  }

  // Tables the shop's own data comes down in; a row there that the cloud did
  // not take from this till came from the sync service.
  static bool isShopData(const QString& table) {
    static const QStringList down{"till_staff",      "products", "promotions",    "promotion_items",
                                  "promotion_sites", "tills",    "site_settings", "organisation_settings"};
    return down.contains(table);
  }
};

QTEST_GUILESS_MAIN(TestWholeRoad)
#include "tst_whole_road.moc"
