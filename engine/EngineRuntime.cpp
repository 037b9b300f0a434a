/*
 * The constructor saves the floating-point environment before masking every exception, then calls
 * the loader, codec lock and logger so each exists up front. The destructor frees the logger and
 * puts the saved environment back.
 */
#include "engine/EngineRuntime.h"

#include "engine/CodecLock.h"
#include "engine/FFmpegLoader.h"
#include "engine/FFmpegLogger.h"

namespace tarnwick {

TEngineRuntime::TEngineRuntime()
{
    FFmpegLoader();
    std::fegetenv(&m_SavedEnvironment);
    fedisableexcept(FE_ALL_EXCEPT); // the libraries' arithmetic must never trap
    CodecLock();
    FFLogger();
}

TEngineRuntime::~TEngineRuntime()
{
    FreeFFLogger();
    std::fesetenv(&m_SavedEnvironment);
}

} // namespace tarnwick
