// Keeps keys and tokens out of the sync client's log.
#include "core/db/sync/sync_logger.h"

#include <QRegularExpression>

QString scrubSecrets(const QString& text) {
  static const QRegularExpression hexRun(QStringLiteral("\\b[0-9A-Fa-f]{32,}\\b"));
  static const QRegularExpression authorization(QStringLiteral("(Authorization\\s*[:=]\\s*)[^\\n,;}]+"),
                                                QRegularExpression::CaseInsensitiveOption);
  // "bearer" in any case: headers and messages do not all spell it the same.
  static const QRegularExpression token(QStringLiteral("\\b(Token|(?i:bearer))\\s+[^\\s\"',;}]+"));
  static const QRegularExpression tokenField(QStringLiteral("(\"?token\"?\\s*[:=]\\s*\"?)[^\\s\"',;}]+"),
                                             QRegularExpression::CaseInsensitiveOption);
  // The till's own Authorization value, "Till " + till id + ":" + credential,
  // wherever it stands; "Till 1: …" (a till's name and a colon) is left alone.
  static const QRegularExpression tillCredential(QStringLiteral("\\b(Till)\\s+[^\\s:\"',;}]+:[^\\s\"',;}]+"));
  // A JSON web token on its own: three base64url parts, the first an encoded
  // JSON object ("eyJ"), with no word before it to say what it is.
  static const QRegularExpression webToken(QStringLiteral("\\beyJ[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]*"));
  QString scrubbed = text;
  scrubbed.replace(hexRun, QStringLiteral("…"));
  scrubbed.replace(authorization, QStringLiteral("\\1…"));
  scrubbed.replace(token, QStringLiteral("\\1 …"));
  scrubbed.replace(tokenField, QStringLiteral("\\1…"));
  scrubbed.replace(tillCredential, QStringLiteral("\\1 …"));
  scrubbed.replace(webToken, QStringLiteral("…"));
  return scrubbed;
}
