// Barcode scanners that type into the till: a scan arrives as a burst of key
// presses ended by Enter, just like very fast typing. `ScanReader` sits in
// front of a focused search box and tells a scanner's burst from a person
// typing, holding keys back a few milliseconds until it knows which it is.
// `WedgeBuffer` serves where no text box has the focus: printable keys are
// collected and Enter hands them over as a scan. Both take each key with the
// time its key-down event was handled.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "keelson/platform/clock.h"

// Has a character whose first code unit is 32 or more and not 127.
[[nodiscard]] bool isPrintableKey(const std::optional<QString>& character);

class ScanReader {
 public:
  // Longest pause between held keys while not (yet) in a scan, and once in one.
  static constexpr Millis kTypingGap{50};
  static constexpr Millis kScanGap{150};
  // Held characters from which quick keys count as a scan.
  static constexpr int kScanThreshold = 3;
  // How long after the gap the owner's timer waits before releasing held keys.
  static constexpr Millis kFlushSlack{15};

  struct Result {
    // A finished scan, to be handled as scanner input.
    std::optional<QString> code;
    // The key must not reach the text box.
    bool consumed = false;
    // Held keys released as typing, to go into the text box first.
    QString typed;

    friend bool operator==(const Result&, const Result&) = default;
  };

  Result key(Instant at, const std::optional<QString>& character, bool enter);
  [[nodiscard]] bool holding() const { return !_held.isEmpty(); }
  [[nodiscard]] bool inScan() const { return _inScan; }
  // When the owner must release held text if no key comes: 65 ms, or 165 ms in a scan.
  [[nodiscard]] Millis flushAfter() const { return gap() + kFlushSlack; }
  // The held text, released as typing; the scan, if any, ends.
  QString flush();

 private:
  [[nodiscard]] Millis gap() const { return _inScan ? kScanGap : kTypingGap; }

  QString _held;
  Instant _lastHeld{};
  bool _inScan = false;
};

class WedgeBuffer {
 public:
  // A pause this long empties what was collected.
  static constexpr Millis kResetGap{1000};

  struct Result {
    bool taken = false;
    std::optional<QString> scan;

    friend bool operator==(const Result&, const Result&) = default;
  };

  Result key(Instant at, const std::optional<QString>& character, bool enter);

 private:
  QString _collected;
  Instant _last{};
};

// A ScanReader with its release timer, for a screen whose search box has the
// focus: feed it every key-down event; it stamps each with the clock seam's
// time, types what is released and hands over finished scans.
class ScanKeyFilter final : public QObject {
  Q_OBJECT
 public:
  explicit ScanKeyFilter(QObject* parent = nullptr);

  // True when the key was taken and must go no further.
  bool keyDown(const std::optional<QString>& character, bool enter);

 signals:
  // Text for the search box, in the order it was typed.
  void typed(const QString& text);
  void scanned(const QString& code);

 private:
  void release();

  ScanReader _reader;
  SeamTimer _release;
};
