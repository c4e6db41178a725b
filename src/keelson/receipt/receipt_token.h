// The token behind a receipt's link: unguessable, yet it sorts and can be
// dated by the sale it belongs to.
#pragma once

#include <QString>

#include "keelson/platform/clock.h"

// The instant's milliseconds since 1970 as six bytes (most significant first)
// followed by 18 secure random bytes, as 32 characters of base64url text.
[[nodiscard]] QString newReceiptToken(Instant at);
