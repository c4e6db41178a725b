/*
 * Carries a loyalty member through a sale: tier texts and labels, equality and hashing, badges,
 * the JSON of a held sale, and the shape of the scanned code. Tier names come from one table used
 * for both writing and reading. Loading is lenient about what is missing or unknown, falling back
 * to an ordinary member with prices off. Equality and hashing share one view of the groups so that
 * they cannot disagree.
 */
#include "features/customers/domain/prk_member.h"

#include <QStringList>

#include <array>

#include "keelson/copy_with.h"
#include "keelson/format/shop_time.h"

namespace {
struct TierFacts {
  PrkTier tier;
  const char* text;
  const char* badge;
  const char* price;
};

constexpr std::array<TierFacts, 3> kTiers{{
    {PrkTier::member, "member", "MEMBER", "Member price"},
    {PrkTier::silver, "silver", "SILVER", "Silver price"},
    {PrkTier::gold, "gold", "GOLD", "Gold price"},
}};

const TierFacts& factsOf(PrkTier tier) {
  for (const auto& facts : kTiers)
    if (facts.tier == tier) return facts;
  // The fallback for a value outside the table, so member has to stay the first row.
  return kTiers.front();
}

// Order counts, but the split does not: a single "a,b" equals "a" and "b". Both operator== and
// qHash must use this, or equal members could hash differently.
QString joinedGroups(const QList<QString>& groups) { return QStringList(groups).join(u','); }
}  // namespace

QString toText(PrkTier tier) { return QString::fromLatin1(factsOf(tier).text); }

PrkTier prkTierOf(const std::optional<QString>& text) {
  if (text)
    for (const auto& facts : kTiers)
      if (*text == QLatin1String(facts.text)) return facts.tier;
  return PrkTier::member;
}

QString badgeLabel(PrkTier tier) { return QString::fromLatin1(factsOf(tier).badge); }

QString priceLabel(PrkTier tier) { return QString::fromLatin1(factsOf(tier).price); }

bool PrkMember::operator==(const PrkMember& other) const {
  return nickname == other.nickname && tier == other.tier && joinedGroups(groups) == joinedGroups(other.groups) &&
         balance == other.balance && memberRef == other.memberRef && code == other.code &&
         scannedAt == other.scannedAt && pricesOn == other.pricesOn;
}

// Covers the same fields as operator==; a field added to one belongs in the other. The has_value
// flags keep an absent text apart from an empty one, which value_or alone would merge.
size_t qHash(const PrkMember& member, size_t seed) noexcept {
  const qint64 scanned = member.scannedAt ? member.scannedAt->time_since_epoch().count() : -1;
  return qHashMulti(seed, member.nickname, static_cast<int>(member.tier), joinedGroups(member.groups),
                    qint64(member.balance), member.memberRef.value_or(QString()), member.memberRef.has_value(),
                    member.code.value_or(QString()), member.code.has_value(), scanned, member.pricesOn);
}

PrkMember PrkMember::copyWith(const Changes& changes) const {
  PrkMember copy = *this;
  takeChange(copy.nickname, changes.nickname);
  takeChange(copy.tier, changes.tier);
  takeChange(copy.groups, changes.groups);
  takeChange(copy.balance, changes.balance);
  // The changes carry no clear flag for this field, so it can be replaced but not emptied.
  takeChange(copy.memberRef, changes.memberRef, false);
  takeChange(copy.pricesOn, changes.pricesOn);
  return copy;
}

QList<PrkBadge> PrkMember::badges() const {
  QList<PrkBadge> shown;
  if (groups.contains(u"colleague")) shown << PrkBadge::colleague;
  if (groups.contains(u"vip")) shown << PrkBadge::vip;
  if (tier == PrkTier::gold) shown << PrkBadge::gold;
  if (tier == PrkTier::silver) shown << PrkBadge::silver;
  // A member-tier customer in the vip group therefore shows VIP alone.
  if (shown.isEmpty()) shown << PrkBadge::member;
  return shown;
}

OrderedJson PrkMember::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["nickname"] = jsonText(nickname);
  json["tier"] = jsonText(toText(tier));
  json["groups"] = OrderedJson::array();
  for (const auto& group : groups) json["groups"].push_back(jsonText(group));
  json["balance"] = balance;
  putIfSet(json, "memberRef", memberRef);
  putIfSet(json, "code", code);
  // Without a scan the key is left out rather than written as null.
  if (scannedAt) json["scannedAt"] = jsonText(isoNow(*scannedAt));
  json["pricesOn"] = pricesOn;
  return json;
}

PrkMember PrkMember::fromJson(const OrderedJson& json) {
  if (!json.is_object()) throw JsonTypeError("a loyalty member should be an object");
  PrkMember member;
  member.nickname = optionalText(json, "nickname").value_or(QStringLiteral("Customer"));
  member.tier = prkTierOf(optionalText(json, "tier"));
  // Unlike a shop customer's, these groups are not narrowed: other texts, repeats and their order
  // all stay.
  if (const auto* groups = fieldOf(json, "groups")) member.groups = prkGroupsOf(*groups);
  member.balance = optionalWhole(json, "balance").value_or(0);
  member.memberRef = optionalText(json, "memberRef");
  member.code = optionalText(json, "code");
  if (const auto scanned = optionalText(json, "scannedAt")) member.scannedAt = parseIso(*scanned);
  const auto* pricesOn = fieldOf(json, "pricesOn");
  // The type test comes first because get would throw on a non-boolean; a stored 1 or "true" reads
  // as false.
  member.pricesOn = pricesOn && pricesOn->is_boolean() && pricesOn->get<bool>();
  return member;
}

// Looser than prkUserIdOfCode: a text with a leading blank, or with too few parts, passes here yet
// yields no user id there.
bool looksLikePrkCode(const QString& text) { return text.trimmed().startsWith(u"PRK1."); }

std::optional<QString> prkUserIdOfCode(const QString& text) {
  const QStringList parts = text.split(u'.');
  // The count is checked before parts are read. Split keeps empty parts, so "PRK1.u7..b" has four
  // and is refused by the loop, while "PRK1.u7.a.b" gives "u7".
  if (parts.size() != 4 || parts[0] != u"PRK1") return std::nullopt;
  for (const auto& part : parts)
    if (part.isEmpty()) return std::nullopt;
  return parts[1];
}
