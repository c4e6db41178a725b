// The first page of the Users area: the shop's people in a table, found by
// name or Staff ID, each opening their own page, and "New person". It loads
// the people when it opens and again whenever a page above it may have
// changed them.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/back_office/data/people_repository.h"
#include "features/back_office/domain/people_rules.h"
#include "features/back_office/presentation/back_office_state.h"

class QQuickItem;

class UsersPageController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by usersPageRoute")
  Q_PROPERTY(QString search READ search NOTIFY listChanged)
  // Maps of "key", "id", "staffId", "name", "roleText", "roleKind",
  // "statusText" and "statusKind", one per person the search finds.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY listChanged)
  Q_PROPERTY(QVariantList columns READ columns CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
  Q_PROPERTY(bool newPersonEnabled READ newPersonEnabled NOTIFY listChanged)
  Q_PROPERTY(QString error READ error NOTIFY listChanged)

 public:
  UsersPageController(std::shared_ptr<PeopleRepository> people, QString actorId, QObject* parent = nullptr);

  [[nodiscard]] QString search() const { return _search; }
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] QVariantList columns() const;
  [[nodiscard]] bool loading() const { return !_people && !_error; }
  [[nodiscard]] bool newPersonEnabled() const { return _people.has_value(); }
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  // Who acts, as the last load tells it.
  [[nodiscard]] PeopleActor actor() const;

  // The page this controller drives; loading starts once it is attached.
  Q_INVOKABLE void attach(QQuickItem* page);
  Q_INVOKABLE void setSearch(const QString& text);
  Q_INVOKABLE void openPerson(const QString& personId);
  Q_INVOKABLE void newPerson();

  QCoro::Task<> load();
  QCoro::Task<> runOpenPerson(QString personId);
  QCoro::Task<> runNewPerson();

 signals:
  void listChanged();

 private:
  [[nodiscard]] bool shown() const;

  std::shared_ptr<PeopleRepository> _repository;
  QString _actorId;
  QPointer<QQuickItem> _page;
  QString _search;
  std::optional<QList<Person>> _people;
  std::optional<QList<PersonRole>> _roles;
  std::optional<QString> _error;
};

// The Users area's first page, acting for the person of that id.
[[nodiscard]] BoRoute usersPageRoute(std::shared_ptr<PeopleRepository> people, const QString& actorId);
