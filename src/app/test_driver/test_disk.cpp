/*
 * Puts an SQLite VFS over the "unix" one that hands each file operation to the real file, except
 * that writes fail while `full` is set. installTestDisk registers it and then stacks the cipher's
 * VFS on top, so the bytes that reach diskWrite are already encrypted. After that, SQLite opens
 * files through diskOpen, which gives them the method table here, and setTestDiskFull flips the
 * flag those methods read.
 */
#include "app/test_driver/test_disk.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace {

constexpr const char* kName = "till-test-disk";

// Written to from the test driver on the UI thread, read by the database
// worker's writes.
std::atomic<bool> full{false};

// The VFS underneath. It is set just before registration and cleared if that fails, so null means
// there is no test disk.
sqlite3_vfs* below = nullptr;

// Each file of the disk: our methods, then the real file that follows it.
struct DiskFile {
  // Has to stay the first member: SQLite only knows the sqlite3_file, and real() casts that
  // pointer back to a DiskFile.
  sqlite3_file base;
};

sqlite3_file* real(sqlite3_file* file) {
  // Adding one steps over sizeof(DiskFile) bytes to the real file, in the same block SQLite
  // allocated. The space is there because installTestDisk adds both sizes into szOsFile.
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<DiskFile*>(file) + 1);
}

int diskClose(sqlite3_file* file) {
  sqlite3_file* inner = real(file);
  return inner->pMethods ? inner->pMethods->xClose(inner) : SQLITE_OK;
}
int diskRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}
int diskWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  // Refused before the real file is touched, so no part of the write lands. Reads, truncation and
  // syncs still go through.
  if (full.load()) return SQLITE_FULL;
  return real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
}
int diskTruncate(sqlite3_file* file, sqlite3_int64 size) { return real(file)->pMethods->xTruncate(real(file), size); }
int diskSync(sqlite3_file* file, int flags) { return real(file)->pMethods->xSync(real(file), flags); }
int diskFileSize(sqlite3_file* file, sqlite3_int64* size) { return real(file)->pMethods->xFileSize(real(file), size); }
int diskLock(sqlite3_file* file, int level) { return real(file)->pMethods->xLock(real(file), level); }
int diskUnlock(sqlite3_file* file, int level) { return real(file)->pMethods->xUnlock(real(file), level); }
int diskCheckReservedLock(sqlite3_file* file, int* out) {
  return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
int diskFileControl(sqlite3_file* file, int op, void* arg) {
  return real(file)->pMethods->xFileControl(real(file), op, arg);
}
int diskSectorSize(sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); }
int diskDeviceCharacteristics(sqlite3_file* file) { return real(file)->pMethods->xDeviceCharacteristics(real(file)); }
int diskShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return real(file)->pMethods->xShmMap(real(file), region, size, extend, out);
}
int diskShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}
void diskShmBarrier(sqlite3_file* file) { real(file)->pMethods->xShmBarrier(real(file)); }
int diskShmUnmap(sqlite3_file* file, int deleteFlag) { return real(file)->pMethods->xShmUnmap(real(file), deleteFlag); }
int diskFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  return real(file)->pMethods->xFetch(real(file), offset, amount, out);
}
int diskUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* at) {
  return real(file)->pMethods->xUnfetch(real(file), offset, at);
}

// The leading 3 is the interface version, which promises SQLite the shared-memory and fetch
// methods as well. The forwarders call the real file's methods without checking for them, so
// diskOpen accepts only files that are themselves at version 3 or later.
const sqlite3_io_methods methods = {3,
                                    diskClose,
                                    diskRead,
                                    diskWrite,
                                    diskTruncate,
                                    diskSync,
                                    diskFileSize,
                                    diskLock,
                                    diskUnlock,
                                    diskCheckReservedLock,
                                    diskFileControl,
                                    diskSectorSize,
                                    diskDeviceCharacteristics,
                                    diskShmMap,
                                    diskShmLock,
                                    diskShmBarrier,
                                    diskShmUnmap,
                                    diskFetch,
                                    diskUnfetch};

int diskOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_file* inner = real(file);
  // Zeroed so that pMethods reads as null if the open below fails before setting it.
  std::memset(inner, 0, static_cast<std::size_t>(below->szOsFile));
  const int rc = below->xOpen(below, name, inner, flags, outFlags);
  // The real file's methods decide what the file can do; without them (a
  // failed open) there is nothing to close.
  file->pMethods = inner->pMethods && inner->pMethods->iVersion >= 3 ? &methods : nullptr;
  // SQLite does not call xClose on a file whose pMethods is null, so a real file that opened with
  // too old a version has to be closed here. With version 2 and SQLITE_OK, for example, it is
  // closed and the caller gets SQLITE_CANTOPEN.
  if (inner->pMethods && !file->pMethods) inner->pMethods->xClose(inner);
  return file->pMethods || rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
}

// SQLite keeps a pointer to a registered VFS, so this needs static lifetime.
sqlite3_vfs disk{};

}  // namespace

bool installTestDisk() {
  if (below) return true;
  // Initialising registers the built-in VFSs, which the lookup by name depends on.
  if (sqlite3_initialize() != SQLITE_OK) return false;
  sqlite3_vfs* os = sqlite3_vfs_find("unix");
  if (!os) return false;
  // The copy keeps the system's own functions for deleting files, path names, time and the rest;
  // only the fields set below differ.
  disk = *os;
  disk.szOsFile = static_cast<int>(sizeof(DiskFile)) + os->szOsFile;
  disk.zName = kName;
  disk.pNext = nullptr;
  disk.xOpen = diskOpen;
  below = os;
  // The 0 leaves the default VFS alone. The cipher's VFS, created last with 1, becomes the
  // default, so databases opened without naming a VFS pass through both layers.
  if (sqlite3_vfs_register(&disk, 0) != SQLITE_OK) {
    below = nullptr;
    return false;
  }
  // The cipher sits on top, as it does on the PC's own disk.
  return sqlite3mc_vfs_create(kName, 1) == SQLITE_OK;
}

bool setTestDiskFull(bool isFull) {
  if (!below) return false;
  full.store(isFull);
  return true;
}
