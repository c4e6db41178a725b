// The gate over the till while a paid sale failed to save, drawn offscreen
// over a real payment controller whose card is approved on the fake card
// payments service and whose sale store refuses to write the sale: keys and
// taps no longer reach the screen beneath, a second failure offers Close, a
// retry once the store writes again saves the sale exactly once, and Close
// hands the card to the abandoned list.
#include <QQuickItem>
#include <QTest>

#include "features/payment/card_till_fixture.h"
#include "features/sale_ops/presentation/not_saved/sale_not_saved.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

namespace {

const QByteArray kTill = R"(
import QtQuick
import Vantrel.SaleOps
Item {
    id: till
    required property SaleNotSavedController controller
    width: 1440; height: 900
    TextInput { objectName: "beneath-box"; width: 400; height: 40; focus: true }
    MouseArea {
        objectName: "beneath-button"
        property int taps: 0
        x: 20; y: 700; width: 300; height: 120
        onClicked: taps++
    }
    SaleNotSavedGate { controller: till.controller }
}
)";

QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }
bool shown(QQuickItem* item) { return item && item->isVisible(); }
bool acts(QQuickItem* item) { return item && item->isVisible() && item->property("acts").toBool(); }

const QString kFirst = QStringLiteral("Press Try again.");
const QString kSecondWithCash = QStringLiteral(
    "Still not saving? Press Close. We’ll try to send the money back to the card. Then tell your "
    "manager. Give back any cash.");

}  // namespace

class TestSaleNotSaved : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeClock> clock;
  std::unique_ptr<CardTill> till;
  std::unique_ptr<SaleNotSavedController> gate;
  std::unique_ptr<QmlHarness> ui;

  QQuickItem* find(const char* name) const { return ui->find(QString::fromLatin1(name)); }
  QString text(const char* name) const { return textOf(find(name)); }
  int recordCalls() const { return static_cast<int>(till->world.sales->calls.count(QStringLiteral("recordSale"))); }

  // A £12 sale, £5 of it in cash and the rest by card, whose save fails.
  void cardChargedButNotSaved() {
    till->sell(1200);
    awaitTask(till->payment.cash(500));
    till->world.sales->failing << QStringLiteral("recordSale");
    till->machineSays({approvedVisa()});
    auto paying = till->payment.card();
    QVERIFY(till->pumpUntil([&] { return till->payment.state().saveFailures == 1 && !till->payment.state().saving; }));
    ui->settle();
  }

 private slots:
  void init() {
    clock = std::make_unique<FakeClock>();
    till = std::make_unique<CardTill>(*clock);
    gate = std::make_unique<SaleNotSavedController>(till->payment);
    ui = std::make_unique<QmlHarness>();
    QVERIFY2(ui->load(kTill, {{QStringLiteral("controller"), QVariant::fromValue(gate.get())}}),
             qPrintable(ui->errors()));
    ui->settle();
  }
  void cleanup() {
    ui.reset();
    gate.reset();
    till.reset();
    clock.reset();
  }

  void theGateCoversTheTillUntilTheRetrySavesTheSaleOnce() {
    QVERIFY(!shown(find("sale-not-saved")));
    cardChargedButNotSaved();

    QVERIFY(shown(find("sale-not-saved")));
    QCOMPARE(text("dialog-title"), QStringLiteral("Sale not saved"));
    QCOMPARE(find("card-amount")->property("text").toString(), QStringLiteral("£7.00"));
    QCOMPARE(text("sale-not-saved-instruction"), kFirst);
    QVERIFY(!shown(find("sale-not-saved-close")));
    QCOMPARE(find("sale-not-saved-retry")->property("label").toString(), QStringLiteral("Try again"));
    ui->saveScreen(QStringLiteral("sale-not-saved-first"));

    // Nothing typed, scanned or tapped reaches the screen beneath.
    ui->type(QStringLiteral("5012345000015"));
    ui->key(Qt::Key_Return);
    ui->click(find("beneath-button"));
    QCOMPARE(text("beneath-box"), QString());
    QCOMPARE(find("beneath-button")->property("taps").toInt(), 0);

    // A second failure offers Close, and says to give back the cash.
    ui->click(find("sale-not-saved-retry"));
    QVERIFY(till->pumpUntil([&] { return till->payment.state().saveFailures == 2 && !till->payment.state().saving; }));
    ui->settle();
    QCOMPARE(text("sale-not-saved-instruction"), kSecondWithCash);
    QVERIFY(acts(find("sale-not-saved-close")));
    QVERIFY(till->world.shop->sales.isEmpty());
    ui->saveScreen(QStringLiteral("sale-not-saved-again"));

    // The store writes again: one retry saves the sale once and the gate opens.
    till->world.sales->failing.clear();
    const int before = recordCalls();
    ui->click(find("sale-not-saved-retry"));
    QVERIFY(till->pumpUntil([&] { return till->payment.state().done.has_value(); }));
    ui->settle();
    QCOMPARE(recordCalls(), before + 1);
    QCOMPARE(till->world.shop->sales.size(), 1);
    QCOMPARE(till->world.shop->sales.first().payments.size(), 2);
    QVERIFY(!shown(find("sale-not-saved")));
    QVERIFY(!till->pending());
    // The screen beneath has its keyboard back.
    ui->type(QStringLiteral("42"));
    QCOMPARE(text("beneath-box"), QStringLiteral("42"));
    ui->click(find("beneath-button"));
    QCOMPARE(find("beneath-button")->property("taps").toInt(), 1);
  }

  void closingAfterASecondFailureAbandonsTheCard() {
    cardChargedButNotSaved();
    // No Close before the second failure.
    gate->tapClose();
    QCOMPARE(till->payment.state().saveFailures, 1);
    ui->click(find("sale-not-saved-retry"));
    QVERIFY(till->pumpUntil([&] { return till->payment.state().saveFailures == 2 && !till->payment.state().saving; }));
    ui->settle();
    ui->click(find("sale-not-saved-close"));
    QVERIFY(till->pumpUntil([&] { return !gate->shut(); }));
    ui->settle();
    QVERIFY(!shown(find("sale-not-saved")));
    QVERIFY(till->world.shop->sales.isEmpty());
    QCOMPARE(awaitTask(till->cards->readAbandoned()).size(), 1);
    QVERIFY(!till->pending());
  }
};

QTEST_MAIN(TestSaleNotSaved)
#include "tst_sale_not_saved.moc"
