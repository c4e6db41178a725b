// The check of a keyed staff PIN against the Argon2id hash the backend sends
// with each staff record (a PHC string). The till never makes hashes itself.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The most a stored hash may ask of the till: anything above counts as no
// match, so a bad staff record cannot freeze the till or exhaust its memory.
constexpr qint64 maxPinHashMemoryKiB = 256 * 1024;
constexpr qint64 maxPinHashPasses = 16;
constexpr qint64 maxPinHashLanes = 16;

// True when `pin` matches `hash`; false when it does not, when the hash is not
// a well-formed Argon2id PHC string, or when it asks for more than the limits
// above. Never throws. Slow and memory-hungry by design: call it off the UI
// thread (verifyPinHashOnWorker does).
[[nodiscard]] bool verifyPinHash(const QString& hash, const QString& pin);

// verifyPinHash on a short-lived worker. A hash over the limits is reported
// (without the hash or the PIN) before it is turned away.
[[nodiscard]] QCoro::Task<bool> verifyPinHashOnWorker(QString hash, QString pin);
