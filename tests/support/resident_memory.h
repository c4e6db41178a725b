// The process's resident memory, for tests and benchmarks that check what a
// flood or a large row leaves behind.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// In MiB, from /proc (0 where there is none).
inline double residentMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return 0;
}

// What the process still holds, in MiB: freed memory that the allocator keeps
// for itself (each worker thread's arena returns little of it by itself) is
// given back first, so that what is measured is what is alive.
inline double liveResidentMiB() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  return residentMiB();
}
