// The quick keys of a layout: one key (a product, a department or category,
// the cashback key, a paid in or paid out, or a blank gap) and the named pages
// that hold them.
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

#include "keelson/json_fields.h"
#include "keelson/pos_template/key_tint.h"
#include "keelson/pos_template/till_action.h"

// Stored by member name.
enum class QuickKeyKind { product, department, category, cashback, action, blank };
QString toText(QuickKeyKind kind);
std::optional<QuickKeyKind> quickKeyKindFromText(const QString& name);

inline constexpr int kMaxQuickKeysPerPage = 200;
inline constexpr int kMaxQuickKeyPages = 12;

struct QuickKey {
  QuickKeyKind kind = QuickKeyKind::product;
  // A product, department or category id, "cashback", "blank", or the stored id of the action.
  QString refId{};
  std::optional<QString> reasonKey{};  // action keys only: the paid-in or paid-out reason recorded
  std::optional<QString> label{};      // 1 to 24 characters
  std::optional<KeyTint> tint{};
  std::optional<QString> colour{};  // "#" and six upper-case hexadecimal digits

  bool operator==(const QuickKey&) const = default;

  static QuickKey blank() { return {QuickKeyKind::blank, QStringLiteral("blank")}; }
  static QuickKey cashback() { return {QuickKeyKind::cashback, QStringLiteral("cashback")}; }
  [[nodiscard]] bool isBlank() const { return kind == QuickKeyKind::blank; }
  // Paid in or paid out for an action key that runs one; none for every other
  // key, since no other action can sit on a quick key.
  [[nodiscard]] std::optional<TillAction> action() const;

  // A product key is written by its product id alone.
  [[nodiscard]] OrderedJson toJson() const;
  // None for an element that is no usable key: not an object, without an id,
  // or an action key for another action than paid in or paid out.
  static std::optional<QuickKey> fromJson(const OrderedJson& value);
};

struct QuickKeyPage {
  QString name{};          // 1 to 24 characters
  QList<QuickKey> keys{};  // at most 200, never ending in a blank key

  bool operator==(const QuickKeyPage&) const = default;

  // The keys without the run of blank keys at their end.
  static QList<QuickKey> withoutTrailingBlanks(QList<QuickKey> keys);

  [[nodiscard]] OrderedJson toJson() const;
  // None for an element that is not an object or has no name.
  static std::optional<QuickKeyPage> fromJson(const OrderedJson& value);
};

size_t qHash(const QuickKey& key, size_t seed = 0) noexcept;
size_t qHash(const QuickKeyPage& page, size_t seed = 0) noexcept;
