// The till actions against a real till database: a hold with its reason, a
// voided sale, a no sale and a completed paid out leave their rows in the
// tables the cloud receives.
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "features/sale/data/powersync_sale_repository.h"
#include "features/shift/data/powersync_shift_repository.h"
#include "support/till_fixture.h"
#include "till_actions_fixture.h"

namespace {

// Runs the till actions over real PowerSync sale and shift repositories that share one fixture
// database, then reads back what they wrote. Local results are read with plain SQL, and rows bound
// for the cloud are read from ps_crud, PowerSync's upload queue. Each test makes its own instance,
// sets the answers the world will give, runs an action and checks the rows. Members are built in
// declaration order, so till must stay ahead of t, whose repositories take till.db.
struct TillActionsDb {
  TillFixture till;
  TillActionsWorld t{
      std::make_shared<PowerSyncSaleRepository>(till.db,
                                                [] { return std::optional<TillIdentity>(sampleTillIdentity()); }),
      std::make_shared<PowerSyncShiftRepository>(
          till.db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); }, localOnlyShiftCloud())};

  [[nodiscard]] std::vector<SqlRow> rows(const QString& sql, const QVariantList& params = {}) {
    return awaitTask(till.db->getAll(sql, params));
  }
  // The rows of a table queued for the cloud, oldest first.
  [[nodiscard]] QList<QJsonObject> queued(const QString& type) {
    QList<QJsonObject> found;
    // Each queued change is one JSON text with the table name in type and the column values in
    // data, so the SQL filters inside the JSON. The id grows with each write, which is what makes
    // the order oldest first.
    for (const SqlRow& row :
         rows("SELECT data FROM ps_crud WHERE json_extract(data, '$.type') = ? ORDER BY id", {type})) {
      // Only the inner column values are kept. An entry without a data object gives an empty
      // QJsonObject, not an error.
      found << QJsonDocument::fromJson(row.text(u"data")->toUtf8()).object().value("data").toObject();
    }
    return found;
  }
};

}  // namespace

class TstTillActionsDb : public QObject {
  Q_OBJECT

 private slots:
  void aHoldKeepsItsReasonInTheJournal() {
    TillActionsDb db;
    db.t.sell("a", 250);
    db.t.reason = ActionReason{QStringLiteral("r-cashpoint"), QStringLiteral("Gone to the cashpoint")};
    db.t.run(db.t.actions->sale().park());
    QVERIFY(db.t.sale.notifier.empty());
    QCOMPARE(db.rows("SELECT id FROM held_sales").size(), 1);
    QList<QJsonObject> holds;
    // The journal may hold other events too, so only hold rows are gathered. The size check then
    // ends the test before holds[0] could be read from an empty list.
    for (const QJsonObject& row : db.queued(QStringLiteral("till_journal"))) {
      if (row.value("event").toString() == u"hold") holds << row;
    }
    QCOMPARE(holds.size(), 1);
    QCOMPARE(holds[0].value("reason_id").toString(), QStringLiteral("r-cashpoint"));
    QCOMPARE(holds[0].value("reason").toString(), QStringLiteral("Gone to the cashpoint"));
  }

  // A receipt look-up the database cannot answer opens no refund and says so.
  void aReceiptThatCannotBeLookedUpIsSaid() {
    TillActionsDb db;
    // PowerSync exposes its tables as views, hence DROP VIEW. With the view gone the look-up fails
    // outright, which is a different path from a receipt that is simply not found.
    awaitTask(db.till.db->execute(QStringLiteral("DROP VIEW sales")));
    db.t.run(db.t.actions->sale().refundFromReceipt(QStringLiteral("A1234T1RAB12CD")));
    QVERIFY(db.t.refundsOpenedFor.isEmpty());
    QCOMPARE(db.t.said,
             (QList<Said>{{QStringLiteral("Couldn\u2019t look that receipt up. Try again."), ToastKind::error}}));
  }

  void aVoidedSaleIsJournalledWithItsApprover() {
    TillActionsDb db;
    db.t.sell("a", 250);
    db.t.sell("b", 100);
    // Free text with no reason id, unlike the listed reason in the hold test.
    db.t.reason = ActionReason{std::nullopt, QStringLiteral("Customer changed their mind")};
    db.t.run(db.t.actions->sale().voidTransaction());
    QVERIFY(db.t.sale.notifier.empty());
    QList<QJsonObject> voids;
    for (const QJsonObject& row : db.queued(QStringLiteral("till_journal"))) {
      if (row.value("event").toString() == u"transaction_void") voids << row;
    }
    QCOMPARE(voids.size(), 1);
    QCOMPARE(voids[0].value("approved_by").toString(), QStringLiteral("mgr"));
    QCOMPARE(voids[0].value("reason").toString(), QStringLiteral("Customer changed their mind"));
    // Two lines were sold, a at 250 and b at 100, and the journal names the void by that count.
    QCOMPARE(voids[0].value("name").toString(), QStringLiteral("2 items"));
  }

  void aNoSaleAndAPaidOutAreCashMovements() {
    TillActionsDb db;
    db.t.reason = ActionReason{std::nullopt, QStringLiteral("Change for the float")};
    db.t.run(db.t.actions->sale().noSale());
    // The line goes straight into the pending cash lines, already approved, so only its completion
    // is under test.
    db.t.sale.cashLines.add(CashLine{.type = CashMovementType::paidOut,
                                     .amountPence = 250,
                                     .reasonId = QStringLiteral("r-milk"),
                                     .reason = QStringLiteral("Milk"),
                                     .approvedById = QStringLiteral("mgr")});
    db.t.run(db.t.actions->cash().completeCashLine());
    const std::vector<SqlRow> moves =
        db.rows("SELECT type, amount_pence, reason, approved_by FROM cash_movements ORDER BY occurred_at, type");
    QCOMPARE(moves.size(), 2);
    QStringList types;
    for (const SqlRow& row : moves) types << *row.text(u"type");
    QVERIFY(types.contains(QStringLiteral("no_sale")));
    QVERIFY(types.contains(QStringLiteral("paid_out")));
    // A completed line leaves the pending list, so it can't be completed a second time.
    QVERIFY(db.t.sale.cashLines.lines().isEmpty());
    // The count runs over both actions; had either left the drawer shut, it would fall short of 2.
    QCOMPARE(db.t.drawerOpened, 2);
  }
};

QTEST_GUILESS_MAIN(TstTillActionsDb)
#include "tst_till_actions_db.moc"
