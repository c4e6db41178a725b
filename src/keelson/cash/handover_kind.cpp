/*
 * Maps kinds to stored names and back, with hand-over as the fallback in both directions.
 */
#include "keelson/cash/handover_kind.h"

QString toText(HandoverKind kind) {
  switch (kind) {
    case HandoverKind::x:
      return QStringLiteral("x");
    case HandoverKind::float_:
      return QStringLiteral("float");
    case HandoverKind::handover:
      // Shares the final return, which also covers a value outside the enum.
      break;
  }
  return QStringLiteral("handover");
}

HandoverKind handoverKindFromText(const QString& name) {
  if (name == QLatin1String("x")) return HandoverKind::x;
  if (name == QLatin1String("float")) return HandoverKind::float_;
  return HandoverKind::handover;
}
