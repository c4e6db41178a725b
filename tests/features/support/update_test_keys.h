// DSA keys made by the test itself, never a key of the maker's: the public
// key in the form the till is built with, and signatures over an installer's
// SHA-1, made by OpenSSL or put together from chosen r and s.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <memory>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

class TestDsaKey {
 public:
  // A fresh key pair; 1024-bit p with a 160-bit q keeps making it quick.
  explicit TestDsaKey(int pBits = 1024, int qBits = 160) : _key(nullptr, &EVP_PKEY_free) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> paramContext(
        EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* parameters = nullptr;
    if (!paramContext || EVP_PKEY_paramgen_init(paramContext.get()) <= 0 ||
        EVP_PKEY_CTX_set_dsa_paramgen_bits(paramContext.get(), pBits) <= 0 ||
        EVP_PKEY_CTX_set_dsa_paramgen_q_bits(paramContext.get(), qBits) <= 0 ||
        EVP_PKEY_paramgen(paramContext.get(), &parameters) <= 0) {
      qFatal("could not make DSA parameters");
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> owned(parameters, &EVP_PKEY_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> keyContext(
        EVP_PKEY_CTX_new_from_pkey(nullptr, parameters, nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (!keyContext || EVP_PKEY_keygen_init(keyContext.get()) <= 0 || EVP_PKEY_keygen(keyContext.get(), &key) <= 0) {
      qFatal("could not make a DSA key");
    }
    _key.reset(key);
  }

  // Base64 of the DER SubjectPublicKeyInfo, on one line.
  [[nodiscard]] QString publicKeyText() const {
    unsigned char* der = nullptr;
    const int size = i2d_PUBKEY(_key.get(), &der);
    if (size <= 0) qFatal("could not write the public key");
    const QByteArray bytes(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    return QString::fromLatin1(bytes.toBase64());
  }

  // The Base64 DER signature OpenSSL makes over the SHA-1 of `file`.
  [[nodiscard]] QString sign(const QByteArray& file) const {
    const QByteArray digest = QCryptographicHash::hash(file, QCryptographicHash::Sha1);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(_key.get(), nullptr),
                                                                        &EVP_PKEY_CTX_free);
    std::size_t size = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(digest.constData());
    if (!context || EVP_PKEY_sign_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha1()) <= 0 ||
        EVP_PKEY_sign(context.get(), nullptr, &size, in, digest.size()) <= 0) {
      qFatal("could not sign");
    }
    QByteArray signature(static_cast<qsizetype>(size), '\0');
    if (EVP_PKEY_sign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, in, digest.size()) <=
        0) {
      qFatal("could not sign");
    }
    signature.resize(static_cast<qsizetype>(size));
    return QString::fromLatin1(signature.toBase64());
  }

  // q, as the big-endian bytes of a positive number.
  [[nodiscard]] QByteArray q() const {
    BIGNUM* value = nullptr;
    if (!EVP_PKEY_get_bn_param(_key.get(), OSSL_PKEY_PARAM_FFC_Q, &value)) qFatal("no q");
    QByteArray bytes(BN_num_bytes(value), '\0');
    BN_bn2bin(value, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(value);
    return bytes;
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> _key;
};

// DER pieces for signatures the tests put together themselves.
namespace der {

inline QByteArray element(char tag, const QByteArray& contents) {
  QByteArray out(1, tag);
  const auto size = contents.size();
  if (size < 0x80) {
    out += char(size);
  } else if (size < 0x100) {
    out += char(0x81);
    out += char(size);
  } else {
    out += char(0x82);
    out += char(size >> 8);
    out += char(size & 0xFF);
  }
  return out + contents;
}

// A non-negative INTEGER from big-endian bytes (a zero is one zero octet).
inline QByteArray integer(QByteArray bytes) {
  while (bytes.size() > 1 && bytes.at(0) == 0) bytes.remove(0, 1);
  if (bytes.isEmpty()) bytes = QByteArray(1, '\0');
  if ((static_cast<unsigned char>(bytes.at(0)) & 0x80) != 0) bytes.prepend('\0');
  return element(0x02, bytes);
}

inline QByteArray sequence(const QByteArray& contents) { return element(0x30, contents); }

// The first two INTEGERs of a Base64 DER signature, as their encodings.
inline std::pair<QByteArray, QByteArray> rAndS(const QString& signature) {
  const QByteArray whole = QByteArray::fromBase64(signature.toLatin1());
  // A short form length for keys of this size; the test keys always give one.
  QByteArray rest = whole.mid(2);
  const int rSize = 2 + static_cast<unsigned char>(rest.at(1));
  const QByteArray r = rest.left(rSize);
  rest = rest.mid(rSize);
  const int sSize = 2 + static_cast<unsigned char>(rest.at(1));
  return {r, rest.left(sSize)};
}

inline QString base64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

}  // namespace der
