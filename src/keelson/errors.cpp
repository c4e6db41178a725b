// The error reporter: the ring of recent report lines, the device-log hook and
// the listeners, and the sentences staff see for errors.
#include "keelson/errors.h"

#include <QDateTime>
#include <QDebug>
#include <QTimeZone>

#include <deque>
#include <mutex>

#if __has_include(<execinfo.h>)
#include <execinfo.h>

#include <cstdlib>
#endif

#include "keelson/api/api_exception.h"
#include "keelson/platform/clock.h"

namespace {

constexpr std::size_t kRecentLimit = 200;

// The lock is held only while the ring, the listeners or the hook are read or changed here, not
// while callbacks run.
struct Reporter {
  std::mutex lock;
  std::deque<QString> recent;
  std::vector<ErrorHook> listeners;
  ErrorHook logHook;
};

// Built on first use, so an error reported during another object's static initialisation still
// finds a ready reporter.
Reporter& reporter() {
  static Reporter instance;
  return instance;
}

// The PC's local time in the stored-time digits, without a zone mark: the
// milliseconds always, the microseconds only when there are any.
QString localStamp(Instant now) {
  const auto micros = now.time_since_epoch().count();
  // Rounds down for times before the epoch too, which keeps subMillis within 0 to 999: -1
  // microsecond gives -1 millisecond and 999 over, where plain division would leave a negative
  // remainder.
  const qint64 millis = micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
  const int subMillis = static_cast<int>(micros - millis * 1000);
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::systemTimeZone());
  QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  // Padded to three digits so it reads on from the milliseconds: .120 and 7 microseconds give
  // .120007.
  if (subMillis != 0) text += QStringLiteral("%1").arg(subMillis, 3, 10, QLatin1Char('0'));
  return text;
}

// An empty stack text counts as none, so the printing and the callbacks need only one test.
ErrorStack stackOf(const ErrorStack& stack) {
  if (stack && stack->isEmpty()) return std::nullopt;
  return stack;
}

// An error that is only a text: its text is exactly that text.
class TextError : public std::exception {
 public:
  // Held as UTF-8 because what() must return a pointer that outlives the call; errorText decodes
  // it as UTF-8 again.
  explicit TextError(const QString& text) : _text(text.toStdString()) {}
  [[nodiscard]] const char* what() const noexcept override { return _text.c_str(); }

 private:
  std::string _text;
};

}  // namespace

// Rethrowing is the way to learn the type behind an exception_ptr. The outer try catches what the
// inner handlers themselves throw, such as a failing message(), which would otherwise end the
// program in a noexcept function.
QString errorText(const std::exception_ptr& error) noexcept {
  if (!error) return QStringLiteral("no error");
  try {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    } catch (const UserFacingException& e) {
      return e.message();
    } catch (...) {
      return QStringLiteral("unknown error");
    }
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// If message() itself throws, there is no message to show and the error counts as unexpected, so
// describeError reports it.
bool isUserFacing(const std::exception_ptr& error) noexcept { return userFacingMessage(error).has_value(); }

std::optional<QString> userFacingMessage(const std::exception_ptr& error) noexcept {
  if (!error) return std::nullopt;
  try {
    try {
      std::rethrow_exception(error);
    } catch (const UserFacingException& e) {
      return e.message();
    } catch (...) {
      return std::nullopt;
    }
  } catch (...) {
    return std::nullopt;
  }
}

// Works in two stages, first the ring, the print and the log hook, then the listeners, so a
// failure in the first does not keep the second from running.
void reportError(const std::exception_ptr& error, const ErrorStack& givenStack, const QString& where) noexcept {
  Reporter& r = reporter();
  const ErrorStack stack = stackOf(givenStack);
  try {
    QString line = localStamp(clockSeam().pcNow()) + QLatin1Char(' ');
    if (!where.isEmpty()) line += QLatin1Char('[') + where + QStringLiteral("] ");
    line += errorText(error);
    ErrorHook hook;
    {
      // The lock ends before the hook is called: std::mutex is not recursive, so a hook that
      // reported an error or read recentErrors would deadlock.
      std::lock_guard guard(r.lock);
      r.recent.push_back(line);
      while (r.recent.size() > kRecentLimit) r.recent.pop_front();
      hook = r.logHook;
    }
    qWarning().noquote() << line;
    if (stack) qWarning().noquote() << *stack;
    if (hook) hook(where, error, stack);
  } catch (...) {
    // Reporting must never become a second failure; the listeners still hear of it.
  }

  std::vector<ErrorHook> listeners;
  try {
    std::lock_guard guard(r.lock);
    // Loops over a copy, so a listener may itself report, and one that is added meanwhile is first
    // called for the next report.
    listeners = r.listeners;
  } catch (...) {
    return;
  }
  for (const ErrorHook& listener : listeners) {
    try {
      if (listener) listener(where, error, stack);
    } catch (...) {
      // One broken listener (say the crash reporter) must not silence the others.
    }
  }
}

// Wraps the text as a std::exception, so hooks and listeners get the same kind of value for both
// overloads. It carries no staff message.
void reportError(const QString& error, const ErrorStack& stack, const QString& where) noexcept {
  std::exception_ptr wrapped;
  try {
    wrapped = std::make_exception_ptr(TextError(error));
  } catch (...) {
    return;
  }
  reportError(wrapped, stack, where);
}

// Tries the staff message first, then the wording for API errors, then the fallback. A null error
// goes straight to the fallback.
QString friendlyError(const std::exception_ptr& error, const std::optional<QString>& fallback) noexcept {
  try {
    if (auto message = userFacingMessage(error)) return *message;
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const ApiException& e) {
        if (e.isNetwork()) return QStringLiteral("Can’t reach the cloud. Check the connection and try again.");
        return e.message();
      } catch (...) {
      }
    }
    return fallback.value_or(QStringLiteral("Something went wrong. Please try again."));
  } catch (...) {
    return QStringLiteral("Something went wrong. Please try again.");
  }
}

QString describeError(const std::exception_ptr& error, const ErrorStack& stack, const QString& where,
                      const std::optional<QString>& fallback) noexcept {
  // Comes before the wording, so an API error is reported even though staff get a specific
  // sentence for it.
  if (!isUserFacing(error)) reportError(error, stack, where);
  try {
    return friendlyError(
        error, fallback.value_or(QStringLiteral("Something went wrong. Nothing was saved; please try again.")));
  } catch (...) {
    return QStringLiteral("Something went wrong. Nothing was saved; please try again.");
  }
}

ErrorStack currentStack() noexcept {
#if __has_include(<execinfo.h>)
  try {
    void* frames[48];
    const int count = backtrace(frames, 48);
    char** names = backtrace_symbols(frames, count);
    if (!names) return std::nullopt;
    QStringList lines;
    // The first frame is this function; the caller is where the stack starts.
    for (int i = 1; i < count; ++i) lines << QString::fromLocal8Bit(names[i]);
    // backtrace_symbols returns one allocated block for the array and its strings, so only the
    // array is freed, after the lines are copied.
    std::free(names);
    return lines.join(QLatin1Char('\n'));
  } catch (...) {
    return std::nullopt;
  }
#else
  return std::nullopt;
#endif
}

QStringList recentErrors() {
  Reporter& r = reporter();
  std::lock_guard guard(r.lock);
  return QStringList(r.recent.begin(), r.recent.end());
}

std::vector<ErrorHook>& errorListeners() { return reporter().listeners; }

ErrorHook& errorLogHook() { return reporter().logHook; }

// Both parameters are taken by value so they live in the coroutine frame; a reference could dangle
// once the step suspends. After a failure the task still completes normally, so an awaiting caller
// sees no exception.
QCoro::Task<> reportingFailures(QCoro::Task<> step, QString phrase) {
  try {
    co_await std::move(step);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, phrase);
  }
}
