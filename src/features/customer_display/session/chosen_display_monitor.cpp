/*
 * Polls the monitor source on a timer, keeps the last list it got and picks the display's monitor
 * from it. Both a new list and a changed setting go through recheck(), which signals only when the
 * pick differs in a way sameDisplayMonitor() counts.
 */
#include "features/customer_display/session/chosen_display_monitor.h"

#include "keelson/errors.h"

bool sameDisplayMonitor(const std::optional<MonitorInfo>& a, const std::optional<MonitorInfo>& b) {
  // Two absent monitors are the same; one absent and one present are not.
  if (!a || !b) return a.has_value() == b.has_value();
  return a->id == b->id && a->width == b->width && a->height == b->height && a->primary == b->primary;
}

ChosenDisplayMonitor::ChosenDisplayMonitor(std::shared_ptr<MonitorSource> source, bool listable,
                                           std::function<std::optional<QString>()> chosenScreen, QObject* parent)
    : ValueNotifier(parent), _source(std::move(source)), _listable(listable), _chosenScreen(std::move(chosenScreen)) {
  if (!_listable) return;
  _timer.setInterval(kMonitorPollEvery);
  connect(&_timer, &SeamTimer::timeout, this, [this] { auto polling = poll(); });
  _timer.start();
  auto first = poll();
}

ChosenDisplayMonitor::~ChosenDisplayMonitor() { *_alive = false; }

void ChosenDisplayMonitor::recheck() {
  std::optional<MonitorInfo> next;
  if (_listed) next = pickDisplayMonitor(*_listed, _chosenScreen ? _chosenScreen() : std::nullopt);
  const bool moved = !sameDisplayMonitor(next, _value);
  // Stored even without a signal, so a new name or place is still up to date in value().
  _value = std::move(next);
  if (moved) emit changed();
}

QCoro::Task<> ChosenDisplayMonitor::poll() {
  // A slow answer is not asked for again on top of itself.
  if (_polling) co_return;
  _polling = true;
  const std::weak_ptr<bool> alive = _alive;
  // Local copies outlast this object: the source stays alive during the wait, and the weak pointer
  // tells afterwards whether members may still be touched.
  const std::shared_ptr<MonitorSource> source = _source;
  std::optional<QList<MonitorInfo>> answer;
  try {
    answer = co_await source->list();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("customer display"));
  }
  if (alive.expired()) co_return;
  // Cleared after a failure too, or polling would stop for good.
  _polling = false;
  // A failed listing keeps the last list.
  if (!answer) co_return;
  _listed = std::move(answer);
  recheck();
}
