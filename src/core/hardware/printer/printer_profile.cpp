/*
 * Builds the fixed table of printer models once and looks profiles up in it by id. Every entry
 * starts from one 80 mm template, and the 58 mm model is that template with its id, name, paper,
 * columns and font changed. A lookup returns a copy, so changing the result leaves the table as it
 * was.
 */
#include "core/hardware/printer/printer_profile.h"

namespace {

PrinterProfile wide(const char* id, const char* name, bool statusReadBack = true) {
  return PrinterProfile{.id = QString::fromUtf8(id),
                        .name = QString::fromUtf8(name),
                        .paperMm = 80,
                        .columns = 48,
                        .smallFont = false,
                        .codePage = 16,
                        .kickPin = 0,
                        .pulseOnMs = 50,
                        .pulseOffMs = 500,
                        .statusReadBack = statusReadBack,
                        .cutFeedLines = 4};
}

}  // namespace

const QList<PrinterProfile>& PrinterProfile::builtIn() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid.
  static const QList<PrinterProfile> profiles = [] {
    PrinterProfile narrow = wide("generic-58", "Other receipt printer (58 mm)");
    narrow.paperMm = 58;
    narrow.columns = 42;
    narrow.smallFont = true;
    return QList<PrinterProfile>{
        wide("epson-tm-t20", "Epson TM-T20"),
        wide("epson-tm-t88", "Epson TM-T88"),
        wide("epson-tm-m30", "Epson TM-m30"),
        wide("star-tsp100", "Star TSP100 / TSP143 (ESC/POS mode)", false),
        wide("citizen-ct-s310", "Citizen CT-S310II"),
        wide("bixolon-srp-350", "Bixolon SRP-350"),
        wide("generic-80", "Other receipt printer (80 mm)"),
        narrow,
    };
  }();
  return profiles;
}

PrinterProfile PrinterProfile::byId(const QString& id) {
  const QList<PrinterProfile>& profiles = builtIn();
  for (const PrinterProfile& profile : profiles) {
    if (profile.id == id) return profile;
  }
  for (const PrinterProfile& profile : profiles) {
    if (profile.id == QLatin1String("generic-80")) return profile;
  }
  // Reached only if the table loses its "generic-80" entry; front() needs a table that is not
  // empty.
  return profiles.front();
}
