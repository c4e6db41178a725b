// The two steps that finish an X or Z report: keeping the sections the shop
// wants in the shop's order, numbered as printed, with the line that points
// staff at the sections needing a look; and fitting every text line to the
// paper, which also runs again on a stored report before a copy prints.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "keelson/receipt/receipt_line.h"

namespace ShiftReport {

// Where a section begins: its key and the index of its first line (the
// heading's first rule). A section runs to the next mark.
struct SectionMark {
  QString key{};
  qsizetype first = 0;

  bool operator==(const SectionMark&) const = default;
};

// The order sections print in when the shop chose none.
[[nodiscard]] QStringList defaultSectionOrder();

// Drops the sections `keep` refuses, sorts the rest by `order` (the default
// order when none), numbers the headings 1, 2, 3 … in printed order, and
// turns the line at `attentionAt` into "Please check section …" naming the
// kept sections among `attention` ("cash" before "till_checks"), or removes
// it when none of them stayed.
void _keepSections(ReceiptLines& lines, const QList<SectionMark>& marks,
                   const std::function<bool(const QString&)>& keep, const QSet<QString>& attention,
                   std::optional<qsizetype> attentionAt, const std::optional<QStringList>& order);

// Every text line too long for its size on paper of `width` columns,
// shortened in the middle; other lines unchanged.
[[nodiscard]] ReceiptLines fitToPaper(const ReceiptLines& lines, int width);

}  // namespace ShiftReport
