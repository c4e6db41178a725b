/*
 * Reads group texts out of stored JSON and turns them into badges and a single highest group. The
 * two readers work as a pair: a JSON value holding a text goes to the text reader, which decodes
 * it and hands a list back. Badge names and labels come from one table, searched in both
 * directions.
 */
#include "features/customers/domain/customer_groups.h"

#include <array>

namespace {
struct BadgeFacts {
  PrkBadge badge;
  const char* name;
  const char* label;
};

constexpr std::array<BadgeFacts, 5> kBadges{{
    {PrkBadge::colleague, "colleague", "COLLEAGUE"},
    {PrkBadge::vip, "vip", "VIP"},
    {PrkBadge::gold, "gold", "GOLD"},
    {PrkBadge::silver, "silver", "SILVER"},
    {PrkBadge::member, "member", "MEMBER"},
}};

const BadgeFacts& factsOf(PrkBadge badge) {
  for (const auto& facts : kBadges)
    if (facts.badge == badge) return facts;
  // Reached only for a value outside the table, which is why member has to stay the last row.
  return kBadges.back();
}
}  // namespace

QString toText(PrkBadge badge) { return QString::fromLatin1(factsOf(badge).name); }

std::optional<PrkBadge> prkBadgeFromText(const QString& name) {
  for (const auto& facts : kBadges)
    if (name == QLatin1String(facts.name)) return facts.badge;
  return std::nullopt;
}

QString badgeLabel(PrkBadge badge) { return QString::fromLatin1(factsOf(badge).label); }

QList<QString> prkGroupsOf(const nlohmann::ordered_json& stored) {
  if (stored.is_string()) return prkGroupsOf(QString::fromStdString(stored.get<std::string>()));
  QList<QString> groups;
  if (!stored.is_array()) return groups;
  for (const auto& item : stored)
    if (item.is_string()) groups << QString::fromStdString(item.get<std::string>());
  return groups;
}

QList<QString> prkGroupsOf(const std::optional<QString>& storedText) {
  if (!storedText || storedText->isEmpty()) return {};
  // With exceptions switched off, malformed text comes back as a discarded value and ends as an
  // empty list.
  const auto decoded = nlohmann::ordered_json::parse(storedText->toStdString(), nullptr, false);
  // A text that decodes to another text is not a list of groups.
  if (decoded.is_discarded() || !decoded.is_array()) return {};
  return prkGroupsOf(decoded);
}

// Walks the allowed groups rather than the input, which sorts and removes repeats in one go: gold,
// colleague, vip, vip gives vip, colleague.
QList<QString> shopCustomerGroups(const QList<QString>& groups) {
  QList<QString> kept;
  for (const auto& group : {QStringLiteral("vip"), QStringLiteral("colleague")})
    if (groups.contains(group)) kept << group;
  return kept;
}

// Colleague leads here although shopCustomerGroups puts vip first; the order of the given list has
// no effect.
QList<PrkBadge> customerTypeBadges(const QList<QString>& groups) {
  QList<PrkBadge> badges;
  if (groups.contains(u"colleague")) badges << PrkBadge::colleague;
  if (groups.contains(u"vip")) badges << PrkBadge::vip;
  if (badges.isEmpty()) badges << PrkBadge::member;
  return badges;
}

QString highestCustomerGroup(const QList<QString>& groups) {
  if (groups.contains(u"colleague")) return QStringLiteral("colleague");
  if (groups.contains(u"vip")) return QStringLiteral("vip");
  return QStringLiteral("member");
}
