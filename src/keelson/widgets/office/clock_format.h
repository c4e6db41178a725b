// The one date-and-time form of the till's office texts ("Last changed …",
// the time a support request was sent): "5 Mar 2026, 09:07".
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// `shopTime` is already in the shop's time (callers convert first); it is
// written as it stands, in `locale`'s short month names.
QString withClock(const QDateTime& shopTime, const QLocale& locale = QLocale());
