// Compiled on its own with the build's update settings, so that a new key or
// feed address rebuilds this one file.
#include "features/support/updates/update_settings.h"

#include "features/support/updates/update_signature.h"

QString updateFeedAddress() { return QStringLiteral(TILL_UPDATE_FEED_URL); }

QString builtInUpdateKey() { return QStringLiteral(TILL_UPDATE_KEY); }
