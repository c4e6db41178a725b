// The product's name where the till puts it in front of the files it saves.
#pragma once

#include <QString>

struct Brand {
  static QString productName() { return QStringLiteral("Vantrel"); }
  // "Receipt 12.pdf" becomes "Vantrel Receipt 12.pdf"; a name that already
  // starts with the product's name and a space is left as it is (trimmed).
  static QString fileName(const QString& name);
};
