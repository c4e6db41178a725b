// A member of the shop's loyalty scheme on a sale: tier, groups and balance as
// the scheme reports them, the QR code that put them on the sale, and whether
// their groups count for prices. Also the member QR code's shape.
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "features/customers/domain/customer_groups.h"
#include "keelson/json_fields.h"
#include "keelson/platform/clock.h"

// Stored and sent as its text in the scheme ("member", "silver", "gold").
enum class PrkTier { member, silver, gold };

QString toText(PrkTier tier);
// The tier with that text; member for none and for any unknown text.
PrkTier prkTierOf(const std::optional<QString>& text);
// "MEMBER", "SILVER", "GOLD".
QString badgeLabel(PrkTier tier);
// "Member price", "Silver price", "Gold price".
QString priceLabel(PrkTier tier);

struct PrkMember {
  QString nickname = QStringLiteral("Customer");
  PrkTier tier = PrkTier::member;
  QList<QString> groups{};
  std::int64_t balance = 0;
  std::optional<QString> memberRef{};
  std::optional<QString> code{};  // none for a member found by search
  std::optional<Instant> scannedAt{};
  bool pricesOn = false;

  // Groups compare by their texts joined with ",", as the scheme sends them.
  bool operator==(const PrkMember& other) const;

  // A copy with the given values; the code and scan time always stay.
  struct Changes {
    std::optional<QString> nickname{};
    std::optional<PrkTier> tier{};
    std::optional<QList<QString>> groups{};
    std::optional<std::int64_t> balance{};
    std::optional<QString> memberRef{};
    std::optional<bool> pricesOn{};
  };
  [[nodiscard]] PrkMember copyWith(const Changes& changes) const;

  // colleague, vip, then gold or silver; member alone when none of these applies.
  [[nodiscard]] QList<PrkBadge> badges() const;

  // The member document of a held sale.
  [[nodiscard]] OrderedJson toJson() const;
  // Throws JsonTypeError when a key holds a value of the wrong type.
  static PrkMember fromJson(const OrderedJson& json);
};

size_t qHash(const PrkMember& member, size_t seed = 0) noexcept;

// The trimmed text starts with "PRK1.": a member code, never a product code.
bool looksLikePrkCode(const QString& text);
// The user id of a member code "PRK1.<user id>.<x>.<y>" (exactly four
// non-empty parts), or none. The text is taken as given, not trimmed.
std::optional<QString> prkUserIdOfCode(const QString& text);
