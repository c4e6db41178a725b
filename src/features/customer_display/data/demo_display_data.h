// What the customer display shows in the demo, where the shop lives in memory
// and there is no database to read: the display's default settings, and the
// demo shop's running promotions as idle slides and as banners beside the
// basket, each with the figures of its deal.
#pragma once

#include <QString>

#include "core/demo/mock_store.h"
#include "keelson/customer_display/till_display_settings.h"
#include "keelson/platform/clock.h"

[[nodiscard]] DisplayData demoDisplayData(const MockStore& store, const QString& businessName, Instant now);
