#include "keelson/pos_template/layout_item.h"

double textSizeScale(TextSize size) {
  switch (size) {
    case TextSize::small:
      return 0.9;
    case TextSize::normal:
      return 1.0;
    case TextSize::large:
      return 1.15;
    case TextSize::xl:
      return 1.3;
  }
  return 1.0;
}
