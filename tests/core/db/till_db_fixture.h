// A till database with the client schema in a fresh temporary folder, and
// short blocking helpers for the statements a test sets up and checks with.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <memory>

#include "keelson/errors.h"

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

// The phrases of the errors reported while it lives.
class ReportedErrors {
 public:
  ReportedErrors() {
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { wheres << where; });
  }
  ~ReportedErrors() { errorListeners().clear(); }
  ReportedErrors(const ReportedErrors&) = delete;
  ReportedErrors& operator=(const ReportedErrors&) = delete;

  QStringList wheres;
};

class TillDbFixture {
 public:
  TillDbFixture()
      : db(awaitTask(SyncDatabase::open(
            SyncOpenOptions{_folder.file(QStringLiteral("pos.db")), std::nullopt, clientSchema(), {}}))) {}
  ~TillDbFixture() { awaitTask(db->close()); }

  void exec(const QString& sql, const QVariantList& params = {}) const { awaitTask(db->execute(sql, params)); }
  [[nodiscard]] SqlRows rows(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->getAll(sql, params));
  }
  [[nodiscard]] qint64 count(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->get(sql, params)).at(0).toLongLong();
  }
  // A row written straight to a table's storage, as rows from the cloud are: never queued.
  void keep(const QString& table, const QString& id, const QJsonObject& data) const { keepAll(table, {{id, data}}); }
  // Many such rows in one write transaction.
  void keepAll(const QString& table, const QList<QPair<QString, QJsonObject>>& rows) const {
    const QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 (id, data) VALUES (?, ?)")
                            .arg(clientSchema().find(table)->storageTable());
    auto write = [&sql, &rows](WriteContext& tx) -> QCoro::Task<void> {
      for (const auto& [id, data] : rows) {
        const QVariantList values{id, QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))};
        co_await tx.execute(sql, values);
      }
    };
    awaitTask(db->writeTransaction(write));
  }

 private:
  TempAppFolder _folder;

 public:
  std::shared_ptr<SyncDatabase> db;
};
