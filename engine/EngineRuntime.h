#pragma once

#include <cfenv>

namespace tarnwick {

// Process-wide set-up of the engine for the life of main(): floating-point
// exceptions masked so the libraries' arithmetic never traps, the loader,
// logger and codec lock created; restored and freed at exit.
class TEngineRuntime {
public:
    TEngineRuntime();
    ~TEngineRuntime();
    TEngineRuntime(const TEngineRuntime&) = delete;
    TEngineRuntime& operator=(const TEngineRuntime&) = delete;

private:
    std::fenv_t m_SavedEnvironment{};
};

} // namespace tarnwick
