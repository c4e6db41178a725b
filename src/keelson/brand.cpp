// File names that carry the product's name.
#include "keelson/brand.h"

QString Brand::fileName(const QString& name) {
  const QString trimmed = name.trimmed();
  const QString prefix = productName() + QLatin1Char(' ');
  return trimmed.startsWith(prefix) ? trimmed : prefix + trimmed;
}
