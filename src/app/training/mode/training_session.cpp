/*
 * Owns a training's container until `dispose` takes it out, awaits the close function, destroys
 * the container and then sets `closed`.
 */
#include "app/training/mode/training_session.h"

#include "keelson/errors.h"

TrainingSession::TrainingSession(std::unique_ptr<ProviderContainer> container, QString staffId,
                                 std::optional<QString> shiftId, TrainingClose close, QObject* parent)
    : QObject(parent),
      _container(std::move(container)),
      _staffId(std::move(staffId)),
      _shiftId(std::move(shiftId)),
      _close(std::move(close)) {}

TrainingSession::~TrainingSession() = default;

QCoro::Task<> TrainingSession::dispose() {
  if (_disposed) co_return;
  _disposed = true;
  // Held here, not in the session, which may go while this runs.
  const TrainingClose close = _close;
  const std::shared_ptr<TrainingClosed> closed = _closed;
  // From here `container()` has nothing to refer to, though the container itself lives until the
  // close is over.
  std::unique_ptr<ProviderContainer> container = std::move(_container);
  try {
    if (close) co_await close();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("close training mode"));
  }
  container.reset();
  // Set last, so whoever waits on it finds the container already gone.
  closed->set(true);
}
