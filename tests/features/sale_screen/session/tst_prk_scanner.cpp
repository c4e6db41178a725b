// A loyalty member's code at the till: on the sale at once from the till's
// copy, confirmed or refused by the scheme, asked again on fake time when the
// network fails, never brought back once taken off, and the words staff see.
#include <QtTest>

#include <qcoro/qcorosignal.h>

#include "features/customers/domain/customer_exception.h"
#include "features/sale_screen/session/prk_scanner.h"
#include "keelson/format/shop_time.h"
#include "keelson/platform/value_notifier.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono;

namespace {

const QString kCode = QStringLiteral("PRK1.u-7.x.y");

// `refuse` is the scheme saying no to the code, and `fail` is no answer at all. They are thrown as
// different exceptions because the scanner treats them differently: the first takes the member
// off, the second is tried again.
enum class Answer { member, refuse, fail };

// The scheme as the test steers it; `gate`, when set, holds every answer
// until it is opened.
class FakePrk final : public PrkRepository {
 public:
  bool isConnected = true;
  std::optional<PrkMember> copy;
  QList<Answer> answers{Answer::member};  // the last repeats
  PrkMember known;
  QList<Instant> asked;
  ValueNotifier gate;
  bool gated = false;

  QCoro::Task<bool> connected() override { co_return isConnected; }
  QCoro::Task<PrkMember> identify(QString) override {
    // Noted at the start of the call and on the till's clock, so a call still held at the gate
    // already shows, with the time it was made.
    asked << tillNow();
    // Answers are used up until one is left: {fail, member} fails once and then finds the member
    // every time. The list must never be empty. The choice is made before the gate, so changing
    // `answers` while a call waits does not affect it.
    const Answer answer = answers.size() > 1 ? answers.takeFirst() : answers.first();
    // Waits for the next signal, so one sent before the call got here does not release it.
    if (gated) co_await qCoro(&gate, &ValueNotifier::changed);
    if (answer == Answer::refuse) throw PrkCodeRefused();
    if (answer == Answer::fail) throw std::runtime_error("network down");
    const PrkMember member = known;
    co_return member;
  }
  QCoro::Task<QList<PrkMember>> search(QString) override { co_return QList<PrkMember>{}; }
  // Gives the till's copy for whatever code is asked, so the tests must set `copy` to fit the code
  // they scan.
  QCoro::Task<std::optional<PrkMember>> held(QString) override {
    const std::optional<PrkMember> member = copy;
    co_return member;
  }
};

// Sets neither the code nor `pricesOn`, so where a test finds them on the sale, the scanner put
// them there.
PrkMember member(const QString& nickname, PrkTier tier) {
  PrkMember m;
  m.nickname = nickname;
  m.tier = tier;
  m.balance = 120;
  m.memberRef = QStringLiteral("ref-") + nickname;
  return m;
}

struct Sale {
  std::optional<PrkMember> member;
  bool paid = false;
  int chimes = 0;
};

// The scanner's view of the test's sale.
class ScannedSale final : public PrkScanSale {
 public:
  explicit ScannedSale(Sale& sale) : _sale(sale) {}
  std::optional<PrkMember> member() const override { return _sale.member; }
  void setMember(std::optional<PrkMember> m) override { _sale.member = std::move(m); }
  bool paymentTaken() const override { return _sale.paid; }
  QCoro::Task<void> chime() override {
    ++_sale.chimes;
    co_return;
  }

 private:
  Sale& _sale;
};

// The order matters: the scanner refers to `seen`, which refers to `sale`. Tests declare their
// FakeClock before this, so the clock is in place first and outlives the scanner.
struct Scan {
  std::shared_ptr<FakePrk> prk = std::make_shared<FakePrk>();
  Sale sale;
  ScannedSale seen{sale};
  PrkScanner scanner{prk, seen};
  PrkScanResult scan(const QString& code = kCode) { return awaitTask(scanner.scan(code)); }
};

}  // namespace

class TstPrkScanner : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetShopTimeForTests(); }

  void aConfirmedMemberTakesTheSchemesDetails() {
    FakeClock clock;
    Scan s;
    // The copy and the scheme differ in both name and tier, so the checks below show which of the
    // two won.
    s.prk->copy = member(QStringLiteral("Old name"), PrkTier::member);
    s.prk->known = member(QStringLiteral("Jo"), PrkTier::gold);
    QCOMPARE(s.scan(), PrkScanResult::onSale);
    QVERIFY(s.sale.member);
    QCOMPARE(s.sale.member->nickname, QStringLiteral("Jo"));
    QCOMPARE(s.sale.member->tier, PrkTier::gold);
    QCOMPARE(s.sale.member->code, std::optional<QString>(kCode));
    QVERIFY(s.sale.member->pricesOn);
    // One chime, although the copy and the scheme's answer both concern the same scan.
    QCOMPARE(s.sale.chimes, 1);
  }

  void refusals_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("result");
    QTest::newRow("not on the scheme") << false << kCode << int(PrkScanResult::notConnected);
    QTest::newRow("no member code") << true << QStringLiteral("PRK1.broken") << int(PrkScanResult::codeRefused);
  }
  void refusals() {
    QFETCH(bool, connected);
    QFETCH(QString, code);
    QFETCH(int, result);
    FakeClock clock;
    Scan s;
    s.prk->isConnected = connected;
    QCOMPARE(int(s.scan(code)), result);
    QVERIFY(!s.sale.member);
    // Both refusals are settled at the till, before the scheme is asked anything.
    QVERIFY(s.prk->asked.isEmpty());
  }

  void aRefusedCodeTakesTheMemberOff() {
    FakeClock clock;
    Scan s;
    s.prk->copy = member(QStringLiteral("Jo"), PrkTier::gold);
    s.prk->answers = {Answer::refuse};
    QCOMPARE(s.scan(), PrkScanResult::codeRefused);
    QVERIFY(!s.sale.member);
    // No chime even though the till had a copy: the sound waits for the outcome and does not come
    // with the copy.
    QCOMPARE(s.sale.chimes, 0);
  }

  // The member stays from the till's copy; the scheme is asked after 5 s and
  // a further 20 s, then left alone.
  void anUnreachableSchemeIsAskedAgainOnTheClock_data() {
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<bool>("pricesOn");
    QTest::newRow("with the till's copy") << true << QStringLiteral("Jo") << true;
    QTest::newRow("without one") << false << QStringLiteral("Neighbour Perks customer") << false;
  }
  void anUnreachableSchemeIsAskedAgainOnTheClock() {
    QFETCH(bool, copy);
    QFETCH(QString, nickname);
    QFETCH(bool, pricesOn);
    FakeClock clock;
    Scan s;
    if (copy) s.prk->copy = member(QStringLiteral("Jo"), PrkTier::gold);
    s.prk->answers = {Answer::fail};
    const Instant start = tillNow();
    QCOMPARE(s.scan(), PrkScanResult::onSale);
    QCOMPARE(s.sale.member->nickname, nickname);
    QCOMPARE(s.sale.member->pricesOn, pricesOn);
    QCOMPARE(s.sale.chimes, 1);
    // Far beyond the last retry, so a fourth request would show up in the list below.
    clock.advance(minutes(5));
    // The waits add up: asked at 0 s, then 5 s later, then 20 s after that, which is 25 s from the
    // start. The scan itself had already returned after the first failure.
    QCOMPARE(s.prk->asked, (QList<Instant>{start, start + seconds(5), start + seconds(25)}));
    QCOMPARE(s.sale.member->nickname, nickname);
  }

  void aLateAnswerNeverBringsBackAMemberTakenOff() {
    FakeClock clock;
    Scan s;
    s.prk->copy = member(QStringLiteral("Jo"), PrkTier::gold);
    s.prk->known = member(QStringLiteral("Jo from the scheme"), PrkTier::gold);
    s.prk->gated = true;
    // Not awaited yet: the task runs by itself as far as the gate, which is why the next line
    // already finds the member from the till's copy.
    auto scanning = s.scanner.scan(kCode);
    QVERIFY(s.sale.member);
    s.sale.member.reset();  // staff took the member off
    emit s.prk->gate.changed();
    // The result is still onSale, so it does not tell whether the member is on the sale now; only
    // the sale does.
    QCOMPARE(awaitTask(scanning), PrkScanResult::onSale);
    QVERIFY(!s.sale.member);
  }

  void theSameMemberAgainRefreshesWithoutAChime() {
    FakeClock clock;
    Scan s;
    s.prk->copy = member(QStringLiteral("Jo"), PrkTier::gold);
    s.prk->known = member(QStringLiteral("Jo"), PrkTier::gold);
    s.scan();
    // Changed between the two scans, so the balance of 300 at the end can only come from the
    // second answer.
    s.prk->known.balance = 300;
    s.scan();
    QCOMPARE(s.sale.chimes, 1);
    QCOMPARE(s.sale.member->balance, 300);
    QCOMPARE(s.prk->asked.size(), 2);
  }

  // Once paid for in part, the customer cannot change, and the prices of the
  // sale being paid stay as they are.
  void afterAPaymentWasTaken() {
    FakeClock clock;
    Scan s;
    s.sale.paid = true;
    s.sale.member = member(QStringLiteral("Sam"), PrkTier::silver);
    // A different code from the one scanned, which makes this a change of customer and not a
    // repeat.
    s.sale.member->code = QStringLiteral("PRK1.u-1.a.b");
    QCOMPARE(s.scan(), PrkScanResult::paymentStarted);
    QCOMPARE(s.sale.member->nickname, QStringLiteral("Sam"));

    // With nobody on the sale a member can still be added after a payment, but keeps the copy's
    // silver tier, not the scheme's gold, and gets no member prices.
    s.sale.member.reset();
    s.prk->copy = member(QStringLiteral("Jo"), PrkTier::silver);
    s.prk->known = member(QStringLiteral("Jo"), PrkTier::gold);
    QCOMPARE(s.scan(), PrkScanResult::onSale);
    QCOMPARE(s.sale.member->tier, PrkTier::silver);
    QVERIFY(!s.sale.member->pricesOn);
  }

  void wordsForStaff() {
    // A scan that worked has no words at all; the other results give a pair whose first part is
    // the text.
    QCOMPARE(prkScanToast(PrkScanResult::onSale), std::nullopt);
    QCOMPARE(prkScanToast(PrkScanResult::notConnected)->first,
             QStringLiteral("This shop isn\u2019t on Neighbour Perks yet."));
    QCOMPARE(prkScanToast(PrkScanResult::codeRefused)->first,
             QStringLiteral("That code has run out. Ask them to open their app again."));
    QCOMPARE(prkScanToast(PrkScanResult::paymentStarted)->first,
             QStringLiteral("A payment has been taken, so the customer can\u2019t change now."));
  }
};

QTEST_GUILESS_MAIN(TstPrkScanner)
#include "tst_prk_scanner.moc"
