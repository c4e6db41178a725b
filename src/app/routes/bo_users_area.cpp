/*
 * Builds the Users route from the session's people repository, read when the page is opened.
 */
#include "app/routes/bo_users_area.h"

#include "app/session/people_providers.h"
#include "features/back_office/presentation/users/users_page_controller.h"

BoRoute SessionUsersArea::usersPage(const QString& actorId) {
  return usersPageRoute(_container.read(peopleRepositoryProvider), actorId);
}
