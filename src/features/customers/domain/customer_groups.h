// Customer groups: the plain group texts that shop customers, loyalty members
// and staff buyers share, and the badges shown beside them.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

// Badges in the order they are shown; stored by member name.
enum class PrkBadge { colleague, vip, gold, silver, member };

QString toText(PrkBadge badge);
std::optional<PrkBadge> prkBadgeFromText(const QString& name);
// The text of the badge tag: "COLLEAGUE", "VIP", "GOLD", "SILVER", "MEMBER".
QString badgeLabel(PrkBadge badge);

// The group texts of a stored value: a JSON list's text items, or a text
// holding such a list. Anything else, and text that is not JSON, gives none.
QList<QString> prkGroupsOf(const nlohmann::ordered_json& stored);
QList<QString> prkGroupsOf(const std::optional<QString>& storedText);
// The groups a shop customer can hold ("vip", "colleague"), in that order.
QList<QString> shopCustomerGroups(const QList<QString>& groups);
// colleague, then vip; member alone when the list holds neither.
QList<PrkBadge> customerTypeBadges(const QList<QString>& groups);
// "colleague", else "vip", else "member".
QString highestCustomerGroup(const QList<QString>& groups);
