// The whole ESC/POS stream of one receipt, slip or report from its printable
// lines: built in one pass into one buffer and handed to the transport in one
// piece. A receipt laid out for fewer columns than the printer has is centred
// by an indent on its left-aligned lines.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include "core/hardware/printer/printer_profile.h"
#include "core/hardware/printer/raster.h"
#include "keelson/receipt/receipt_line.h"

// Tallest logo the printer's raster command takes.
inline constexpr int kMaxRasterHeight = 2303;

// The most one receipt, slip or report sends to the printer: some 1,400 lines
// of text under a full-width logo, four metres of paper, where the longest
// sale prints a few hundred lines. A design that makes more (a damaged one, or
// one from the cloud with thousands of parts) would hold the printer for
// minutes and empty the roll.
inline constexpr qsizetype kMaxReceiptBytes = 64 * 1024;

// The words that end a receipt cut short, on the paper itself; they fit the
// 32 columns of the narrowest paper.
inline const QString kReceiptCutWords = QStringLiteral("The rest was too long to print");

// One receipt's stream, and how many of its lines did not fit in it.
struct ReceiptStream {
  QByteArray bytes;
  qsizetype linesLeftOut = 0;
};

// Fails with std::invalid_argument, producing nothing, when a QR or barcode
// line has no data. A symbol whose data would break the stream (a character
// outside 7-bit ASCII, more than the length field holds) and a logo raster
// that does not fit the paper are left out and reported; the rest prints. A
// logo with no raster yet is left out silently. The lines that would take the
// stream past kMaxReceiptBytes are left out and reported, and the paper says
// the rest was too long to print.
[[nodiscard]] ReceiptStream receiptStream(const QList<ReceiptLine>& lines, const PrinterProfile& profile,
                                          const QHash<QString, Raster>& logos);
// The bytes of receiptStream.
[[nodiscard]] QByteArray receiptBytes(const QList<ReceiptLine>& lines, const PrinterProfile& profile,
                                      const QHash<QString, Raster>& logos);
