// Parsing the PHC string ("$argon2id$v=19$m=…,t=…,p=…$salt$hash") and the
// Argon2id derivation that the keyed PIN must reproduce byte for byte.
#include "keelson/security/pin_hash.h"

#include <QByteArray>
#include <QStringList>
#include <QtConcurrent/QtConcurrent>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include <argon2.h>
#include <openssl/crypto.h>
#include <qcoro/qcorofuture.h>

#include "keelson/errors.h"

namespace {

struct Phc {
  qint64 version = 0;
  qint64 m = 0;
  qint64 t = 0;
  qint64 p = 0;
  QByteArray salt;
  QByteArray hash;

  [[nodiscard]] bool overLimits() const {
    return m > maxPinHashMemoryKiB || t > maxPinHashPasses || p > maxPinHashLanes;
  }
};

// A plain decimal integer: an optional "-" and digits, nothing else.
std::optional<qint64> integer(QStringView text) {
  const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
  if (digits.isEmpty() || digits.size() > 18) return std::nullopt;
  qint64 value = 0;
  for (QChar c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
  }
  return text.startsWith(u'-') ? -value : value;
}

// Base64 in either alphabet (never both in one piece), with or without its
// trailing "=" characters.
std::optional<QByteArray> base64(QStringView text) {
  for (int pad = 0; pad < 2 && text.endsWith(u'='); ++pad) text.chop(1);
  if (text.size() % 4 == 1) return std::nullopt;
  bool standard = false;
  bool urlSafe = false;
  for (QChar c : text) {
    if (c == u'+' || c == u'/') {
      standard = true;
    } else if (c == u'-' || c == u'_') {
      urlSafe = true;
    } else if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) {
      return std::nullopt;
    }
  }
  if (standard && urlSafe) return std::nullopt;
  QByteArray bytes = text.toLatin1();
  while (bytes.size() % 4 != 0) bytes.append('=');
  const auto options =
      (urlSafe ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding) | QByteArray::AbortOnBase64DecodingErrors;
  auto decoded = QByteArray::fromBase64Encoding(bytes, options);
  if (!decoded) return std::nullopt;
  return *decoded;
}

std::optional<Phc> parsePhc(const QString& text) {
  const QStringList pieces = text.split(u'$');
  if (pieces.size() != 6 || !pieces[0].isEmpty()) return std::nullopt;
  if (pieces[1] != QLatin1String("argon2id")) return std::nullopt;
  if (!pieces[2].startsWith(QLatin1String("v="))) return std::nullopt;
  const auto version = integer(QStringView(pieces[2]).mid(2));
  if (!version) return std::nullopt;

  std::optional<qint64> m;
  std::optional<qint64> t;
  std::optional<qint64> p;
  for (const QString& part : pieces[3].split(u',')) {
    const QStringList nameAndValue = part.split(u'=');
    if (nameAndValue.size() != 2) return std::nullopt;
    const auto value = integer(nameAndValue[1]);
    if (!value) return std::nullopt;
    // Other names are allowed and ignored; a name given twice keeps its last value.
    if (nameAndValue[0] == u'm') m = value;
    if (nameAndValue[0] == u't') t = value;
    if (nameAndValue[0] == u'p') p = value;
  }
  if (!m || !t || !p) return std::nullopt;

  auto salt = base64(pieces[4]);
  auto hash = base64(pieces[5]);
  if (!salt || !hash) return std::nullopt;
  return Phc{*version, *m, *t, *p, std::move(*salt), std::move(*hash)};
}

bool fitsArgon2(qint64 value) { return value >= 0 && value <= std::numeric_limits<std::uint32_t>::max(); }

bool matches(const Phc& phc, const QString& pin) {
  if (phc.overLimits()) return false;
  if (!fitsArgon2(phc.version) || !fitsArgon2(phc.m) || !fitsArgon2(phc.t) || !fitsArgon2(phc.p)) return false;
  QByteArray secret = pin.toUtf8();
  QByteArray derived(phc.hash.size(), '\0');
  // Argon2 itself refuses what it cannot work with (no lanes, too little
  // memory, a short salt or output); that counts as no match.
  const int status = argon2_hash(static_cast<std::uint32_t>(phc.t), static_cast<std::uint32_t>(phc.m),
                                 static_cast<std::uint32_t>(phc.p), secret.constData(), secret.size(),
                                 phc.salt.constData(), phc.salt.size(), derived.data(), derived.size(), nullptr, 0,
                                 Argon2_id, static_cast<std::uint32_t>(phc.version));
  // Every byte is compared, so the time taken never tells where a guess went wrong.
  const bool equal = status == ARGON2_OK && derived.size() == phc.hash.size() &&
                     CRYPTO_memcmp(derived.constData(), phc.hash.constData(), derived.size()) == 0;
  OPENSSL_cleanse(secret.data(), secret.size());
  OPENSSL_cleanse(derived.data(), derived.size());
  return equal;
}

}  // namespace

bool verifyPinHash(const QString& hash, const QString& pin) {
  try {
    const auto phc = parsePhc(hash);
    return phc && matches(*phc, pin);
  } catch (...) {
    return false;
  }
}

QCoro::Task<bool> verifyPinHashOnWorker(QString hash, QString pin) {
  const auto phc = parsePhc(hash);
  if (!phc) co_return false;
  if (phc->overLimits()) {
    // The cost figures only: the salt and hash stay out of the report.
    reportError(std::make_exception_ptr(std::runtime_error(
                    QStringLiteral("staff PIN hash asks for more than the till allows (m=%1 KiB, t=%2, p=%3)")
                        .arg(phc->m)
                        .arg(phc->t)
                        .arg(phc->p)
                        .toStdString())),
                std::nullopt, QStringLiteral("check staff pin"));
    co_return false;
  }
  co_return co_await QtConcurrent::run(matches, *phc, pin);
}
