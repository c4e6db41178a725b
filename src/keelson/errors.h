// The till's one way to record an unexpected error and to word any error for
// staff: every catch that carries on calls reportError with a short lower-case
// phrase of what the till was doing; describeError and friendlyError give the
// sentence staff see.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// An exception whose message is written for staff and shown unchanged. Such an
// error is expected: describeError does not report it, and the device log marks
// it as expected when it is reported some other way. Concrete exceptions derive
// from std::exception (or a subclass) and from this interface.
class UserFacingException {
 public:
  virtual ~UserFacingException() = default;
  [[nodiscard]] virtual QString message() const = 0;
};

// A user-facing error that is nothing but its message: the base of the till's
// own staff-facing errors, such as a refused catalogue change.
class StaffMessageException : public std::runtime_error, public UserFacingException {
 public:
  explicit StaffMessageException(const QString& message)
      : std::runtime_error(message.toStdString()), _message(message) {}
  [[nodiscard]] QString message() const override { return _message; }

 private:
  QString _message;
};

// The stack text that goes with an error, when there is one.
using ErrorStack = std::optional<QString>;

// Called with (where, error, stack) for every report.
using ErrorHook = std::function<void(const QString& where, const std::exception_ptr& error, const ErrorStack& stack)>;

// Records an error: keeps a line in recentErrors, prints it, passes it to the
// log hook and to every listener. Never throws.
void reportError(const std::exception_ptr& error, const ErrorStack& stack, const QString& where) noexcept;
// The same for an error that is only a text, such as "slow".
void reportError(const QString& error, const ErrorStack& stack, const QString& where) noexcept;

// Runs a step that nobody awaits for its outcome (a key's action, a dialog's
// button): a failure is reported under the phrase instead of being lost.
QCoro::Task<> reportingFailures(QCoro::Task<> step, QString phrase);

// Reports the error unless it is meant for staff, then gives friendlyError of
// it; the fallback defaults to "Something went wrong. Nothing was saved; please
// try again." Never throws.
[[nodiscard]] QString describeError(const std::exception_ptr& error, const ErrorStack& stack, const QString& where,
                                    const std::optional<QString>& fallback = std::nullopt) noexcept;

// The sentence to show for an error, reporting nothing; the fallback defaults
// to "Something went wrong. Please try again."
[[nodiscard]] QString friendlyError(const std::exception_ptr& error,
                                    const std::optional<QString>& fallback = std::nullopt) noexcept;

// The error's own text, as a report line and the device log write it.
[[nodiscard]] QString errorText(const std::exception_ptr& error) noexcept;
// True when the error carries a message meant for staff.
[[nodiscard]] bool isUserFacing(const std::exception_ptr& error) noexcept;
// The message of a user-facing error, or none for any other error.
[[nodiscard]] std::optional<QString> userFacingMessage(const std::exception_ptr& error) noexcept;

// The stack of the calling code, as far as the platform can tell it.
[[nodiscard]] ErrorStack currentStack() noexcept;

// The last 200 report lines, oldest first (read by the support snapshot).
[[nodiscard]] QStringList recentErrors();

// Callbacks told of every report, in the order they were added (the crash
// reporter adds itself at start). A listener that throws does not stop the rest.
std::vector<ErrorHook>& errorListeners();

// The one device-log hook, set once the device log is open; empty until then.
ErrorHook& errorLogHook();
