/*
 * Strips a code's leading zeros, then pads the rest back to fixed widths, skipping repeats.
 */
#include "keelson/format/barcode_forms.h"

QStringList barcodeForms(const QString& code) {
  qsizetype zeros = 0;
  while (zeros < code.size() && code.at(zeros) == QLatin1Char('0')) ++zeros;
  const QString stripped = code.mid(zeros);
  if (stripped.isEmpty()) return {code};
  QStringList forms{code};
  auto add = [&forms](const QString& form) {
    if (!forms.contains(form)) forms << form;
  };
  add(stripped);
  for (int width : {8, 12, 13, 14}) {
    // "012345" gives itself, "12345", "00012345" and the three wider paddings; a longer code skips
    // the widths it exceeds.
    if (stripped.size() <= width) add(stripped.rightJustified(width, QLatin1Char('0')));
  }
  return forms;
}
