// The names of the crash levels.
#include "app/crash/crash_reporter.h"

// Gives each level its lower-case word; a value outside the three named levels comes out as
// "error".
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
