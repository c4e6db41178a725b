/*
 * Tells scanned or typed text apart by its shape alone, without looking anything up. classifyScan
 * tries its rules from the most specific to the loosest and the first match wins, so the order of
 * the tests is part of the result. The other functions clean up input: they undo a code sent twice
 * in one burst and pick pasted codes out of an edited box. DoubleScanGuard is the one piece with
 * memory, holding the last code and its time between calls.
 */
#include "features/sale/domain/scan_classification.h"

#include <QRegularExpression>

#include <algorithm>

#include "features/customers/domain/prk_member.h"
#include "features/sale/domain/receipt_number_scan.h"
#include "keelson/platform/clock.h"

namespace {
// Accepts only 0 to 9, not the digits of other scripts, and says no to empty text.
bool allDigits(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool hasBlank(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}
}  // namespace

QString toText(ScanKind kind) {
  switch (kind) {
    case ScanKind::member:
      return QStringLiteral("member");
    case ScanKind::receipt:
      return QStringLiteral("receipt");
    case ScanKind::notAProduct:
      return QStringLiteral("notAProduct");
    case ScanKind::productBarcode:
      return QStringLiteral("productBarcode");
    case ScanKind::words:
      return QStringLiteral("words");
  }
  return {};
}

// Searches by the names toText gives, so the two cannot drift apart. A new kind must be added to
// this list as well, or its name will not be read back.
std::optional<ScanKind> scanKindFromText(const QString& name) {
  for (const auto kind :
       {ScanKind::member, ScanKind::receipt, ScanKind::notAProduct, ScanKind::productBarcode, ScanKind::words})
    if (name == toText(kind)) return kind;
  return std::nullopt;
}

ScanKind classifyScan(const QString& code) {
  const QString trimmed = code.trimmed();
  // Must come before isNotAProductCode, which also answers true for text that looks like a member
  // code. Such text without a readable user id ends up as notAProduct.
  if (prkUserIdOfCode(trimmed)) return ScanKind::member;
  if (receiptNumberIn(trimmed) || receiptTokenIn(trimmed)) return ScanKind::receipt;
  if (isNotAProductCode(trimmed)) return ScanKind::notAProduct;
  // Digits outside 8 to 14, such as a short PLU of 4, fall through to words when no earlier rule
  // takes them.
  if (allDigits(trimmed) && trimmed.size() >= 8 && trimmed.size() <= 14) return ScanKind::productBarcode;
  return ScanKind::words;
}

bool isNotAProductCode(const QString& text) {
  static const QRegularExpression scheme(QStringLiteral(R"(\A[a-z][a-z0-9+.-]*://)"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QList<QString> prefixes{QStringLiteral("www."), QStringLiteral("mailto:"), QStringLiteral("tel:"),
                                       QStringLiteral("sms:"), QStringLiteral("smsto:"),  QStringLiteral("wifi:"),
                                       QStringLiteral("geo:"), QStringLiteral("begin:")};
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return false;
  if (scheme.match(trimmed).hasMatch()) return true;
  for (const auto& prefix : prefixes)
    if (trimmed.startsWith(prefix, Qt::CaseInsensitive)) return true;
  if (trimmed.contains(u"://")) return true;
  // A long text with blanks may be a typed description, so only an unbroken run of more than 64
  // characters counts.
  if (trimmed.size() > 64 && !hasBlank(trimmed)) return true;
  return looksLikePrkCode(trimmed);
}

QString collapseRepeatedScan(const QString& text) {
  // Scanners end a code with Enter (or a line break when pasted); that is
  // never part of the code, whether or not it repeats.
  const QString code = text.trimmed();
  // Two codes of at least 8 digits need 16, so anything shorter cannot be a repeat.
  if (code.size() < 16 || !allDigits(code)) return code;
  // Goes from short to long, so the first fit is the shortest. For 26 digits, 8 to 12 do not
  // divide evenly and 13 is the first length compared.
  for (qsizetype piece = 8; piece <= code.size() / 2; ++piece) {
    if (code.size() % piece != 0) continue;
    const QStringView first = QStringView(code).left(piece);
    bool repeats = true;
    for (qsizetype at = piece; repeats && at < code.size(); at += piece)
      repeats = QStringView(code).mid(at, piece) == first;
    if (repeats) return first.toString();
  }
  return code;
}

std::optional<QList<QString>> pastedCodes(const QString& before, const QString& after) {
  // Besides ruling out ordinary typing, this makes `after` longer than `before`, which keeps the
  // index in the loop below within both texts.
  if (after.size() - before.size() < 8) return std::nullopt;
  qsizetype start = 0;
  while (start < before.size() && before[start] == after[start]) ++start;
  // The matching tail may not reach into the matching start. When "5" becomes "550123456", the
  // start takes the one old character, the tail takes none, and "50123456" is the insertion.
  qsizetype end = 0;
  while (end < before.size() - start && before[before.size() - 1 - end] == after[after.size() - 1 - end]) ++end;
  const QString inserted = after.mid(start, after.size() - start - end).trimmed();
  if (inserted.size() < 8) return std::nullopt;

  static const QRegularExpression separators(QStringLiteral(R"([\s,;]+)"));
  const QList<QString> pieces = inserted.split(separators, Qt::SkipEmptyParts);
  // Text made up of separators alone is long enough to get here but leaves no pieces.
  if (pieces.isEmpty()) return std::nullopt;
  for (const auto& piece : pieces)
    if (piece.size() < 8 || !allDigits(piece)) return std::nullopt;
  return pieces;
}

bool DoubleScanGuard::isRepeat(const QString& code, TimePoint at) {
  // The first scan never counts, as no code is held yet. Because the time moves on with every
  // call, scans at 0, 400 and 800 ms make both later ones repeats.
  const bool repeat = _lastCode == code && at >= _lastAt && at - _lastAt < window;
  _lastCode = code;
  _lastAt = at;
  return repeat;
}

bool DoubleScanGuard::isRepeat(const QString& code) { return isRepeat(code, clockSeam().steadyNow()); }
