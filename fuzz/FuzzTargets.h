#pragma once

// The fuzz targets' entry points. libFuzzer calls them through the
// LLVMFuzzerTestOneInput of each target; the replay test calls them directly
// on the saved inputs. Each returns 0; a broken promise aborts, which is what
// both take for a failure.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tarnwick {

int FuzzIni(const uint8_t* data, size_t size);
int FuzzOptions(const uint8_t* data, size_t size);
int FuzzProbe(const uint8_t* data, size_t size);
int FuzzCatalogue(const uint8_t* data, size_t size);
int FuzzList(const uint8_t* data, size_t size);

namespace fuzz {

[[noreturn]] inline void Broken(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
    std::abort();
}

// A folder of this process for the files the targets write, removed at exit;
// inside $TARNWICK_FUZZ_SCRATCH when set. Memory-backed where possible: every
// settings write syncs its file.
inline const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        const char* chosen = std::getenv("TARNWICK_FUZZ_SCRATCH");
        const std::filesystem::path base = chosen && *chosen                  ? std::filesystem::path(chosen)
                                           : ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                                              : std::filesystem::temp_directory_path();
        std::string pattern = (base / "tarnwick-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            Broken("cannot make a scratch folder", __FILE__, __LINE__);
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return pattern;
    }();
    return folder;
}

inline std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchFolder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    return path;
}

} // namespace fuzz
} // namespace tarnwick

#define TARNWICK_FUZZ_CHECK(condition)                                                                           \
    do {                                                                                                         \
        if (!(condition))                                                                                        \
            ::tarnwick::fuzz::Broken(#condition, __FILE__, __LINE__);                                            \
    } while (false)

// Each target's file defines its libFuzzer entry only in the fuzzer build.
#ifdef TARNWICK_LIBFUZZER
#define TARNWICK_FUZZ_ENTRY(function)                                                                            \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return function(data, size); }
#else
#define TARNWICK_FUZZ_ENTRY(function)
#endif
