#pragma once

#include <stdexcept>
#include <string>

namespace render
{
// Bad input or a failed step: the message is the tool's one line of error output.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Bad command-line use: reported like a Failure, with the usage hint and exit status 2.
struct UsageError : Failure
{
    using Failure::Failure;
};
} // namespace render
