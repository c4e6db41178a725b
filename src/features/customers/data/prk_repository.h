// The loyalty store: whether the shop takes part in the scheme, the scheme's
// answer for a scanned member code, members found by the scheme's search, and
// the till's own copy of a member, read without the network.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/customers/domain/prk_member.h"
#include "keelson/platform/provider_container.h"

class PrkRepository {
 public:
  virtual ~PrkRepository() = default;

  // The till's shop takes part in the scheme.
  virtual QCoro::Task<bool> connected() = 0;
  // The scheme's member for a scanned code; PrkCodeRefused when it refuses the code.
  virtual QCoro::Task<PrkMember> identify(QString code) = 0;
  // The members the scheme's service finds for a typed text.
  virtual QCoro::Task<QList<PrkMember>> search(QString text) = 0;
  // The till's copy of the member with this user id, or none.
  virtual QCoro::Task<std::optional<PrkMember>> held(QString userId) = 0;
};

// The demo loyalty store; start-up puts the till's in its place.
std::shared_ptr<PrkRepository> demoPrkRepository(ProviderContainer& container);

inline const Provider<PrkRepository> prkRepositoryProvider{"prkRepositoryProvider", demoPrkRepository};
