/*
 * Drives the form that adds a person or changes one, working from its own copy of the person, or
 * from none when adding. Attaching the page loads the roles on offer, and until they arrive saving
 * stays disabled. Saving and making inactive both pass through runStep, which lets one run at a
 * time and turns whatever a step throws into the error text. A step that succeeds pops the page
 * with true, which PersonViewController reads as saved.
 */
#include "features/back_office/presentation/users/person_edit_controller.h"

#include <QQuickItem>

#include "features/back_office/presentation/users/pin_dialog.h"
#include "features/shift/presentation/close_question.h"

// _name and _startName are built from _person after the argument was moved into it. That works
// because the header declares _person before them, and members are initialised in declaration
// order.
PersonEditController::PersonEditController(std::shared_ptr<PeopleRepository> people, PeopleActor actor,
                                           std::optional<Person> person, QObject* parent)
    : QObject(parent),
      _repository(std::move(people)),
      _actor(std::move(actor)),
      _person(std::move(person)),
      _name(_person ? _person->name : QString()),
      _startName(_name) {}

BoRoute PersonEditController::route() {
  return BoRoute{.path = QStringLiteral("Vantrel/BackOffice/presentation/users/PersonEditPage.qml"),
                 .controller = this};
}

QString PersonEditController::title() const {
  return _person ? QStringLiteral("Edit ") + _person->name : QStringLiteral("New person");
}

QString PersonEditController::backLabel() const { return _person ? _person->name : QStringLiteral("Users"); }

// Compared with the starting values rather than tracked by edits: changing "Ann" to "Anna" and
// back to "Ann" gives false again.
bool PersonEditController::unsaved() const {
  return _name != _startName || (_roles.has_value() && _chosenRole != _startRole);
}

// A person whose present role is not among those offered gets no role choice, and neither does
// anyone being edited until the roles are in.
bool PersonEditController::roleShown() const {
  if (!_person) return true;
  if (!_roles) return false;
  for (const PersonRole& role : *_roles) {
    if (role.id == _person->roleId) return true;
  }
  return false;
}

QVariantList PersonEditController::roleItems() const {
  QVariantList items;
  if (!_roles) return items;
  for (const PersonRole& role : *_roles)
    items << QVariantMap{{QStringLiteral("value"), role.id}, {QStringLiteral("label"), role.name}};
  return items;
}

QVariant PersonEditController::chosenRole() const { return _chosenRole ? QVariant(*_chosenRole) : QVariant(); }

QString PersonEditController::saveLabel() const {
  return _busy ? QStringLiteral("Saving\u2026") : QStringLiteral("Save person");
}

bool PersonEditController::inactiveShown() const {
  return _person && _person->active && !_person->isOwner && mayChangeAccess(_actor, *_person);
}

void PersonEditController::attach(QQuickItem* page) {
  _page = page;
  loadRoles();
}

void PersonEditController::setName(const QString& text) {
  if (text == _name) return;
  _name = text;
  emit formChanged();
}

// An id that is not among the offered roles changes nothing.
void PersonEditController::chooseRole(const QVariant& roleId) {
  if (roleId.isNull() || !roleId.isValid() || !_roles) return;
  const QString id = roleId.toString();
  for (const PersonRole& role : *_roles) {
    if (role.id != id) continue;
    _chosenRole = id;
    emit formChanged();
  }
}

void PersonEditController::save() { runSave(); }

void PersonEditController::makeInactive() { runMakeInactive(); }

// Also the back link: nothing while a step runs, so a person being added is
// never left without the one sight of their first PIN.
void PersonEditController::discard() {
  if (!_busy && _page) BoNavScope::of(_page).pop();
}

QCoro::Task<> PersonEditController::loadRoles() {
  QPointer<PersonEditController> self(this);
  const std::shared_ptr<PeopleRepository> repository = _repository;
  try {
    const QList<PersonRole> roles = co_await repository->roles(_actor.id);
    if (!self) co_return;
    _roles = rolesOffered(roles, _actor.isOwner);
    _chosenRole = startingRole(*_roles, _person);
    // The preselected role becomes the baseline, so it does not count as an unsaved change.
    _startRole = _chosenRole;
  } catch (...) {
    if (!self) co_return;
    _error = describeError(std::current_exception(), currentStack(), QStringLiteral("roles"));
  }
  emit formChanged();
}

QCoro::Task<> PersonEditController::runStep(QString phrase, std::function<QCoro::Task<>()> step) {
  if (_busy) co_return;
  QPointer<PersonEditController> self(this);
  _busy = true;
  _error.reset();
  emit formChanged();
  try {
    co_await step();
  } catch (...) {
    // A refusal thrown by a step itself, such as the one for an empty name, becomes the error text
    // here too.
    if (self) self->_error = describeError(std::current_exception(), currentStack(), phrase);
  }
  if (!self) co_return;
  _busy = false;
  emit formChanged();
}

QCoro::Task<> PersonEditController::runSave() {
  // The lambda only hands over the member's task and is no coroutine itself, so the running step
  // relies on the controller, not on the lambda's captures.
  co_await runStep(QStringLiteral("save person"), [this] { return saveStep(); });
}

QCoro::Task<> PersonEditController::runMakeInactive() {
  // Also keeps makeInactiveStep from dereferencing an empty _person.
  if (!inactiveShown()) co_return;
  co_await runStep(QStringLiteral("make inactive"), [this] { return makeInactiveStep(); });
}

QCoro::Task<> PersonEditController::saveStep() {
  QPointer<PersonEditController> self(this);
  const std::shared_ptr<PeopleRepository> repository = _repository;
  const QString name = _name;
  const QString actorId = _actor.id;
  if (name.trimmed().isEmpty()) throw PeopleException(QStringLiteral("Please add their name."));
  if (!_person) {
    if (!_chosenRole) throw PeopleException(QStringLiteral("Please pick a role."));
    const NewPerson made = co_await repository->create(actorId, name, *_chosenRole);
    if (!self || !self->_page) co_return;
    co_await showPin(self->_page, made.person.name, made.pin, made.person.staffNumber);
  } else {
    // The role is sent only when it differs: going from role "a" to "b" sends "b", while keeping
    // "a" sends nullopt.
    const std::optional<QString> roleId = _chosenRole && *_chosenRole != _person->roleId ? _chosenRole : std::nullopt;
    co_await repository->update(_person->id, actorId, name, roleId);
  }
  if (self) self->popSaved();
}

QCoro::Task<> PersonEditController::makeInactiveStep() {
  QPointer<PersonEditController> self(this);
  const std::shared_ptr<PeopleRepository> repository = _repository;
  const Person person = *_person;
  const QString actorId = _actor.id;
  // Someone made inactive can no longer sign in anywhere: asked first.
  const bool sure = co_await showCloseQuestion(
      _page, QStringLiteral("Make ") + person.name + QStringLiteral(" inactive?"), QStringLiteral("Make inactive"));
  // A refused question ends the step normally, so runStep clears _busy and the page stays open.
  if (!self || !sure) co_return;
  co_await repository->makeInactive(person.id, actorId);
  if (self) self->popSaved();
}

void PersonEditController::popSaved() {
  if (!_page) return;
  // runStep clears the flag again and emits formChanged once the step returns, if the controller
  // still lives.
  _busy = false;
  BoNavScope::of(_page).pop(true);
}
