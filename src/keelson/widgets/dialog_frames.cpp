/*
 * Holds the layout rules of a dialog frame as plain functions, which DialogFrames offers to QML.
 * Its placement() only converts QML's loose values, a map and a 0 for no fixed height, into the
 * types dialogPlacement() takes.
 */
#include "keelson/widgets/dialog_frames.h"

#include <algorithm>

namespace {
constexpr double kDefaultTitleSize = 24;
constexpr double kContentPadding = 24;
}  // namespace

bool dialogActionsShown(bool showClose, bool hasAction) { return showClose || hasAction; }

PosTextStyle dialogTitleStyle(double titleSize) {
  const PosTextStyle title = PosText::h2();
  return titleSize == kDefaultTitleSize ? title : title.withSize(titleSize);
}

double dialogContentBottomPadding(bool actionsShown) { return actionsShown ? 0 : kContentPadding; }

QRectF dialogPlacement(QSizeF area, double contentHeight, double maxWidth, std::optional<double> fixedHeight,
                       QMarginsF inset, double keyboardHeight) {
  const double roomWidth = std::max(0.0, area.width() - inset.left() - inset.right());
  const double roomHeight = std::max(0.0, area.height() - inset.top() - inset.bottom() - std::max(0.0, keyboardHeight));
  const double width = std::min(maxWidth, roomWidth);
  const double height = std::min(fixedHeight.value_or(contentHeight), roomHeight);
  // In a 1000 by 800 area with insets of 24, a keyboard of 300, maxWidth 500 and content 600 high,
  // the room is 952 by 452. The dialog becomes 500 by 452 at x 250, y 24.
  return {inset.left() + (roomWidth - width) / 2, inset.top() + (roomHeight - height) / 2, width, height};
}

QRectF DialogFrames::placement(double areaWidth, double areaHeight, double contentHeight, double maxWidth,
                               double fixedHeight, const QVariantMap& inset, double keyboardHeight) const {
  // An edge missing from the map counts as 24, so callers need to name only those that differ.
  const auto edge = [&inset](const char* name) { return inset.value(QLatin1String(name), 24).toDouble(); };
  return dialogPlacement(QSizeF(areaWidth, areaHeight), contentHeight, maxWidth,
                         fixedHeight > 0 ? std::optional(fixedHeight) : std::nullopt,
                         QMarginsF(edge("left"), edge("top"), edge("right"), edge("bottom")), keyboardHeight);
}
