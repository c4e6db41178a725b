// Receipt, refund, slip and report numbers, and the slip code.
#include "keelson/receipt/slip_numbering.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <array>
#include <stdexcept>
#include <string>

namespace {

// Both texts are mixed into every code ever printed: changing either would
// change every code and stop old receipts being found. Never change them.
constexpr auto kSlipCodeVersion = "slip-code-v1";
// Put before the till id in SlipNumbering::slip, so the same till and sequence number are
// scrambled under a different key in training.
constexpr auto kTrainingKeyMarker = "training:";

// Crockford's Base32: no I, L, O or U, so a code reads back unambiguously.
constexpr std::array<char, 32> kCrockford{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A',
                                          'B', 'C', 'D', 'E', 'F', 'G', 'H', 'J', 'K', 'M', 'N',
                                          'P', 'Q', 'R', 'S', 'T', 'V', 'W', 'X', 'Y', 'Z'};

// A 30-bit serial is handled as two halves of 15 bits, each 0 to 32767.
constexpr quint32 kHalfMask = (1u << 15) - 1;

// The round function: 15 bits of an HMAC over the round's input.
quint32 feistelRound(const QByteArray& key, QChar kind, int i, quint32 right) {
  // Receipt serial 42 gives the text "slip-code-v1|R|0|42" in round 0. With the kind and round in
  // it, each kind letter and each round scrambles differently under one key.
  const QByteArray message = QStringLiteral("%1|%2|%3|%4")
                                 .arg(QLatin1String(kSlipCodeVersion), kind, QString::number(i), QString::number(right))
                                 .toUtf8();
  const QByteArray mac = QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
  // Two bytes make 16 bits, high byte first, and the mask drops the top one: FF FF becomes 32767.
  const quint32 firstTwo = (quint32(quint8(mac[0])) << 8) | quint8(mac[1]);
  return firstTwo & kHalfMask;
}

// The width is a minimum: 42 at width 5 gives "00042", while 123456 keeps all its digits.
QString padded(qint64 number, int width) { return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0')); }

void requireSequence(qint64 sequence) {
  if (sequence < 0) throw std::out_of_range("sequence must not be negative");
}

}  // namespace

// A four-round Feistel network. Each round can be undone whatever the round function returns, so
// two serials never share a code under one kind and key.
QString slipCode(QChar kind, qint64 serial, const QString& key) {
  // Six characters of five bits hold exactly 30 bits. Without this check 2^30 would lose its top
  // bit to the masks and repeat the code of serial 0.
  if (serial < 0 || serial > kMaxSlipSerial) {
    throw std::out_of_range("serial must be 0 to 1073741823, not " + std::to_string(serial));
  }
  if (kind < u'A' || kind > u'Z') throw std::invalid_argument("kind must be a capital letter");
  const QByteArray keyBytes = key.toLower().toUtf8();
  // Serial 32768 splits into left 1 and right 0.
  quint32 left = quint32(serial >> 15) & kHalfMask;
  quint32 right = quint32(serial) & kHalfMask;
  for (int i = 0; i < 4; ++i) {
    // Worked out before left is overwritten, since it needs the old value of both halves.
    const quint32 next = left ^ feistelRound(keyBytes, kind, i, right);
    left = right;
    right = next;
  }
  const quint32 scrambled = (left << 15) | right;
  QString code(6, Qt::Uninitialized);
  // Takes five bits at a time from the top, shifting by 25 first and by 0 last.
  for (int i = 0; i < 6; ++i) code[i] = QLatin1Char(kCrockford.at((scrambled >> (5 * (5 - i))) & 31));
  return code;
}

QString SlipNumbering::receipt(qint64 sequence) const { return slip(SlipKind::receipt, sequence); }

QString SlipNumbering::refund(qint64 sequence) const { return slip(SlipKind::refund, sequence); }

QString SlipNumbering::slip(QChar kind, qint64 sequence) const {
  const QString key = training ? QLatin1String(kTrainingKeyMarker) + tillId : tillId;
  const QString code = slipCode(kind, sequence, key);
  return shopCode + (training ? u'P' : u'T') + QString::number(tillNumber) + kind + code;
}

QString receiptNumber(int tillNumber, qint64 sequence) {
  requireSequence(sequence);
  return QString::number(tillNumber) + u'-' + padded(sequence, 5);
}

QString returnNumber(int tillNumber, qint64 sequence) {
  requireSequence(sequence);
  return QString::number(tillNumber) + QStringLiteral("-R") + padded(sequence, 5);
}

QString reportNumberFor(const ShopDateTime& time, const std::optional<QString>& shopCode, int tillNumber, bool training,
                        std::optional<qint64> xNumber, std::optional<qint64> zNumber) {
  static const std::array<const char*, 7> weekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  const QDate date = time.date();
  const QString till = (training ? u'P' : u'T') + QString::number(tillNumber);
  const QString day = padded(date.day(), 2);
  const QString month = padded(date.month(), 2);
  // A shop code of only spaces counts as none.
  const QString code = shopCode.value_or(QString()).trimmed();
  if (!code.isEmpty()) {
    // The Z number wins when both are given.
    const QString report = zNumber ? u'Z' + padded(*zNumber, 3) : u'X' + padded(xNumber.value_or(0), 3);
    return code + day + month + padded(date.year() % 100, 2) + till + report;
  }
  const QString report = zNumber ? QString::number(*zNumber) : u'X' + padded(xNumber.value_or(0), 3);
  // Qt counts Monday as 1. An invalid date gives 0, and at() then throws.
  return QLatin1String(weekdays.at(date.dayOfWeek() - 1)) + day + month + QString::number(date.year()) + u'-' + till +
         u'-' + report;
}
