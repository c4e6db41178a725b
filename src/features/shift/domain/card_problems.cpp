#include "features/shift/domain/card_problems.h"

#include <QSet>
#include <QString>

int cardProblemCount(const std::vector<DeviceLogEntry>& entries) {
  // Recoveries are keyed by their operation text, which names the payment, so
  // repeated tries at one payment count once; unconfirmed answers by entry.
  QSet<QString> problems;
  for (const DeviceLogEntry& entry : entries) {
    if (entry.op.startsWith(QStringLiteral("recover"))) problems.insert(QStringLiteral("op:") + entry.op);
    const QString code = entry.code.value_or(QString());
    if (code == QStringLiteral("unknown") || code == QStringLiteral("unconfirmed")) {
      // Entries read back from older day files carry no id: their moment stands in.
      const QString key = entry.id.isEmpty() ? QString::number(entry.at.time_since_epoch().count()) : entry.id;
      problems.insert(QStringLiteral("id:") + key);
    }
  }
  return static_cast<int>(problems.size());
}

std::vector<DeviceLogEntry> cardMachineEntriesSince(const std::vector<DeviceLogEntry>& entries, Instant since) {
  std::vector<DeviceLogEntry> kept;
  for (const DeviceLogEntry& entry : entries) {
    if (entry.source == LogSource::terminal && entry.at >= since) kept.push_back(entry);
  }
  return kept;
}
