// A till selling by card as fast as it can, for the card crash test: it
// rings up a few items, takes the whole sale on the linked card machine and
// starts the next sale, until it is killed. It prints where each card payment
// is, at the moment it gets there: "waiting" (on the machine), "recording"
// (approved, the sale being saved), "recorded" (saved, the payment not yet
// put away) and "cleared" (done).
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
  awaitTask(till.notifier->restore());
  auto shop = restartShop();

  int said = 0;
  QObject::connect(till.payment.get(), &PaymentController::changed, [&] {
    const PaymentState& state = till.payment->state();
    if (said < 1 && state.cardFlow) {
      said = 1;
      say("waiting");
    }
    if (said < 2 && state.saving) {
      said = 2;
      say("recording");
    }
    if (said < 3 && state.done) {
      said = 3;
      say("recorded");
    }
  });

  for (int n = 0;; ++n) {
    for (int i = 0; i <= n % 3; ++i) {
      till.notifier->add(shop->products.value(QStringLiteral("p%1").arg((n + i) % kRestartProducts)));
    }
    // The open sale is kept on the PC before anyone pays for it.
    awaitTask(till.kept->read());
    said = 0;
    if (!driveTask(clock, till.payment->card()) || !till.payment->state().done) {
      std::printf("stuck %s\n", qPrintable(till.payment->state().error.value_or(QStringLiteral("(no error)"))));
      std::fflush(stdout);
      return 3;
    }
    say("cleared");
    till.payment->reset();
  }
}
