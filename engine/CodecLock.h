#pragma once

#include <mutex>

namespace tarnwick {

// Held by engine, player and probe around every opening and closing of a codec
// context and every stream-information read: those library calls must not run
// concurrently.
std::mutex& CodecLock();

} // namespace tarnwick
