// A live read for a repository: a watch of the repository's own kind that
// holds one watched query of the till database and hands every result, read
// into a value, to a listener, or the failure of the query or of reading its
// rows to an error listener. The watch goes on after a failure and answers
// again at the next change; destroying it ends the query.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/db/sync/sync_database.h"

template <typename Watch>
class QueryWatchOf final : public Watch {
 public:
  explicit QueryWatchOf(std::unique_ptr<WatchedQuery> query) : _query(std::move(query)) {}
  [[nodiscard]] WatchedQuery* query() const { return _query.get(); }

 private:
  std::unique_ptr<WatchedQuery> _query;
};

template <typename Watch, typename T>
std::unique_ptr<Watch> watchQueryRows(std::unique_ptr<WatchedQuery> query, std::function<T(const SqlRows&)> read,
                                      std::function<void(const T&)> onValue,
                                      std::function<void(const std::exception_ptr&)> onError) {
  auto watch = std::make_unique<QueryWatchOf<Watch>>(std::move(query));
  QObject::connect(watch->query(), &WatchedQuery::rowsChanged, watch.get(),
                   [read = std::move(read), onValue = std::move(onValue), onError](const SqlRows& rows) {
                     std::optional<T> value;
                     try {
                       value.emplace(read(rows));
                     } catch (...) {
                       if (onError) onError(std::current_exception());
                       return;
                     }
                     onValue(*value);
                   });
  QObject::connect(watch->query(), &WatchedQuery::failed, watch.get(), [onError](const QString& message) {
    if (onError) onError(std::make_exception_ptr(std::runtime_error(message.toStdString())));
  });
  return watch;
}
