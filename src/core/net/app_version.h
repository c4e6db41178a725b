// The build's version text that the till's own requests carry as "appVersion"
// ("1.7.0+211": the version and the build number).
#pragma once

#include <QString>

inline QString appVersionText() { return QStringLiteral(TILL_VERSION "+" TILL_BUILD_NUMBER); }
