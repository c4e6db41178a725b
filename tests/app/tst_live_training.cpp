// Training on a live till, through the real screens: a manager starts a
// training from the Menu, opens the practice till, sells a £3.00 caddy of
// tea for cash and exits. The receipt prints between two TRAINING lines with
// a practice number, the drawer is never kicked, and the real till keeps
// only the start and end of the training, its records and nothing else; the
// training database is gone and the backend heard nothing of it. A second
// training carries the numbering on, and a training killed outright is
// journalled as ended at the next start.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/db/client_schema.h"
#include "core/db/sync/sql_connection.h"
#include "keelson/receipt/slip_numbering.h"
#include "support/fake_cloud.h"
#include "support/fake_printer.h"
#include "support/live_card_shop.h"
#include "support/test_paths.h"

using live::Json;

namespace {

const QString kTea = QStringLiteral("5012345000077");

// What the backend must never hear while a training runs.
const QStringList kNeverInTraining{"/card-payments",  "/tills/me/store-z",     "/tills/me/open-shift",
                                   "/sync/suppliers", "/tills/me/price-check", "/tills/me/loyalty"};

QStringList forbiddenSince(const FakeBackend& backend, qsizetype from) {
  QStringList heard;
  const QList<FakeRequest> requests = backend.requests();
  for (qsizetype i = from; i < requests.size(); ++i) {
    for (const QString& route : kNeverInTraining) {
      if (requests[i].path.startsWith(route)) heard << QString::fromLatin1(requests[i].method) + ' ' + requests[i].path;
    }
  }
  return heard;
}

// The network printer of the shop, set up from System diagnostics.
bool setUpPrinter(TillDriver& till, const FakePrinter& printer) {
  return till.click(QStringLiteral("key-menu")) && till.click(QStringLiteral("menu-hardware")) &&
         till.click(QStringLiteral("hardware-setup-printer")) && till.click(QStringLiteral("printer-row-network")) &&
         till.typeInto(QStringLiteral("printer-host"), QStringLiteral("127.0.0.1"), true) &&
         till.typeInto(QStringLiteral("printer-port-number"), QString::number(printer.port()), true) &&
         till.waitForProperty(QStringLiteral("printer-port-number"), "text", QString::number(printer.port())) &&
         till.click(QStringLiteral("printer-save")) && till.waitForShown(QStringLiteral("hardware-description")) &&
         till.click(QStringLiteral("dialog-close")) && till.waitForGone(QStringLiteral("hardware-description"));
}

// From the real sale screen into a training, whose first screen opens the practice till.
bool startTraining(TillDriver& till) {
  return till.click(QStringLiteral("key-menu")) && till.click(QStringLiteral("menu-training-mode")) &&
         till.click(QStringLiteral("training-start-confirm")) && till.waitForShown(QStringLiteral("training-bar")) &&
         till.waitForRoute(QStringLiteral("/open-till"));
}

// The practice till opened with a £60 float, up to its sale screen.
bool openPracticeTill(TillDriver& till) {
  return till.typeInto(QStringLiteral("denom-2000"), QStringLiteral("6000")) &&
         till.click(QStringLiteral("open-till-card")) && till.click(QStringLiteral("open-till")) &&
         till.waitForRoute(QStringLiteral("/sale")) && till.waitForShown(QStringLiteral("key-cash"));
}

// The tea, paid with a £5 note.
bool sellTeaForCash(TillDriver& till) {
  return till.type(kTea) && till.enter() &&
         till.waitForProperty(QStringLiteral("total-value"), "text", QStringLiteral("£3.00")) &&
         till.click(QStringLiteral("key-note-500")) && till.click(QStringLiteral("key-cash")) &&
         till.waitForProperty(QStringLiteral("change-due"), "text", QStringLiteral("£2.00"));
}

bool exitTraining(TillDriver& till) {
  return till.click(QStringLiteral("key-menu")) && till.click(QStringLiteral("menu-exit-training")) &&
         till.click(QStringLiteral("training-exit-confirm")) &&
         till.waitForGone(QStringLiteral("training-mode-label")) && till.waitForRoute(QStringLiteral("/sale"));
}

// The receipt numbers printed in `bytes`, in order.
QStringList receiptNumbers(const QByteArray& bytes) {
  QStringList numbers;
  static const QRegularExpression receipt(QStringLiteral("Receipt ([A-Z0-9]+)"));
  for (const QRegularExpressionMatch& match : receipt.globalMatch(QString::fromLatin1(bytes)))
    numbers << match.captured(1);
  return numbers;
}

// The real till's journal events, oldest first: those the cloud took and
// those still queued on the till (the journal keeps no rows of its own).
QStringList journalEvents(const LiveCardShop& pc) {
  std::vector<std::pair<std::string, QString>> events;
  const auto add = [&events](const Json& row) {
    QString event = QString::fromStdString(row.value("event", std::string()));
    if (const std::string reason = row.value("reason", std::string()); !reason.empty())
      event += QStringLiteral(": ") + QString::fromStdString(reason);
    events.emplace_back(row.value("occurred_at", std::string()), event);
  };
  for (const auto& [id, row] : pc.cloud.table("till_journal")) add(row);
  SqlConnection db = openTillDatabase(pc.databasePath(), pc.databaseKey());
  for (const SqlRow& row : db.query(QStringLiteral("SELECT data FROM ps_crud ORDER BY id"))) {
    const Json change = Json::parse(row.text(u"data").value_or(QString()).toStdString(), nullptr, false);
    if (change.is_object() && change.value("type", std::string()) == "till_journal" && change.contains("data"))
      add(change["data"]);
  }
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList ordered;
  for (const auto& [at, event] : events) ordered << event;
  return ordered;
}

QString trainingDatabaseOf(const LiveTill& pc) {
  return QFileInfo(pc.databasePath()).absoluteDir().filePath(QStringLiteral("pos-training.db"));
}

}  // namespace

class TestLiveTraining : public QObject {
  Q_OBJECT
 private slots:
  void aTrainingSaleLeavesTheRealTillAsItWas() {
    LiveCardShop pc(tillfrontPath());
    FakePrinter printer;
    pc.putProduct(QStringLiteral("p-tea"), QStringLiteral("Tea caddy"), kTea, 300);
    pc.seedShop(Json{{"receipt_print", "always"}});
    pc.start();
    TillDriver till(pc.driverName());
    const auto onFailure = qScopeGuard([&] {
      if (QTest::currentTestFailed()) pc.reportFailure(QStringLiteral("live-training-failed"));
    });
    QVERIFY2(pc.openTill(till), qPrintable(pc.diagnosis()));
    QVERIFY2(setUpPrinter(till, printer), qPrintable(pc.output()));
    const qsizetype printedBefore = printer.received().size();

    // "Close" on the question leaves the till as it was.
    QVERIFY(till.click(QStringLiteral("key-menu")) && till.click(QStringLiteral("menu-training-mode")));
    QVERIFY(till.waitForShown(QStringLiteral("training-start-confirm")));
    till.screenshot(QStringLiteral("live-training-question"));
    QVERIFY(till.click(QStringLiteral("training-start-close")));
    QVERIFY(till.waitForGone(QStringLiteral("training-start-confirm")));
    QCOMPARE(till.route(), QStringLiteral("/sale"));

    QVERIFY2(startTraining(till), qPrintable(till.route() + "\n" + pc.output()));
    // What the backend hears from here until the training ends.
    const qsizetype heardBefore = pc.backend.requests().size();
    till.screenshot(QStringLiteral("live-training-open-till"));
    QVERIFY2(openPracticeTill(till), qPrintable(till.route() + "\n" + pc.output()));
    till.screenshot(QStringLiteral("live-training-sale-screen"));
    QVERIFY2(sellTeaForCash(till), qPrintable(pc.output()));
    QVERIFY2(live::waitUntil([&] { return receiptNumbers(printer.received().mid(printedBefore)).size() == 1; }),
             printer.received().mid(printedBefore).constData());
    // Wait for the closing TRAINING line of the receipt.
    QVERIFY(live::waitUntil([&] {
      const QByteArray printed = printer.received().mid(printedBefore);
      return printed.lastIndexOf("TRAINING") > printed.indexOf("Receipt ");
    }));
    till.screenshot(QStringLiteral("live-training-change"));
    // "Close" on the exit question keeps the training running.
    QVERIFY(till.click(QStringLiteral("key-menu")) && till.click(QStringLiteral("menu-exit-training")));
    QVERIFY(till.click(QStringLiteral("training-exit-close")));
    QVERIFY(till.waitForGone(QStringLiteral("training-exit-confirm")));
    QVERIFY(till.waitForShown(QStringLiteral("training-mode-label")));
    const QStringList heardInTraining = forbiddenSince(pc.backend, heardBefore);
    QVERIFY2(exitTraining(till), qPrintable(till.route() + "\n" + pc.output()));
    till.screenshot(QStringLiteral("live-training-back"));

    // The receipt is framed by TRAINING lines and carries a practice number;
    // the drawer was never kicked.
    const QByteArray printed = printer.received().mid(printedBefore);
    const qsizetype receiptAt = printed.indexOf("Receipt ");
    QVERIFY(printed.indexOf("TRAINING") < receiptAt);
    QVERIFY(printed.lastIndexOf("TRAINING") > printed.indexOf("Tea caddy"));
    QVERIFY2(!printed.contains(QByteArray("\x1B\x70", 2)), "the drawer was kicked in training");
    const QString first = receiptNumbers(printed).constFirst();
    QVERIFY2(first.contains(QStringLiteral("P2R")), qPrintable(first));
    QVERIFY2(heardInTraining.isEmpty(), qPrintable(heardInTraining.join('\n')));

    // A second training carries the practice numbering on.
    const qsizetype printedBeforeSecond = printer.received().size();
    QVERIFY2(startTraining(till), qPrintable(till.route() + "\n" + pc.output()));
    const qsizetype heardBeforeSecond = pc.backend.requests().size();
    QVERIFY2(openPracticeTill(till), qPrintable(till.route() + "\n" + pc.output()));
    QVERIFY2(sellTeaForCash(till), qPrintable(pc.output()));
    QVERIFY2(live::waitUntil([&] { return receiptNumbers(printer.received().mid(printedBeforeSecond)).size() == 1; }),
             qPrintable(pc.output()));
    const QString second = receiptNumbers(printer.received().mid(printedBeforeSecond)).constFirst();
    const QString shopCode = first.section(QStringLiteral("P2R"), 0, 0);
    const TrainingNumbering practice(shopCode, QString::fromLatin1(live::kTill), 2);
    QCOMPARE(first, practice.receipt(1));
    QCOMPARE(second, practice.receipt(2));
    const QStringList heardInSecond = forbiddenSince(pc.backend, heardBeforeSecond);
    QVERIFY2(heardInSecond.isEmpty(), qPrintable(heardInSecond.join('\n')));
    QVERIFY2(exitTraining(till), qPrintable(till.route() + "\n" + pc.output()));
    QVERIFY(live::waitUntil([&] { return !QFileInfo::exists(trainingDatabaseOf(pc)); }));

    // The records are kept by the till's own writes; read them as they land
    // rather than at the instant the practice database is gone.
    const auto recordKinds = [&pc] {
      QStringList kinds;
      SqlConnection db = openTillDatabase(pc.databasePath(), pc.databaseKey());
      for (const SqlRow& row : db.query(QStringLiteral("SELECT json_extract(data, '$.kind') AS kind FROM ") +
                                        clientSchema().find(u"training_records")->storageTable()))
        kinds << row.text(u"kind").value_or(QString());
      return kinds;
    };
    QVERIFY2(live::waitUntil([&] { return recordKinds().count(QStringLiteral("sale")) == 2; }),
             qPrintable(recordKinds().join(' ') + "\n" + pc.output()));

    // The real till: no sale, the two trainings framed in its journal, and
    // what was done kept as training records.
    QVERIFY(pc.kill());
    QCOMPARE(pc.storedCount(QStringLiteral("sales")), 0);
    QCOMPARE(pc.storedCount(QStringLiteral("cash_movements")), 0);
    // Nothing of the trainings reached the cloud but their records.
    for (const char* table : {"sales", "sale_lines", "sale_payments", "cash_movements"})
      QVERIFY2(pc.cloud.table(table).empty(), table);
    {
      // Each training's sale, with the float counts and whatever else it did.
      const QStringList kinds = recordKinds();
      QVERIFY2(kinds.count(QStringLiteral("sale")) == 2, qPrintable(kinds.join(' ')));
    }
    const QStringList events = journalEvents(pc);
    QCOMPARE(events.filter(QStringLiteral("training_start")).size(), 2);
    QCOMPARE(events.filter(QStringLiteral("training_end: Exit training")).size(), 2);
    // From the first start to the last end the real journal holds nothing else.
    const qsizetype from = events.indexOf(QRegularExpression(QStringLiteral("training_start.*")));
    const qsizetype to = events.lastIndexOf(QRegularExpression(QStringLiteral("training_end.*")));
    QVERIFY2(from >= 0 && to > from, qPrintable(events.join(QLatin1Char('\n'))));
    QVERIFY2(events.mid(from, to - from + 1).filter(QRegularExpression(QStringLiteral("^training_"))).size() ==
                 to - from + 1,
             qPrintable(events.join('\n')));
  }

  void aTrainingKilledOutrightIsEndedAtTheNextStart() {
    LiveCardShop pc(tillfrontPath());
    pc.putProduct(QStringLiteral("p-tea"), QStringLiteral("Tea caddy"), kTea, 300);
    pc.seedShop();
    pc.start();
    TillDriver till(pc.driverName());
    const auto onFailure = qScopeGuard([&] {
      if (QTest::currentTestFailed()) pc.reportFailure(QStringLiteral("live-training-kill-failed"));
    });
    QVERIFY2(pc.openTill(till), qPrintable(pc.diagnosis()));
    QVERIFY2(startTraining(till) && openPracticeTill(till), qPrintable(till.route() + "\n" + pc.output()));
    QVERIFY2(sellTeaForCash(till), qPrintable(pc.output()));
    QVERIFY(pc.kill());
    QCOMPARE(journalEvents(pc).filter(QStringLiteral("training_end")).size(), 0);

    pc.start();
    TillDriver again(pc.driverName());
    QVERIFY2(pc.restart(again), qPrintable(pc.diagnosis()));
    QVERIFY(!QFileInfo::exists(trainingDatabaseOf(pc)));
    // The end is journalled once the till is on screen (read as it runs).
    QVERIFY2(live::waitUntil([&] { return journalEvents(pc).filter(QStringLiteral("training_end")).size() == 1; }),
             qPrintable(pc.output()));
    QVERIFY(pc.kill());
    const QStringList events = journalEvents(pc);
    QCOMPARE(events.filter(QStringLiteral("training_end: Till closed")).size(), 1);
    QCOMPARE(pc.storedCount(QStringLiteral("sales")), 0);
  }
};

QTEST_GUILESS_MAIN(TestLiveTraining)
#include "tst_live_training.moc"
