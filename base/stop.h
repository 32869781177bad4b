#pragma once

#include <exception>
#include <stop_token>

namespace veldrin {

// Thrown where a long step (decoding rows, encoding, preparing images) finds
// that a stop was requested through its std::stop_token. It is no failure:
// whoever asked for the stop gets no message, and nothing is written.
class Stopped : public std::exception {
public:
    const char* what() const noexcept override { return "stopped"; }
};

inline void ThrowIfStopRequested(const std::stop_token& pStop) {
    if (pStop.stop_requested()) {
        throw Stopped();
    }
}

}  // namespace veldrin
