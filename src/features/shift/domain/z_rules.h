// Whether this till may run the Z now and, when it may not, why: its own X
// report comes first, or the day is closed from the back office. The rules
// that let the till run the Z are also what every failed or slow look-up
// falls back to, so staff reach the close-till screen rather than a refusal.
#pragma once

#include <QString>

#include <optional>

struct ZRules {
  bool mayRun = true;
  bool xFirst = false;           // this till's own X must come first (the Z screen offers it)
  std::optional<QString> why{};  // words for staff when the Z is closed here

  bool operator==(const ZRules&) const = default;

  // The Z is offered here: it may run, or this till's X leads into it.
  [[nodiscard]] bool offered() const { return mayRun || xFirst; }

  [[nodiscard]] static ZRules xFirstRules() { return ZRules{false, true, std::nullopt}; }
  [[nodiscard]] static ZRules backOffice(const QString& why) { return ZRules{false, false, why}; }
};

// What staff are told when the day can only be closed from the back office.
inline QString closeFromBackOfficeWords() { return QStringLiteral("Close the day from the back office."); }
