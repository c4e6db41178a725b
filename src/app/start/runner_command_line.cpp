/*
 * Writes an argument list as one line of text and reads switches back from it. Quoting and
 * splitting form a pair, so a change to one needs the other. The display switch is sought among
 * the split arguments, the screen value in the raw text.
 */
#include "app/start/runner_command_line.h"

namespace {

const QString kDisplaySwitch = QStringLiteral("--customer-display");
const QString kScreenSwitch = QStringLiteral("--screen=");

QString quoted(const QString& argument) {
  // An empty argument is quoted too, or it would vanish between the joining spaces.
  const bool plain = !argument.isEmpty() && !argument.contains(QLatin1Char(' ')) &&
                     !argument.contains(QLatin1Char('\t')) && !argument.contains(QLatin1Char('"'));
  if (plain) return argument;
  QString text = argument;
  text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// The arguments of a text made by `argumentTextOf`: split at spaces and tabs
// outside double quotes, with the quotes taken off and an escaped quote kept.
QStringList argumentsOf(const QString& text) {
  QStringList arguments;
  QString current;
  bool inQuotes = false;
  // Tells an empty quoted argument, which is kept, from a run of spaces, which adds nothing.
  bool started = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // Tested before the bare quote, or an escaped one would toggle the quoting.
    if (c == QLatin1Char('\\') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
      current += QLatin1Char('"');
      started = true;
      ++i;
    } else if (c == QLatin1Char('"')) {
      inQuotes = !inQuotes;
      started = true;
    } else if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
      if (started) arguments << current;
      current.clear();
      started = false;
    } else {
      current += c;
      started = true;
    }
  }
  if (started) arguments << current;
  return arguments;
}

}  // namespace

QString argumentTextOf(const QStringList& arguments) {
  QStringList parts;
  parts.reserve(arguments.size());
  for (const QString& argument : arguments) parts << quoted(argument);
  return parts.join(QLatin1Char(' '));
}

bool runsAsCustomerDisplay(const QString& argumentText) {
  return argumentsOf(argumentText).contains(kDisplaySwitch);
}

QString screenSwitchValue(const QString& argumentText) {
  const qsizetype at = argumentText.indexOf(kScreenSwitch);
  if (at < 0) return {};
  const qsizetype start = at + kScreenSwitch.size();
  // For "--screen=HDMI 1" in quotes, `at` is 1 and the value is HDMI 1; unquoted, it would end at
  // HDMI.
  const QChar end = at > 0 && argumentText.at(at - 1) == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(' ');
  const qsizetype stop = argumentText.indexOf(end, start);
  return stop < 0 ? argumentText.mid(start) : argumentText.mid(start, stop - start);
}
