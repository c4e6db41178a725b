// Tells a scanner's burst of keys typed into a number box from a person
// typing, so that a barcode scanned while a price, PLU or count box has the
// focus never becomes a price, PLU or count. One guard per box.
#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class NumberBoxScanGuard {
 public:
  using Time = std::chrono::steady_clock::time_point;
  // A pause this long ends a burst and starts the count of keys afresh.
  static constexpr std::chrono::milliseconds kRunGap{400};
  // Keys arriving faster than this on average are a scanner's.
  static constexpr std::chrono::milliseconds kKeyGap{40};
  static constexpr int kBurstKeys = 5;

  // Records a change of the box to `text` now (by the clock seam) and says
  // whether it belongs to a scanner burst.
  bool isScan(const QString& text);
  bool isScan(const QString& text, Time now);

 private:
  bool _inBurst = false;
  std::optional<Time> _last;
  QList<Time> _times;
};
