// What the sync client keeps of the service's buckets inside the till
// database, and how downloaded operations reach the synced tables.
//
// Operations wait in temporary tables of the writing connection (in memory,
// so a first download of a large catalogue does not write every row twice)
// until their checkpoint has arrived whole and its checksums agree. Then, in
// one write transaction, the rows go straight into the storage tables (so
// they are never queued for upload), and the database keeps which bucket
// holds which row and each bucket's last op id and running checksum. A stream
// cut in the middle of a checkpoint resumes from the operations waiting; after
// a restart the unfinished checkpoint downloads again from the last one
// applied.
//
// Every function here runs on the database worker, inside a write
// transaction that its caller holds.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/db/sync/sync_protocol.h"
#include "core/db/sync/sync_schema.h"

class SqlConnection;

struct BucketState {
  std::int64_t lastOpId = 0;
  std::uint32_t checksum = 0;
  bool operator==(const BucketState&) const = default;
};

// Makes the client's tables when they are missing.
void ensureBucketTables(SqlConnection& db);

// Each bucket's state, counting the operations still waiting.
std::map<QString, BucketState> readBuckets(SqlConnection& db);

// What `stageLines` did with a run of lines.
struct StagedLines {
  // Lines read, the stopping line included.
  std::size_t consumed = 0;
  // The first line that is not a bucket's operations, or none when every
  // line was one.
  std::optional<SyncLine> stop;
  std::size_t operations = 0;
};

// Takes lines in order, keeping the operations of every data line, and stops
// after the first line of any other kind, which it gives back (moved out of
// `lines`). Rethrows the error of a line that could not be read (a
// SyncProtocolError); the caller's transaction is then rolled back whole.
StagedLines stageLines(SqlConnection& db, std::vector<ReadLine>& lines);

// The buckets of the checkpoint whose running checksum differs from the
// checkpoint's.
QStringList mismatchedBuckets(const std::map<QString, BucketState>& held, const Checkpoint& checkpoint);

// Forgets what is kept of the buckets, so they download again from the start.
// Their rows stay in the tables until the next checkpoint is applied, which
// deletes those the buckets no longer hold.
void resetBuckets(SqlConnection& db, const QStringList& buckets);

enum class ApplyOutcome { applied, heldForUploads };

// Applies a checkpoint whose checksums agree: drops the buckets it no longer
// lists, writes every row put since the last checkpoint into its storage
// table unless another bucket holds a later version, and deletes the rows no
// bucket holds any more (a row another bucket still holds stays). Held back,
// with nothing written, while the upload queue holds writes, while
// `awaitingWriteCheckpoint`, or while the checkpoint does not yet reach the
// stored write checkpoint. Notes `syncedAt` (UTC ISO-8601) as the sync time.
ApplyOutcome applyCheckpoint(SqlConnection& db, const SyncSchema& schema, const Checkpoint& checkpoint,
                             bool awaitingWriteCheckpoint, const QString& syncedAt);

// The write checkpoint that a checkpoint must reach before it is applied.
void storeWriteCheckpoint(SqlConnection& db, std::int64_t writeCheckpoint);

// This database's stable id for the service: the stored one, or `candidate`,
// stored now.
QString clientIdOf(SqlConnection& db, const QString& candidate);

// The last time a checkpoint was applied (UTC ISO-8601), or none when never.
std::optional<QString> lastSyncedAtOf(SqlConnection& db);

// Deletes every synced row, every queued write and every bucket kept;
// local-only tables stay as they are.
void clearSyncedData(SqlConnection& db);
