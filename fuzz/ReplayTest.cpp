// Every seed of a fuzz target and every input that once broke it goes through
// the target's entry point again. A broken promise aborts the runner; the
// line "replaying <file>" just before says which input it was.

#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

struct TTarget {
    const char* Name;
    int (*Function)(const uint8_t*, size_t);
};

const TTarget kTargets[] = {
    {"ini", tarnwick::FuzzIni},
    {"options", tarnwick::FuzzOptions},
    {"probe", tarnwick::FuzzProbe},
    {"catalogue", tarnwick::FuzzCatalogue},
    {"list", tarnwick::FuzzList},
};

// The target's saved inputs in a fixed order; files starting with "." are not inputs.
std::vector<std::filesystem::path> SavedInputs(const std::string& target)
{
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"corpus", "regressions"}) {
        const std::filesystem::path path = std::filesystem::path(TARNWICK_FUZZ_DIR) / folder / target;
        if (!std::filesystem::is_directory(path))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzReplay, SavedInputsKeepTheTargetsPromises)
{
    for (const TTarget& target : kTargets) {
        const std::vector<std::filesystem::path> inputs = SavedInputs(target.Name);
        EXPECT_FALSE(inputs.empty()) << "fuzz/corpus/" << target.Name << " has no seeds";
        for (const std::filesystem::path& input : inputs) {
            std::fprintf(stderr, "replaying %s\n", input.c_str());
            std::ifstream in(input, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(target.Function(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << input;
        }
    }
}

} // namespace
