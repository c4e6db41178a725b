// Staff and PIN checks from the till database's `till_staff` table.
#include "features/auth/data/powersync_staff_repository.h"

#include <stdexcept>
#include <utility>

#include "core/db/pos_database.h"
#include "core/db/sync/sync_database.h"
#include "keelson/errors.h"
#include "keelson/security/pin_hash.h"

namespace {

const QString shopRowsSql = QStringLiteral("SELECT * FROM till_staff WHERE site_id = ?");
const QString allRowsSql = QStringLiteral("SELECT * FROM till_staff");
const QString personRowSql = QStringLiteral("SELECT * FROM till_staff WHERE user_id = ?");

// A column without text throws, which makes the whole row unreadable and not merely incomplete.
QString requiredColumn(const SqlRow& row, const char* column) {
  const auto text = row.text(QString::fromLatin1(column));
  if (!text) throw JsonTypeError(std::string("a staff row needs its ") + column);
  return *text;
}

// No text, empty text, broken JSON and JSON other than an object all give no permissions; only
// broken JSON is reported. The person can still be listed and sign in.
std::optional<RolePermissions> permissionsOf(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  // The last argument turns exceptions off, so broken text comes back as a discarded value to test
  // for.
  const auto json = OrderedJson::parse(text->toStdString(), nullptr, false);
  if (json.is_discarded()) {
    reportError(std::make_exception_ptr(std::runtime_error("a staff row's permissions are not JSON")), currentStack(),
                QStringLiteral("read a person’s permissions"));
    return std::nullopt;
  }
  if (!json.is_object()) return std::nullopt;
  return RolePermissions{json};
}

bool isActive(const SqlRow& row) { return sqlBool(row.value(u"active")); }

}  // namespace

// The id, name and a known role are required and throw when missing. The other columns fall back:
// no username becomes an empty string, no staff number becomes 0, and the rest stay unset.
StaffMember staffMemberOfRow(const SqlRow& row) {
  StaffMember member;
  member.id = requiredColumn(row, "user_id");
  member.name = requiredColumn(row, "name");
  member.displayName = row.text(u"display_name");
  const auto role = staffRoleFromText(requiredColumn(row, "role"));
  if (!role) throw JsonTypeError("a staff row's role should be owner, manager or cashier");
  member.role = *role;
  member.roleName = row.text(u"role_name");
  member.username = row.text(u"username").value_or(QString());
  member.staffNumber = row.integer(u"staff_number").value_or(0);
  member.permissions = permissionsOf(row.text(u"permissions"));
  return member;
}

// Inactive rows are skipped before they are converted, so a damaged one does no harm. A damaged
// active row throws, and the caller gets no list at all.
QList<StaffMember> activeStaffOfRows(const SqlRows& rows) {
  QList<StaffMember> members;
  for (const SqlRow& row : rows) {
    if (isActive(row)) members << staffMemberOfRow(row);
  }
  return members;
}

PowerSyncStaffRepository::PowerSyncStaffRepository(std::shared_ptr<SyncDatabase> db,
                                                   std::shared_ptr<StaffRepository> cloud,
                                                   StaffRepositoryOptions options)
    : _db(std::move(db)),
      _cloud(std::move(cloud)),
      _onRefreshed(std::move(options.onRefreshed)),
      _lockout(options.lockout ? std::move(options.lockout) : std::make_shared<PinLockout>()) {}

PowerSyncStaffRepository::~PowerSyncStaffRepository() { dispose(); }

QCoro::Task<QList<StaffMember>> PowerSyncStaffRepository::staffForSite(QString siteId) {
  const auto cloud = _cloud;
  const QVariantList params{siteId};
  const SqlRows rows = co_await _db->getAll(shopRowsSql, params);
  // The cloud is asked only when the table has no rows for the shop, not when nobody is active.
  // Three inactive rows give an empty list, so people switched off in the database do not come
  // back through the cloud list.
  if (rows.empty()) co_return co_await cloud->staffForSite(siteId);
  co_return activeStaffOfRows(rows);
}

// Reads the rows of every shop in the table, since no shop id is given.
QCoro::Task<QList<StaffMember>> PowerSyncStaffRepository::savedStaff() {
  const auto cloud = _cloud;
  const SqlRows rows = co_await _db->getAll(allRowsSql);
  if (rows.empty()) co_return co_await cloud->savedStaff();
  co_return activeStaffOfRows(rows);
}

QCoro::Task<PinResult> PowerSyncStaffRepository::verifyPin(QString pin, QString personId) {
  const auto cloud = _cloud;
  const auto lockout = _lockout;
  const QVariantList params{personId};
  const std::optional<SqlRow> row = co_await _db->getOptional(personRowSql, params);
  // Without a row the cloud repository decides alone; this method then neither checks nor counts
  // against its own lockout.
  if (!row) co_return co_await cloud->verifyPin(pin, personId);
  co_await lockout->ready();
  if (const auto locked = lockout->check(personId)) co_return *locked;
  // A person without a PIN hash has no PIN that could be right.
  const std::optional<QString> hash = row->text(u"login_code_hash");
  // An inactive person and one without a hash end in the same counted failure as a wrong PIN, so
  // the answer does not tell them apart.
  if (isActive(*row) && hash) {
    // Converted before the hash is checked, so an unreadable row throws without the try being
    // counted or the count being cleared.
    const StaffMember member = staffMemberOfRow(*row);
    if (co_await verifyPinHashOnWorker(*hash, pin)) {
      lockout->succeeded(personId);
      co_return PinAccepted{member};
    }
  }
  co_return lockout->failed(personId);
}

QCoro::Task<bool> PowerSyncStaffRepository::pinMatches(QString pin, QString personId) {
  const auto cloud = _cloud;
  const auto lockout = _lockout;
  co_await lockout->ready();
  const QVariantList params{personId};
  const std::optional<SqlRow> row = co_await _db->getOptional(personRowSql, params);
  if (!row) co_return co_await cloud->pinMatches(pin, personId);
  const std::optional<QString> hash = row->text(u"login_code_hash");
  // The quiet check is taken last, so a person who cannot match anyway uses none up. A mismatch
  // below is not counted as a wrong PIN.
  if (!isActive(*row) || !hash || !lockout->takeQuietCheck(personId)) co_return false;
  co_return co_await verifyPinHashOnWorker(*hash, pin);
}

// Answers from the lockout alone; neither the database nor the cloud repository is asked.
QCoro::Task<std::optional<Instant>> PowerSyncStaffRepository::lockedUntil(QString personId) {
  const auto lockout = _lockout;
  co_await lockout->ready();
  if (const auto locked = lockout->check(personId)) co_return locked->until;
  co_return std::nullopt;
}

// Ends any earlier watch first, so one shop is watched at a time and calling again with another id
// switches over.
void PowerSyncStaffRepository::watch(const QString& siteId) {
  dispose();
  _watch = _db->watch(shopRowsSql, {siteId}, {QStringLiteral("till_staff")});
  WatchedQuery* query = _watch.get();
  // The query is also the receiver, so both connections end when it is destroyed. The callback
  // uses `this`, which is why the destructor lets go of the query through `dispose`.
  QObject::connect(query, &WatchedQuery::rowsChanged, query, [this](const SqlRows& rows) {
    QList<StaffMember> active;
    // An exception must not leave a Qt slot. A row that cannot be read is reported and this change
    // is skipped, while the watch stays in place for the next one.
    try {
      active = activeStaffOfRows(rows);
    } catch (...) {
      reportError(std::current_exception(), currentStack(), QStringLiteral("watch the staff list"));
      return;
    }
    // An empty list is not passed on, so a table still without rows, or a shop with nobody active,
    // causes no call.
    if (!active.isEmpty() && _onRefreshed) _onRefreshed(active);
  });
  QObject::connect(query, &WatchedQuery::failed, query, [](const QString& message) {
    reportError(message, currentStack(), QStringLiteral("watch the staff list"));
  });
}

// May be called repeatedly or with no watch running, as `watch` and the destructor both do.
void PowerSyncStaffRepository::dispose() { _watch.reset(); }
