/*
 * Checks that GL version strings are accepted from 3.2 upwards, with major and minor read as whole
 * numbers, and that the answers stay the same under a locale with a decimal comma.
 */
#include "framework/ui/gl/QelGLVersion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace
{

void expectVersionAnswers()
{
    struct Case
    {
        const char* text;
        bool supported;
    };
    // 3.10 passes because 10 is compared with 2; read as a decimal it would be 3.1 and fail. A
    // missing minor is fine after 4, and a major wider than 64 bits still counts as high enough.
    const Case cases[] = {
        {"4.5 (Core Profile) Mesa 22.3.6", true},
        {"3.2", true},
        {"3.10 Mesa", true},
        {"3.3.0 NVIDIA 525", true},
        {"4", true},
        {"4.1 Metal", true},
        {"3.1 Mesa 22", false},
        {"2.1 Mesa 22.3.6", false},
        {"3,3", false},
        {"", false},
        {"OpenGL ES 3.2", false},
        {nullptr, false},
        {"99999999999999999999.1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glVersionSupported(c.text), c.supported) << (c.text ? c.text : "(null)");
}

TEST(QelGLVersion, ReadsMajorAndMinorAsIntegers) { expectVersionAnswers(); }

TEST(QelGLVersion, SameAnswersUnderADecimalCommaLocale)
{
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "locale de_DE.UTF-8 not installed";
    expectVersionAnswers();
    std::setlocale(LC_NUMERIC, previous.c_str());
}

} // namespace
