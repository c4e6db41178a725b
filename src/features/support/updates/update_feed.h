// What the till reads from the update feed and how it words versions: the
// feed's first enclosure as a FeedItem, whether a version is newer than the
// running one, the version texts staff see, and the installer's file name in
// the updates folder. Pure functions: no input or output, no state.
#pragma once

#include <QString>

#include <optional>

#include "core/net/app_version.h"
#include "features/support/updates/update_engine.h"

// The feed's first enclosure, or none when it lacks an address with a scheme,
// a version or a signature. Never throws.
[[nodiscard]] std::optional<FeedItem> parseAppcast(const QString& feed);

// True when `version` is newer than `own` (major.minor.patch+build; missing
// components count as 0, and the build decides only between equal versions).
[[nodiscard]] bool isNewerVersion(const QString& version, const QString& own = appVersionText());

// The text before the first "+" ("1.8.0" of "1.8.0+215").
[[nodiscard]] QString versionName(const QString& version);
// The version name, with " (build N)" added when it names the running
// version, so that staff can tell two builds of one version apart.
[[nodiscard]] QString versionLabel(const QString& version, const QString& own = appVersionText());

// The installer's name in the updates folder: the last segment of the
// address's path, percent-decoded, or one made from the version when the
// address gives no name that is safe to write inside the folder.
[[nodiscard]] QString installerFileName(const QString& url, const QString& version);
