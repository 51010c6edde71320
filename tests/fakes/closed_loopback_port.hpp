#pragma once

// A loopback port with nothing listening on it, for tests of "no server there": connecting is
// refused at once instead of waiting for a time-out.

#include <cstdint>

namespace loomi::fakes {

// Binds 127.0.0.1 on a port of the kernel's choosing and closes it again. Nothing else on this
// machine is expected to take the port in the moment a test needs it.
std::uint16_t closed_loopback_port();

}  // namespace loomi::fakes
