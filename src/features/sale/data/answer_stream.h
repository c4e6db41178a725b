// A short stream of answers that a look-up gives one by one (a quick answer
// from the till, then a better one from the backend), read with
// `while (auto answer = co_await stream.next())`. The reader stops it by
// dropping it or calling cancel: the look-up then gives nothing more and ends
// at its next step. A look-up step already running (a backend call) is never
// torn down mid-way, so nothing it holds is left dangling; its result is
// simply not given.
#pragma once

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

template <typename T>
class AnswerStream {
  struct State {
    std::deque<T> answers;
    std::exception_ptr error;
    bool ended = false;
    bool cancelled = false;
    std::coroutine_handle<> reader;

    void wake() {
      if (auto reader = std::exchange(this->reader, {})) reader.resume();
    }
  };

  // Ends the stream when the last copy of the look-up's sink goes, however
  // the look-up ended.
  struct Ender {
    explicit Ender(std::shared_ptr<State> state) : state(std::move(state)) {}
    Ender(const Ender&) = delete;
    Ender& operator=(const Ender&) = delete;
    ~Ender() {
      if (state->ended) return;
      state->ended = true;
      state->wake();
    }
    std::shared_ptr<State> state;
  };

 public:
  // The look-up's end of the stream; copies share it.
  class Sink {
   public:
    // True once the reader has stopped listening.
    [[nodiscard]] bool cancelled() const { return _ender->state->cancelled; }
    // Hands the reader one answer, unless it stopped listening.
    void give(T answer) const {
      State& state = *_ender->state;
      if (state.cancelled || state.ended) return;
      state.answers.push_back(std::move(answer));
      state.wake();
    }
    // Ends the stream; later answers are dropped.
    void finish() const {
      State& state = *_ender->state;
      if (state.ended) return;
      state.ended = true;
      state.wake();
    }
    // Ends the stream with an error that the reader's next read throws.
    void fail(std::exception_ptr error) const {
      State& state = *_ender->state;
      if (state.cancelled || state.ended) return;
      state.error = std::move(error);
      state.ended = true;
      state.wake();
    }

   private:
    friend class AnswerStream;
    explicit Sink(std::shared_ptr<State> state) : _ender(std::make_shared<Ender>(std::move(state))) {}
    std::shared_ptr<Ender> _ender;
  };

  class NextAwaiter {
   public:
    bool await_ready() const noexcept {
      return !_state || !_state->answers.empty() || _state->ended || _state->cancelled;
    }
    void await_suspend(std::coroutine_handle<> reader) noexcept { _state->reader = reader; }
    std::optional<T> await_resume() {
      if (!_state || _state->cancelled) return std::nullopt;
      if (!_state->answers.empty()) {
        T answer = std::move(_state->answers.front());
        _state->answers.pop_front();
        return answer;
      }
      if (auto error = std::exchange(_state->error, {})) std::rethrow_exception(error);
      return std::nullopt;
    }

   private:
    friend class AnswerStream;
    explicit NextAwaiter(std::shared_ptr<State> state) : _state(std::move(state)) {}
    std::shared_ptr<State> _state;
  };

  // A stream and the sink its look-up writes to.
  static std::pair<AnswerStream, Sink> open() {
    auto state = std::make_shared<State>();
    return {AnswerStream(state), Sink(state)};
  }

  // Lets a started look-up run on by itself, and ends its stream when it
  // ends; a failure that escapes it reaches the reader.
  static void run(QCoro::Task<> lookUp, Sink sink) { auto running = finishAfter(std::move(lookUp), std::move(sink)); }

  // A stream that has ended without an answer.
  AnswerStream() = default;
  AnswerStream(AnswerStream&& other) noexcept : _state(std::exchange(other._state, nullptr)) {}
  AnswerStream& operator=(AnswerStream&& other) noexcept {
    if (this != &other) {
      drop();
      _state = std::exchange(other._state, nullptr);
    }
    return *this;
  }
  AnswerStream(const AnswerStream&) = delete;
  AnswerStream& operator=(const AnswerStream&) = delete;
  // Stops listening without waking a reader that still waits: whoever held
  // the stream is going, and the reader may be going with it.
  ~AnswerStream() { drop(); }

  // The next answer; none once the stream has ended or was cancelled. Throws
  // the look-up's error, once, after the answers given before it.
  [[nodiscard]] NextAwaiter next() { return NextAwaiter(_state); }

  // Stops listening: no answer is given any more, and a read that waits
  // ends at once (inside this call) with none.
  void cancel() {
    if (!_state || _state->cancelled) return;
    _state->cancelled = true;
    _state->answers.clear();
    _state->wake();
  }

 private:
  static QCoro::Task<> finishAfter(QCoro::Task<> lookUp, Sink sink) {
    try {
      co_await lookUp;
    } catch (...) {
      sink.fail(std::current_exception());
    }
    sink.finish();
  }

  void drop() {
    if (!_state) return;
    _state->cancelled = true;
    _state->answers.clear();
    _state->reader = {};
  }

  explicit AnswerStream(std::shared_ptr<State> state) : _state(std::move(state)) {}
  std::shared_ptr<State> _state;
};
