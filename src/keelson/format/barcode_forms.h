// The spellings under which the shared catalogue may hold a scanned code:
// with and without its leading zeros, and zero-padded to the usual widths.
#pragma once

#include <QString>
#include <QStringList>

// The code as given; the code without leading zeros; and that code padded
// with zeros to 8, 12, 13 and 14 digits where it is not longer, each once.
// A code of nothing but zeros (or an empty one) gives only itself.
QStringList barcodeForms(const QString& code);
