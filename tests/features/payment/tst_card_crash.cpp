// A till killed at random points of a card sale: while the card machine is
// waiting for the card, after a card paid part of the sale, after the
// approval before the sale is saved, while it is saved, and after it is saved
// before the payment is put away. After each kill the till starts again over
// the same app folder and PC store, finishes what it was doing, and every
// card the machine charged is found exactly once: on a saved sale, as a
// tender of the open sale, or among the abandoned card payments with news for
// staff. Never lost, never charged twice.
#include <QDeadlineTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <signal.h>

#include <chrono>

#include "features/payment/card_crash_till.h"
#include "support/fake_card_service.h"
#include "support/temp_app_folder.h"

namespace {

constexpr int kKills = 60;

// The backend's card payments service with a machine that takes every card
// it is given: a payment is waiting for the card when started and at its
// first check, and approved from the second check on. Abandoning a payment
// cancels it while it is still waiting; once approved the charge stands.
struct CardMachine {
  FakeBackend& backend;
  QStringList started;
  QHash<QString, int> checks;
  QSet<QString> cancelled;

  explicit CardMachine(FakeBackend& b) : backend(b) {
    backend.on("POST", QStringLiteral("/card-payments")).handle([this](const FakeRequest& request) {
      const QString reference = QString::fromStdString(request.json().value("reference", std::string()));
      if (!started.contains(reference)) {
        started << reference;
        follow(reference);
      }
      return jsonReply(200, envelopeOk({{"status", "pending"}, {"notice", "PresentCard"}}));
    });
  }

  static QString providerRef(const QString& reference) { return QStringLiteral("P-") + reference; }
  [[nodiscard]] bool approved(const QString& reference) const { return checks.value(reference) >= 2; }
  [[nodiscard]] QSet<QString> charged() const {
    QSet<QString> money;
    for (const QString& reference : started) {
      if (!cancelled.contains(reference)) money.insert(reference);
    }
    return money;
  }

  void follow(const QString& reference) {
    backend.on("GET", QStringLiteral("/card-payments/") + reference).handle([this, reference](const FakeRequest&) {
      if (cancelled.contains(reference)) return jsonReply(200, envelopeOk({{"status", "cancelled"}}));
      if (++checks[reference] < 2) return jsonReply(200, envelopeOk({{"status", "pending"}, {"notice", "EnterPin"}}));
      return jsonReply(200, envelopeOk({{"status", "approved"},
                                        {"provider", "teya"},
                                        {"providerRef", providerRef(reference).toStdString()},
                                        {"cardType", "Visa"},
                                        {"cardLast4", "4242"},
                                        {"authCode", "A1"}}));
    });
    backend.on("POST", QStringLiteral("/card-payments/") + reference + QStringLiteral("/abandon"))
        .handle([this, reference](const FakeRequest&) {
          if (approved(reference)) return jsonReply(200, envelopeOk({{"abandon", "charged"}, {"cardLast4", "4242"}}));
          cancelled.insert(reference);
          return jsonReply(200, envelopeOk({{"abandon", "not_taken"}}));
        });
  }
};

// Lets the event loop run for `span` of real time.
void runFor(std::chrono::microseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

const char* const kPhases[] = {"waiting", "part", "recording", "recorded"};

}  // namespace

class TstCardCrash : public QObject {
  Q_OBJECT

 private slots:
  void aKilledTillNeverLosesACardNorTakesItTwice() {
    FakeClock clock;
    TempAppFolder folder;
    FakeBackend backend;
    CardMachine machine(backend);
    // CARD_CRASH_SEED picks the kill points of a failed run again.
    bool seeded = false;
    const quint32 given = qEnvironmentVariable("CARD_CRASH_SEED").toUInt(&seeded);
    const quint32 seed = seeded ? given : QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    const QByteArray seedText = QByteArray("seed ") + QByteArray::number(seed) + ": ";
    int shifts = 1;
    QString shift = QStringLiteral("shift-1");
    QHash<QByteArray, int> diedAfter;
    int resumed = 0;
    int onOpenSale = 0;
    int abandonedCards = 0;

    for (int kill = 0; kill < kKills; ++kill) {
      QProcess child;
      child.start(QStringLiteral(CARD_CRASH_CHILD), {folder.path(), backend.baseUrl(), shift});
      QVERIFY2(child.waitForStarted(), seedText + "the till did not start");
      // Each phase in turn, on the first to third card payment of this run to
      // get there, then a random moment later.
      const QByteArray phase = kPhases[kill % 4];
      const int sale = 1 + static_cast<int>(random.bounded(3));
      int seen = 0;
      QByteArray last = "started";
      QList<QByteArray> output;
      const QDeadlineTimer deadline(20000);
      while (seen < sale) {
        QVERIFY2(!deadline.hasExpired(), seedText + "the till stopped selling: " + output.join(' '));
        QVERIFY2(child.state() == QProcess::Running, seedText + "the till ended: " + output.join(' '));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        while (child.canReadLine() && seen < sale) {
          const QByteArray line = child.readLine().trimmed();
          output << line;
          if (line == phase) ++seen;
        }
      }
      runFor(std::chrono::microseconds(random.bounded(2500)));
      ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
      QVERIFY(child.waitForFinished());
      output << child.readAll().split('\n');
      for (const QByteArray& line : output) {
        if (!line.trimmed().isEmpty()) last = line.trimmed();
        QVERIFY2(!line.startsWith("stuck"), seedText + line);
      }
      ++diedAfter[last];
      // Whatever the till had sent before it died reaches the service.
      runFor(std::chrono::milliseconds(20));

      // Now and then the till comes back to another shift.
      if (random.bounded(6) == 0) shift = QStringLiteral("shift-%1").arg(++shifts);
      CardCrashTill till(folder.path(), backend.baseUrl(), shift, true);
      QVERIFY(driveTask(clock, [](CardCrashTill& t) -> QCoro::Task<> { co_await t.notifier->restore(); }(till)));
      bool wasResumed = false;
      QVERIFY2(driveTask(clock,
                         [](CardCrashTill& t, bool& flag) -> QCoro::Task<> { flag = co_await t.payment->resumeCard(); }(
                                                              till, wasResumed)),
               seedText + "the card in flight was not finished");
      if (wasResumed) ++resumed;
      // Abandoned payments are settled with the service.
      QList<AbandonedCard> abandoned;
      for (int round = 0;; ++round) {
        abandoned = awaitTask(till.cards->readAbandoned());
        const bool settled =
            std::all_of(abandoned.begin(), abandoned.end(), [](const AbandonedCard& a) { return a.news.has_value(); });
        if (settled) break;
        QVERIFY2(round < 500, seedText + "an abandoned card payment was never settled");
        driveUntil(
            clock, [] { return false; }, std::chrono::milliseconds(5));
      }
      QVERIFY2(!awaitTask(till.cards->read()), seedText + "a card payment is still in flight");

      // Where each card payment is now.
      QHash<QString, int> onSales;
      for (const SqlRow& row : awaitTask(till.db->getAll(
               QStringLiteral("SELECT provider_ref, COUNT(*) AS n FROM sale_payments WHERE provider_ref IS NOT NULL "
                              "GROUP BY provider_ref")))) {
        onSales.insert(*row.text(u"provider_ref"), static_cast<int>(*row.integer(u"n")));
      }
      QHash<QString, int> onOpen;
      if (!till.payment->state().done) {
        for (const Tender& tender : till.payment->state().tenders) {
          if (tender.card && tender.card->providerRef) ++onOpen[*tender.card->providerRef];
        }
      }
      onOpenSale += static_cast<int>(onOpen.size());
      QSet<QString> inAbandoned;
      for (const AbandonedCard& entry : abandoned) {
        QVERIFY2(entry.news == AbandonedCards::kCharged, seedText + entry.reference.toUtf8());
        inAbandoned.insert(entry.reference);
      }
      abandonedCards = static_cast<int>(inAbandoned.size());

      const QSet<QString> charged = machine.charged();
      int kept = 0;
      for (const QString& reference : charged) {
        const QString providerRef = CardMachine::providerRef(reference);
        const int found = onSales.value(providerRef) + onOpen.value(providerRef) + int(inAbandoned.contains(reference));
        QVERIFY2(found == 1, seedText + "card " + reference.toUtf8() + " found " + QByteArray::number(found) +
                                 " times after the kill after \"" + last + "\"");
        kept += found;
      }
      for (auto it = onSales.cbegin(); it != onSales.cend(); ++it) {
        QVERIFY2(charged.contains(it.key().mid(2)), seedText + "a sale holds a card never charged");
      }
      QCOMPARE(kept, int(charged.size()));
      till.close();
    }

    QStringList spread;
    for (auto it = diedAfter.cbegin(); it != diedAfter.cend(); ++it) {
      spread << QStringLiteral("%1 after \"%2\"").arg(it.value()).arg(QString::fromLatin1(it.key()));
    }
    qInfo("%d kills (%s); %d cards charged, %d finished after a restart, %d left on an open sale, %d abandoned", kKills,
          qPrintable(spread.join(QStringLiteral(", "))), int(machine.charged().size()), resumed, onOpenSale,
          abandonedCards);
    QVERIFY(resumed > 0);
  }
};

QTEST_GUILESS_MAIN(TstCardCrash)
#include "tst_card_crash.moc"
