// The numbers printed on the till's receipts, refunds and cash and wastage
// slips, and on its X and Z reports. A receipt, refund or slip number names
// the shop, the till and the document and ends in a six-character code that
// scrambles the till's running sequence number, so neighbouring documents do
// not show neighbouring numbers and a number cannot be guessed from another.
// Shops without a shop code keep the older plain shapes ("3-00042").
#pragma once

#include <QChar>
#include <QString>

#include <optional>
#include <utility>

#include "keelson/format/shop_time.h"

// The kind letters of the numbered documents. The five slip kinds share the
// slip sequence; a no-sale opening of the drawer gets no number.
namespace SlipKind {
inline constexpr QChar receipt = u'R';
inline constexpr QChar refund = u'F';
inline constexpr QChar paidIn = u'N';
inline constexpr QChar paidOut = u'U';
inline constexpr QChar safeDrop = u'D';
inline constexpr QChar floatTopUp = u'M';
inline constexpr QChar wastage = u'W';
}  // namespace SlipKind

// The highest serial a slip code can scramble (2^30 − 1).
inline constexpr qint64 kMaxSlipSerial = (qint64{1} << 30) - 1;

// The numbering of one till: shop code, "T" and the till number, the kind
// letter and the slip code. Training numbering writes "P" in place of "T" and
// keys its codes differently, so a practice number never equals a real one.
// Make the training form with TrainingNumbering; held as a SlipNumbering it
// stays the training form.
struct SlipNumbering {
  QString shopCode;
  // The key of the till's slip codes.
  QString tillId;
  int tillNumber = 0;
  bool training = false;

  // The receipt number of a sale with this receipt sequence number.
  [[nodiscard]] QString receipt(qint64 sequence) const;
  // The refund number of a refund with this refund sequence number.
  [[nodiscard]] QString refund(qint64 sequence) const;
  // The number of a slip of this kind (SlipKind) with this slip sequence number.
  [[nodiscard]] QString slip(QChar kind, qint64 sequence) const;

  bool operator==(const SlipNumbering&) const = default;
};

// The practice numbering of the training till. It adds nothing to
// SlipNumbering but the training flag.
struct TrainingNumbering : SlipNumbering {
  TrainingNumbering(QString shopCode, QString tillId, int tillNumber)
      : SlipNumbering{std::move(shopCode), std::move(tillId), tillNumber, true} {}
};

// The six-character code of a serial for a kind letter: a keyed permutation
// of the serials 0 … 2^30 − 1 (so codes are unique within a kind and key),
// written in Crockford's Base32. The key is compared case-blind. Throws
// std::out_of_range naming "serial" outside that range, and
// std::invalid_argument for a kind that is not a capital letter A–Z.
[[nodiscard]] QString slipCode(QChar kind, qint64 serial, const QString& key);

// The older receipt number of a shop without a shop code: the till number,
// "-" and the sequence number padded to five digits (3-00042).
[[nodiscard]] QString receiptNumber(int tillNumber, qint64 sequence);
// The older refund number: the till number, "-R" and the padded sequence
// number (3-R00007).
[[nodiscard]] QString returnNumber(int tillNumber, qint64 sequence);

// The number of an X or Z report: a Z report's when a Z number is given, else
// an X report's (an X report whose number is not known reads as X 0). With a
// shop code "A1234050326T2Z007"; without one "Thu05032026-T2-X012" or
// "Thu05032026-T2-7". The date is the shop's calendar date of `time`.
[[nodiscard]] QString reportNumberFor(const ShopDateTime& time, const std::optional<QString>& shopCode, int tillNumber,
                                      bool training, std::optional<qint64> xNumber, std::optional<qint64> zNumber);
