// The reports of bounded steps that gave up or were slow.
#include "core/bounded_step.h"

#include "keelson/errors.h"

using namespace std::chrono_literals;

StepTimedOut::StepTimedOut(Millis limit)
    : std::runtime_error("step timed out after " + std::to_string(limit.count()) + " ms") {}

namespace bounded_step_detail {

void reportGaveUp(const QString& what, Millis limit) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  reportError(std::make_exception_ptr(StepTimedOut(limit)), currentStack(),
              what + QStringLiteral(" gave up after ") + QString::number(seconds) + QStringLiteral(" seconds"));
}

void reportIfSlow(const QString& what, Millis limit, std::chrono::steady_clock::duration passed) {
  if (passed < 3s || passed >= limit) return;
  // Whole milliseconds to tenths of a second, halves rounded up: 4,250 ms reads 4.3.
  const auto tenths = (std::chrono::duration_cast<Millis>(passed).count() + 50) / 100;
  const QString seconds = QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
  reportError(QStringLiteral("slow"), currentStack(),
              what + QStringLiteral(" took ") + seconds + QStringLiteral(" seconds"));
}

}  // namespace bounded_step_detail
