// Runs the till's background services while the till has an identity: they
// start when it gets one (or becomes another till) and stop when it loses it
// or the session ends. It also keeps the signed-in member's session on the
// device in step with who is signed in.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/session/session_providers.h"

struct ServiceStep {
  QString name;
  std::function<void()> run;
};

// What the session runs in the background, and when.
class BackgroundServices {
 public:
  virtual ~BackgroundServices() = default;
  // When the till gets an identity, or becomes another till: follow its
  // currency and time zone and connect the sync service.
  virtual void follow(const TillIdentity& identity) = 0;
  // Run in this order when the till gets an identity or becomes another till.
  [[nodiscard]] virtual std::vector<ServiceStep> startSteps() const = 0;
  // Run in this order when the till loses its identity.
  [[nodiscard]] virtual std::vector<ServiceStep> stopSteps() const = 0;
  // When the session ends: stop everything and let the database go.
  virtual void dispose() = 0;
  // Who is signed in changed (the member or none, and the till's identity).
  virtual void staffChanged(const std::optional<StaffMember>& member, const std::optional<TillIdentity>& identity) = 0;
};

class ServiceController : public QObject {
  Q_OBJECT
 public:
  // Reads the identity and the signed-in member from `container`, which must
  // outlive the controller; looks at the identity at once.
  ServiceController(ProviderContainer& container, std::unique_ptr<BackgroundServices> services,
                    QObject* parent = nullptr);
  ~ServiceController() override;

  // Names of the steps run so far, for the support snapshot and tests.
  [[nodiscard]] const QStringList& ran() const { return _ran; }
  [[nodiscard]] bool running() const { return _running; }

 private:
  void identityChanged();
  void run(const std::vector<ServiceStep>& steps);

  ProviderContainer& _container;
  std::unique_ptr<BackgroundServices> _services;
  std::optional<TillIdentity> _previous;
  bool _running = false;
  QStringList _ran;
};
