#pragma once

// Several independent biquad cascades run side by side by one kernel variant:
// vBiquadProcess on each channel, with the same results bit for bit, while the
// channels' recursions overlap. Each variant defines these in its own kernel
// namespace; vTWL_biquad::processChannels calls the selected variant's. Not
// part of the kernel interface TWLSIMD.
//
// buffers[c] is filtered in place through coefficients[c] (six values a
// stage) and states[c] (two a stage); every channel has numStages stages.
// vBiquadLanes runs the same channels with their coefficients and delays kept
// in lane order between blocks (see vTWL_biquad::LaneSet).

#define TWL_DECLARE_BIQUAD_CHANNELS(ns)                                                                           \
    namespace twlk                                                                                                 \
    {                                                                                                              \
    namespace ns                                                                                                   \
    {                                                                                                              \
    void vBiquadChannels(float* const* buffers, unsigned int count, unsigned int n,                               \
                         const float* const* coefficients, float* const* states, unsigned int numStages);          \
    void vBiquadChannels(double* const* buffers, unsigned int count, unsigned int n,                              \
                         const double* const* coefficients, double* const* states, unsigned int numStages);        \
    void vBiquadLanes(float* const* buffers, unsigned int count, unsigned int n, const float* coefficients,        \
                      float* delays, unsigned int numStages);                                                      \
    void vBiquadLanes(double* const* buffers, unsigned int count, unsigned int n, const double* coefficients,      \
                      double* delays, unsigned int numStages);                                                     \
    }                                                                                                              \
    }

TWL_DECLARE_BIQUAD_CHANNELS(sse41)
TWL_DECLARE_BIQUAD_CHANNELS(avx)
TWL_DECLARE_BIQUAD_CHANNELS(avxfma)
TWL_DECLARE_BIQUAD_CHANNELS(avx2fma)
TWL_DECLARE_BIQUAD_CHANNELS(avx512f)

#undef TWL_DECLARE_BIQUAD_CHANNELS
