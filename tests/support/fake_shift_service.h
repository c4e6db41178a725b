// The backend's side of the till's shifts, scripted: the cloud's open shift
// of this till, the shop-wide Z status with the other tills the test puts in
// it, and the shop-wide close, which closes those tills' shifts once and
// answers which it closed. A test queues failures for the close ("503 once")
// or for the status (a 403 keeps the day in the back office).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "support/fake_backend.h"

struct FakeShiftService {
  using Json = nlohmann::ordered_json;

  FakeBackend& backend;
  // The cloud's open shift of this till; null for none.
  Json openShift = nullptr;
  // The other tills of the status, as the backend lists them.
  Json tills = Json::array();
  Json blockers = Json::array();
  bool dayInBackOffice = false;
  // Answers given before the usual ones, first to last.
  QList<FakeReply> statusFailures;
  QList<FakeReply> closeFailures;
  // The other tills' shifts the shop-wide close has closed, once each.
  QStringList closedShifts;
  int closeCalls = 0;

  explicit FakeShiftService(FakeBackend& b) : backend(b) {
    backend.on("GET", QStringLiteral("/tills/me/open-shift")).handle([this](const FakeRequest&) {
      return json(200, envelopeOk(Json{{"shift", openShift}}));
    });
    backend.on("GET", QStringLiteral("/tills/me/store-z")).handle([this](const FakeRequest&) {
      if (!statusFailures.isEmpty()) return statusFailures.takeFirst();
      return json(200, envelopeOk(status()));
    });
    backend.on("POST", QStringLiteral("/tills/me/store-z")).handle([this](const FakeRequest& request) {
      ++closeCalls;
      if (!closeFailures.isEmpty()) return closeFailures.takeFirst();
      Json closed = Json::array();
      Json skipped = Json::array();
      for (const Json& till : request.json().value("tills", Json::array())) {
        const QString id = QString::fromStdString(till.value("shiftId", std::string()));
        if (closedShifts.contains(id) || !listed(id)) {
          skipped.push_back(id.toStdString());
          continue;
        }
        closedShifts << id;
        closed.push_back(id.toStdString());
      }
      return json(200, envelopeOk(Json{{"closed", closed}, {"skipped", skipped}}));
    });
  }

  // Another till of the shop with its open shift, online and with its X done.
  Json& addTill(const QString& tillId, int number, const QString& shiftId, qint64 expectedCashPence) {
    tills.push_back(Json{{"tillId", tillId.toStdString()},
                         {"number", number},
                         {"name", QStringLiteral("Till %1").arg(number).toStdString()},
                         {"shiftId", shiftId.toStdString()},
                         {"openedAt", "2025-03-09T08:00:00.000Z"},
                         {"openedByName", "Ben"},
                         {"floatPence", 10'000},
                         {"tillFloatPence", 10'000},
                         {"expectedCashPence", expectedCashPence},
                         {"online", true},
                         {"xDone", true},
                         {"held", 0},
                         {"unsent", 0}});
    return tills.back();
  }

  [[nodiscard]] Json status() const {
    return Json{{"dayInBackOffice", dayInBackOffice},
                {"mayRunZ", !dayInBackOffice},
                {"tills", tills},
                {"blockers", blockers}};
  }

  [[nodiscard]] QList<FakeRequest> closes() const {
    QList<FakeRequest> out;
    for (const FakeRequest& request : backend.requestsTo(QStringLiteral("/tills/me/store-z"))) {
      if (request.method == "POST") out << request;
    }
    return out;
  }

  static FakeReply json(int status, const Json& body) {
    return FakeReply{status, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(body.dump())};
  }
  static FakeReply error(int status, const QString& code, const QString& reason = {}) {
    std::optional<Json> details;
    if (!reason.isEmpty()) details = Json{{"reason", reason.toStdString()}};
    return json(status, envelopeError(code, QStringLiteral("refused"), details));
  }

 private:
  [[nodiscard]] bool listed(const QString& shiftId) const {
    for (const Json& till : tills) {
      if (QString::fromStdString(till.value("shiftId", std::string())) == shiftId) return true;
    }
    return false;
  }
};
