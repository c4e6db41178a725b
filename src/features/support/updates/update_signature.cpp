/*
 * Checks a DSA signature with OpenSSL's big numbers and a small DER reader for the key and the
 * signature. Text goes through base64Of into bytes, sequenceOf splits those into elements,
 * integerOf turns elements into numbers, and verified does the arithmetic on them. A reading step
 * that cannot use its input answers an empty optional, which verified turns into false. Elements
 * are views into the decoded bytes, so those bytes must stay alive until the numbers are made.
 */
#include "features/support/updates/update_signature.h"

#include <QRegularExpression>

#include <memory>
#include <optional>
#include <vector>

#include <openssl/bn.h>

namespace {

using Number = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
using Context = std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)>;

// Null when OpenSSL cannot allocate, so callers test the result before use.
Number newNumber() { return Number(BN_new(), &BN_free); }

enum Tag : unsigned char { kInteger = 0x02, kBitString = 0x03, kSequence = 0x30 };

struct Element {
  unsigned char tag = 0;
  QByteArrayView contents;
};

// Reads one definite-length DER element off the front of `input`.
std::optional<Element> takeElement(QByteArrayView& input) {
  if (input.size() < 2) return std::nullopt;
  const auto tag = static_cast<unsigned char>(input.at(0));
  auto first = static_cast<unsigned char>(input.at(1));
  qsizetype at = 2;
  qsizetype length = 0;
  if (first < 0x80) {
    length = first;
  } else {
    const int octets = first & 0x7F;
    // Indefinite lengths are not DER; more than four octets is no key or signature.
    if (octets == 0 || octets > 4 || input.size() < 2 + octets) return std::nullopt;
    // Big-endian octets: 82 01 0A announces two length octets, giving 1 * 256 + 10 = 266, with the
    // contents starting at offset 4.
    for (int i = 0; i < octets; ++i) length = (length << 8) | static_cast<unsigned char>(input.at(at++));
  }
  if (length > input.size() - at) return std::nullopt;
  Element element{tag, input.sliced(at, length)};
  // Moved only once the element is whole, so a failed read leaves the caller's view where it was.
  input = input.sliced(at + length);
  return element;
}

// Splits one level only: a nested sequence stays a single element with raw contents. An empty
// sequence gives an empty vector, so callers check the size before they index.
std::optional<std::vector<Element>> sequenceOf(QByteArrayView der) {
  const std::optional<Element> outer = takeElement(der);
  if (!outer || outer->tag != kSequence) return std::nullopt;
  std::vector<Element> elements;
  QByteArrayView rest = outer->contents;
  while (!rest.isEmpty()) {
    std::optional<Element> element = takeElement(rest);
    if (!element) return std::nullopt;
    elements.push_back(*element);
  }
  return elements;
}

// A DER INTEGER is two's complement: a leading bit of one makes it negative.
std::optional<Number> integerOf(const Element& element) {
  if (element.tag != kInteger || element.contents.isEmpty()) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(element.contents.data());
  const auto size = static_cast<int>(element.contents.size());
  Number value = newNumber();
  if (!value || !BN_bin2bn(bytes, size, value.get())) return std::nullopt;
  if ((bytes[0] & 0x80) != 0) {
    Number span = newNumber();
    // Takes 2^(8 * size) off the unsigned reading: the single octet FF reads as 255, and 255 - 256
    // = -1, while 00 FF stays 255.
    if (!span || !BN_set_bit(span.get(), size * 8) || !BN_sub(value.get(), value.get(), span.get())) {
      return std::nullopt;
    }
  }
  return value;
}

// The initialisers are needed: a unique_ptr whose deleter is a function pointer cannot be default
// constructed.
struct PublicKey {
  Number p{nullptr, &BN_free};
  Number q{nullptr, &BN_free};
  Number g{nullptr, &BN_free};
  Number y{nullptr, &BN_free};
};

std::optional<QByteArray> base64Of(const QString& text) {
  const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
  return decoded.decoded;
}

std::optional<PublicKey> keyOf(const QString& keyText) {
  static const QRegularExpression markers(QStringLiteral("-----[^-]+-----"));
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QString text = keyText;
  // base64Of gives up at a character outside the Base64 alphabet, so marker lines and line breaks
  // must go first.
  text.remove(markers).remove(blanks);
  const std::optional<QByteArray> der = base64Of(text);
  if (!der) return std::nullopt;
  const auto info = sequenceOf(*der);
  if (!info || info->size() < 2 || info->at(0).tag != kSequence || info->at(1).tag != kBitString) {
    return std::nullopt;
  }

  // The algorithm identifier: an object identifier, then the parameters p, q, g.
  QByteArrayView algorithm = info->at(0).contents;
  // Only steps over the object identifier, which leaves the parameters at the front of the view.
  if (!takeElement(algorithm)) return std::nullopt;
  QByteArrayView parameterDer = algorithm;
  const auto parameters = sequenceOf(parameterDer);
  if (!parameters || parameters->size() != 3) return std::nullopt;

  const QByteArrayView bits = info->at(1).contents;
  // The first octet counts the unused bits; the key's INTEGER follows it.
  if (bits.size() < 2) return std::nullopt;
  QByteArrayView yDer = bits.sliced(1);
  const std::optional<Element> yElement = takeElement(yDer);
  if (!yElement) return std::nullopt;

  std::optional<Number> p = integerOf(parameters->at(0));
  std::optional<Number> q = integerOf(parameters->at(1));
  std::optional<Number> g = integerOf(parameters->at(2));
  std::optional<Number> y = integerOf(*yElement);
  if (!p || !q || !g || !y) return std::nullopt;
  PublicKey key;
  key.p = std::move(*p);
  key.q = std::move(*q);
  key.g = std::move(*g);
  key.y = std::move(*y);
  return key;
}

// 0 < value < q
bool inRange(const BIGNUM* value, const BIGNUM* q) {
  return !BN_is_negative(value) && !BN_is_zero(value) && BN_cmp(value, q) < 0;
}

bool verified(const QByteArray& digest, const QString& signature, const QString& keyText) {
  const std::optional<PublicKey> key = keyOf(keyText);
  if (!key) return false;
  const std::optional<QByteArray> signatureDer = base64Of(signature.trimmed());
  if (!signatureDer) return false;
  const auto pair = sequenceOf(*signatureDer);
  if (!pair || pair->size() < 2) return false;
  const std::optional<Number> r = integerOf(pair->at(0));
  const std::optional<Number> s = integerOf(pair->at(1));
  if (!r || !s) return false;
  const BIGNUM* q = key->q.get();
  if (!inRange(r->get(), q) || !inRange(s->get(), q)) return false;
  // p is the modulus of the powers below. q needs no such test, as a positive r under it already
  // shows that q is positive.
  if (BN_is_negative(key->p.get()) || BN_is_zero(key->p.get())) return false;

  Context context(BN_CTX_new(), &BN_CTX_free);
  Number z = newNumber();
  Number w = newNumber();
  Number u1 = newNumber();
  Number u2 = newNumber();
  Number gu1 = newNumber();
  Number yu2 = newNumber();
  Number v = newNumber();
  if (!context || !z || !w || !u1 || !u2 || !gu1 || !yu2 || !v) return false;

  const auto* digestBytes = reinterpret_cast<const unsigned char*>(digest.constData());
  if (!BN_bin2bn(digestBytes, static_cast<int>(digest.size()), z.get())) return false;
  const int qBits = BN_num_bits(q);
  // DSA takes the leftmost bits of the digest, as many as q has: with a q of 150 bits, the 160-bit
  // digest loses its lowest 10.
  if (qBits < 160 && !BN_rshift(z.get(), z.get(), 160 - qBits)) return false;

  // An s without an inverse modulo q is no signature.
  if (!BN_mod_inverse(w.get(), s->get(), q, context.get())) return false;
  // With w the inverse of s, v becomes (g^u1 * y^u2 mod p) mod q, and the signature holds when v
  // equals r. For p = 23, q = 11, g = 4, y = 18, z = 6, r = 5, s = 5: w = 9, u1 = 54 mod 11 = 10,
  // u2 = 45 mod 11 = 1, the powers are 6 and 18, 108 mod 23 = 16, and 16 mod 11 = 5, which is r.
  if (!BN_mod_mul(u1.get(), z.get(), w.get(), q, context.get())) return false;
  if (!BN_mod_mul(u2.get(), r->get(), w.get(), q, context.get())) return false;
  if (!BN_mod_exp(gu1.get(), key->g.get(), u1.get(), key->p.get(), context.get())) return false;
  if (!BN_mod_exp(yu2.get(), key->y.get(), u2.get(), key->p.get(), context.get())) return false;
  if (!BN_mod_mul(v.get(), gu1.get(), yu2.get(), key->p.get(), context.get())) return false;
  if (!BN_nnmod(v.get(), v.get(), q, context.get())) return false;
  return BN_cmp(v.get(), r->get()) == 0;
}

}  // namespace

// Measures length only, after trimming: 100 characters are refused, 101 pass. Whether the text
// parses as a key shows later, in keyOf.
bool hasUpdateKey(const QString& keyText) { return keyText.trimmed().size() > 100; }

bool verifyUpdateSignature(const QByteArray& digest, const QString& signature, const QString& keyText) {
  try {
    return verified(digest, signature, keyText);
  } catch (...) {
    return false;
  }
}
