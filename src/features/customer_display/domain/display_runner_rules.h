// The till's rules for feeding the customer display beyond the snapshot: which
// media the slides need kept on this PC, and what the display test shows.
#pragma once

#include <QStringList>

#include "keelson/customer_display/display_message.h"

// The web addresses of every picture and video the slides show: the idle
// slides, then the sale slides; for each, its media, then its template's
// pictures, then its template groups' pictures. Missing ones are left out.
[[nodiscard]] QStringList displayMediaAddresses(const DisplayData& data);

// The test's thank-you screen: no receipt link, no lines, no payments.
[[nodiscard]] DisplaySnapshot displayTestSnapshot();
// The test's display data: the shop's palette, colour and name from `data`,
// its own words "Customer display" for a minute with the QR code and
// promotions on, and no slides.
[[nodiscard]] DisplayData displayTestData(const DisplayData& data);
