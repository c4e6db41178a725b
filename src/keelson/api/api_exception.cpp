// The backend call error's reason and text form.
#include "keelson/api/api_exception.h"

ApiException::ApiException(QString code, QString message, std::optional<int> status, std::optional<QString> requestId,
                           std::optional<nlohmann::ordered_json> details, bool connectFailed)
    : _code(std::move(code)),
      _message(std::move(message)),
      _status(status),
      _requestId(std::move(requestId)),
      _details(std::move(details)),
      _connectFailed(connectFailed) {
  // Built last, once the members that toString() reads are set, and kept as a member because
  // what() hands out a pointer into it and must not throw.
  _text = toString().toStdString();
}

std::optional<QString> ApiException::reason() const {
  if (!_details || !_details->is_object()) return std::nullopt;
  const auto it = _details->find("reason");
  if (it == _details->end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

QString ApiException::toString() const {
  const QString status = _status ? QString::number(*_status) : QStringLiteral("null");
  // The three-argument arg() fills the places in one pass, so a %1 inside the message text stays
  // as written.
  return QStringLiteral("ApiException(%1, %2): %3").arg(_code, status, _message);
}
