// A stand-in for the backend's REST API: a loopback HTTP/1.1 server on a free
// port that answers per route (method and path under "/api/v1") as a test
// tells it, and records every request it received.
//
//   FakeBackend backend;
//   backend.on("POST", "/tills/heartbeat").reply(200, envelopeOk({{"ok", true}}));
//   ApiClient client(backend.baseUrl());
//   ... backend.requests().last().header("authorization") ...
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "keelson/platform/clock.h"
#include "support/loopback_http_server.h"

using FakeHeaders = HttpHeaders;

// {"success": true, "data": data}
nlohmann::ordered_json envelopeOk(nlohmann::ordered_json data = nullptr);
// {"error": {"code", "message"[, "details"]}[, "meta": {"requestId"}]}
nlohmann::ordered_json envelopeError(const QString& code, const QString& message,
                                     std::optional<nlohmann::ordered_json> details = std::nullopt,
                                     std::optional<QString> requestId = std::nullopt);

struct FakeRequest {
  QByteArray method;
  QString path;       // relative to "/api/v1" when under it, as the client's paths are
  QByteArray target;  // the path and query as sent, still percent-encoded
  QUrlQuery query;
  FakeHeaders headers;  // as sent
  QByteArray body;

  // A header's value (names compare without case), or none.
  [[nodiscard]] std::optional<QByteArray> header(const QByteArray& name) const;
  // The body read as JSON (discarded JSON when it is not).
  [[nodiscard]] nlohmann::ordered_json json() const;
};

struct FakeReply {
  // Statuses that answer nothing, for one request of a route: the connection
  // closed once the request is read, or held open for ever.
  static constexpr int kDropped = 0;
  static constexpr int kHeld = -1;

  int status = 200;
  FakeHeaders headers;
  QByteArray body;
};

// The network failing after the request went. Qt sends a request whose
// connection closed unanswered once more, so this takes two answers.
inline FakeReply droppedReply() { return FakeReply{FakeReply::kDropped, {}, {}}; }
// A backend that never answers: the caller's time-out ends the wait.
inline FakeReply heldReply() { return FakeReply{FakeReply::kHeld, {}, {}}; }

class FakeRoute {
 public:
  // Answers with a JSON body (Content-Type application/json).
  FakeRoute& reply(int status, const nlohmann::ordered_json& body, FakeHeaders headers = {});
  // Answers with any body, such as a proxy's HTML error page.
  FakeRoute& replyRaw(int status, QByteArray body, FakeHeaders headers = {});
  // Builds each answer from the request (for answers that change call by call).
  FakeRoute& handle(std::function<FakeReply(const FakeRequest&)> handler);
  // Holds each answer back this long, on the clock seam.
  FakeRoute& delay(Millis delay);
  // Reads the request and never answers.
  FakeRoute& hang();
  // Reads the request, then closes the connection without answering.
  FakeRoute& closeConnection();

 private:
  friend class FakeBackend;
  enum class Mode { answer, hang, close };
  Mode _mode = Mode::answer;
  Millis _delay{0};
  std::function<FakeReply(const FakeRequest&)> _handler;
};

class FakeBackend : public LoopbackHttpServer {
  Q_OBJECT
 public:
  explicit FakeBackend(QObject* parent = nullptr);

  // The route for a method and a path relative to the base, e.g. ("GET", "/sync/pull").
  // Unrouted requests get a 404 error envelope.
  FakeRoute& on(const QByteArray& method, const QString& path);

  [[nodiscard]] QList<FakeRequest> requests() const { return _requests; }
  // The requests to one path, in the order they came.
  [[nodiscard]] QList<FakeRequest> requestsTo(const QString& path) const;
  // "http://127.0.0.1:<port>/api/v1", the form of the real backend's base.
  [[nodiscard]] QString baseUrl() const;

 protected:
  void handle(Connection& connection, const RawHttpRequest& raw) override;

 private:
  std::map<std::pair<QByteArray, QString>, std::unique_ptr<FakeRoute>> _routes;
  QList<FakeRequest> _requests;
};
