/*
 * Rearranges a built report by section and fits its lines to the paper. _keepSections cuts the
 * line list at the section marks, drops unwanted sections, sorts and numbers the rest, and then
 * points the attention line at the final numbers. fitToPaper works on its own and returns a
 * shortened copy.
 */
#include "keelson/shift_report/report_sections.h"

#include <QRegularExpression>

#include <algorithm>

namespace ShiftReport {

QStringList defaultSectionOrder() {
  return {QStringLiteral("glance"),
          QStringLiteral("sold"),
          QStringLiteral("other_sales"),
          QStringLiteral("department_refunds"),
          QStringLiteral("payments"),
          QStringLiteral("suppliers"),
          QStringLiteral("cash"),
          QStringLiteral("handover"),
          QStringLiteral("notes_coins"),
          QStringLiteral("other_money"),
          QStringLiteral("loss_prevention"),
          QStringLiteral("vat"),
          QStringLiteral("counts"),
          QStringLiteral("hourly"),
          QStringLiteral("till_checks"),
          QStringLiteral("loyalty")};
}

namespace {

struct Section {
  QString key;
  qsizetype first = 0;
  qsizetype end = 0;
  qsizetype rank = 0;
};

// The store-wide tills follow the first section and the typed prices the
// loss prevention figures, wherever the shop puts those.
QString ranksAs(const QString& key) {
  if (key == QStringLiteral("tills")) return QStringLiteral("glance");
  if (key == QStringLiteral("prices_typed")) return QStringLiteral("loss_prevention");
  return key;
}

}  // namespace

// Replaces `lines` in place. The marks must be in ascending line order, and the second line of a
// kept section must start with "0. ". Marks and `attentionAt` refer to the old list, so they no
// longer fit it afterwards.
void _keepSections(ReceiptLines& lines, const QList<SectionMark>& marks,
                   const std::function<bool(const QString&)>& keep, const QSet<QString>& attention,
                   std::optional<qsizetype> attentionAt, const std::optional<QStringList>& order) {
  const QStringList ranking = order.value_or(defaultSectionOrder());
  const auto rank = [&](const QString& key) {
    const qsizetype at = ranking.indexOf(ranksAs(key));
    // A key missing from the order ranks after all listed ones.
    return at < 0 ? ranking.size() : at;
  };

  ReceiptLines kept;
  kept.reserve(lines.size());
  kept.append(lines.mid(0, marks.isEmpty() ? lines.size() : marks.first().first));
  QList<Section> sections;
  for (qsizetype i = 0; i < marks.size(); ++i) {
    if (!keep(marks.at(i).key)) continue;
    // The end comes from the next mark even when that section is dropped. With marks at 5, 12 and
    // 20 and the middle one dropped, the first still ends before 12.
    const qsizetype end = i + 1 < marks.size() ? marks.at(i + 1).first : lines.size();
    sections.append({marks.at(i).key, marks.at(i).first, end, rank(marks.at(i).key)});
  }
  // Equal ranks keep their marked order, which is what leaves "tills" behind "glance" when it was
  // marked later.
  std::stable_sort(sections.begin(), sections.end(),
                   [](const Section& a, const Section& b) { return a.rank < b.rank; });

  static const QRegularExpression unnumbered(QStringLiteral("^0\\. "));
  QHash<QString, int> numbers;
  std::optional<qsizetype> attentionLine;
  int number = 0;
  for (const Section& section : sections) {
    // Numbering after the filter and the sort leaves no gaps.
    numbers.insert(section.key, ++number);
    for (qsizetype i = section.first; i < section.end; ++i) {
      const ReceiptLine& line = lines.at(i);
      if (i == section.first + 1) {
        QString title = line.text();
        title.replace(title.indexOf(unnumbered), 3, QString::number(number) + QStringLiteral(". "));
        kept.append(ReceiptLine(
            title, {.bold = line.bold(),
                    .align = line.align() == ReceiptAlign::center ? ReceiptAlign::center : ReceiptAlign::left,
                    .part = line.part()}));
      } else {
        kept.append(line);
      }
      // Translates the old index into the line's new place; if its section was dropped, nothing is
      // found and the step below is skipped.
      if (attentionAt == i) attentionLine = kept.size() - 1;
    }
  }

  if (attentionLine) {
    QStringList named;
    // With cash as 4 and till checks as 9 the line reads "Please check sections 4 and 9."; with
    // neither to name it is removed.
    for (const QString& key : {QStringLiteral("cash"), QStringLiteral("till_checks")}) {
      if (attention.contains(key) && numbers.contains(key)) named.append(QString::number(numbers.value(key)));
    }
    if (named.isEmpty()) {
      kept.removeAt(*attentionLine);
    } else {
      kept[*attentionLine] =
          ReceiptLine(QStringLiteral("Please check section") + (named.size() == 2 ? QStringLiteral("s") : QString()) +
                      u' ' + named.join(QStringLiteral(" and ")) + u'.');
    }
  }
  lines = std::move(kept);
}

ReceiptLines fitToPaper(const ReceiptLines& lines, int width) {
  ReceiptLines fitted;
  fitted.reserve(lines.size());
  for (const ReceiptLine& line : lines) {
    // The limit depends on the line's own print size, so it is worked out line by line.
    const int limit = columnsFor(line.size(), width);
    if (line.kind() != ReceiptLineKind::text || line.text().size() <= limit) {
      fitted.append(line);
      continue;
    }
    fitted.append(ReceiptLine(middleCut(line.text(), limit),
                              {.bold = line.bold(), .align = line.align(), .size = line.size(), .part = line.part()}));
  }
  return fitted;
}

}  // namespace ShiftReport
