#include "features/customer_display/session/customer_display_runner.h"

#include "features/customer_display/domain/display_runner_rules.h"
#include "keelson/errors.h"

namespace {

const QString kPhrase = QStringLiteral("customer display");

}  // namespace

CustomerDisplayRunner::CustomerDisplayRunner(Parts parts, QObject* parent) : QObject(parent), _parts(std::move(parts)) {
  connect(_parts.monitor.get(), &ValueNotifier::changed, this, [this] {
    if (!sameDisplayMonitor(_parts.monitor->value(), _following)) follow();
  });
  connect(&_parts.display->runningChanges(), &ValueNotifier::changed, this,
          &CustomerDisplayRunner::displayRunningChanged);
  follow();
}

CustomerDisplayRunner::~CustomerDisplayRunner() {
  *_alive = false;
  for (const auto& connection : _listening) disconnect(connection);
}

void CustomerDisplayRunner::follow() {
  for (const auto& connection : _listening) disconnect(connection);
  _listening.clear();
  _following = _parts.monitor->value();
  // Where monitors cannot be listed, no monitor says nothing about the
  // display, so it is left as it is.
  if (!_following && _parts.monitor->listable()) {
    setNotAnswering(false);
    auto closing = closeDisplay();
    return;
  }
  _listening.push_back(connect(_parts.snapshot.get(), &ValueNotifier::changed, this, &CustomerDisplayRunner::push));
  _listening.push_back(
      connect(_parts.data.get(), &ValueNotifier::changed, this, &CustomerDisplayRunner::dataChanged));
  if (_following) auto opening = openOn(*_following);
}

void CustomerDisplayRunner::push() {
  try {
    _parts.display->send(encodeDisplayMessage(_parts.snapshot->value(), _parts.data->value()));
  } catch (...) {
    reportError(std::current_exception(), currentStack(), kPhrase);
  }
}

void CustomerDisplayRunner::dataChanged() {
  // Every read is handed on, even one equal to the last: the cache skips
  // what it already has.
  _parts.media->keep(displayMediaAddresses(_parts.data->value()));
  push();
}

QCoro::Task<> CustomerDisplayRunner::openOn(MonitorInfo monitor) {
  const std::weak_ptr<bool> alive = _alive;
  const std::shared_ptr<CustomerDisplay> display = _parts.display;
  ++_opening;
  try {
    co_await display->open(monitor);
  } catch (...) {
    // The till goes on without a display until the monitor changes again.
    reportError(std::current_exception(), currentStack(), kPhrase);
    if (alive.expired()) co_return;
    --_opening;
    setNotAnswering(true);
    co_return;
  }
  if (alive.expired()) co_return;
  --_opening;
  // A display that died while it was being opened shows as not answering.
  setNotAnswering(!display->running());
  push();
}

void CustomerDisplayRunner::displayRunningChanged() {
  if (_opening > 0) return;
  if (_parts.display->running()) {
    setNotAnswering(false);
  } else if (_following) {
    // The display ended by itself (crashed, closed, killed): the customer
    // sees nothing, and staff are told so.
    setNotAnswering(true);
  }
}

void CustomerDisplayRunner::setNotAnswering(bool notAnswering) {
  if (_notAnswering == notAnswering) return;
  _notAnswering = notAnswering;
  emit answeringChanged();
}

QCoro::Task<> CustomerDisplayRunner::closeDisplay() {
  const std::shared_ptr<CustomerDisplay> display = _parts.display;
  try {
    co_await display->close();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), kPhrase);
  }
}
