// The backend's staff accounts and roles, scripted: the people of the shop
// and the roles a test puts in, with adding a person (the backend makes
// their Staff ID and first PIN), renaming or changing their role, making
// them inactive and issuing a new PIN. A test queues failures that the next
// calls answer instead ("403 once").
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "support/fake_backend.h"

struct FakePeopleService {
  using Json = nlohmann::ordered_json;

  FakeBackend& backend;
  Json people = Json::array();
  Json roles = Json::array();
  // Answers given before the usual ones, to whichever call comes next.
  QList<FakeReply> failures;
  // Every call goes unanswered, its connection closed, as when the network is down.
  bool offline = false;
  int nextStaffNumber = 2001;
  QString nextPin = QStringLiteral("604213");
  int made = 0;

  explicit FakePeopleService(FakeBackend& b) : backend(b) {
    backend.on("GET", QStringLiteral("/staff")).handle([this](const FakeRequest&) {
      if (const auto early = refusal()) return *early;
      return json(200, envelopeOk(people));
    });
    backend.on("GET", QStringLiteral("/roles")).handle([this](const FakeRequest&) {
      if (const auto early = refusal()) return *early;
      return json(200, envelopeOk(roles));
    });
    backend.on("POST", QStringLiteral("/staff")).handle([this](const FakeRequest& request) {
      if (const auto early = refusal()) return *early;
      const Json body = request.json();
      const std::string roleId = body.value("roleId", std::string());
      Json person{{"id", "p-new-" + std::to_string(++made)},
                  {"name", body.value("name", std::string())},
                  {"staffNumber", nextStaffNumber++},
                  {"roleId", roleId},
                  {"roleName", roleName(roleId)},
                  {"active", true}};
      add(person);
      return json(201, envelopeOk(Json{{"id", person["id"]},
                                       {"name", person["name"]},
                                       {"staffNumber", person["staffNumber"]},
                                       {"loginCode", nextPin.toStdString()}}));
    });
  }

  // A person of the shop, with the routes of their own.
  void add(const Json& person) {
    people.push_back(person);
    const QString id = QString::fromStdString(person.value("id", std::string()));
    const QString path = QStringLiteral("/staff/") + id;
    backend.on("PATCH", path).handle([this, id](const FakeRequest& request) {
      if (const auto early = refusal()) return *early;
      const Json body = request.json();
      Json* person = find(id);
      if (!person) return json(404, envelopeError(QStringLiteral("not_found"), QStringLiteral("No such person")));
      if (body.contains("name")) (*person)["name"] = body["name"];
      if (body.contains("roleId")) {
        (*person)["roleId"] = body["roleId"];
        (*person)["roleName"] = roleName(body["roleId"].get<std::string>());
      }
      return json(200, envelopeOk(*person));
    });
    backend.on("DELETE", path).handle([this, id](const FakeRequest&) {
      if (const auto early = refusal()) return *early;
      if (Json* person = find(id)) (*person)["active"] = false;
      return json(200, envelopeOk(Json{{"ok", true}}));
    });
    backend.on("POST", path + QStringLiteral("/login-code")).handle([this](const FakeRequest&) {
      if (const auto early = refusal()) return *early;
      return json(200, envelopeOk(Json{{"loginCode", nextPin.toStdString()}}));
    });
  }

  Json* find(const QString& id) {
    for (Json& person : people) {
      if (person.value("id", std::string()) == id.toStdString()) return &person;
    }
    return nullptr;
  }

  // The calls of the people pages, in the order they came, as "GET /staff".
  [[nodiscard]] QStringList calls() const {
    QStringList calls;
    for (const FakeRequest& request : backend.requests()) {
      if (request.path.startsWith(u"/staff") || request.path == u"/roles")
        calls << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    }
    return calls;
  }

  static FakeReply json(int status, const Json& body) {
    return FakeReply{status, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(body.dump())};
  }
  static FakeReply refused(int status) {
    const char* code = status == 401 ? "unauthorized" : "forbidden";
    const char* words = status == 401 ? "Till is not enrolled" : "You can’t change staff.";
    return json(status, envelopeError(QString::fromLatin1(code), QString::fromUtf8(words)));
  }

 private:
  std::optional<FakeReply> refusal() {
    if (offline) return droppedReply();
    if (!failures.isEmpty()) return failures.takeFirst();
    return std::nullopt;
  }
  [[nodiscard]] std::string roleName(const std::string& roleId) const {
    for (const Json& role : roles) {
      if (role.value("id", std::string()) == roleId) return role.value("name", std::string());
    }
    return {};
  }
};
