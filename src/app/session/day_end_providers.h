// The session's day-end and cash rules the sale screen reads: who may run
// the Z (read afresh for a panel on show, and cached for the Menu) and the
// drawer's cash against the shop's safe-drop limit, with the tick that makes
// it be worked out again after cash moves.
#pragma once

#include "app/session/while_watched.h"
#include "features/shift/data/safe_drop_check.h"
#include "features/shift/data/z_rules_reads.h"
#include "keelson/platform/provider_container.h"

// Journals each spell of Z rules that let the Z run only because a look-up
// failed, shared by the panel's reads and the Menu's.
extern const Provider<ZRulesFallbackNote> zRulesFallbackNoteProvider;

// One read of the Z rules for the open shift under the settings as they are
// at the moment of the read; a Z let run on a guess is journalled.
[[nodiscard]] ZRulesLoad zRulesLoadOf(ProviderContainer& container);

// Read again in each new 30-second slot of the till clock, while watched.
extern const Provider<WhileWatched<ZRulesWatch>> zRulesProvider;
// Kept as long as the container; starts as may run.
extern const Provider<ZRulesCache> zRulesCacheProvider;
extern const Provider<SafeDropTick> safeDropTickProvider;
// Worked out again when the sale starts or ends, the tick is bumped, or the
// open shift or the settings change, while watched.
extern const Provider<WhileWatched<SafeDropWatch>> safeDropDueProvider;
