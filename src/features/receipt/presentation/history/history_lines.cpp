#include "features/receipt/presentation/history/history_lines.h"

#include "keelson/errors.h"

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
