// What the parts of the Z close controller share: the other tills by their
// till index, and the words of a close that could not finish.
#pragma once

#include <QString>

#include "features/shift/presentation/z_close_controller.h"

namespace zclose_shared {

inline const QString kFinishFallback = QStringLiteral("Couldn’t finish the Z report. Your count is kept. Try again.");

// Another till by its index: 1 is the first of the figures' others.
inline const StoreZTill& otherOf(const ZFigures& f, int index) { return f.others.at(index - 1); }

}  // namespace zclose_shared
