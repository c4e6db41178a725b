// Which outside catalogues a product check asks: the cloud's online look-up,
// the community catalogue of other shops, or both side by side. Stored by name.
#pragma once

#include <QString>

#include <array>
#include <optional>

enum class CheckSource { online, community, both };

inline constexpr std::array<CheckSource, 3> kCheckSources{CheckSource::online, CheckSource::community,
                                                          CheckSource::both};

// "online", "community" or "both".
QString nameOf(CheckSource source);
// "CheckSource." and the member, for diagnostics.
QString diagnosticName(CheckSource source);
// None for any text that names no source.
std::optional<CheckSource> checkSourceNamed(const QString& name);
// The key's words: "Check online", "Check community", "Check both".
QString labelOf(CheckSource source);
// The one-line description in the list of sources.
QString descriptionOf(CheckSource source);
// The short name on the default chips: "Online", "Community", "Both".
QString shortLabelOf(CheckSource source);
// The icon of the key: a group for the community, a globe otherwise.
QString iconOf(CheckSource source);
