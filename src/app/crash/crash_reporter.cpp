// Levels and the redaction of crash-report texts.
#include "app/crash/crash_reporter.h"

#include <QRegularExpression>

#include "core/db/sync/sync_logger.h"
#include "core/hardware/device_log_entry.h"

QString toText(CrashLevel level) {
  switch (level) {
    case CrashLevel::info:
      return QStringLiteral("info");
    case CrashLevel::warning:
      return QStringLiteral("warning");
    case CrashLevel::error:
      return QStringLiteral("error");
  }
  return QStringLiteral("error");
}

QString redactForCrashReport(const QString& text) {
  // A PIN given as a field or a parameter ("pin=1234", "\"pin\": \"1234\"",
  // "PIN 1234"): only its digits go, so "PIN pad not connected" still reads.
  static const QRegularExpression pin(QStringLiteral("(\\bpin\\b\"?\\s*[:=]?\\s*\"?)\\d+"),
                                      QRegularExpression::CaseInsensitiveOption);
  // A password, credential or secret named as a field or a parameter.
  static const QRegularExpression namedSecret(
      QStringLiteral("(\\b(?:password|passcode|credential|secret|api[_-]?key)\\b\"?\\s*[:=]\\s*\"?)[^\\s\"',;}&]+"),
      QRegularExpression::CaseInsensitiveOption);
  QString scrubbed = scrubSecrets(redact(text));
  scrubbed.replace(pin, QStringLiteral("\\1…"));
  scrubbed.replace(namedSecret, QStringLiteral("\\1…"));
  return scrubbed;
}
