// PLUs: the short numbers staff key for loose goods and that scale labels
// carry. Every spelling of one number (42, 042, 000042) is the same PLU.
#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <optional>

// A product that holds a PLU.
struct PluHolder {
  QString id{};
  QString name{};
  QString pluCode{};
  bool isKit = false;

  bool operator==(const PluHolder&) const = default;
};

// A PLU-shaped code: 1 to 6 ASCII digits, the texts isValid accepts.
const QRegularExpression& pluCodePattern();

struct PluRules {
  static constexpr std::int64_t highest = 999'999;

  // 1 to 6 ASCII digits and nothing else.
  static bool isValid(const QString& code);
  static std::optional<std::int64_t> numberOf(const QString& code);
  // The PLU as 6 digits with leading zeros; six zeros for a text that is no PLU.
  static QString show(const QString& code);
  // Every spelling to look for, the given one first; empty for no PLU or all zeros.
  static QList<QString> writtenAs(const QString& code);
  // The first holder (other than exceptId) whose PLU has the same number.
  static std::optional<PluHolder> clash(const QString& code, const QList<PluHolder>& holders,
                                        const std::optional<QString>& exceptId = std::nullopt);
  // The next free PLU as plain digits, or none when every number is taken.
  static std::optional<QString> next(const QList<QString>& codesInUse);
};
