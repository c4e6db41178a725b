// The one error of a backend call: what the backend (or the client itself)
// said went wrong, with the HTTP status and the request id support asks for.
#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class ApiException : public std::exception {
 public:
  ApiException(QString code, QString message, std::optional<int> status = std::nullopt,
               std::optional<QString> requestId = std::nullopt,
               std::optional<nlohmann::ordered_json> details = std::nullopt, bool connectFailed = false);

  // The backend's error code, or "network" / "internal_error" from the client.
  [[nodiscard]] const QString& code() const { return _code; }
  [[nodiscard]] const QString& message() const { return _message; }
  // The HTTP status of the answer; none when no answer arrived.
  [[nodiscard]] std::optional<int> status() const { return _status; }
  [[nodiscard]] const std::optional<QString>& requestId() const { return _requestId; }
  [[nodiscard]] const std::optional<nlohmann::ordered_json>& details() const { return _details; }
  // True only when the request never reached the backend (connecting failed
  // or timed out), so the call is known not to have been acted on.
  [[nodiscard]] bool connectFailed() const { return _connectFailed; }

  [[nodiscard]] bool isNetwork() const { return _code == QLatin1String("network"); }
  // details["reason"] when the details are an object and that value is text.
  [[nodiscard]] std::optional<QString> reason() const;

  // "ApiException(code, status): message", with null for a missing status.
  [[nodiscard]] QString toString() const;
  [[nodiscard]] const char* what() const noexcept override { return _text.c_str(); }

 private:
  QString _code;
  QString _message;
  std::optional<int> _status;
  std::optional<QString> _requestId;
  std::optional<nlohmann::ordered_json> _details;
  bool _connectFailed;
  std::string _text;
};
