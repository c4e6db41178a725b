// The ESC/POS commands the till sends to a receipt printer, appended one after
// another to one growing byte buffer, and the text encoder they share. The code
// page, drawer pulse and cut feed are the same for every printer the till
// knows; only the profile's small-font flag changes what is written.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

#include "core/hardware/printer/printer_profile.h"

// Text as Windows-1252 bytes, one per character; what the printer cannot show
// becomes "?" (a character outside the Basic Multilingual Plane is one "?").
[[nodiscard]] QByteArray cp1252(const QString& text);

enum class EscPosSymbol { qr, code39, code128 };

// Bytes the printer's length fields can describe: a QR symbol holds at most
// 2331 bytes at error correction level M; a barcode's count is one byte, and
// Code 128 spends two of it on the code set.
inline constexpr int kMaxQrBytes = 2331;
inline constexpr int kMaxCode39Bytes = 255;
inline constexpr int kMaxCode128Bytes = 253;

// Why the data cannot be printed as that symbol without breaking the stream
// (no data, a character outside 7-bit ASCII, too long), or none when it can.
[[nodiscard]] std::optional<QString> symbolProblem(EscPosSymbol symbol, const QString& data);

struct EscPosSize {
  int width = 1;
  int height = 1;
};

struct EscPosBarcodeOptions {
  int height = 80;
  // The human-readable characters under the bars.
  bool hri = true;
};

class EscPosBuilder {
 public:
  explicit EscPosBuilder(PrinterProfile profile) : _profile(std::move(profile)) {}

  void init();
  // 0 left, 1 centre, 2 right.
  void align(int n);
  void bold(bool on);
  void size(EscPosSize size = {});
  void feed();
  void cut();
  void raw(QByteArrayView bytes) { _bytes.append(bytes); }
  void text(const QString& text) { _bytes.append(cp1252(text)); }
  void line(const QString& text = {});
  void kickDrawer();
  // Each symbol writes nothing and gives false when symbolProblem finds its
  // data unsafe, so a bad symbol never corrupts the rest of the stream.
  bool qr(const QString& data);
  bool code39(const QString& data, const EscPosBarcodeOptions& options = {});
  bool code128(const QString& data, const EscPosBarcodeOptions& options = {});

  // Drops what was written after the first `size` bytes.
  void truncate(qsizetype size) { _bytes.truncate(size); }

  [[nodiscard]] const QByteArray& bytes() const { return _bytes; }
  [[nodiscard]] const PrinterProfile& profile() const { return _profile; }

 private:
  void barcodeHead(const EscPosBarcodeOptions& options);
  void byte(int value) { _bytes.append(char(value & 0xFF)); }

  PrinterProfile _profile;
  QByteArray _bytes;
};

// The five bytes that pulse the drawer wired to the printer: no init, no cut.
[[nodiscard]] QByteArray drawerKickBytes(const PrinterProfile& profile);
