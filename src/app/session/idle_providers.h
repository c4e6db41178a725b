// The session's idle sign-out: the dialogs open over the till, the idle lock
// over the shop's auto sign-out time, and the sign-out of a person taken off
// the till's staff list. Both sign-outs wait until nothing in progress breaks.
#pragma once

#include "app/idle/idle_lock.h"
#include "keelson/platform/provider_container.h"

extern const Provider<OpenDialogs> openDialogsProvider;
// On the PC's own clock (not the till's corrected time).
extern const Provider<IdleLock> idleLockProvider;
extern const Provider<RemovedStaffLock> removedStaffLockProvider;

// Signing the signed-in person out of the session: a sign-out journal entry,
// then nobody signed in.
SignOutSteps sessionSignOut(ProviderContainer& container);
