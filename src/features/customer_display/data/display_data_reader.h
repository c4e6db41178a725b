// The customer display's data read from the shop's synced tables: the brand
// colour, the business name, the display settings, the shop's own picture and
// video slides, and one slide for every running promotion with the figures of
// its deal. The watch keeps it live: it reads again whenever one of the
// tables changes, and once a minute so promotions start and end on time. Only
// the till reads these; the display process is sent the result.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/sync/sql_context.h"
#include "core/db/sync/sql_row.h"
#include "keelson/customer_display/promotion_facts.h"
#include "keelson/customer_display/slide.h"
#include "keelson/customer_display/till_display_settings.h"

class SyncDatabase;

// One of the shop's own pictures or videos, and where it shows.
struct OwnMedia {
  Slide slide;
  // While the display is idle.
  bool idle = false;
  // Beside the basket during a sale.
  bool sale = false;
};

// The display settings of a site_settings row; no row gives the defaults.
// Seconds are cut to whole numbers and held to 3..30; sale banners are off
// only when "display_sale_promotions" is 0, and a saved position of none with
// banners on stands on the right.
[[nodiscard]] TillDisplaySettings tillDisplaySettingsFromRow(const std::optional<SqlRow>& row);

// One complete read for the till's organisation and site.
QCoro::Task<DisplayData> readDisplayData(SqlContext& db, QString organisationId, QString siteId);
// The site's picture and video slides in their order. A row that cannot be
// made into a slide is reported ("customer display") and left out.
QCoro::Task<QList<OwnMedia>> ownMedia(SqlContext& db, QString siteId);
// A slide of `seconds` for every promotion running now by the till clock,
// filled with its deal's template and figures where they can be read. A
// promotion whose row cannot be made into a slide is reported and left out;
// one whose figures fail keeps its plain slide.
QCoro::Task<QList<Slide>> runningPromotions(SqlContext& db, std::int64_t seconds = 8);
// What the promotion is, or none when it does not exist.
QCoro::Task<std::optional<PromotionFacts>> promotionFactsOf(SqlContext& db, QString promotionId);

// A live read of the display data: reads at once, again after every change of
// the tables it depends on and every 60 seconds on the clock seam. Reads never
// overlap: asking while one runs makes exactly one more afterwards. A failed
// read is reported ("customer display") and gives nothing; the next request
// reads again. Destroying the watch stops it.
class DisplayDataWatch final : public QObject {
  Q_OBJECT
 public:
  using Listener = std::function<void(const DisplayData&)>;

  DisplayDataWatch(std::shared_ptr<SyncDatabase> db, QString organisationId, QString siteId, Listener onData);
  ~DisplayDataWatch() override;

  // Asks for a read.
  void refresh();

  // The state the running reads share with the watch; it outlives a watch
  // destroyed during a read.
  struct Reads;

 private:
  std::shared_ptr<Reads> _reads;
};

// Starts watching; every complete read goes to `onData`.
[[nodiscard]] std::unique_ptr<DisplayDataWatch> watchDisplayData(std::shared_ptr<SyncDatabase> db,
                                                                 QString organisationId, QString siteId,
                                                                 DisplayDataWatch::Listener onData);
