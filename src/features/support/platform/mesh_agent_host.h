// The remote-control agent installed on the PC as a system service. The till
// starts the service when staff allow a session, learns the agent's node id
// (which the backend hands to support staff) and stops the service when the
// session ends; installing the agent and the rights to control its service
// are the PC's set-up.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "features/support/platform/process_runner.h"
#include "features/support/platform/remote_host.h"

// Where the service control program and the agent are on this PC.
struct MeshAgentPaths {
  QString serviceControl{};
  QString agentProgram{};
};

// The paths of this system: on Windows the system folder's service control
// program and the agent's own folder; elsewhere there is no agent.
MeshAgentPaths meshAgentPaths();

class MeshAgentHost final : public RemoteHost {
 public:
  static inline const QString kServiceName = QStringLiteral("Mesh Agent");
  // What the service control program answers when the service already runs.
  static constexpr int kAlreadyRunning = 1056;
  static constexpr int kNodeIdTries = 5;

  MeshAgentHost(std::shared_ptr<ProcessRunner> runner, MeshAgentPaths paths, bool enabled = true);

  QCoro::Task<QString> start() override;
  QCoro::Task<> stop() override;
  [[nodiscard]] bool installed() const override;

 private:
  QCoro::Task<QString> startService();
  QCoro::Task<QString> learnNodeId();

  std::shared_ptr<ProcessRunner> _runner;
  MeshAgentPaths _paths;
  bool _enabled;
  std::optional<QString> _nodeId;
};

// The node id in what the agent prints for "-nodeid", or none.
std::optional<QString> nodeIdIn(const QString& output);
