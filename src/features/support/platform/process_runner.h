// Running a program of the PC and hearing how it ended: its exit code and
// what it wrote to its standard output. Programs run directly, never through
// a shell, so no argument is ever read as a command.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

struct ProgramRun {
  // -1 when the program crashed or was stopped for taking too long.
  int exitCode = -1;
  QByteArray output{};
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Fails (std::runtime_error) when the program cannot be started at all.
  virtual QCoro::Task<ProgramRun> run(QString program, QStringList arguments) = 0;
};

// The system's processes. A program still running after `limit` is killed
// and counts as failed, so a hung service command never holds the till.
class SystemProcessRunner final : public ProcessRunner {
 public:
  static constexpr int kLimitSeconds = 60;
  QCoro::Task<ProgramRun> run(QString program, QStringList arguments) override;
};
