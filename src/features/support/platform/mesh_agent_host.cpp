/*
 * Starts and stops the remote support agent's service and learns the node id that names this PC.
 * start() runs the service control program, then asks the agent for its id, and stops the service
 * again if either step fails. The id is kept after the first success.
 */
#include "features/support/platform/mesh_agent_host.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <exception>

#include "features/support/platform/service_control_path.h"
#include "keelson/platform/clock.h"

MeshAgentHost::MeshAgentHost(std::shared_ptr<ProcessRunner> runner, MeshAgentPaths paths, bool enabled)
    : _runner(std::move(runner)), _paths(std::move(paths)), _enabled(enabled) {}

// Looks at the disk on each call, so an agent installed later is found without a restart.
bool MeshAgentHost::installed() const {
  return _enabled && !_paths.agentProgram.isEmpty() && QFileInfo(_paths.agentProgram).isFile();
}

QCoro::Task<QString> MeshAgentHost::start() {
  if (!installed()) throw RemoteHostException(kNotReady);
  std::exception_ptr failure;
  QString nodeId;
  try {
    auto starting = startService();
    nodeId = co_await starting;
  } catch (const RemoteHostException&) {
    // The host's own errors keep their message; anything else becomes kCouldNotStart. Both are
    // held until the service is stopped, as a catch block cannot co_await.
    failure = std::current_exception();
  } catch (...) {
    failure = std::make_exception_ptr(RemoteHostException(kCouldNotStart));
  }
  if (failure) {
    // A service left running would let support in without anyone's leave.
    auto stopping = stop();
    co_await stopping;
    std::rethrow_exception(failure);
  }
  co_return nodeId;
}

QCoro::Task<QString> MeshAgentHost::startService() {
  const QStringList arguments{QStringLiteral("start"), kServiceName};
  auto starting = _runner->run(_paths.serviceControl, arguments);
  const ProgramRun started = co_await starting;
  // A service that already runs is as good as one just started.
  if (started.exitCode != 0 && started.exitCode != kAlreadyRunning) throw RemoteHostException(kCouldNotStart);
  if (!_nodeId) {
    auto learning = learnNodeId();
    _nodeId = co_await learning;
  }
  co_return QString(*_nodeId);
}

QCoro::Task<QString> MeshAgentHost::learnNodeId() {
  // Pauses a second between tries but not after the last. A try counts only with exit code 0 and
  // an id in the output.
  for (int attempt = 1; attempt <= kNodeIdTries; ++attempt) {
    const QStringList arguments{QStringLiteral("-nodeid")};
    auto asking = _runner->run(_paths.agentProgram, arguments);
    const ProgramRun asked = co_await asking;
    const std::optional<QString> id = nodeIdIn(QString::fromUtf8(asked.output));
    if (asked.exitCode == 0 && id) co_return *id;
    // The agent may not know its id for a moment after the service started.
    if (attempt < kNodeIdTries) co_await sleepFor(std::chrono::seconds(1));
  }
  throw RemoteHostException(kCouldNotStart);
}

QCoro::Task<> MeshAgentHost::stop() {
  if (!_enabled) co_return;
  try {
    const QStringList arguments{QStringLiteral("stop"), kServiceName};
    auto stopping = _runner->run(_paths.serviceControl, arguments);
    // The exit code is ignored, so the caller is not told whether the service really stopped.
    co_await stopping;
  } catch (...) {
    // Stopping is best effort: a service that is not there is stopped.
  }
}

std::optional<QString> nodeIdIn(const QString& output) {
  // Takes the first run of at least 32 allowed characters, so shorter words around it are passed
  // over; a leading "node//" is matched but left out of the result.
  static const QRegularExpression pattern(QStringLiteral("(?:node//)?([A-Za-z0-9@$]{32,})"));
  const QRegularExpressionMatch match = pattern.match(output);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}

// Off Windows the agent path stays empty, so installed() is false and start() refuses.
MeshAgentPaths meshAgentPaths() {
  MeshAgentPaths paths;
  paths.serviceControl = QString::fromStdWString(serviceControlPath());
#ifdef _WIN32
  paths.agentProgram = QStringLiteral("C:\\Program Files\\Mesh Agent\\MeshAgent.exe");
#endif
  return paths;
}
