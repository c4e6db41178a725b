// Which of the shop's suppliers the supplier search offers for what staff
// have typed so far.
#pragma once

#include <QList>
#include <QString>

#include "keelson/cash/till_supplier.h"

// The suppliers sorted by name without regard to case. A blank text, or one
// that is already some supplier's whole name in another case, offers them
// all; any other text offers those whose name contains it, in any case.
[[nodiscard]] QList<TillSupplier> supplierOffers(const QList<TillSupplier>& suppliers, const QString& text);
