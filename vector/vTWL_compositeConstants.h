#pragma once

// The constants of the composite vector functions, one set per element type:
// each value is the nearest number of its type (the float ones are not the
// double ones rounded afterwards, so float steps use float constants).
template <typename T>
struct vTWL_Constants;

template <>
struct vTWL_Constants<float>
{
    static constexpr float ampToDecibels = 8.685889f;     // 20 / ln 10
    static constexpr float decibelsToAmp = 0.115129255f;  // ln 10 / 20
    static constexpr float radToDeg = 57.29578f;          // 180 / pi
    static constexpr float ln2 = 0.6931472f;
    static constexpr float pi = 3.1415927f;
    static constexpr float twoPi = 6.2831855f;
    static constexpr float smallestNormal = 1.17549435e-38f; // 2^-126
};

template <>
struct vTWL_Constants<double>
{
    static constexpr double ampToDecibels = 8.685889638065037;
    static constexpr double decibelsToAmp = 0.11512925464970228;
    static constexpr double radToDeg = 57.29577951308232;
    static constexpr double ln2 = 0.6931471805599453;
    static constexpr double pi = 3.141592653589793;
    static constexpr double twoPi = 6.283185307179586;
    static constexpr double twoOverPi = 0.6366197723675814;
    static constexpr double smallestNormal = 2.2250738585072014e-308; // 2^-1022
};
