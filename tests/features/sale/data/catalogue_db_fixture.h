// A till database in a temporary folder with the catalogue read from it, for
// a till of shop "s1" at a fixed moment; rows go straight into the stored
// copies of the tables, as sync writes them.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <memory>
#include <optional>

#include "core/db/till_db_fixture.h"
#include "core/till/till_identity.h"
#include "features/sale/data/powersync_catalogue_repository.h"
#include "keelson/format/shop_time.h"
#include "support/till_fixture.h"

// 2025-03-09 12:00 UTC.
inline Instant catalogueNow() {
  return Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9)) + std::chrono::hours(12);
}

// JSON written with single quotes, so that it reads plainly in a C++ string;
// "@" stands for a quote inside a JSON text held in a column.
inline QJsonObject parse(const char* json) {
  return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"').replace("@", "\\\"")).object();
}

inline QString at(std::chrono::seconds offset) { return isoNow(catalogueNow() + offset); }

inline TillIdentity tillOfShop(const QString& siteId) {
  TillIdentity identity;
  identity.tillId = QStringLiteral("t1");
  identity.organisationId = QStringLiteral("o1");
  identity.site.id = siteId;
  identity.site.name = QStringLiteral("Corner Shop");
  return identity;
}

class CatalogueDbFixture : public TillDbFixture {
 public:
  explicit CatalogueDbFixture(std::function<Instant()> now = catalogueNow)
      : catalogue(
            db, nullptr, [this] { return identity; }, std::move(now)) {}

  // Every row of every table of `tables` (table name to a list of rows, each with its "id").
  void keepRows(const QJsonObject& tables) const {
    for (auto table = tables.begin(); table != tables.end(); ++table) {
      QList<QPair<QString, QJsonObject>> rows;
      for (const QJsonValue& value : table.value().toArray()) {
        QJsonObject row = value.toObject();
        const QString id = row.take(QStringLiteral("id")).toString();
        rows << qMakePair(id, row);
      }
      keepAll(table.key(), rows);
    }
  }

  std::optional<TillIdentity> identity = tillOfShop(QStringLiteral("s1"));
  PowerSyncCatalogueRepository catalogue;
};

// The set-up of the tests that ask the cloud about products: the loopback
// backend and a till known to it by its id alone, over a catalogue database.
struct CloudCatalogueFixture : TillFixture {
  explicit CloudCatalogueFixture(bool enrolled = true)
      : TillFixture({.identity = enrolled ? std::optional(tillKnownById()) : std::nullopt,
                     .credential = QStringLiteral("s3cret"),
                     .database = false}) {}

  static TillIdentity tillKnownById() {
    TillIdentity identity;
    identity.tillId = QStringLiteral("till-1");
    return identity;
  }

  CatalogueDbFixture tillDb;
};
