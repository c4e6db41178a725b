// Facts about the PC that the till reports to the backend (at enrolment and
// with support diagnostics).
#pragma once

#include <QString>

// The operating-system word the backend knows the till by. The till ships for
// Windows, so it is the same on every build, including the Linux one used for tests.
inline QString deviceOs() { return QStringLiteral("windows"); }
