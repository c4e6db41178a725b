// The session's gate in front of guarded till steps, and who it asks for an
// approval. Until the approval dialog is put in its place, nobody approves:
// a step the signed-in person may not take does not go ahead.
#pragma once

#include "app/permissions/action_guard.h"
#include "keelson/platform/provider_container.h"

extern const Provider<ApprovalAsker> approvalAskerProvider;
extern const Provider<ActionGuard> actionGuardProvider;
