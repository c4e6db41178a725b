// A built X or Z report as the shift records keep it: which shift and number
// it is, who printed it and when, its takings and its printed lines. The lines
// are held in the stored form of a receipt line ("kind", "text", "bold",
// "align", "size", "part", "data", "barcodeType"), the form a copy is printed
// again from.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

#include <nlohmann/json.hpp>

#include "keelson/platform/clock.h"

struct PrintedShiftReport {
  QString shiftId{};
  bool z = false;  // a Z report, else an X report
  std::int64_t number = 0;
  QString reportNumber{};
  Instant printedAt{};
  QString printedBy{};  // staff id
  QList<nlohmann::ordered_json> lines{};
  std::int64_t takingsPence = 0;
  int width = 42;  // characters

  bool operator==(const PrintedShiftReport&) const = default;
};

// The short form of a stored line that goes up with the report: "text", and
// "bold", "center", "align" (right only) and "size" only where they differ from
// a plain line.
[[nodiscard]] nlohmann::ordered_json shortLine(const nlohmann::ordered_json& stored);
