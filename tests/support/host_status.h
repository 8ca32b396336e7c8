// Refusals of the host edge in test assertions: ASSERT_TRUE(Succeeded(machine.Open(path)))
// prints the refusal's line when it fails.
#pragma once

#include <gtest/gtest.h>

#include "platform/host/result.h"

namespace vantotest {

inline testing::AssertionResult Succeeded(const host::Status& status) {
  if (status) return testing::AssertionSuccess();
  return testing::AssertionFailure() << status.Message();
}

}  // namespace vantotest
