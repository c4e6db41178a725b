// A till selling by card as fast as it can, for the card crash test: it
// first finishes whatever card payment it was stopped in the middle of, then
// rings up a few items, takes the sale on the linked card machine (every
// other sale on two cards, half each) and starts the next sale, until it is
// killed. It prints where each card payment is, at the moment it gets there:
// "waiting" (on the machine), "part" (approved for part of the sale),
// "recording" (the sale paid and being saved), "recorded" (saved, the payment
// not yet put away) and "cleared" (done).
//
//   card_crash_child <app folder> <card payments service base> <open shift>
#include <QCoreApplication>

#include <cstdio>

#include "features/payment/card_crash_till.h"
#include "keelson/platform/app_folders.h"

namespace {

void say(const char* word) {
  std::printf("%s\n", word);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) return 2;
  FakeClock clock;
  const QString folder = QString::fromLocal8Bit(argv[1]);
  setAppSupportDir(folder);
  CardCrashTill till(folder, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), false);
  auto shop = restartShop();

  // The furthest each card payment got, so each word is said once.
  int said = 0;
  QObject::connect(till.payment.get(), &PaymentController::changed, [&] {
    const PaymentState& state = till.payment->state();
    if (said < 1 && state.cardFlow) {
      said = 1;
      say("waiting");
    }
    if (said < 2 && !state.cardInProgress && !state.saving && !state.done && !state.tenders.isEmpty()) {
      said = 2;
      say("part");
    }
    if (said < 3 && state.saving) {
      said = 3;
      say("recording");
    }
    if (said < 4 && state.done) {
      said = 4;
      say("recorded");
    }
  });
  const auto stuck = [&] {
    std::printf("stuck %s\n", qPrintable(till.payment->state().error.value_or(QStringLiteral("(no error)"))));
    std::fflush(stdout);
    return 3;
  };

  awaitTask(till.notifier->restore());
  if (!driveTask(clock,
                 [](PaymentController& payment) -> QCoro::Task<> { co_await payment.resumeCard(); }(*till.payment))) {
    return stuck();
  }

  for (int n = 0;; ++n) {
    for (int i = 0; i <= n % 3; ++i) {
      till.notifier->add(shop->products.value(QStringLiteral("p%1").arg((n + i) % kRestartProducts)));
    }
    // The open sale is kept on the PC before anyone pays for it.
    awaitTask(till.kept->read());
    const qint64 half = till.payment->left() / 2;
    if (n % 2 == 1 && half > 0 && till.payment->state().tenders.isEmpty()) {
      said = 0;
      till.payment->key(QString::number(half));
      if (!driveTask(clock, till.payment->card()) || till.payment->state().tenders.isEmpty()) return stuck();
    }
    said = 0;
    if (!driveTask(clock, till.payment->card()) || !till.payment->state().done) return stuck();
    say("cleared");
    till.payment->reset();
  }
}
