// The product search index inside the till database: one row of search words
// per product (brand, name, display name and size) and a trigram full-text
// table over them, kept current by triggers on the stored products and
// brands. Beside the words each row keeps what product search ranks and
// filters by, so that a search reads no product but those of its page: the
// name (name_key: without apostrophes, when that differs; display_key: the
// display name without apostrophes), department_id, favourite, listed (on
// sale and no department key product), ranged (by the first shop row, 1
// without one) and outside_shop (no shop row, no shop add, no department key
// or system product); triggers on the shop rows and shop adds keep the last
// two in step. The full-text table also indexes `starts`, the name and the
// display name each after a mark, so that names beginning with a word are
// found through the index alone. Rows are numbered in name order (then product
// id), so that the full-text match gives a rank's rows already in the order
// product search shows them; a row that finds no room between its neighbours
// marks the index out of order (pos_search_meta.in_order), and search sorts by
// name until the next start numbers the rows again. It checks itself at start,
// rebuilds itself when anything is missing, was given up or fell out of order,
// and fills itself in batches, in name order, so that sync writes can go on
// between them. Product search uses it while it is usable and falls
// back to a plain search otherwise.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

#include "keelson/errors.h"

class SyncDatabase;

// The SQL expression of a product's search words from four SQL expressions:
// a space, then brand, name, display name and size joined by spaces (a NULL
// as empty text), with apostrophes, curly single quotes and the grave accent
// removed and "-", "/", "," and "_" turned into spaces. Letter case is kept.
QString searchTextSql(const QString& brandName, const QString& displayName, const QString& name, const QString& size);

class ProductSearchIndex : public QObject {
  Q_OBJECT
 public:
  static constexpr int kLayoutVersion = 3;
  // Begins each of a row's name and display name in the full-text column
  // `starts` (see the catalogue's ranked search).
  static constexpr char16_t kStartMark = u'\u0001';
  // How much of a name and of a display name `starts` keeps.
  static constexpr int kStartLength = 8;
  static constexpr int kBatchSize = 1000;

  explicit ProductSearchIndex(std::shared_ptr<SyncDatabase> db, QObject* parent = nullptr);
  ~ProductSearchIndex() override;

  // Checks the index, rebuilds it when it is not intact and fills it; runs
  // once, and every caller waits for that one run. Never throws.
  QCoro::Task<void> start();
  // Stops using the index after a failed query and marks it for a rebuild at
  // the next start. Never throws.
  QCoro::Task<void> giveUp(std::exception_ptr error, ErrorStack stack);

  [[nodiscard]] bool usable() const { return _usable; }

 signals:
  void finished();

 private:
  QCoro::Task<void> run();
  QCoro::Task<bool> intact();
  QCoro::Task<void> create();
  QCoro::Task<void> fill();

  std::shared_ptr<SyncDatabase> _db;
  bool _usable = false;
  bool _launched = false;
  bool _finished = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
