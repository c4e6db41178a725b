// The layout in force as the till database holds it: the shop's choice of
// template, else the business's, else the built-in fallback layout, read live
// from the synced shops, businesses and stored layout documents. A stored
// document that cannot be read counts as no choice, so the till always has a
// layout to show.
#pragma once

#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/sync/sql_row.h"
#include "core/till/till_identity.h"
#include "features/pos_template/data/pos_template_repository.h"

class SyncDatabase;

class PowerSyncPosTemplateRepository final : public PosTemplateRepository {
 public:
  using IdentityReader = std::function<std::optional<TillIdentity>()>;

  PowerSyncPosTemplateRepository(std::shared_ptr<SyncDatabase> db, IdentityReader identity);

  // The identity is read once, here: a till that gets another identity asks
  // for a new watch.
  std::unique_ptr<PosTemplateWatch> watchTemplate(PosTemplateListener onTemplate,
                                                  PosTemplateErrorListener onError = {}) override;

 private:
  // The template in force for one result of the choice query.
  static PosTemplate _resolve(const SqlRows& rows);
  // The template the shop ("site") or the business ("org") chose, or none.
  static std::optional<PosTemplate> _chosen(const SqlRow& row, QStringView prefix);

  std::shared_ptr<SyncDatabase> _db;
  IdentityReader _identity;
};
