/*
 * Opens the two slip areas over stores read from the session's container each time a page is asked
 * for. Both pages get the same set of stores from one helper, so a store added there reaches both.
 */
#include "app/routes/bo_slip_areas.h"

#include "app/session/receipt_providers.h"
#include "app/session/session_providers.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/back_office/presentation/slips/slip_areas.h"

namespace {

SlipAreaStores storesOf(ProviderContainer& container) {
  return SlipAreaStores{.shifts = container.read(shiftRepositoryProvider),
                        .sales = container.read(saleRepositoryProvider),
                        .staff = container.read(staffRepositoryProvider),
                        .printing = container.read(receiptPrintingProvider),
                        .identity = container.read(tillIdentityProvider)};
}

}  // namespace

BoRoute SessionSlipAreas::xzReportsPage() { return xzReportsRoute(storesOf(_container)); }

// Also takes the settings holder itself rather than its present value.
BoRoute SessionSlipAreas::lossPreventionPage() {
  return lossPreventionRoute(storesOf(_container), _container.read(tillSettingsProvider));
}
