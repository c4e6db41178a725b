// The face of an orvik key: the body (fill, edge, corners, shadows) and the
// ink of each of the 13 kinds in each look, or of explicit key colours, and
// the kind and colours a product key takes from its tints and department.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QString>

#include <optional>
#include <utility>

#include "keelson/pos_template/layout_item.h"
#include "keelson/theme/key_colours.h"
#include "keelson/theme/orvik_style.h"

// The face a key wears when it is given no colours of its own.
enum class OrvikKeyKind { top, blue, red, green, olive, dept, stripe, yellow, orange, note, cash, card, voucher };

// "OrvikKeyKind.top", ...
[[nodiscard]] QString toString(OrvikKeyKind kind);
[[nodiscard]] std::optional<OrvikKeyKind> orvikKeyKindFromString(const QString& text);
// The member alone ("top"), as QML names kinds.
[[nodiscard]] QString orvikKeyKindName(OrvikKeyKind kind);
[[nodiscard]] std::optional<OrvikKeyKind> orvikKeyKindNamed(const QString& name);

struct OrvikKeyFace {
  Q_GADGET
  QML_VALUE_TYPE(orvikKeyFace)
  Q_PROPERTY(OrvikBox body MEMBER body CONSTANT)
  Q_PROPERTY(QColor ink MEMBER ink CONSTANT)
  Q_PROPERTY(bool wordsShadowed READ wordsShadowed CONSTANT)
  Q_PROPERTY(OrvikShadow wordsShadow READ wordsShadow CONSTANT)

 public:
  OrvikBox body;
  QColor ink;
  // Classic coloured keys carry a soft shadow under their words.
  std::optional<OrvikShadow> textShadow;

  [[nodiscard]] bool wordsShadowed() const { return textShadow.has_value(); }
  [[nodiscard]] OrvikShadow wordsShadow() const { return textShadow.value_or(OrvikShadow{}); }
  bool operator==(const OrvikKeyFace&) const = default;
};

// The face of a key of `kind` in `style`; explicit `colours` replace the
// kind's. An olive key that is not lit has faded ink outside the modern look.
[[nodiscard]] OrvikKeyFace orvikKeyFace(const OrvikStyle& style, OrvikKeyKind kind,
                                        const std::optional<KeyColours>& colours, bool lit);

// The tint the orvik layouts' fixed arrangement gives the item of this id.
[[nodiscard]] std::optional<KeyTint> orvikArrangementTint(const QString& itemId);

// The kind a tint gives a product key.
[[nodiscard]] OrvikKeyKind orvikTintKind(std::optional<KeyTint> tint);

// A product key's colours and kind, from (in this order) a tint set on the
// key itself, the product's button tint, the department's colour, and the
// arrangement's default for that place.
[[nodiscard]] std::pair<std::optional<KeyColours>, OrvikKeyKind> orvikProductLook(
    const LayoutItem& item, std::optional<QColor> departmentColour, std::optional<KeyTint> buttonTint);
