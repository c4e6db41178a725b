// One counted product of a stock count: what the till expected on the shelf
// and what staff counted, in whole units, and in thousandths for goods sold
// by weight or measure.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct CountLine {
  QString productId{};
  QString name{};
  std::int64_t expected = 0;
  std::int64_t counted = 0;
  std::optional<std::int64_t> expectedMilli{};
  std::optional<std::int64_t> countedMilli{};

  // A line from keyed thousandths: whole units rounded half away from zero,
  // the thousandths kept only when `keepMilli` (weighed or measured goods).
  [[nodiscard]] static CountLine keyed(std::int64_t countedMilli, std::int64_t expectedMilli, QString name,
                                       QString productId, bool keepMilli);

  // counted − expected in whole units.
  [[nodiscard]] std::int64_t variance() const { return counted - expected; }
  // The difference in thousandths, the expected thousandths being the whole
  // units when not given; none without counted thousandths.
  [[nodiscard]] std::optional<std::int64_t> varianceMilli() const;
  // Whether the count found the shelf as expected.
  [[nodiscard]] bool matches() const;

  bool operator==(const CountLine&) const = default;
};
