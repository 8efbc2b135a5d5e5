// Test main for suites that run once per kernel variant: TWL_TEST_VARIANT
// names the variant to install before any test runs ("sse41", "avx",
// "avxfma", "avx2fma", "avx512f"); unset, the load-time choice stays. A
// variant the CPU cannot run skips the whole suite with a message.

#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "vector/TWLSIMDSelect.h"

namespace
{

class ForcedVariant : public ::testing::Environment
{
public:
    explicit ForcedVariant(std::string name) : name(std::move(name)) {}

    void SetUp() override
    {
        static const std::map<std::string, std::pair<int, bool>> levels = {
            {"sse41", {5, false}}, {"avx", {7, false}},     {"avxfma", {7, true}},
            {"avx2fma", {8, true}}, {"avx512f", {9, true}}};
        const auto it = levels.find(name);
        if (it == levels.end())
            FAIL() << "unknown TWL_TEST_VARIANT \"" << name << "\"";
        else if (!vTWL_vSSETestInit(it->second.first, it->second.second))
            GTEST_SKIP() << "this CPU cannot run the " << name << " kernels";
    }

private:
    std::string name;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* variant = std::getenv("TWL_TEST_VARIANT"))
        ::testing::AddGlobalTestEnvironment(new ForcedVariant(variant));
    return RUN_ALL_TESTS();
}
