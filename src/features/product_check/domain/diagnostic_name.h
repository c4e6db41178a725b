// How the price check's enumerations write themselves in logs and crash
// reports: the type's name, a point and the member ("CheckSource.online"),
// so a reported state names the type it came from as well as the member.
// Each enumeration gives `diagnosticName(value)` built on this. (Not
// `toString`: Qt Test would take that for its own way of printing values.)
#pragma once

#include <QString>
#include <QStringView>

inline QString diagnosticName(QStringView typeName, QStringView member) {
  return typeName.toString() + QLatin1Char('.') + member.toString();
}
