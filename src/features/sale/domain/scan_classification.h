// Sorting what a scanner or the keyboard typed before the catalogue is asked:
// loyalty member codes, receipts, links and Wi-Fi codes, product barcodes and
// words; a code the scanner sent twice in one burst, lists of pasted codes,
// and the same code scanned twice in quick succession.
#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// In the order the rules are tried.
enum class ScanKind { member, receipt, notAProduct, productBarcode, words };

QString toText(ScanKind kind);
std::optional<ScanKind> scanKindFromText(const QString& name);

ScanKind classifyScan(const QString& code);
// Links, "www.", "mailto:", "wifi:" and the like, long texts without blanks
// and member codes: text that is certainly no product code.
bool isNotAProductCode(const QString& text);
// A run of digits that is one code of 8 or more digits repeated gives that
// code once (the shortest such code); anything else comes back as it is.
// Either way without the white space around it.
QString collapseRepeatedScan(const QString& text);
// The codes pasted into a box (the text inserted between `before` and
// `after`, split at blanks, commas and semicolons), when every piece is 8 or
// more digits; none otherwise.
std::optional<QList<QString>> pastedCodes(const QString& before, const QString& after);

// Drops the same code scanned again within 500 ms. One guard per input.
class DoubleScanGuard {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds window{500};

  // True when `code` equals the last code and `at` is less than 500 ms after
  // the last time (and not before it). The guard remembers this code and time
  // either way, so a third quick scan is a repeat of the second.
  bool isRepeat(const QString& code, TimePoint at);
  // As above, at the steady clock's now.
  bool isRepeat(const QString& code);

 private:
  std::optional<QString> _lastCode{};
  TimePoint _lastAt{};
};
