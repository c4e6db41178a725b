// One person's page in the Users area: their record, "Edit", and "New PIN",
// which is offered only on people the acting person outranks or equals, and
// never on the owner, and asks before it replaces a PIN.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>

#include <memory>

#include <qcoro/qcorotask.h>

#include "features/back_office/data/people_repository.h"
#include "features/back_office/domain/people_rules.h"
#include "features/back_office/presentation/back_office_state.h"

class QQuickItem;

class PersonViewController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the Users page")
  Q_PROPERTY(QString title READ title NOTIFY personChanged)
  Q_PROPERTY(QString pillText READ pillText NOTIFY personChanged)
  Q_PROPERTY(QString pillKind READ pillKind NOTIFY personChanged)
  // Maps of "label" and "value".
  Q_PROPERTY(QVariantList recordRows READ recordRows NOTIFY personChanged)
  Q_PROPERTY(bool newPinShown READ newPinShown NOTIFY personChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

 public:
  PersonViewController(std::shared_ptr<PeopleRepository> people, Person person, PeopleActor actor,
                       QObject* parent = nullptr);

  [[nodiscard]] BoRoute route();

  [[nodiscard]] const Person& person() const { return _person; }
  [[nodiscard]] QString title() const { return _person.name; }
  [[nodiscard]] QString pillText() const;
  [[nodiscard]] QString pillKind() const;
  [[nodiscard]] QVariantList recordRows() const;
  [[nodiscard]] bool newPinShown() const { return mayChangeAccess(_actor, _person); }
  [[nodiscard]] bool busy() const { return _busy; }

  Q_INVOKABLE void attach(QQuickItem* page) { _page = page; }
  Q_INVOKABLE void edit();
  Q_INVOKABLE void newPin();
  // The back link; nothing while a new PIN is on its way, which would
  // otherwise be made and never shown.
  Q_INVOKABLE void back();

  QCoro::Task<> runEdit();
  QCoro::Task<> runNewPin();

 signals:
  void personChanged();
  void busyChanged();

 private:
  void setBusy(bool busy);
  [[nodiscard]] bool shown() const { return _page && _page->isVisible(); }

  std::shared_ptr<PeopleRepository> _repository;
  Person _person;
  PeopleActor _actor;
  QPointer<QQuickItem> _page;
  bool _busy = false;
};
