// The backend's price-check service for the barcodes a test names: the
// online answer, the community catalogue's answer, the product look-up, and
// adding a found product or a category for it. Every call must carry the
// till's Authorization; any other gets a 401. A test queues answers that come
// before the usual ones ("a 503 once", "held past the limit"), or takes the
// whole network down, so that every call is dropped unanswered.
//
//   FakePriceCheckService service{backend, "Till t1:secret"};
//   service.code(kCode).online = FakePriceCheckService::priced(249, 80, "Oat milk");
//   service.code(kCode).communityFirst << FakePriceCheckService::failure(503);
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>

#include "support/fake_backend.h"

struct FakePriceCheckService {
  using Json = nlohmann::ordered_json;

  // What the service knows of one barcode, and the answers queued before it.
  struct Barcode {
    // GET /tills/me/price-check/{code}: an online price answer.
    Json online = Json::object();
    // GET /tills/me/price-check/{code}/community.
    Json community = Json::object();
    // GET /tills/me/price-check/{code}/product: not in the shop's cloud
    // catalogue and found nowhere else, unless the test says so.
    Json product = Json{{"found", false}};
    // POST /tills/me/price-check/{code}/product.
    Json added = Json{{"found", false}};
    // POST /tills/me/price-check/{code}/category.
    Json category = Json{{"categoryId", "cat-new"}};
    QList<FakeReply> onlineFirst;
    QList<FakeReply> communityFirst;
    QList<FakeReply> productFirst;
    QList<FakeReply> addFirst;
    QList<FakeReply> categoryFirst;
  };

  FakeBackend& backend;
  QByteArray authorization;
  // Every call dropped unanswered, as when the shop's network is down.
  bool networkDown = false;
  int refused = 0;

  FakePriceCheckService(FakeBackend& b, QByteArray tillAuthorization)
      : backend(b), authorization(std::move(tillAuthorization)) {}
  FakePriceCheckService(const FakePriceCheckService&) = delete;
  FakePriceCheckService& operator=(const FakePriceCheckService&) = delete;

  // The barcode's answers; its five routes are served from the first call on.
  Barcode& code(const QString& code) {
    const auto known = _codes.find(code);
    if (known != _codes.end()) return known->second;
    Barcode& barcode = _codes[code];
    const QString base = pathOf(code);
    serve("GET", base, code, &Barcode::online, &Barcode::onlineFirst);
    serve("GET", base + QStringLiteral("/community"), code, &Barcode::community, &Barcode::communityFirst);
    serve("GET", base + QStringLiteral("/product"), code, &Barcode::product, &Barcode::productFirst);
    serve("POST", base + QStringLiteral("/product"), code, &Barcode::added, &Barcode::addFirst);
    serve("POST", base + QStringLiteral("/category"), code, &Barcode::category, &Barcode::categoryFirst);
    return barcode;
  }

  static QString pathOf(const QString& code) { return QStringLiteral("/tills/me/price-check/") + code; }

  // The calls that reached one route of a code ("", "/community", "/product", "/category").
  [[nodiscard]] int callsTo(const QString& code, const QString& tail = {}) const {
    return static_cast<int>(backend.requestsTo(pathOf(code) + tail).size());
  }

  // An online or community answer that knows the price with a confidence
  // and, when a name is given, the product's details.
  static Json priced(qint64 pence, int confidence, const QString& name = {}, const char* level = "high") {
    Json answer{{"rrpPence", pence},
                {"confidence", confidence},
                {"lastSeen", "2025-03-01"},
                {"level", level},
                {"reason", "Seen at 4 shops this week"}};
    if (!name.isEmpty()) answer["details"] = details(name);
    return answer;
  }
  // A community answer that carries only the name another shop's checker gave.
  static Json checked(const QString& checkerName) {
    return Json{{"source", "community"}, {"checkerName", checkerName.toStdString()}};
  }
  static Json details(const QString& name) {
    return Json{{"name", name.toStdString()}, {"brandName", nullptr}, {"vatRate", 20}, {"soldBy", "each"}};
  }
  // An error envelope with the status, e.g. 503.
  static FakeReply failure(int status, const char* code = "service_unavailable") {
    return json(status, envelopeError(QString::fromLatin1(code), QStringLiteral("Try again later")));
  }
  // Never answered: the caller's time limit ends the wait.
  static FakeReply held() { return heldReply(); }

  static FakeReply json(int status, const Json& body) {
    return FakeReply{status, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(body.dump())};
  }

 private:
  void serve(const QByteArray& method, const QString& path, const QString& code, Json Barcode::*answer,
             QList<FakeReply> Barcode::*first) {
    backend.on(method, path).handle([this, code, answer, first](const FakeRequest& request) {
      if (networkDown) return droppedReply();
      if (request.header("authorization") != authorization) {
        ++refused;
        return json(401, envelopeError(QStringLiteral("unauthorised"), QStringLiteral("Unknown till")));
      }
      Barcode& barcode = _codes.at(code);
      QList<FakeReply>& queued = barcode.*first;
      if (!queued.isEmpty()) return queued.takeFirst();
      return json(200, envelopeOk(barcode.*answer));
    });
  }

  std::map<QString, Barcode> _codes;
};
