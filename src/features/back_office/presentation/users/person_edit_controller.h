// The page that adds a person or changes one: their name, their role among
// those the acting person may give, and for someone already here "Make
// inactive", offered only where the acting person's rank allows and asked
// before it is done. Saving a new person shows their first PIN once.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/back_office/data/people_repository.h"
#include "features/back_office/domain/people_rules.h"
#include "features/back_office/presentation/back_office_state.h"

class QQuickItem;

class PersonEditController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the Users pages")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString backLabel READ backLabel CONSTANT)
  Q_PROPERTY(QString name READ name NOTIFY formChanged)
  Q_PROPERTY(bool unsaved READ unsaved NOTIFY formChanged)
  Q_PROPERTY(bool roleShown READ roleShown NOTIFY formChanged)
  // Maps of "value" (the role id) and "label".
  Q_PROPERTY(QVariantList roleItems READ roleItems NOTIFY formChanged)
  Q_PROPERTY(int roleColumns READ roleColumns NOTIFY formChanged)
  Q_PROPERTY(QVariant chosenRole READ chosenRole NOTIFY formChanged)
  Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY formChanged)
  Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY formChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY formChanged)
  Q_PROPERTY(QString error READ error NOTIFY formChanged)
  Q_PROPERTY(bool inactiveShown READ inactiveShown CONSTANT)

 public:
  PersonEditController(std::shared_ptr<PeopleRepository> people, PeopleActor actor, std::optional<Person> person,
                       QObject* parent = nullptr);

  [[nodiscard]] BoRoute route();

  [[nodiscard]] QString title() const;
  [[nodiscard]] QString backLabel() const;
  [[nodiscard]] QString name() const { return _name; }
  [[nodiscard]] bool unsaved() const;
  [[nodiscard]] bool roleShown() const;
  [[nodiscard]] QVariantList roleItems() const;
  [[nodiscard]] int roleColumns() const { return ::roleColumns(_roles); }
  [[nodiscard]] QVariant chosenRole() const;
  [[nodiscard]] QString saveLabel() const;
  [[nodiscard]] bool saveEnabled() const { return !_busy && _roles.has_value(); }
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] bool inactiveShown() const;

  // The page this controller drives; the roles load once it is attached.
  Q_INVOKABLE void attach(QQuickItem* page);
  Q_INVOKABLE void setName(const QString& text);
  // A null choice (the chosen chip tapped again) keeps the role chosen.
  Q_INVOKABLE void chooseRole(const QVariant& roleId);
  Q_INVOKABLE void save();
  Q_INVOKABLE void discard();
  Q_INVOKABLE void makeInactive();

  QCoro::Task<> loadRoles();
  QCoro::Task<> runSave();
  QCoro::Task<> runMakeInactive();

 signals:
  void formChanged();

 private:
  // Runs a step unless one runs already; its failure shows on the page.
  QCoro::Task<> runStep(QString phrase, std::function<QCoro::Task<>()> step);
  QCoro::Task<> saveStep();
  QCoro::Task<> makeInactiveStep();
  void popSaved();

  std::shared_ptr<PeopleRepository> _repository;
  PeopleActor _actor;
  std::optional<Person> _person;
  QPointer<QQuickItem> _page;
  QString _name;
  QString _startName;
  std::optional<QList<PersonRole>> _roles;
  std::optional<QString> _chosenRole;
  std::optional<QString> _startRole;
  bool _busy = false;
  std::optional<QString> _error;
};
