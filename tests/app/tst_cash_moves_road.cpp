// The Menu's cash tiles on the running till: each opens the cash movement
// dialog, staff key the movement on its screen, and the movement lands in the
// shop's records with the amount keyed, both in the demo shop and in the
// till's own encrypted database (whose shop has no reasons set up, so a paid
// out is given a typed reason).
#include <QJSValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

#include <memory>

#include "app/session/session_providers.h"
#include "core/db/client_schema.h"
#include "features/sale_screen/session/till_actions.h"
#include "features/shift/data/powersync_shift_repository.h"
#include "support/running_till.h"
#include "support/till_fixture.h"

namespace {

// Calls the pad's own keyAction function once for each character instead of clicking keys, then
// lets the UI settle so the next step sees the finished entry. A missing pad fails the test and
// returns from this helper only.
void keyOnPad(RunningTill& till, const QString& keys) {
  QQuickItem* pad = till.find("cash-keypad");
  QVERIFY(pad);
  QJSValue action = pad->property("keyAction").value<QJSValue>();
  for (const QChar key : keys) action.call({QJSValue(QString(key))});
  till.ui->settle();
}

// A row as the cloud sends it down, written to the table's storage.
void keep(SyncDatabase& db, const QString& table, const QString& id, const QJsonObject& data) {
  // The table name is put in with arg because SQL placeholders bind values, not identifiers. The
  // table must be in the client schema, since the result of find is dereferenced unchecked. A
  // second row with the same id replaces the first.
  const QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 (id, data) VALUES (?, ?)")
                          .arg(clientSchema().find(table)->storageTable());
  awaitTask(db.execute(sql, {id, QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))}));
}

// A movement as the records keep it.
struct Kept {
  CashMovementType type = CashMovementType::paidIn;
  std::int64_t pence = 0;
  QString staffId;
  std::optional<QString> reference;
  std::optional<QString> reason;
};

}  // namespace

class TestCashMovesRoad : public QObject {
  Q_OBJECT

 private slots:
  void eachCashTileRecordsItsMovement_data() {
    QTest::addColumn<QString>("tile");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("database");
    // Two places times four tiles gives eight rows. The type travels as an int and is cast back to
    // the enum in the test.
    for (const bool database : {false, true}) {
      const char* where = database ? "till database" : "demo shop";
      QTest::addRow("paid in, %s", where) << "paid-in" << int(CashMovementType::paidIn) << database;
      QTest::addRow("paid out, %s", where) << "paid-out" << int(CashMovementType::paidOut) << database;
      QTest::addRow("safe drop, %s", where) << "safe-drop" << int(CashMovementType::safeDrop) << database;
      QTest::addRow("float top-up, %s", where) << "float-top-up" << int(CashMovementType::floatTopUp) << database;
    }
  }
  void eachCashTileRecordsItsMovement() {
    QFETCH(QString, tile);
    QFETCH(int, type);
    QFETCH(bool, database);
    const CashMovementType kind = CashMovementType(type);
    TillFixture pc;
    // Stays null on the demo rows, and that null is what later leaves the till's own repository in
    // place.
    std::shared_ptr<PowerSyncShiftRepository> records;
    if (database) {
      // The shop takes paid ins and asks no reason for them; it has no reasons of either kind.
      keep(*pc.db, "organisation_settings", "o1", {{"organisation_id", "o1"}});
      keep(*pc.db, "site_settings", "s1", {{"site_id", "s1"}, {"paid_in_enabled", 1}, {"paid_out_enabled", 1}});
      records = std::make_shared<PowerSyncShiftRepository>(
          pc.db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); }, localOnlyShiftCloud());
    }
    RunningTill till(demoStaff().at(0), [records](ProviderContainer& c) {
      if (records) c.overrideWithValue<ShiftRepository>(shiftRepositoryProvider, records);
    });
    QVERIFY(till.show());
    // Counted before the dialog opens, so movements the demo shop already holds are not taken for
    // the new one.
    const qsizetype before = till.shop->cashMovements.size();
    SaleScreenParts* parts = till.parts();
    // Started but not awaited: the steps below have to work the dialog while the action is still
    // under way.
    QCoro::connect(parts->actions()->doors().runMenuAction(tile), parts, [] {});
    QVERIFY(till.pumpUntil([&] { return till.find("cash-keypad") != nullptr; }));
    till.ui->settle();

    // A safe drop takes its reference first, on the same keypad as the amount. The 42 keyed here
    // is checked as the reference at the end.
    if (kind == CashMovementType::safeDrop) {
      keyOnPad(till, "42");
      till.ui->click("cash-next");
    }
    if (kind == CashMovementType::paidIn || kind == CashMovementType::paidOut) {
      const QList<CashReason>& reasons =
          kind == CashMovementType::paidOut ? till.shop->paidOutReasons : till.shop->paidInReasons;
      // The reasons come from the demo shop even on the database rows, so the chip may not be on
      // screen there. The typed field is then the fallback, and if neither shows, the movement
      // goes on without a reason.
      QQuickItem* chip = reasons.isEmpty() ? nullptr : till.ui->find("cash-reason-r:" + reasons.first().id);
      if (chip && chip->isVisible()) {
        till.ui->click(chip);
      } else if (QQuickItem* typed = till.ui->find("cash-reason-typed"); typed && typed->isVisible()) {
        till.ui->click(typed);
        till.ui->type("Window cleaner");
      }
    }
    // The keys are pence, so 1500 is £15.00.
    keyOnPad(till, "1500");
    // Save may be missing or not yet acting just after the last key, and a click then would record
    // nothing.
    QVERIFY(till.pumpUntil([&] {
      QQuickItem* save = till.ui->find("save-cash-movement");
      return save && save->property("acts").toBool();
    }));
    till.ui->click("save-cash-movement");
    // A safe drop is recorded only after the count is confirmed as well.
    if (kind == CashMovementType::safeDrop) {
      QVERIFY(till.pumpUntil([&] { return till.ui->find("count-correct") != nullptr; }));
      till.ui->settle();
      till.ui->click("count-correct");
    }

    // Reads the movement back from whichever store this row uses. An empty result means not there
    // yet, so the wait below can poll it. Anything but exactly one new movement also reads as
    // empty, so a double save fails the test.
    const auto kept = [&]() -> std::optional<Kept> {
      if (!database) {
        if (till.shop->cashMovements.size() != before + 1) return std::nullopt;
        const DemoCashMovement m = till.shop->cashMovements.last();
        return Kept{m.type, m.amountPence, m.staffId, m.reference, m.reason};
      }
      const SqlRows rows = awaitTask(pc.db->getAll(QStringLiteral(
          "SELECT type, amount_pence, staff_id, reference, reason FROM cash_movements WHERE shift_id = 'shift-1'")));
      if (rows.size() != 1) return std::nullopt;
      const SqlRow& row = rows.front();
      // An unreadable type becomes noSale, which no row expects, so the comparison fails instead
      // of passing by chance.
      return Kept{cashMovementTypeFromText(row.text(u"type").value_or(QString())).value_or(CashMovementType::noSale),
                  row.integer(u"amount_pence").value_or(0), row.text(u"staff_id").value_or(QString()),
                  row.text(u"reference"), row.text(u"reason")};
    };
    QVERIFY(till.pumpUntil([&] { return kept().has_value(); }));
    QCOMPARE(kept()->type, kind);
    QCOMPARE(kept()->pence, 1500);
    QCOMPARE(kept()->staffId, demoStaff().at(0).id);
    if (kind == CashMovementType::safeDrop) QCOMPARE(kept()->reference, std::optional<QString>("42"));
    if (database && kind == CashMovementType::paidOut)
      QCOMPARE(kept()->reason, std::optional<QString>("Window cleaner"));
    // The dialog has closed whether its keypad was destroyed or just hidden.
    QVERIFY(till.pumpUntil([&] {
      QQuickItem* pad = till.find("cash-keypad");
      return !pad || !pad->isVisible();
    }));
  }
};

QTEST_MAIN(TestCashMovesRoad)
#include "tst_cash_moves_road.moc"
