// The diagnostics dialog's "Did the drawer open?" answered by the test, for
// tests that build the dialog over a running session.
#pragma once

#include "features/hardware/presentation/hardware_check_session.h"

class AnsweredDrawerQuestion final : public DrawerQuestion {
 public:
  explicit AnsweredDrawerQuestion(bool opened = false) : _opened(opened) {}

  QCoro::Task<bool> askDrawerOpened() override { co_return _opened; }

 private:
  bool _opened;
};
