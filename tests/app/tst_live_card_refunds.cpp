// Card refunds on a live till killed after the card side approved a leg: a
// sale paid by card (on one card, or split over two) is refunded to its
// cards through the backend, and the till is killed at a point after the
// backend's approval of the first leg (before the leg is on disk, or after).
// Started again, the refund is finished through the screens where it was not
// stored: each card's money is stored once, never asked of the backend again
// once kept and never under a new reference, a leg still to go is still
// offered, and the sale has nothing more to give back.
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <map>

#include "keelson/format/money.h"
#include "support/live_card_shop.h"
#include "support/test_paths.h"

using live::Json;

namespace {

struct RefundAsked {
  std::string refundOf;
  std::string reference;
  qint64 pence = 0;
};

// How the sale was paid: each card's provider reference, last four digits
// and pence, in the order taken.
struct CardPaid {
  const char* providerRef;
  const char* last4;
  qint64 pence;
};
using Cards = QList<CardPaid>;

}  // namespace

Q_DECLARE_METATYPE(Cards)

class TestLiveCardRefunds : public QObject {
  Q_OBJECT
 private slots:
  // Milliseconds after the backend answered the first card refund.
  void aKilledRefundIsFinishedWithoutPayingACardTwice_data() {
    QTest::addColumn<Cards>("cards");
    QTest::addColumn<int>("killAfterMs");
    const Cards one{{"P1", "1111", 255}};
    const Cards two{{"P1", "1111", 100}, {"P2", "2222", 155}};
    QTest::newRow("one card, at the answer") << one << 0;
    QTest::newRow("one card, just after it") << one << 2;
    QTest::newRow("one card, once it is stored") << one << 400;
    QTest::newRow("two cards, at the first answer") << two << 0;
    QTest::newRow("two cards, once the first is stored") << two << 400;
  }
  void aKilledRefundIsFinishedWithoutPayingACardTwice() {
    QFETCH(Cards, cards);
    QFETCH(int, killAfterMs);
    LiveCardShop pc(tillfrontPath());
    QList<RefundAsked> asked;
    bool killed = false;
    pc.backend.on("POST", QStringLiteral("/card-payments/refunds")).handle([&](const FakeRequest& request) {
      const Json body = request.json();
      asked << RefundAsked{body.value("refundOf", std::string()), body.value("reference", std::string()),
                           body.value("amountPence", qint64(0))};
      if (!killed) {
        killed = true;
        QTimer::singleShot(killAfterMs, &pc.process(), [&pc] { pc.kill(); });
      }
      const std::string refundOf = body.value("refundOf", std::string());
      return jsonReply(200, envelopeOk(live::approvedCard(("R-" + refundOf).c_str(), "0000")));
    });
    pc.seedShop();

    pc.start();
    TillDriver till(pc.driverName());
    const auto onFailure = qScopeGuard([&] {
      if (QTest::currentTestFailed()) pc.reportFailure(QStringLiteral("live-card-refunds-failed"));
    });
    QVERIFY2(pc.openTill(till), qPrintable(pc.diagnosis()));

    // A milk and a loaf, £2.55 on the cards.
    QVERIFY2(pc.scan(till, {live::kMilk, live::kBread}, QStringLiteral("£2.55")), qPrintable(pc.diagnosis()));
    payByCards(pc, till, cards);
    if (QTest::currentTestFailed()) return;
    const auto [saleId, sale] = *pc.cloud.table("sales").begin();
    QCOMPARE(sale.value("total_pence", 0), 255);
    const QString receipt = QString::fromStdString(sale.value("receipt_number", std::string()));

    // Refunded whole to the cards; the till dies after the first card's answer.
    refundWhole(till, receipt, QString::fromStdString(saleId), pc.cloud, 1);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(live::waitUntil([&] { return pc.process().state() != QProcess::Running; }), qPrintable(pc.output()));
    const Stored before = stored(pc);
    QVERIFY(before.unrecordedLegs <= 1 && before.refunds <= 1);

    // Started again, the refund is finished from the receipt unless it was
    // stored before the till died: the legs not kept are sent, the one kept
    // is not.
    pc.start();
    TillDriver again(pc.driverName());
    QVERIFY2(pc.restart(again), qPrintable(again.route() + "\n" + pc.diagnosis()));
    const qsizetype askedBefore = asked.size();
    if (before.refunds == 0) {
      const qsizetype toSend = cards.size() - before.unrecordedLegs;
      refundWhole(again, receipt, QString::fromStdString(saleId), pc.cloud, int(toSend));
      if (QTest::currentTestFailed()) return;
    }
    QVERIFY2(live::waitUntil([&] { return !pc.cloud.table("sale_returns").empty(); }), qPrintable(pc.output()));

    // Each card was asked under one reference only, however often, for its
    // own pence; once the till had kept its leg it was never asked again.
    std::map<std::string, QSet<std::string>> references;
    std::map<std::string, qint64> paid;
    for (const CardPaid& card : cards) paid[card.providerRef] = card.pence;
    for (const RefundAsked& one : asked) {
      QVERIFY2(paid.count(one.refundOf) == 1, one.refundOf.c_str());
      QCOMPARE(one.pence, paid[one.refundOf]);
      references[one.refundOf].insert(one.reference);
    }
    QCOMPARE(references.size(), std::size_t(cards.size()));
    for (const auto& [card, used] : references) QVERIFY2(used.size() == 1, card.c_str());
    if (before.unrecordedLegs > 0 || before.refunds > 0) {
      // Only the legs the till had not kept were asked after the restart.
      const qsizetype keptBefore = before.refunds > 0 ? cards.size() : before.unrecordedLegs;
      QCOMPARE(asked.size() - askedBefore, cards.size() - keptBefore);
    }
    QVERIFY(pc.kill());
    const Stored after = stored(pc);
    QCOMPARE(after.unrecordedLegs, 0);
    QCOMPARE(after.refunds, 1);
    std::map<std::string, qint64> toCard;
    for (const auto& [id, payment] : pc.cloud.table("sale_return_payments")) {
      QCOMPARE(payment.value("method", std::string()), std::string("card"));
      toCard[payment.value("provider_ref", std::string())] += payment.value("amount_pence", qint64(0));
    }
    QCOMPARE(toCard, paid);
    QCOMPARE(pc.cloud.table("sale_returns").size(), std::size_t(1));
  }

 private:
  // What the till's database holds, read while the till is down: the card
  // legs given back that no stored refund holds, and the refunds.
  struct Stored {
    qint64 unrecordedLegs = -1;
    qint64 refunds = -1;
  };
  static Stored stored(const LiveCardShop& pc) {
    return Stored{
        pc.storedCount(QStringLiteral("card_legs_given"), QStringLiteral("json_extract(data, '$.return_id') IS NULL")),
        pc.storedCount(QStringLiteral("sale_returns"))};
  }

  // The sale paid on the card key, card after card: each card but the last
  // for its pence keyed on the counter's pad before the key, the last for
  // what is left.
  static void payByCards(LiveCardShop& pc, TillDriver& till, const Cards& cards) {
    qint64 left = 0;
    for (const CardPaid& card : cards) left += card.pence;
    int approvals = 0;
    pc.card.onChecked = [&approvals](const FakeReply& answer) {
      if (answer.body.contains("approved")) ++approvals;
    };
    const auto forget = qScopeGuard([&pc] { pc.card.onChecked = nullptr; });
    for (const CardPaid& card : cards) {
      const bool last = &card == &cards.last();
      if (!last) {
        for (const QChar key : QString::number(double(card.pence) / 100, 'f', 2))
          QVERIFY(till.click(QStringLiteral("pad-") + key));
      }
      pc.card.checks = {jsonReply(200, envelopeOk(live::approvedCard(card.providerRef, card.last4)))};
      // The key takes one payment at a time and ignores a press while the
      // last card's run ends, so it is pressed until the machine is asked.
      const qsizetype asked = pc.backend.requestsTo(QStringLiteral("/card-payments")).size();
      QVERIFY2(live::waitUntil([&] {
                 if (pc.backend.requestsTo(QStringLiteral("/card-payments")).size() > asked) return true;
                 till.send(Json{{"do", "click"}, {"name", "key-card"}});
                 return false;
               }),
               qPrintable(pc.diagnosis()));
      if (last) break;
      // The card is on the sale once the machine's approval has gone to the
      // till and the till shows what is left to pay.
      const int approved = int(&card - &cards.first()) + 1;
      QVERIFY2(live::waitUntil([&] { return approvals >= approved; }), qPrintable(pc.diagnosis()));
      left -= card.pence;
      QVERIFY2(till.waitForProperty(QStringLiteral("left-to-pay"), "text", formatPence(left)),
               qPrintable(pc.diagnosis()));
    }
    QVERIFY2(live::waitUntil([&] { return !pc.cloud.table("sales").empty(); }), qPrintable(pc.diagnosis()));
    QVERIFY(till.waitForGone(QStringLiteral("card-approved")));
    QCOMPARE(pc.cloud.table("sale_payments").size(), std::size_t(cards.size()));
    QCOMPARE(pc.backend.requestsTo(QStringLiteral("/card-payments")).size(), cards.size());
  }

  // Through the refund window: the sale by its receipt number, every line
  // back with a reason, confirmed, and `toSend` card legs sent from the card
  // refund window, one after the other.
  static void refundWhole(TillDriver& till, const QString& receipt, const QString& saleId, const Cloud& cloud,
                          int toSend) {
    QVERIFY(till.click(QStringLiteral("key-refund")));
    QVERIFY(till.typeInto(QStringLiteral("refund-search"), receipt));
    QVERIFY(till.enter());
    QVERIFY(till.click(QStringLiteral("refund-sale-") + saleId));
    for (const auto& [lineId, line] : cloud.table("sale_lines")) {
      const QString key = QString::fromStdString(lineId);
      QVERIFY(till.click(QStringLiteral("refund-line-") + key + QStringLiteral("-more")));
      QVERIFY(till.typeInto(QStringLiteral("refund-reason-typed-") + key, QStringLiteral("Not wanted")));
    }
    // The shop refunds Teya cards through the backend: the money goes back
    // to the cards, or is back on one already.
    QVERIFY(live::waitUntil([&] {
      return till.send(Json{{"do", "find"}, {"name", "refund-to-card"}}).value("visible", false) ||
             till.send(Json{{"do", "find"}, {"name", "refund-card-given"}}).value("visible", false);
    }));
    QVERIFY(till.click(QStringLiteral("confirm-refund")));
    for (int sent = 0; sent < toSend; ++sent) {
      QVERIFY2(till.click(QStringLiteral("linked-refund-send")), qPrintable(QString::number(sent)));
      // The next leg's window opens once this one's approval has gone.
      if (sent + 1 < toSend) QVERIFY(till.waitForGone(QStringLiteral("linked-refund-send")));
    }
  }
};

QTEST_GUILESS_MAIN(TestLiveCardRefunds)
#include "tst_live_card_refunds.moc"
