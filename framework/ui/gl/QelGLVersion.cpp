/*
 * Reads the leading major and minor numbers of a version text by hand and compares them with 3.2.
 */
#include "framework/ui/gl/QelGLVersion.h"

#include <utility>

namespace
{
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from p on as a number, saturating; p moves past them.
long readNumber(const char*& p)
{
    long value = 0;
    // Once the value reaches 100000 further digits are skipped, which prevents overflow.
    for (; isDigit(*p); ++p)
        value = value < 100000 ? value * 10 + (*p - '0') : value;
    return value;
}
} // namespace

bool glVersionSupported(const char* versionText)
{
    if (versionText == nullptr || !isDigit(*versionText))
        return false;
    const char* p = versionText;
    const long major = readNumber(p);
    long minor = 0;
    if (*p == '.' && isDigit(p[1]))
    {
        ++p;
        minor = readNumber(p);
    }
    // The major number decides first: 4.0 passes, 3.1 does not.
    return std::make_pair(major, minor) >= std::make_pair(3L, 2L);
}
