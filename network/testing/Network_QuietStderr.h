#pragma once
// Holds the error stream for a scope, for tests whose refusals would flood the log.

#include <gtest/gtest.h>

namespace NetworkTesting
{

// Holds stderr for the scope, also when an assertion leaves it early.
class QuietStderr
{
public:
    QuietStderr() { testing::internal::CaptureStderr(); }
    ~QuietStderr() { testing::internal::GetCapturedStderr(); }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
};

} // namespace NetworkTesting
