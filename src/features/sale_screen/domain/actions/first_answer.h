// The first value of a live read (a watch of the sale or shift records), for
// a step that needs the value once and no more: waits for it, rethrows the
// read's failure, and with a limit gives up on the clock seam.
#pragma once

#include <QObject>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"
#include "keelson/platform/value_notifier.h"

class FirstAnswerTimeout : public std::runtime_error {
 public:
  FirstAnswerTimeout() : std::runtime_error("no answer in time") {}
};

template <typename T>
struct FirstAnswerBox {
  ValueNotifier arrived;
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;

  void finish() {
    if (done) return;
    done = true;
    emit arrived.changed();
  }
};

// `start(onValue, onError)` begins the watch and returns it; the watch is
// dropped once the first answer came.
template <typename T, typename Start>
QCoro::Task<T> firstAnswer(Start start, std::optional<Millis> limit = std::nullopt) {
  auto box = std::make_shared<FirstAnswerBox<T>>();
  auto watch = start(
      [box](const T& value) {
        if (box->done) return;
        box->value = value;
        box->finish();
      },
      [box](const std::exception_ptr& error) {
        if (box->done) return;
        box->error = error;
        box->finish();
      });
  Clock::TimerId timer = 0;
  if (limit && !box->done) {
    timer = clockSeam().schedule(*limit, [box] {
      if (box->done) return;
      box->error = std::make_exception_ptr(FirstAnswerTimeout());
      box->finish();
    });
  }
  if (!box->done) co_await qCoro(&box->arrived, &ValueNotifier::changed);
  if (timer != 0) clockSeam().cancel(timer);
  watch.reset();
  if (box->error) std::rethrow_exception(box->error);
  co_return *box->value;
}
