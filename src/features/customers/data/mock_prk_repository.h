// The loyalty store of demos: always connected, with four demo members (one
// of each kind the till prices for) and a refused code to try the refusal on.
#pragma once

#include "features/customers/data/prk_repository.h"

class MockPrkRepository final : public PrkRepository {
 public:
  QCoro::Task<bool> connected() override;
  // The code's user id "old" is refused; an unknown one is a new member.
  QCoro::Task<PrkMember> identify(QString code) override;
  // Only the gold demo member, when its nickname holds the text.
  QCoro::Task<QList<PrkMember>> search(QString text) override;
  // The demo members "gold", "silver", "vip" and "colleague".
  QCoro::Task<std::optional<PrkMember>> held(QString userId) override;
};
