/*
 * Asks Qt's meta-object for an enumerator's key and lower-cases its first letter, so
 * Face::NoReceipt gives "noReceipt".
 */
#include "features/sale_ops/presentation/refund/refund_states.h"

#include <QMetaEnum>

namespace RefundStates {

namespace {

template <typename Enum>
QString lowerFirst(Enum value) {
  QString name = QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
  // A value outside the enum has no key, leaving no first letter to change.
  if (!name.isEmpty()) name[0] = name.at(0).toLower();
  return name;
}

}  // namespace

QString toString(Face face) { return lowerFirst(face); }
QString toString(Search search) { return lowerFirst(search); }
QString toString(Reasons reasons) { return lowerFirst(reasons); }
QString toString(Box box) { return lowerFirst(box); }

}  // namespace RefundStates
