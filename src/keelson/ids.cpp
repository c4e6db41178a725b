// Record ids.
#include "keelson/ids.h"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "keelson/platform/clock.h"

QString newId() {
  std::array<unsigned char, 16> bytes{};
  // A weak id could collide with another till's, so there is no fallback to
  // a lesser random source.
  if (RAND_bytes(bytes.data() + 6, 10) != 1) throw std::runtime_error("no secure random bytes for a new id");
  const auto millis = std::chrono::floor<std::chrono::milliseconds>(clockSeam().pcNow()).time_since_epoch().count();
  const auto stamp = static_cast<std::uint64_t>(millis);
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<unsigned char>(stamp >> (40 - 8 * i));
  bytes[6] = static_cast<unsigned char>(0x70 | (bytes[6] & 0x0F));
  bytes[8] = static_cast<unsigned char>(0x80 | (bytes[8] & 0x3F));

  static constexpr char hex[] = "0123456789abcdef";
  QString text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.append(u'-');
    text.append(QLatin1Char(hex[bytes[i] >> 4]));
    text.append(QLatin1Char(hex[bytes[i] & 0x0F]));
  }
  return text;
}
