// The one error type of the command-line tool: a message for the user, printed as one line.
#pragma once

#include <stdexcept>
#include <string>

namespace cli {

// Thrown for anything the user can fix (bad option, missing file, unreadable image, ...). The message
// names the problem and, where there is one, the file.
class CliError : public std::runtime_error {
  public:
    explicit CliError(const std::string& message) : std::runtime_error(message) {}
};

// A mistake in how the tool was called (unknown option, bad value): exits with status 2, not 1.
class UsageError : public CliError {
  public:
    explicit UsageError(const std::string& message) : CliError(message) {}
};

}  // namespace cli
