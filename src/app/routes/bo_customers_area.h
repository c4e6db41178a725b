// The Customers area of the back office on a till: the shop's customers from
// the till's store, phone numbers read for the country the till is enrolled
// in, and a save by someone who may change customers or their approver.
#pragma once

#include "features/back_office/presentation/back_office_areas.h"
#include "keelson/platform/provider_container.h"

class SessionCustomersArea final : public CustomersArea {
 public:
  explicit SessionCustomersArea(ProviderContainer& container) : _container(container) {}

  BoRoute customersPage(const StaffMember& acting) override;

 private:
  ProviderContainer& _container;
};
