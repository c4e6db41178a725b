/*
 * Builds a print job by appending command bytes and encoded text to one buffer, which the caller
 * takes at the end. Commands work on the printer's current state, so order matters: init comes
 * first because it resets that state, and alignment or size is set before the text it applies to.
 * Symbols are checked by symbolProblem before their first byte is written, so a refused one leaves
 * the buffer as it was.
 */
#include "core/hardware/printer/escpos_builder.h"

namespace {

// Windows-1252's 80–9F, by code point; 0 marks the five unused places.
constexpr char16_t kHighRange[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// ASCII and A0–FF map to themselves; the rest is looked up by position, so "™" (0x2122), at index
// 25, becomes 0x99. Code points 80–9F are controls in Unicode and end as "?".
char cp1252Byte(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return char(codePoint);
  if (codePoint > 0xFF && codePoint <= 0xFFFF) {
    for (int i = 0; i < 32; ++i) {
      if (kHighRange[i] != 0 && kHighRange[i] == codePoint) return char(0x80 + i);
    }
  }
  return '?';
}

bool isAscii(const QString& data) {
  for (const QChar c : data) {
    if (c.unicode() > 0x7F) return false;
  }
  return true;
}

// Code set B holds 20–7F; "{" is the printer's own
// escape for code sets, so a literal one is sent twice.
QByteArray code128Bytes(const QString& data) {
  QByteArray bytes;
  bytes.reserve(data.size());
  for (const QChar c : data) {
    if (c == QLatin1Char('{')) bytes.append('{');
    bytes.append(char(c.unicode()));
  }
  return bytes;
}

}  // namespace

QByteArray cp1252(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // Both halves of a pair are consumed for a single "?". A lone surrogate falls through to
    // cp1252Byte, which finds no match and also gives "?".
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ++i;
      bytes.append('?');
      continue;
    }
    bytes.append(cp1252Byte(c.unicode()));
  }
  return bytes;
}

std::optional<QString> symbolProblem(EscPosSymbol symbol, const QString& data) {
  if (data.isEmpty()) return QStringLiteral("no data");
  if (symbol == EscPosSymbol::qr) {
    // The limit counts UTF-8 bytes, not characters: "é" takes two of them.
    if (data.toUtf8().size() > kMaxQrBytes) {
      return QStringLiteral("more than %1 bytes").arg(kMaxQrBytes);
    }
    return std::nullopt;
  }
  if (!isAscii(data)) return QStringLiteral("a character outside 7-bit ASCII");
  if (symbol == EscPosSymbol::code39) {
    if (data.size() > kMaxCode39Bytes) return QStringLiteral("more than %1 characters").arg(kMaxCode39Bytes);
    return std::nullopt;
  }
  for (const QChar c : data) {
    if (c.unicode() < 0x20) return QStringLiteral("a control character");
  }
  // Measured after braces are doubled, as that is what the length byte must cover: 127 braces make
  // 254 bytes and are refused.
  if (code128Bytes(data).size() > kMaxCode128Bytes) {
    return QStringLiteral("more than %1 characters").arg(kMaxCode128Bytes);
  }
  return std::nullopt;
}

void EscPosBuilder::init() {
  // The reset must come before the code page and the font, or it would undo them. The page chosen
  // has to match what cp1252 produces.
  raw("\x1B\x40\x1B\x74\x10");
  if (_profile.smallFont) raw("\x1B\x4D\x01");
}

void EscPosBuilder::align(int n) {
  raw("\x1B\x61");
  byte(n);
}

void EscPosBuilder::bold(bool on) {
  raw("\x1B\x45");
  byte(on ? 1 : 0);
}

void EscPosBuilder::size(EscPosSize size) {
  raw("\x1D\x21");
  // Width goes in the high four bits and height in the low four, each less one: width 2 and height
  // 3 give 0x12.
  byte((size.width - 1) * 16 + (size.height - 1));
}

void EscPosBuilder::feed() { raw("\x1B\x64\x04"); }

void EscPosBuilder::cut() {
  feed();
  // The explicit length keeps the final zero byte; a view made from a bare literal stops at the
  // first zero. The same holds for the other commands here that contain zeros.
  raw(QByteArrayView("\x1D\x56\x42\x00", 4));
}

void EscPosBuilder::line(const QString& text) {
  this->text(text);
  byte(0x0A);
}

void EscPosBuilder::kickDrawer() { raw(QByteArrayView("\x1B\x70\x00\x19\xFA", 5)); }

bool EscPosBuilder::qr(const QString& data) {
  if (symbolProblem(EscPosSymbol::qr, data)) return false;
  const QByteArray utf8 = data.toUtf8();
  // The length also counts the three bytes sent between it and the data. For 300 bytes it is 303
  // (0x012F), sent low byte first as 2F 01.
  const int stored = int(utf8.size()) + 3;
  raw(QByteArrayView("\x1D\x28\x6B\x04\x00\x31\x41\x32\x00", 9));
  raw(QByteArrayView("\x1D\x28\x6B\x03\x00\x31\x43\x06", 8));
  raw(QByteArrayView("\x1D\x28\x6B\x03\x00\x31\x45\x31", 8));
  raw("\x1D\x28\x6B");
  byte(stored);
  byte(stored >> 8);
  raw("\x31\x50\x30");
  raw(utf8);
  raw(QByteArrayView("\x1D\x28\x6B\x03\x00\x31\x51\x30", 8));
  return true;
}

void EscPosBuilder::barcodeHead(const EscPosBarcodeOptions& options) {
  raw("\x1D\x68");
  byte(options.height);
  raw("\x1D\x77\x02\x1D\x48");
  byte(options.hri ? 2 : 0);
}

bool EscPosBuilder::code39(const QString& data, const EscPosBarcodeOptions& options) {
  if (symbolProblem(EscPosSymbol::code39, data)) return false;
  // Code 39 has no lower-case letters, so they are raised here. The check above allowed only
  // ASCII, so the length stays the same.
  const QByteArray ascii = data.toUpper().toLatin1();
  barcodeHead(options);
  raw("\x1D\x6B\x45");
  byte(int(ascii.size()));
  raw(ascii);
  return true;
}

bool EscPosBuilder::code128(const QString& data, const EscPosBarcodeOptions& options) {
  if (symbolProblem(EscPosSymbol::code128, data)) return false;
  const QByteArray ascii = code128Bytes(data);
  barcodeHead(options);
  raw("\x1D\x6B\x49");
  // The two extra bytes are the "{B" that selects the code set. The longest data allowed, 253
  // bytes, therefore gives 255, the most one byte can hold.
  byte(int(ascii.size()) + 2);
  raw("\x7B\x42");
  raw(ascii);
  return true;
}

QByteArray drawerKickBytes(const PrinterProfile& profile) {
  EscPosBuilder builder(profile);
  builder.kickDrawer();
  return builder.bytes();
}
