// Ids of new records: time-ordered UUIDs (version 7), so rows made on a till
// sort roughly by when they were made and never clash with another till's.
#pragma once

#include <QString>

// A new UUID version 7 as lower-case text in groups of 8-4-4-4-12 hex digits.
// Its first 48 bits are the PC clock's Unix time in milliseconds, the rest
// (apart from the version and variant bits) come from a secure random source;
// ids made within one millisecond count up from there, so they sort in the
// order they were made.
[[nodiscard]] QString newId();
