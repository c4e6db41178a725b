// Printable lines as they read on paper, for golden files: each line placed
// as the printer places it within the columns of its size, framed so trailing
// spaces and widths show, with S, N or L for the size and * for bold in front;
// and the comparison with a golden file (TILL_UPDATE_GOLDEN=1 writes it anew
// after a deliberate change).
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <algorithm>

#include "keelson/receipt/receipt_line.h"

inline QString paperText(const QList<ReceiptLine>& lines, int paperColumns) {
  QString out;
  for (const ReceiptLine& line : lines) {
    const QString size = line.size() == ReceiptSize::small ? "S" : line.size() == ReceiptSize::large ? "L" : "N";
    const int width = columnsFor(line.size(), paperColumns);
    QString text = line.text();
    switch (line.kind()) {
      case ReceiptLineKind::logo:
        text = "[logo " + line.data().value_or(QString()) + "]";
        break;
      case ReceiptLineKind::qr:
        text = "[QR " + line.data().value_or(QString()) + "]";
        break;
      case ReceiptLineKind::barcode:
        text = "[" + labelOf(line.barcodeType().value_or(ReceiptBarcodeType::code128)) + " " +
               line.data().value_or(QString()) + "]";
        break;
      case ReceiptLineKind::text:
        break;
    }
    const qsizetype gap = std::max<qsizetype>(0, width - text.size());
    if (line.align() == ReceiptAlign::center) text = QString(gap / 2, u' ') + text;
    if (line.align() == ReceiptAlign::right) text = QString(gap, u' ') + text;
    out += size + (line.bold() ? "*" : " ") + " |" + text.leftJustified(width) + "|\n";
  }
  return out;
}

// True when `actual` equals the golden file at `path` (or the file was written anew).
[[nodiscard]] inline bool matchesGolden(const QString& path, const QString& actual) {
  QFile file(path);
  if (qEnvironmentVariableIsSet("TILL_UPDATE_GOLDEN")) {
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(actual.toUtf8()) >= 0;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning("no golden file %s", qPrintable(path));
    return false;
  }
  const QString expected = QString::fromUtf8(file.readAll());
  if (expected != actual) {
    qWarning("%s differs; it should read:\n%s", qPrintable(path), qPrintable(actual));
    return false;
  }
  return true;
}
