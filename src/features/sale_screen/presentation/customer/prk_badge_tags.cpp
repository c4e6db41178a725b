/*
 * Picks a tag's words, fill and ink; the scheme's form returns before the switch, so there the
 * badge changes only the words.
 */
#include "features/sale_screen/presentation/customer/prk_badge_tags.h"

BadgeTagLook badgeTagLook(PrkBadge badge, bool scheme) {
  if (scheme) return {QStringLiteral("PRK · ") + badgeLabel(badge), QColor(0xFD, 0xD7, 0x34), QColor(0x5F, 0x50, 0x00)};
  // Stays an invalid colour when no case matches, so a new badge needs its own case.
  QColor fill;
  switch (badge) {
    case PrkBadge::colleague:
      fill = QColor(0xBF, 0xDD, 0xF7);
      break;
    case PrkBadge::vip:
      fill = QColor(0xDC, 0xCF, 0xF5);
      break;
    case PrkBadge::gold:
      fill = QColor(0xF2, 0xC2, 0x30);
      break;
    case PrkBadge::silver:
      fill = QColor(0xC8, 0xCD, 0xD3);
      break;
    case PrkBadge::member:
      fill = QColor(0xCF, 0xE9, 0xD8);
      break;
  }
  return {badgeLabel(badge), fill, QColor(0x0A, 0x0A, 0x0A)};
}
