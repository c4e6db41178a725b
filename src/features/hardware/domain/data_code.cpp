/*
 * Derives a six-digit code from a date and a key, and checks typed codes against it behind a count
 * of wrong tries. The gate asks its lock first, so a try made while shut is neither compared,
 * logged nor counted. The lock runs on the steady clock, apart from the shop date the caller
 * passes in.
 */
#include "features/hardware/domain/data_code.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

#include "core/hardware/device_log.h"

QString dataCodeFor(QDate shopDate, const QByteArray& key) {
  const QByteArray message = shopDate.toString(Qt::ISODate).toLatin1() + "|data tab";
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()), digest.data(),
       &length);
  const QByteArray mac(reinterpret_cast<const char*>(digest.data()), static_cast<qsizetype>(length));
  // Dynamic truncation, as one-time passwords do, to six decimal digits.
  const int offset = mac.at(mac.size() - 1) & 0x0f;
  // The offset is 0 to 15, so the four bytes end at index 18 at most, inside the 32-byte digest.
  // Going through quint8 stops a negative char from spreading its sign bits.
  const quint32 value = (quint32(quint8(mac.at(offset)) & 0x7f) << 24) | (quint32(quint8(mac.at(offset + 1))) << 16) |
                        (quint32(quint8(mac.at(offset + 2))) << 8) | quint32(quint8(mac.at(offset + 3)));
  // Zero-padded, so 1000042 gives "000042"; codes are compared as text and "42" would not match.
  return QStringLiteral("%1").arg(value % 1000000, 6, 10, QLatin1Char('0'));
}

DataCodeGate::DataCodeGate(QByteArray key, std::shared_ptr<DeviceLog> log, std::function<std::optional<QString>()> who)
    : _key(std::move(key)), _log(std::move(log)), _who(std::move(who)) {}

bool DataCodeGate::locked() const { return _lockedUntil && clockSeam().steadyNow() < *_lockedUntil; }

DataCodeGate::Answer DataCodeGate::check(const QString& typed, QDate shopDate) {
  if (locked()) return Answer::locked;
  // The lock has run out. Without clearing the count, the next wrong code would shut the gate
  // again at once.
  if (_lockedUntil) {
    _lockedUntil.reset();
    _wrong = 0;
  }
  // A build without a key never opens the tab.
  const bool right = keyed() && typed == dataCodeFor(shopDate, _key);
  if (_log) {
    auto entry = DeviceLog::newEntry(
        LogSource::app, right ? QStringLiteral("data tab opened") : QStringLiteral("data code refused"), right);
    entry.device = QStringLiteral("Data");
    // Calling an empty std::function throws, hence the test first.
    if (const auto name = _who ? _who() : std::nullopt) entry.detail = QStringLiteral("by ") + *name;
    _log->add(std::move(entry));
  }
  if (right) {
    _wrong = 0;
    return Answer::right;
  }
  // The fifth wrong code still answers wrong; the try after it is the first to get locked.
  if (++_wrong >= kTries) _lockedUntil = clockSeam().steadyNow() + kLockFor;
  return Answer::wrong;
}
