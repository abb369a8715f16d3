#pragma once

// The exception of the process library.

#include <stdexcept>
#include <string>

namespace glimmo::process {

// A program that could not be started, or a process that could not be
// waited for.
class ProcessError : public std::runtime_error {
public:
    ProcessError(const std::string& what, int error, bool atExec)
        : std::runtime_error(what), error_(error), atExec_(atExec) {}

    int error() const { return error_; }  // the errno value
    // Whether every step succeeded but exec itself (no such program, not
    // executable): the program, not the setup around it, is at fault.
    bool atExec() const { return atExec_; }

private:
    int error_;
    bool atExec_;
};

}  // namespace glimmo::process
