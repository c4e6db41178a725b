#include "features/receipt/presentation/history/history_lines.h"

#include <QVariantMap>

#include "keelson/errors.h"

QVariantList linesForQml(const ReceiptLines& lines) {
  QVariantList list;
  for (const ReceiptLine& line : lines) {
    list << QVariantMap{{"text", line.text()},           {"bold", line.bold()},
                        {"align", toText(line.align())}, {"size", toText(line.size())},
                        {"kind", toText(line.kind())},   {"data", line.data().value_or(QString())}};
  }
  return list;
}

QString LinesLoad::face() const {
  switch (state) {
    case State::loading:
      return QStringLiteral("loading");
    case State::failed:
      return QStringLiteral("failed");
    case State::loaded:
      return QStringLiteral("loaded");
    case State::none:
      break;
  }
  return {};
}

void LinesLoad::fail(const std::exception_ptr& error) {
  *this = LinesLoad{State::failed, {}, describeError(error, currentStack(), QStringLiteral("receipt"))};
}
