// Keeps keys and tokens out of the sync client's log.
#include "core/db/sync/sync_logger.h"

#include <QRegularExpression>

QString scrubSecrets(const QString& text) {
  static const QRegularExpression hexRun(QStringLiteral("\\b[0-9A-Fa-f]{32,}\\b"));
  static const QRegularExpression authorization(QStringLiteral("(Authorization\\s*[:=]\\s*)[^\\n,;}]+"),
                                                QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression token(QStringLiteral("\\b(Token|Bearer)\\s+[^\\s\"',;}]+"));
  static const QRegularExpression tokenField(QStringLiteral("(\"?token\"?\\s*[:=]\\s*\"?)[^\\s\"',;}]+"),
                                             QRegularExpression::CaseInsensitiveOption);
  QString scrubbed = text;
  scrubbed.replace(hexRun, QStringLiteral("…"));
  scrubbed.replace(authorization, QStringLiteral("\\1…"));
  scrubbed.replace(token, QStringLiteral("\\1 …"));
  scrubbed.replace(tokenField, QStringLiteral("\\1…"));
  return scrubbed;
}
