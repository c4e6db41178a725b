/*
 * Builds the exception for failed device operations and its one-line text, which what() and
 * toString() both take from textOf.
 */
#include "core/hardware/hardware_exception.h"

namespace {

// "timeout", "Too slow." and the detail "30 s" give "timeout: Too slow. (30 s)"; without a detail
// the brackets are left out.
QString textOf(const QString& code, const QString& message, const std::optional<QString>& detail) {
  QString text = code + QStringLiteral(": ") + message;
  if (detail) text += QStringLiteral(" (") + *detail + QLatin1Char(')');
  return text;
}

}  // namespace

HardwareException::HardwareException(QString message, QString code, std::optional<QString> detail,
                                     std::optional<DeviceState> state)
    : std::runtime_error(textOf(code, message, detail).toStdString()),
      _message(std::move(message)),
      _code(std::move(code)),
      _detail(std::move(detail)),
      _state(state) {}

QString HardwareException::toString() const { return textOf(_code, _message, _detail); }

// The kind only shapes the sentence and isn't kept in the exception; code and state come from the
// caller.
HardwareException deviceProblem(DeviceKind kind, DeviceProblem problem, const QString& code,
                                const DeviceProblemOptions& options) {
  return HardwareException(deviceMessage(problem, kind), code, options.detail, options.state);
}
