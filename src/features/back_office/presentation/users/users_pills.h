// The pill kinds of the Users pages by the names the back office's pill
// control takes.
#pragma once

#include <QString>

#include "features/back_office/domain/bo_paging.h"

[[nodiscard]] inline QString usersPillName(BoPillKind kind) {
  switch (kind) {
    case BoPillKind::green:
      return QStringLiteral("green");
    case BoPillKind::amber:
      return QStringLiteral("amber");
    case BoPillKind::blue:
      return QStringLiteral("blue");
    case BoPillKind::purple:
      return QStringLiteral("purple");
    case BoPillKind::plain:
      break;
  }
  return QStringLiteral("plain");
}
