/*
 * Runs one program as a coroutine over QProcess: it waits through state changes until the process
 * has ended, then turns the ending into an exit code and its standard output. A timer bounds the
 * wait by killing the process, which ends the same loop.
 */
#include "features/support/platform/process_runner.h"

#include <QPointer>
#include <QProcess>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "keelson/platform/clock.h"
#include "keelson/platform/signal_wait.h"

QCoro::Task<ProgramRun> SystemProcessRunner::run(QString program, QStringList arguments) {
  auto process = std::make_unique<QProcess>();
  process->setProgram(program);
  process->setArguments(arguments);
  process->setProcessChannelMode(QProcess::SeparateChannels);
  process->setStandardInputFile(QProcess::nullDevice());
  process->start();
  const QPointer<QProcess> running(process.get());
  const Clock::TimerId limit = clockSeam().schedule(std::chrono::seconds(kLimitSeconds), [running] {
    if (running) running->kill();
  });
  while (process->state() != QProcess::NotRunning) co_await nextSignal(process.get(), &QProcess::stateChanged);
  clockSeam().cancel(limit);
  if (process->error() == QProcess::FailedToStart) {
    throw std::runtime_error("could not start " + program.toStdString());
  }
  ProgramRun ended;
  // A kill at the time limit counts as a crash exit, so it gives -1 as well.
  ended.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
  ended.output = process->readAllStandardOutput();
  co_return ended;
}
