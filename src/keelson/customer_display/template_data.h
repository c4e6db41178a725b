// The words and figures a promotion slide's template shows, worked out from
// the promotion when the display data are read and carried with the slide.
// All amounts are whole pence; all texts are plain text.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/json_fields.h"

// One group of a meal deal: its name and the name and picture of its first product.
struct TemplateGroup {
  QString name;
  QString product;
  std::optional<QString> picture;

  bool operator==(const TemplateGroup&) const = default;
};

struct TemplateData {
  // The deal's name line: the product, or the deal in words when no product applies.
  QString name;
  // The whole deal in one line; travels with the slide but is not drawn.
  QString title;
  // The small words over the big figure.
  QString kicker;
  // The big figure: a price or a short wording; may hold a line break.
  QString big;
  // What the items are worth without the deal.
  std::optional<std::int64_t> wasPence;
  std::optional<std::int64_t> savePence;
  // Picture addresses of the deal's items (an item may have none).
  QList<std::optional<QString>> pictures;
  QList<TemplateGroup> groups;
  std::optional<std::int64_t> memberPence;
  std::optional<std::int64_t> normalPence;
  // The closing words that say when the deal ends.
  std::optional<QString> ends;
  // The message template's headline and the line under it.
  std::optional<QString> headline;
  std::optional<QString> line;
  // Product names the slide lists, and short labels set over them by position.
  QList<QString> items;
  QList<QString> tags;
  // The sign set between listed names.
  std::optional<QString> joiner;
  // The words over the list.
  std::optional<QString> pick;
  // The word before the worth amount ("Was" or "Worth").
  QString worthLabel = QStringLiteral("Was");

  bool operator==(const TemplateData&) const = default;

  // All eighteen keys in field order, nulls included.
  [[nodiscard]] OrderedJson toJson() const;
  // Missing or null keys take the defaults above; a value of the wrong type
  // (an amount that is not whole, an item that is not text) throws JsonTypeError.
  static TemplateData fromJson(const OrderedJson& json);
};
