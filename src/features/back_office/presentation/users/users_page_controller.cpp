/*
 * Loads the roles and then the people from the repository, offers them to QML as table rows, and
 * pushes the pages that view or create a person. attach() must come first: it stores the page that
 * navigation needs and starts the first load. load() fills _roles, _people and _error, and
 * listChanged makes QML read the derived properties again. The coroutines hold a guarded pointer
 * to the controller, because it may be destroyed while they wait.
 */
#include "features/back_office/presentation/users/users_page_controller.h"

#include <QQuickItem>

#include "features/back_office/presentation/users/person_edit_controller.h"
#include "features/back_office/presentation/users/person_view_controller.h"
#include "features/back_office/presentation/users/users_pills.h"

UsersPageController::UsersPageController(std::shared_ptr<PeopleRepository> people, QString actorId, QObject* parent)
    : QObject(parent), _repository(std::move(people)), _actorId(std::move(actorId)) {}

QVariantList UsersPageController::rows() const {
  QVariantList rows;
  // No list has arrived yet, so the table is empty; an empty list that did arrive also gives no
  // rows, but then loading() is false.
  if (!_people) return rows;
  for (const Person& person : peopleMatching(*_people, _search)) {
    rows << QVariantMap{{QStringLiteral("key"), QStringLiteral("person-row-") + person.id},
                        {QStringLiteral("id"), person.id},
                        {QStringLiteral("staffId"), QString::number(person.staffNumber)},
                        {QStringLiteral("name"), person.name},
                        {QStringLiteral("roleText"), person.roleName},
                        {QStringLiteral("roleKind"), usersPillName(personRolePillKind(person))},
                        {QStringLiteral("statusText"), personStatusText(person)},
                        {QStringLiteral("statusKind"), usersPillName(personStatusPillKind(person))}};
  }
  return rows;
}

QVariantList UsersPageController::columns() const {
  // `cell` names a key in the maps that rows() builds, so the two must change together.
  const auto fixed = [](const char* title, double width, const char* cell) {
    return QVariantMap{{QStringLiteral("title"), QString::fromUtf8(title)},
                       {QStringLiteral("width"), width},
                       {QStringLiteral("cell"), QString::fromUtf8(cell)}};
  };
  QVariantMap role = fixed("Role", 150, "roleText");
  // Points to the row key that holds the pill's kind: the text comes from "roleText", its pill
  // kind from "roleKind".
  role.insert(QStringLiteral("pillKind"), QStringLiteral("roleKind"));
  QVariantMap status = fixed("Status", 110, "statusText");
  status.insert(QStringLiteral("pillKind"), QStringLiteral("statusKind"));
  return {fixed("Staff ID", 100, "staffId"),
          QVariantMap{{QStringLiteral("title"), QStringLiteral("Name")},
                      {QStringLiteral("flex"), 1.4},
                      {QStringLiteral("cell"), QStringLiteral("name")},
                      {QStringLiteral("bold"), true}},
          role, status};
}

// _page turns null once the page is destroyed, which counts as not shown.
bool UsersPageController::shown() const { return _page && _page->isVisible(); }

PeopleActor UsersPageController::actor() const { return peopleActor(_actorId, _people, _roles); }

void UsersPageController::attach(QQuickItem* page) {
  _page = page;
  load();
}

void UsersPageController::setSearch(const QString& text) {
  // Unchanged text must not make QML rebuild the rows. The filter itself runs in rows(), so a
  // search needs no new load.
  if (text == _search) return;
  _search = text;
  emit listChanged();
}

// The coroutine takes the id by value, since this reference may be gone once it has suspended.
void UsersPageController::openPerson(const QString& personId) { runOpenPerson(personId); }

void UsersPageController::newPerson() { runNewPerson(); }

QCoro::Task<> UsersPageController::load() {
  QPointer<UsersPageController> self(this);
  // Local copies stay valid for the calls even if the controller is destroyed during a wait.
  const std::shared_ptr<PeopleRepository> repository = _repository;
  const QString actorId = _actorId;
  // The roles tell whose rank is above whose, so they come first: nobody is
  // shown a person before it is known what may be done to them. Without them
  // nobody is offered more than the lowest rank allows.
  try {
    QList<PersonRole> roles = co_await repository->roles(actorId);
    if (!self) co_return;
    _roles = std::move(roles);
  } catch (...) {
    if (!self) co_return;
    // A failure here does not stop the people from loading, and roles from an earlier load stay in
    // place.
    reportError(std::current_exception(), currentStack(), QStringLiteral("users roles"));
  }
  try {
    QList<Person> people = co_await repository->list(actorId);
    if (!self) co_return;
    _people = std::move(people);
    _error.reset();
  } catch (...) {
    if (!self) co_return;
    // _people is left alone, so after a failed reload the earlier rows remain beside the error.
    _error = describeError(std::current_exception(), currentStack(), QStringLiteral("users"));
  }
  emit listChanged();
}

QCoro::Task<> UsersPageController::runOpenPerson(QString personId) {
  if (!_people || !_page) co_return;
  std::optional<Person> chosen;
  for (const Person& person : *_people) {
    if (person.id == personId) chosen = person;
  }
  // An id that is not in the loaded list opens nothing.
  if (!chosen) co_return;
  QPointer<UsersPageController> self(this);
  try {
    auto* view = new PersonViewController(_repository, *chosen, actor());
    co_await BoNavScope::of(_page).push(view->route());
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("open a person"));
  }
  // Whatever happened there, the list may have changed.
  if (self && self->shown()) co_await self->load();
}

QCoro::Task<> UsersPageController::runNewPerson() {
  if (!_people || !_page) co_return;
  QPointer<UsersPageController> self(this);
  bool saved = false;
  try {
    auto* edit = new PersonEditController(_repository, actor(), std::nullopt);
    const QVariant result = co_await BoNavScope::of(_page).push(edit->route());
    // Stays false when the push throws or the result does not convert to true, and then the list
    // is not read again.
    saved = result.toBool();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("new person"));
  }
  if (self && saved && self->shown()) co_await self->load();
}

BoRoute usersPageRoute(std::shared_ptr<PeopleRepository> people, const QString& actorId) {
  return BoRoute{.path = QStringLiteral("Vantrel/BackOffice/presentation/users/UsersPage.qml"),
                 .controller = new UsersPageController(std::move(people), actorId)};
}
