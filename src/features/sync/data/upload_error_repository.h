// The uploads the cloud refused, as the upload connector keeps them in
// `upload_errors`: the newest, for a support request to carry.
#pragma once

#include <vector>

#include <qcoro/qcorotask.h>

#include "keelson/json_fields.h"

class UploadErrorRepository {
 public:
  // A support request carries at most this many, each with at most this
  // much of the refused record, so one bad day cannot swell it.
  static constexpr int kNewest = 200;
  static constexpr int kDataChars = 500;

  virtual ~UploadErrorRepository() = default;

  // Newest first, at most kNewest; each row {"table_name", "row_id", "code",
  // "message", "data" (its first kDataChars characters), "created_at"}, with
  // the values as stored.
  virtual QCoro::Task<std::vector<OrderedJson>> newest() = 0;
};
