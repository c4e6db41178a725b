/*
 * Packs a time and random bytes into 24 bytes, a multiple of three, so base64url gives 32
 * characters.
 */
#include "keelson/receipt/receipt_token.h"

#include <QByteArray>

#include <openssl/rand.h>

#include <stdexcept>

QString newReceiptToken(Instant at) {
  QByteArray bytes(24, '\0');
  // The count is in microseconds, hence the division.
  const qint64 millis = at.time_since_epoch().count() / 1000;
  for (int i = 0; i < 6; ++i) bytes[i] = char((millis >> (8 * (5 - i))) & 0xff);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()) + 6, 18) != 1)
    throw std::runtime_error("no secure random bytes for a receipt token");
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
