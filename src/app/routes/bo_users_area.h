// The back office's Users area on this till: its pages over the people
// repository of the session (the backend's on a live till, in memory in the
// demo and in training).
#pragma once

#include "features/back_office/presentation/back_office_areas.h"
#include "keelson/platform/provider_container.h"

class SessionUsersArea final : public UsersArea {
 public:
  explicit SessionUsersArea(ProviderContainer& container) : _container(container) {}

  BoRoute usersPage(const QString& actorId) override;

 private:
  ProviderContainer& _container;
};
