// Time limits on look-up steps (withinLimit, in bounded_step.h) and which
// failures of a look-up are the quiet ones.
#pragma once

#include <exception>
#include <memory>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/bounded_step.h"
#include "keelson/api/api_exception.h"

// True for a passed time limit and for a backend that could not be reached:
// the quiet failures of a look-up.
inline bool isTimeOutOrOffline(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const StepTimedOut&) {
    return true;
  } catch (const ApiException& apiError) {
    return apiError.isNetwork();
  } catch (...) {
    return false;
  }
}
