// The back office's X and Z reports and Loss prevention areas, reading this
// till's rows through the session's repositories and printing copies on its
// receipt printer.
#pragma once

#include "features/back_office/presentation/back_office_areas.h"
#include "keelson/platform/provider_container.h"

class SessionSlipAreas final : public XzReportsArea, public LossPreventionArea {
 public:
  explicit SessionSlipAreas(ProviderContainer& container) : _container(container) {}

  BoRoute xzReportsPage() override;
  BoRoute lossPreventionPage() override;

 private:
  ProviderContainer& _container;
};
