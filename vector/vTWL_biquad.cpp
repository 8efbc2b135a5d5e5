/*
 * Filters sample buffers in place through cascades of second-order sections, using the SIMD
 * variant selected at run time. A cascade stores six coefficients and two delays per stage, and
 * the first activeStages of them take part. Besides filtering one cascade, the code can merge two
 * cascades in series into one kernel call, or run cascades of equal depth side by side on separate
 * buffers. LaneSet splits the side-by-side case into steps: gather copies cascades into
 * interleaved lanes, process filters with those copies, and scatter writes the delays back. Filter
 * state carries over from block to block through the delays.
 */
#include "vector/vTWL_biquad.h"

#include <algorithm>

#include "vector/TWLSIMDSelect.h"
#include "vector/kernels/TWLBiquadChannels.h"

namespace vTWL_biquad
{

namespace
{
// Slots 0 to 2 weight the input, slot 3 is a constant 1 that the recursion in processSample does
// not read, and slots 4 and 5 weight the fed-back output.
constexpr int kValuesPerStage = 6;

// Makes every stage pass its input through: with slot 0 at 1, the other weights at 0 and zero
// delays, y equals v.
template <typename T>
void setIdentity(TWLArray<T>& coefficients)
{
    for (uint32_t i = 0; i < coefficients.size(); ++i)
        coefficients[i] = (i % kValuesPerStage == 0 || i % kValuesPerStage == 3) ? T(1) : T(0);
}
} // namespace

template <typename T>
Biquad<T>::Biquad(unsigned int maxStages)
    : maxStages(maxStages), coefficients(kValuesPerStage * maxStages, false), delays(2 * maxStages, true)
{
    setIdentity(coefficients);
}

template <typename T>
Biquad<T>::Biquad(const Biquad& other)
    : maxStages(other.maxStages), activeStages(other.activeStages), coefficients(other.coefficients),
      delays(2 * other.maxStages, true)
{
    other.getDelays(delays.data());
}

template <typename T>
Biquad<T>& Biquad<T>::operator=(const Biquad& other)
{
    if (this == &other)
        return *this;
    if (maxStages != other.maxStages)
    {
        maxStages = other.maxStages;
        // The delays need their new size before getDelays runs below, since it can write up to 2 *
        // other.maxStages values.
        delays = TWLArray<T>(2 * maxStages, true);
    }
    activeStages = other.activeStages;
    coefficients = other.coefficients;
    other.getDelays(delays.data());
    return *this;
}

template <typename T>
void Biquad<T>::clear()
{
    delays.clear();
}

template <typename T>
void Biquad<T>::copyDelays(const Biquad<T>& other)
{
    // Clearing first leaves zeros in the stages that the copy below does not reach.
    clear();
    if (other.maxStages <= maxStages)
    {
        other.getDelays(delays.data());
        return;
    }
    // The other's getDelays may write more delays than this cascade holds.
    const unsigned int count = 2 * std::min(other.activeStages, maxStages);
    std::copy(other.delays.data(), other.delays.data() + count, delays.data());
}

// The amount written depends on the state: two values per active stage, or zeros for all maxStages
// stages when none is active. Callers should provide 2 * maxStages values; with active stages,
// whatever lies past them in out is left untouched.
template <typename T>
void Biquad<T>::getDelays(T* out) const
{
    if (activeStages > 0)
        std::copy(delays.data(), delays.data() + 2 * activeStages, out);
    else
        std::fill(out, out + 2 * maxStages, T(0));
}

template <typename T>
void Biquad<T>::process(T* buffer, unsigned int n)
{
    // Without active stages the buffer stays as it is, so the cascade acts as a plain
    // pass-through.
    if (activeStages > 0)
        vTWL_simd->vBiquadProcess(buffer, n, coefficients.data(), delays.data(), activeStages);
}

// Takes five values per stage, already divided by a0, and spreads them over the six-slot layout:
// stage 1 reads c[5..9] and fills slots 6 to 11. Stages beyond maxStages are dropped silently.
template <typename T>
void Biquad<T>::setCoefficients(unsigned int stages, double* c)
{
    // The arrays hold maxStages stages only.
    stages = std::min(stages, maxStages);
    if (stages != activeStages)
    {
        activeStages = stages;
        // Delays of stages no longer in use are zeroed, so a later increase does not start from
        // old state. Going from 3 to 1 of 4 stages clears delays 2 to 7. Stages that remain keep
        // theirs, so a running filter carries on through a coefficient change.
        std::fill(delays.data() + 2 * stages, delays.data() + 2 * maxStages, T(0));
    }
    for (unsigned int s = 0; s < stages; ++s)
    {
        T* stage = coefficients.data() + kValuesPerStage * s;
        const double* in = c + 5 * s;
        stage[0] = static_cast<T>(in[0]);
        stage[1] = static_cast<T>(in[1]);
        stage[2] = static_cast<T>(in[2]);
        stage[3] = T(1);
        stage[4] = static_cast<T>(in[3]);
        stage[5] = static_cast<T>(in[4]);
    }
}

// The steps and their order are those of the kernels' vBiquadProcess, so that
// a sample here and a sample of a block come out bit for bit alike on the
// variants without fused multiply-add.
template <typename T>
void Biquad<T>::processSample(T* x)
{
    T v = *x;
    for (unsigned int s = 0; s < activeStages; ++s)
    {
        const T* c = coefficients.data() + kValuesPerStage * s;
        T* d = delays.data() + 2 * s;
        // Transposed direct form II. d[0] must be updated before d[1], because it uses the old
        // d[1]. With c[0] = 1, c[4] = -0.5, the other weights 0 and cleared delays, an input of 1
        // gives y = 1 and d[0] = 0.5, so a following 0 gives 0.5.
        const T y = c[0] * v + d[0];
        d[0] = (c[1] * v + d[1]) - c[4] * y;
        d[1] = c[2] * v - c[5] * y;
        v = y;
    }
    *x = v;
}

template <typename T>
Vectorized<T>::Vectorized() : implementation(new Implementation)
{
}

template <typename T>
Vectorized<T>::Vectorized(unsigned int maxStages) : Biquad<T>(maxStages), implementation(new Implementation)
{
}

template <typename T>
Vectorized<T>::Vectorized(const Vectorized& other) : Biquad<T>(other), implementation(new Implementation)
{
}

template <typename T>
Vectorized<T>& Vectorized<T>::operator=(const Vectorized& other)
{
    // Only the filter state is copied; this object keeps its own implementation, just as the copy
    // constructor makes a new one.
    Biquad<T>::operator=(other);
    return *this;
}

template <typename T>
Vectorized<T>::~Vectorized() = default;

// Gives the result of first followed by second, but in one pass over the buffer when both are
// active and have at most 8 stages together. The two must be different objects, because each
// contributes its own delays to the joined state.
template <typename T>
void processChained(Biquad<T>& first, Biquad<T>& second, T* buffer, unsigned int n)
{
    constexpr unsigned int maxChained = 8;
    const unsigned int a = first.activeStages;
    const unsigned int b = second.activeStages;
    if (a == 0 || b == 0 || a + b > maxChained)
    {
        first.process(buffer, n);
        second.process(buffer, n);
        return;
    }
    // Local arrays join the stages in series order: with a = 3 and b = 2, second starts at
    // coefficient 18 and delay 6. After the kernel call only the delays are copied back, split at
    // the same place.
    T coefficients[kValuesPerStage * maxChained];
    T delays[2 * maxChained];
    std::copy(first.coefficients.data(), first.coefficients.data() + kValuesPerStage * a, coefficients);
    std::copy(second.coefficients.data(), second.coefficients.data() + kValuesPerStage * b,
              coefficients + kValuesPerStage * a);
    std::copy(first.delays.data(), first.delays.data() + 2 * a, delays);
    std::copy(second.delays.data(), second.delays.data() + 2 * b, delays + 2 * a);
    vTWL_simd->vBiquadProcess(buffer, n, coefficients, delays, a + b);
    std::copy(delays, delays + 2 * a, first.delays.data());
    std::copy(delays + 2 * a, delays + 2 * (a + b), second.delays.data());
}

namespace
{
// The selected variant's side-by-side cascades; false when it has none.
template <typename T>
bool runChannelsOnSelectedVariant(T* const* buffers, unsigned int count, unsigned int n, const T* const* coefficients,
                                  T* const* states, unsigned int stages)
{
    // Each variant has its own kernel namespace, and the choice must match the selected one so
    // that the CPU supports the instructions used.
    switch (vTWL_simd.kind())
    {
    case TWLVariant::AVX512F:
        twlk::avx512f::vBiquadChannels(buffers, count, n, coefficients, states, stages);
        return true;
    case TWLVariant::AVX2FMA:
        twlk::avx2fma::vBiquadChannels(buffers, count, n, coefficients, states, stages);
        return true;
    case TWLVariant::AVXFMA:
        twlk::avxfma::vBiquadChannels(buffers, count, n, coefficients, states, stages);
        return true;
    case TWLVariant::AVX:
        twlk::avx::vBiquadChannels(buffers, count, n, coefficients, states, stages);
        return true;
    case TWLVariant::SSE41:
        twlk::sse41::vBiquadChannels(buffers, count, n, coefficients, states, stages);
        return true;
    case TWLVariant::None:
        break;
    }
    return false;
}
} // namespace

template <typename T>
void processChannels(Biquad<T>* const* cascades, T* const* buffers, unsigned int count, unsigned int n)
{
    // Side by side in groups of equal stage counts, at most this many at once.
    constexpr unsigned int maxGroup = 16;
    unsigned int c = 0;
    while (c < count)
    {
        const unsigned int stages = cascades[c]->activeStages;
        // Extends the group over neighbours only, without reordering. Stage counts 2, 2, 1, 2 give
        // three groups, and 20 equal cascades are split into 16 and 4.
        unsigned int end = c + 1;
        while (end < count && end - c < maxGroup && cascades[end]->activeStages == stages)
            ++end;
        const unsigned int group = end - c;
        bool done = false;
        // A lone cascade gains nothing from lanes, and other depths also go to the one-by-one loop
        // below. That loop runs too when the selected variant has no channel kernel.
        if (group > 1 && (stages == 1 || stages == 2))
        {
            const T* coefficients[maxGroup];
            T* states[maxGroup];
            for (unsigned int k = 0; k < group; ++k)
            {
                coefficients[k] = cascades[c + k]->coefficients.data();
                states[k] = cascades[c + k]->delays.data();
            }
            done = runChannelsOnSelectedVariant(buffers + c, group, n, coefficients, states, stages);
        }
        if (!done)
            for (unsigned int k = c; k < end; ++k)
                cascades[k]->process(buffers[k], n);
        c = end;
    }
}

// All checks come before the first write, so a false return leaves the set as it was and the
// caller must filter the cascades another way. Testing n first also keeps cascades[0] from being
// read when n is 0.
template <typename T>
bool LaneSet<T>::gather(Biquad<T>* const* cascades, unsigned int n)
{
    if (n < 2 || n > lanes || vTWL_simd.kind() == TWLVariant::None)
        return false;
    const unsigned int depth = cascades[0]->activeStages;
    if (depth != 1 && depth != 2)
        return false;
    for (unsigned int c = 1; c < n; ++c)
        if (cascades[c]->activeStages != depth)
            return false;
    // Rows in the order the kernel reads them; the a0 slot (3) stays behind.
    constexpr unsigned int row[5] = {0, 1, 2, 4, 5};
    for (unsigned int lane = 0; lane < lanes; ++lane)
    {
        // Unused lanes repeat the last cascade so that they hold defined values. With 4 lanes and
        // n = 3, lane 3 is a copy of cascade 2.
        const Biquad<T>& cascade = *cascades[std::min(lane, n - 1)];
        for (unsigned int s = 0; s < depth; ++s)
        {
            // Each row holds one quantity across all lanes. With 4 lanes, stage 1, r = 3 and lane
            // 2 land at (5 + 3) * 4 + 2 = 34, read from coefficient 6 + 4 = 10 of that cascade.
            for (unsigned int r = 0; r < 5; ++r)
                coefficients[(5 * s + r) * lanes + lane] = cascade.coefficients[kValuesPerStage * s + row[r]];
            for (unsigned int k = 0; k < 2; ++k)
                delays[(2 * s + k) * lanes + lane] = cascade.delays[2 * s + k];
        }
    }
    count = n;
    stages = depth;
    return true;
}

// Needs a gather that returned true. It works on the gathered copies, so coefficient changes made
// to a cascade afterwards have no effect here, and the cascades' own delays stay old until
// scatter.
template <typename T>
bool LaneSet<T>::process(T* const* buffers, unsigned int n)
{
    switch (vTWL_simd.kind())
    {
    case TWLVariant::AVX512F: twlk::avx512f::vBiquadLanes(buffers, count, n, coefficients, delays, stages); return true;
    case TWLVariant::AVX2FMA: twlk::avx2fma::vBiquadLanes(buffers, count, n, coefficients, delays, stages); return true;
    case TWLVariant::AVXFMA: twlk::avxfma::vBiquadLanes(buffers, count, n, coefficients, delays, stages); return true;
    case TWLVariant::AVX: twlk::avx::vBiquadLanes(buffers, count, n, coefficients, delays, stages); return true;
    case TWLVariant::SSE41: twlk::sse41::vBiquadLanes(buffers, count, n, coefficients, delays, stages); return true;
    case TWLVariant::None: break;
    }
    return false;
}

template <typename T>
void LaneSet<T>::scatter(Biquad<T>* const* cascades) const
{
    // Stops at count, so the state of padding lanes is discarded. The cascades must come in the
    // order given to gather, or states would land in the wrong filters.
    for (unsigned int c = 0; c < count; ++c)
        for (unsigned int s = 0; s < stages; ++s)
            for (unsigned int k = 0; k < 2; ++k)
                cascades[c]->delays[2 * s + k] = delays[(2 * s + k) * lanes + c];
}

template class LaneSet<float>;
template class LaneSet<double>;

template void processChannels(Biquad<float>* const*, float* const*, unsigned int, unsigned int);
template void processChannels(Biquad<double>* const*, double* const*, unsigned int, unsigned int);

template void processChained(Biquad<float>&, Biquad<float>&, float*, unsigned int);
template void processChained(Biquad<double>&, Biquad<double>&, double*, unsigned int);

template class Biquad<float>;
template class Biquad<double>;
template class Vectorized<float>;
template class Vectorized<double>;

} // namespace vTWL_biquad

// Runs the kernel on arrays the caller owns, in the layout of six coefficients and two delays per
// stage. Zero stages leave buffer and delays untouched.
void vTWL_vBiquadProcess(float* buffer, unsigned int n, const float* coefficients, float* delays,
                         unsigned int stages)
{
    if (stages > 0)
        vTWL_simd->vBiquadProcess(buffer, n, coefficients, delays, stages);
}

void vTWL_vBiquadProcess(double* buffer, unsigned int n, const double* coefficients, double* delays,
                         unsigned int stages)
{
    if (stages > 0)
        vTWL_simd->vBiquadProcess(buffer, n, coefficients, delays, stages);
}
