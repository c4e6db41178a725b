#include "app/start/runner_command_line.h"

namespace {

const QString kDisplaySwitch = QStringLiteral("--customer-display");
const QString kScreenSwitch = QStringLiteral("--screen=");

QString quoted(const QString& argument) {
  const bool plain = !argument.isEmpty() && !argument.contains(QLatin1Char(' ')) &&
                     !argument.contains(QLatin1Char('\t')) && !argument.contains(QLatin1Char('"'));
  if (plain) return argument;
  QString text = argument;
  text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

QString argumentTextOf(const QStringList& arguments) {
  QStringList parts;
  parts.reserve(arguments.size());
  for (const QString& argument : arguments) parts << quoted(argument);
  return parts.join(QLatin1Char(' '));
}

bool runsAsCustomerDisplay(const QString& argumentText) {
  return argumentText.contains(kDisplaySwitch, Qt::CaseSensitive);
}

QString screenSwitchValue(const QString& argumentText) {
  const qsizetype at = argumentText.indexOf(kScreenSwitch);
  if (at < 0) return {};
  const qsizetype start = at + kScreenSwitch.size();
  const QChar end = at > 0 && argumentText.at(at - 1) == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(' ');
  const qsizetype stop = argumentText.indexOf(end, start);
  return stop < 0 ? argumentText.mid(start) : argumentText.mid(start, stop - start);
}
