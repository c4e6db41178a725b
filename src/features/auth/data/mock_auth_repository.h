// Approving a PC as a till in the demo: a handful of demo owners and shops in
// memory, a demo two-step code, and demo tills made as they are picked.
// Nothing reaches the device store or the network. It is also the set-up of
// a session until start-up puts the backend one in its place.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "features/auth/data/auth_repository.h"
#include "keelson/platform/provider_container.h"

class MockAuthRepository final : public AuthRepository {
 public:
  static constexpr Millis kDelay{300};
  // The password every demo address signs in with.
  static inline const QString kDemoPassword = QStringLiteral("quillmos604");
  // The one demo address that is asked for a two-step code, and its code.
  static inline const QString kDemoOwnerEmail = QStringLiteral("owner@harbourstores.example");
  static inline const QString kDemoTwoStepCode = QStringLiteral("907381");
  // Every address in this domain owns a business with one shop, this one.
  static inline const QString kOneShopDomain = QStringLiteral("@maplecorner.example");
  static inline const QString kOneShopName = QStringLiteral("Maple Corner");

  QCoro::Task<TillSetup> setUpTill(QString email, QString password, TillSetUpAnswers answers) override;
  QCoro::Task<> cancelSetUp() override;

 private:
  QCoro::Task<TillSetup> _setUp(QString email, QString password, TillSetUpAnswers answers);

  // The address that last passed the two-step check.
  std::optional<QString> _twoStepPassed;
  // The demo tills made so far, by shop id.
  QHash<QString, QList<TillChoice>> _tills;
};

// The session's till set-up: the demo one, with no tills to offer yet, until
// start-up replaces it.
inline const Provider<AuthRepository> authRepositoryProvider{
    "authRepositoryProvider",
    [](ProviderContainer&) -> std::shared_ptr<AuthRepository> { return std::make_shared<MockAuthRepository>(); }};
