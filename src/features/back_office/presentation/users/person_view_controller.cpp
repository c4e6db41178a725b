/*
 * Shows one person's record and runs the two things that can be done to it. Editing pushes the
 * edit page, waits for its result and, after a save, reads the list again to replace the record
 * held here. A new PIN is asked about, requested and then shown, with _busy set throughout. Both
 * coroutines check after waiting that the controller still exists before they touch its members.
 */
#include "features/back_office/presentation/users/person_view_controller.h"

#include <QQuickItem>

#include "features/back_office/presentation/users/person_edit_controller.h"
#include "features/back_office/presentation/users/pin_dialog.h"
#include "features/back_office/presentation/users/users_pills.h"
#include "features/shift/presentation/close_question.h"
#include "keelson/widgets/toasts.h"

PersonViewController::PersonViewController(std::shared_ptr<PeopleRepository> people, Person person, PeopleActor actor,
                                           QObject* parent)
    : QObject(parent), _repository(std::move(people)), _person(std::move(person)), _actor(std::move(actor)) {}

BoRoute PersonViewController::route() {
  return BoRoute{.path = QStringLiteral("Vantrel/BackOffice/presentation/users/PersonViewPage.qml"),
                 .controller = this};
}

QString PersonViewController::pillText() const { return personStatusText(_person); }

QString PersonViewController::pillKind() const { return usersPillName(personStatusPillKind(_person)); }

QVariantList PersonViewController::recordRows() const {
  const auto row = [](const QString& label, const QString& value) {
    return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
  };
  // The staff number is turned into text so that each value reaches the page as a string.
  return {row(QStringLiteral("Staff ID"), QString::number(_person.staffNumber)),
          row(QStringLiteral("Name"), _person.name), row(QStringLiteral("Role"), _person.roleName)};
}

void PersonViewController::edit() { runEdit(); }

void PersonViewController::newPin() { runNewPin(); }

void PersonViewController::back() {
  if (!_busy && _page) BoNavScope::of(_page).pop();
}

void PersonViewController::setBusy(bool busy) {
  if (busy == _busy) return;
  _busy = busy;
  emit busyChanged();
}

QCoro::Task<> PersonViewController::runEdit() {
  if (_busy || !_page) co_return;
  QPointer<PersonViewController> self(this);
  const std::shared_ptr<PeopleRepository> repository = _repository;
  bool saved = false;
  try {
    // The edit page works on its own copy of the person, so nothing typed there reaches _person
    // until the list is read again.
    auto* edit = new PersonEditController(repository, _actor, _person);
    const QVariant result = co_await BoNavScope::of(_page).push(edit->route());
    saved = result.toBool();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("edit person"));
  }
  if (!self || !saved || !self->shown()) co_return;
  try {
    // The edit page returns only whether it saved, so the changed record is looked up in a fresh
    // list. If the id is no longer in it, the old record stays on show.
    const QList<Person> people = co_await repository->list(self->_actor.id);
    if (!self || !self->shown()) co_return;
    for (const Person& person : people) {
      if (person.id != _person.id) continue;
      _person = person;
      emit personChanged();
    }
  } catch (...) {
    if (!self) co_return;
    showToast(_page, describeError(std::current_exception(), currentStack(), QStringLiteral("users")), ToastKind::error,
              true);
  }
}

QCoro::Task<> PersonViewController::runNewPin() {
  if (_busy || !_page || !newPinShown()) co_return;
  QPointer<PersonViewController> self(this);
  const std::shared_ptr<PeopleRepository> repository = _repository;
  // Copied so that the question, the request and the PIN dialog all speak of one person, whatever
  // happens to _person meanwhile.
  const Person person = _person;
  // Set before the question is asked, so back(), edit() and a second newPin() do nothing until
  // this run ends.
  setBusy(true);
  try {
    // A new PIN stops the old one working at once: asked first.
    const bool sure = co_await showCloseQuestion(
        _page, QStringLiteral("Give ") + person.name + QStringLiteral(" a new PIN?"), QStringLiteral("New PIN"));
    if (self && sure) {
      const QString pin = co_await repository->newPin(person.id, self->_actor.id);
      if (self && self->_page) co_await showPin(self->_page, person.name, pin, person.staffNumber);
    }
  } catch (...) {
    if (self) {
      showToast(_page, describeError(std::current_exception(), currentStack(), QStringLiteral("new PIN")),
                ToastKind::error, true);
    }
  }
  // Reached after a refusal, a failure or a shown PIN alike, so the page is freed in each case.
  if (self) setBusy(false);
}
