// Record ids.
#include "keelson/ids.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <stdexcept>

#include "keelson/platform/clock.h"

namespace {

// The last id's millisecond and its 74 bits after the stamp (12 of "rand_a",
// 62 of "rand_b"), so that ids made within one millisecond still sort in the
// order they were made: lines of one sale are read back in id order.
struct LastId {
  std::mutex mutex;
  std::int64_t millis = -1;
  std::uint16_t high = 0;  // 12 bits
  std::uint64_t low = 0;   // 62 bits
};

LastId& lastId() {
  static LastId last;
  return last;
}

}  // namespace

QString newId() {
  const auto millis = std::chrono::floor<std::chrono::milliseconds>(clockSeam().pcNow()).time_since_epoch().count();
  std::uint16_t high = 0;
  std::uint64_t low = 0;
  {
    LastId& last = lastId();
    const std::lock_guard lock(last.mutex);
    constexpr std::uint64_t kLowLimit = std::uint64_t(1) << 62;
    const bool sameMillisecond = millis == last.millis;
    const bool roomLeft = last.low + 1 < kLowLimit || last.high + 1 < (1 << 12);
    if (sameMillisecond && roomLeft) {
      // The next value after the last: still unguessable from outside this
      // till, since the run started from random bits.
      high = last.high;
      low = last.low + 1;
      if (low == kLowLimit) {
        low = 0;
        ++high;
      }
    } else {
      std::array<unsigned char, 10> random{};
      // A weak id could collide with another till's, so there is no fallback
      // to a lesser random source.
      if (RAND_bytes(random.data(), int(random.size())) != 1) {
        throw std::runtime_error("no secure random bytes for a new id");
      }
      high = static_cast<std::uint16_t>(((random[0] << 8) | random[1]) & 0x0FFF);
      for (std::size_t i = 2; i < random.size(); ++i) low = (low << 8) | random[i];
      // Half the room is left for the ids of the same millisecond.
      low &= (kLowLimit >> 1) - 1;
    }
    last.millis = millis;
    last.high = high;
    last.low = low;
  }

  std::array<unsigned char, 16> bytes{};
  const auto stamp = static_cast<std::uint64_t>(millis);
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<unsigned char>(stamp >> (40 - 8 * i));
  bytes[6] = static_cast<unsigned char>(0x70 | (high >> 8));
  bytes[7] = static_cast<unsigned char>(high & 0xFF);
  bytes[8] = static_cast<unsigned char>(0x80 | ((low >> 56) & 0x3F));
  for (int i = 9; i < 16; ++i) bytes[i] = static_cast<unsigned char>(low >> (8 * (15 - i)));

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
