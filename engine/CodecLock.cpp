/*
 * Hands out one function-local static mutex. It is created on the first call and shared by every
 * caller after that.
 */
#include "engine/CodecLock.h"

namespace tarnwick {

std::mutex& CodecLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace tarnwick
