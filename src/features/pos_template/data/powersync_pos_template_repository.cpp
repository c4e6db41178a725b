/*
 * Runs one query that puts the shop's and the business's choice in a single row and turns every
 * result into a template for the listener. Each result goes to _resolve, which asks _chosen for
 * the shop's choice, then the business's, before it settles for the fallback. Unreadable documents
 * are reported here, while a failed query goes to the error listener if there is one.
 */
#include "features/pos_template/data/powersync_pos_template_repository.h"

#include <QVariant>
#include <QVariantList>

#include "core/db/sync/sync_database.h"
#include "core/db/watched_rows.h"
#include "keelson/errors.h"
#include "keelson/json_fields.h"
#include "keelson/pos_template/built_in_layouts.h"
#include "keelson/pos_template/layout_checks.h"

namespace {

// The shop's and the business's choice side by side, each with its chosen
// row when that row is there and not deleted. The shop id is the only
// parameter; without one only the business's choice can be found.
const QString kChoiceSql = QStringLiteral(
    "SELECT s.pos_template_id AS site_chosen, st.id AS site_id, st.name AS site_name, st.config AS site_config, "
    "o.pos_template_id AS org_chosen, ot.id AS org_id, ot.name AS org_name, ot.config AS org_config "
    "FROM organisations o "
    "LEFT JOIN sites s ON s.id = ? "
    "LEFT JOIN pos_templates st ON st.id = s.pos_template_id AND st.deleted_at IS NULL "
    "LEFT JOIN pos_templates ot ON ot.id = o.pos_template_id AND ot.deleted_at IS NULL "
    "LIMIT 1");

const QString kReadLayout = QStringLiteral("read the till layout");

}  // namespace

PowerSyncPosTemplateRepository::PowerSyncPosTemplateRepository(std::shared_ptr<SyncDatabase> db,
                                                               IdentityReader identity)
    : _db(std::move(db)), _identity(std::move(identity)) {}

std::unique_ptr<PosTemplateWatch> PowerSyncPosTemplateRepository::watchTemplate(PosTemplateListener onTemplate,
                                                                                PosTemplateErrorListener onError) {
  // Without an identity the parameter is null, and an SQL comparison with NULL matches no row, so
  // the site columns come back empty.
  const std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  const QVariantList params{identity ? QVariant(identity->site.id) : QVariant()};
  auto watch = std::make_unique<QueryWatchOf<PosTemplateWatch>>(_db->watch(kChoiceSql, params));
  // The watch is the context of both connections, so destroying it ends the calls. The lambda
  // holds its own copy of the listener and _resolve is static, so neither reaches into the
  // repository.
  QObject::connect(watch->query(), &WatchedQuery::rowsChanged, watch.get(),
                   [onTemplate](const SqlRows& rows) { onTemplate(_resolve(rows)); });
  QObject::connect(watch->query(), &WatchedQuery::failed, watch.get(), [onError](const QString& message) {
    const auto error = std::make_exception_ptr(std::runtime_error(message.toStdString()));
    if (onError) {
      onError(error);
    } else {
      reportError(error, std::nullopt, QStringLiteral("watch the till layout"));
    }
  });
  return watch;
}

PosTemplate PowerSyncPosTemplateRepository::_resolve(const SqlRows& rows) {
  // No row: the database holds no business yet.
  if (rows.empty()) return fallbackTemplate();
  const SqlRow& row = rows.front();
  std::optional<PosTemplate> chosen = _chosen(row, u"site");
  // A shop choice that is unset, deleted or unreadable ends up the same here: the business's
  // choice is tried next.
  if (!chosen) chosen = _chosen(row, u"org");
  return asLoaded(chosen.value_or(fallbackTemplate()));
}

std::optional<PosTemplate> PowerSyncPosTemplateRepository::_chosen(const SqlRow& row, QStringView prefix) {
  const auto column = [&prefix](const char* name) { return prefix.toString() + QLatin1String(name); };
  const std::optional<QString> chosenId = row.text(column("_chosen"));
  if (!chosenId || chosenId->isEmpty()) return std::nullopt;
  // Built-in ids are tried before the joined columns: a built-in layout without a row in
  // pos_templates leaves "site_id" empty, which the check below takes as no choice.
  if (auto builtIn = builtInById(*chosenId)) return builtIn;

  const std::optional<QString> id = row.text(column("_id"));
  const std::optional<QString> config = row.text(column("_config"));
  // The chosen row is missing, deleted or has no document yet.
  if (!id || !config) return std::nullopt;
  try {
    // With exceptions turned off, broken JSON comes back as a discarded value and is reported with
    // its layout id; the catch covers what is thrown while the template is built.
    const OrderedJson document = OrderedJson::parse(config->toStdString(), nullptr, false);
    if (document.is_discarded()) {
      reportError(QStringLiteral("layout %1 is not valid JSON").arg(*id), std::nullopt, kReadLayout);
      return std::nullopt;
    }
    return PosTemplate::fromJson(document, *id, row.text(column("_name")));
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, kReadLayout);
    return std::nullopt;
  }
}
