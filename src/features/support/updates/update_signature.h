// The proof that an installer comes from the maker: a DSA signature over the
// SHA-1 of the whole file, checked against the one public key built into the
// till. A build without that key has updates off.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>

// The update key this build carries: Base64 of a DER SubjectPublicKeyInfo of
// a DSA key (PEM marker lines and white space are tolerated). Empty when the
// build has none.
[[nodiscard]] QString builtInUpdateKey();

// True when the key text is long enough to be a key at all; shorter texts
// (an unset build setting, a placeholder) mean the build does not update.
[[nodiscard]] bool hasUpdateKey(const QString& keyText);

// True when `signature` (Base64 of a DER SEQUENCE of r and s) is a valid DSA
// signature of the 20-byte SHA-1 `digest` under `keyText`. Every malformed
// key or signature gives false. Never throws.
[[nodiscard]] bool verifyUpdateSignature(const QByteArray& digest, const QString& signature,
                                         const QString& keyText = builtInUpdateKey());

// SHA-1 fed a chunk at a time, so a large installer is never held in memory.
class Sha1Stream {
 public:
  void add(QByteArrayView chunk) { _hash.addData(chunk); }
  // The 20-byte digest of everything added.
  [[nodiscard]] QByteArray close() { return _hash.result(); }

 private:
  QCryptographicHash _hash{QCryptographicHash::Sha1};
};
