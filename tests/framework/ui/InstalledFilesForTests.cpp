// The installed fonts and translations of the tests are those the build puts
// under its own data folder; set before anything resolves the installed paths
// (they are resolved once, on first use), whoever runs the binary. Tests that
// shape text also see only the fonts the test fontconfig file names, so that
// fallback fonts do not change with the machine.
#include <cstdlib>

namespace
{
const bool environmentSet = [] {
#ifdef TWL_UI_TEST_FONTCONFIG
    setenv("FONTCONFIG_FILE", TWL_UI_TEST_FONTCONFIG, 1);
#endif
    return setenv("XDG_DATA_HOME", TWL_TEST_XDG_DATA_HOME, 1) == 0;
}();
} // namespace
