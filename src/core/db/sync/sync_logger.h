// What the sync client tells its owner about itself: records with a level
// (800 info, 900 warning, 1000 severe), a text and, where there is one, the
// error. Texts are scrubbed of anything that looks like a key or a token.
#pragma once

#include <QString>

#include <exception>
#include <functional>

struct SyncLogRecord {
  static constexpr int kInfo = 800;
  static constexpr int kWarning = 900;
  static constexpr int kSevere = 1000;

  int level = kInfo;
  QString message;
  std::exception_ptr error;
};

using SyncLogger = std::function<void(const SyncLogRecord&)>;

// The text with long runs of hex digits (raw keys), token values (after
// "Token", "Bearer" or a token field, or a bare web token), Authorization
// values and the till's "Till id:credential" value replaced by "…".
QString scrubSecrets(const QString& text);
