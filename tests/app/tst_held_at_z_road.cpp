// Sales on hold at the Z, over the running demo till's sale screen: a sale
// held on this till shows under this till's own id beside the other Z till's
// held sale (and not one of a till outside the Z), is voided with a reason
// chip, and the rest is kept; the figures of the shift count only this till's
// held sales. Without void reasons one is typed, and voiding the last held
// sale ends the dialog. A cashier's void waits for an approver, and a cancelled
// approval voids nothing.
#include <QQuickItem>
#include <QTest>

#include <algorithm>

#include "app/routes/held_at_z_steps.h"
#include "features/sale_screen/session/till_actions.h"
#include "support/running_till.h"

namespace {

const QString kMilk = QStringLiteral("5012345000046");

QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// How opaque the item is drawn, its dialog's fading included.
qreal seenOpacity(QQuickItem* item) {
  qreal opacity = 1;
  for (; item; item = item->parentItem()) opacity *= item->opacity();
  return opacity;
}

// A sale held on another till, by Tom, two days ago.
DemoHeldSale heldElsewhere(const QString& id, const QString& tillId) {
  OrderedJson lines = OrderedJson::array();
  lines.push_back({{"name", "Semi-skimmed milk 2 pints"}, {"quantity", 1}});
  lines.push_back({{"name", "Wholemeal bread 800g"}, {"quantity", 1}});
  return DemoHeldSale{id,
                      tillId,
                      demoStaff().at(3).id,
                      std::nullopt,
                      425,
                      2,
                      tillNow() - std::chrono::hours(48),
                      OrderedJson{{"id", "sale-" + id.toStdString()}, {"lines", lines}}};
}

struct HeldTill : RunningTill {
  explicit HeldTill(const StaffMember& signedIn) : RunningTill(signedIn) {}

  // Holds a sale of milk on this till, the way the sale screen's Hold does.
  QString holdMilk() {
    scan(kMilk);
    if (!pumpUntil([&] { return lineCount() == 1; })) return {};
    awaitTask(basket()->park(std::nullopt, QStringLiteral("Fetching money")));
    if (!pumpUntil([&] { return basket()->empty(); })) return {};
    return shop->heldSales.first().id;
  }

  // Opens the dialog for this till and the kiosk; `answer` is set when it ends.
  void openAtZ(std::optional<int>& answer) {
    QList<HeldAtZTill> tills{{sampleTillIdentity().tillId, QStringLiteral("Till 1")},
                             {QStringLiteral("kiosk"), QStringLiteral("Kiosk")}};
    QCoro::connect(showHeldSalesAtZDialog(*container, find("sale-route"), tills), parts(),
                   [&answer](int voided) { answer = voided; });
  }

  [[nodiscard]] bool isHeld(const QString& id) const {
    return std::any_of(shop->heldSales.cbegin(), shop->heldSales.cend(),
                       [&id](const DemoHeldSale& sale) { return sale.id == id; });
  }
};

}  // namespace

class TestHeldAtZRoad : public QObject {
  Q_OBJECT

 private slots:
  void aHeldSaleIsVoidedWithItsReasonAndTheOthersStay() {
    HeldTill till(demoStaff().at(0));
    QVERIFY(till.show());
    const QString milk = till.holdMilk();
    QVERIFY(!milk.isEmpty());
    QCOMPARE(till.shop->heldSales.first().tillId, sampleTillIdentity().tillId);
    till.shop->heldSales << heldElsewhere("k1", "kiosk") << heldElsewhere("far1", "till-9");
    // The shift's figures count this till's held sale alone.
    auto shifts = till.container->read(shiftRepositoryProvider);
    const Shift shift = *till.container->read(currentShiftProvider)->value();
    QCOMPARE(awaitTask(shifts->totals(shift)).heldCount, 1);

    std::optional<int> answer;
    till.openAtZ(answer);
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find("held-at-z-k1")); }));
    QVERIFY(shown(till.ui->find("held-at-z-" + milk)));
    QVERIFY(!till.ui->find("held-at-z-far1"));
    till.ui->finishAnimations();
    QCOMPARE(textOf(till.ui->find("dialog-title")), "Sales on hold");
    till.ui->saveScreen(QStringLiteral("held-at-z-list"));

    till.ui->click("held-at-z-void-" + milk);
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find("void-held-reason-vr-money")); }));
    till.ui->finishAnimations();
    QVERIFY(shown(till.ui->find("void-held-form-" + milk)));
    QCOMPARE(textOf(till.ui->find("void-held-total")), QString::fromUtf8("£1.35"));
    till.ui->saveScreen(QStringLiteral("held-at-z-void"));

    till.ui->click("void-held-reason-vr-money");
    QVERIFY(till.pumpUntil([&] { return !till.isHeld(milk); }));
    QVERIFY(
        till.pumpUntil([&] { return !till.ui->find("held-at-z-" + milk) && shown(till.ui->find("held-at-z-k1")); }));
    till.ui->finishAnimations();
    till.ui->saveScreen(QStringLiteral("held-at-z-after-void"));
    const TillJournalEntry voided = till.shop->journal.last();
    QCOMPARE(voided.event, TillJournalEvent::transactionVoid);
    QCOMPARE(voided.heldSaleId, std::optional<QString>(milk));
    QCOMPARE(voided.approvedBy, std::optional<QString>(demoStaff().at(0).id));
    QCOMPARE(voided.reason, std::optional<QString>("Not enough money"));

    till.ui->click("held-at-z-close");
    QVERIFY(till.pumpUntil([&] { return answer.has_value(); }));
    QCOMPARE(*answer, 1);
    QVERIFY(till.isHeld("k1"));
    QVERIFY(till.isHeld("far1"));
  }

  void aShopWithoutVoidReasonsTypesOneAndTheLastVoidEndsTheDialog() {
    HeldTill till(demoStaff().at(0));
    till.shop->voidReasons.clear();
    QVERIFY(till.show());
    till.shop->heldSales << heldElsewhere("k1", "kiosk");
    std::optional<int> answer;
    till.openAtZ(answer);
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find("held-at-z-void-k1")); }));
    till.ui->click("held-at-z-void-k1");
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find("void-held-reason-typed")); }));
    QVERIFY(!till.ui->find("confirm-void-held")->property("acts").toBool());
    till.ui->type(QStringLiteral("   "));
    QVERIFY(!till.ui->find("confirm-void-held")->property("acts").toBool());
    till.ui->type(QStringLiteral("Left in the shop"));
    QVERIFY(till.pumpUntil([&] { return till.ui->find("confirm-void-held")->property("acts").toBool(); }));
    till.ui->finishAnimations();
    till.ui->saveScreen(QStringLiteral("held-at-z-typed"));

    till.ui->click("confirm-void-held");
    QVERIFY(till.pumpUntil([&] { return answer.has_value(); }));
    QCOMPARE(*answer, 1);
    QVERIFY(!till.isHeld("k1"));
    QCOMPARE(till.shop->journal.last().reason, std::optional<QString>("Left in the shop"));
  }

  void aCashiersVoidWaitsForAnApproverAndACancelKeepsTheSale() {
    HeldTill till(demoStaff().at(2));
    QVERIFY(till.show());
    till.shop->heldSales << heldElsewhere("k1", "kiosk");
    std::optional<int> answer;
    till.openAtZ(answer);
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find("held-at-z-void-k1")); }));
    till.ui->finishAnimations();
    QVERIFY(textOf(till.ui->find("held-at-z-held")).endsWith(QString::fromUtf8(" · Tom Fletcher · Kiosk")));

    till.ui->click("held-at-z-void-k1");
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find("void-held-reason-vr-mistake")); }));
    till.ui->finishAnimations();
    till.ui->click("void-held-reason-vr-mistake");
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find("approval-close")); }));
    till.ui->finishAnimations();
    till.ui->saveScreen(QStringLiteral("held-at-z-approval"));
    QCOMPARE(seenOpacity(till.ui->find("void-held-form-k1")), 0.0);

    till.ui->click("approval-close");
    QVERIFY(till.pumpUntil([&] { return !shown(till.ui->find("approval-close")); }));
    QVERIFY(till.pumpUntil([&] { return seenOpacity(till.ui->find("void-held-form-k1")) == 1.0; }));
    QVERIFY(shown(till.ui->find("void-held-form-k1")));
    QVERIFY(till.isHeld("k1"));
    QVERIFY(!answer.has_value());

    // A tap beside the dialog goes back to the list, and a second one ends it.
    const auto tapBeside = [&] {
      QTest::mouseClick(till.ui->window(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
      till.ui->settle();
    };
    tapBeside();
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find("held-at-z-void-k1")); }));
    QVERIFY(!answer.has_value());
    tapBeside();
    QVERIFY(till.pumpUntil([&] { return answer.has_value(); }));
    QCOMPARE(*answer, 0);
    QVERIFY(till.isHeld("k1"));
  }
  void theZOpensItsHeldSalesAndGoesOnOnceTheyAreVoided() {
    HeldTill till(demoStaff().at(0));
    TillSettings settings;
    settings.xSignOut = false;
    till.shop->tillSettings = settings;
    QVERIFY(till.show());
    const QString milk = till.holdMilk();
    QVERIFY(!milk.isEmpty());

    SaleScreenParts* parts = till.parts();
    QCoro::connect(parts->actions()->doors().runMenuAction(QStringLiteral("z-read")), parts, [] {});
    QVERIFY(till.pumpUntil([&] { return shown(till.find("checks-held-sales")); }));
    till.ui->finishAnimations();
    till.ui->saveScreen(QStringLiteral("z-checks-held-sales"));

    till.ui->click(QStringLiteral("checks-held-sales"));
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find("held-at-z-void-" + milk)); }));
    till.ui->click("held-at-z-void-" + milk);
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find("void-held-reason-vr-money")); }));
    till.ui->finishAnimations();
    till.ui->click("void-held-reason-vr-money");
    QVERIFY(till.pumpUntil([&] { return !till.isHeld(milk); }));

    // The last held sale voided ends the dialog, and the Z's checks, read
    // again, let the day go on to its count.
    QVERIFY(till.pumpUntil([&] { return shown(till.find("checks-next")); }));
    QVERIFY(!till.find("checks-held-sales"));
    QCOMPARE(textOf(till.find("toast-message")), QStringLiteral("Sale on hold voided"));
  }
};

QTEST_MAIN(TestHeldAtZRoad)
#include "tst_held_at_z_road.moc"
