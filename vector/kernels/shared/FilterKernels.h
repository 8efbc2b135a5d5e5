#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include <immintrin.h>

#include "vector/kernels/shared/KernelShape.h"
#include "vector/kernels/shared/Lanes128.h"

// Filter kernels, written once over the lane traits L of a variant: the biquad
// cascade and the FIR kernels (correlation or convolution, decimation).

TWL_KERNELS_BEGIN

namespace filter
{

// One sample x through S stages of transposed direct form II, the delays
// d0, d1 carried on: the recursion every biquad kernel runs, on one value or
// on the lanes of a vector.
template <class O, int S, typename V>
inline V directFormStages(V x, const V* b0, const V* b1, const V* b2, const V* a1, const V* a2, V* d0, V* d1)
{
#pragma GCC unroll 4
    for (int s = 0; s < S; ++s)
    {
        const V y = O::mulAdd(b0[s], x, d0[s]);
        d0[s] = O::nmulAdd(a1[s], y, O::mulAdd(b1[s], x, d1[s]));
        d1[s] = O::mulSub(b2[s], x, O::mul(a2[s], y));
        x = y;
    }
    return x;
}

// Stages of a biquad cascade run together over the whole buffer, their states
// kept in registers. A stage's output at sample i depends only on its own
// input up to i, so running the cascade in groups of stages gives the same
// values, bit for bit, as running every stage on each sample in turn.
template <class L, int S, typename T = typename L::T>
inline void biquadStages(T* buffer, unsigned int n, const T* coefficients, T* state)
{
    using O = Ops<L>;
    T b0[S], b1[S], b2[S], a1[S], a2[S], d0[S], d1[S];
    for (int s = 0; s < S; ++s)
    {
        const T* c = coefficients + 6 * s; // c[3] is the spare a0 slot, never read
        b0[s] = c[0];
        b1[s] = c[1];
        b2[s] = c[2];
        a1[s] = c[4];
        a2[s] = c[5];
        d0[s] = state[2 * s];
        d1[s] = state[2 * s + 1];
    }
    for (unsigned int i = 0; i < n; ++i)
        buffer[i] = directFormStages<O, S>(buffer[i], b0, b1, b2, a1, a2, d0, d1);
    for (int s = 0; s < S; ++s)
    {
        state[2 * s] = d0[s];
        state[2 * s + 1] = d1[s];
    }
}

// In place. Six coefficients a stage {b0, b1, b2, spare, a1, a2}, two state
// values {d0, d1}; only the first numStages stages are read or written.
template <class L, typename T = typename L::T>
inline void vBiquadProcess(T* buffer, unsigned int n, const T* coefficients, T* state, unsigned int numStages)
{
    if (n == 0)
        return;
    constexpr unsigned int G = 4;
    unsigned int s = 0;
    for (; s + G <= numStages; s += G)
        biquadStages<L, G>(buffer, n, coefficients + 6 * s, state + 2 * s);
    switch (numStages - s)
    {
    case 3: biquadStages<L, 3>(buffer, n, coefficients + 6 * s, state + 2 * s); break;
    case 2: biquadStages<L, 2>(buffer, n, coefficients + 6 * s, state + 2 * s); break;
    case 1: biquadStages<L, 1>(buffer, n, coefficients + 6 * s, state + 2 * s); break;
    default: break;
    }
}

// Lane traits of one 128-bit vector holding a sample of each of up to N
// channels (four float or two double lanes): the 128-bit variant's traits
// with the channel exchanges added, and Ops<ChannelLanes> fusing where the
// variant's own traits say FMA. The fused primitives are members of a
// template and never instantiated in a variant without fused multiply-add.
template <typename Element, bool UseFMA>
struct ChannelLanes;

template <bool UseFMA>
struct ChannelLanes<float, UseFMA> : Lanes128<float>
{
    static constexpr int N = 4;
    static constexpr bool FMA = UseFMA;
    static V zero() { return _mm_setzero_ps(); }
    static V fmadd(V a, V b, V c) { return _mm_fmadd_ps(a, b, c); }
    static V fmsub(V a, V b, V c) { return _mm_fmsub_ps(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm_fnmadd_ps(a, b, c); }
    // Two consecutive values into the first two lanes (the others zero), and
    // back: a channel's pair of coefficients or delays.
    static V loadPair(const T* p) { return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)); }
    static void storePair(T* p, V v) { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); }
    // {p[0], p[1], q[0], q[1]}.
    static V loadPairs(const T* p, const T* q) { return _mm_loadh_pi(loadPair(p), reinterpret_cast<const __m64*>(q)); }
    // Rows (one channel, N consecutive samples) to columns (one sample, N
    // channels) and back: the same exchange.
    static void transpose(V* v) { _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]); }
};

template <bool UseFMA>
struct ChannelLanes<double, UseFMA> : Lanes128<double>
{
    static constexpr int N = 2;
    static constexpr bool FMA = UseFMA;
    static V zero() { return _mm_setzero_pd(); }
    static V fmadd(V a, V b, V c) { return _mm_fmadd_pd(a, b, c); }
    static V fmsub(V a, V b, V c) { return _mm_fmsub_pd(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm_fnmadd_pd(a, b, c); }
    static V loadPair(const T* p) { return _mm_loadu_pd(p); }
    static void storePair(T* p, V v) { _mm_storeu_pd(p, v); }
    static void transpose(V* v)
    {
        const V low = _mm_unpacklo_pd(v[0], v[1]);
        v[1] = _mm_unpackhi_pd(v[0], v[1]);
        v[0] = low;
    }
};

// The samples of C channels through S stages whose coefficients and delays
// are in the lanes of one vector (lane c: channel c): blocks of N samples are
// turned from channel rows into sample columns and back, the remaining samples
// gathered one column at a time. Lanes past C run on zeros and are never
// stored. Always inlined: called apart, the coefficients and delays of a short
// block went through the stack and back, as many moves as the block's samples.
template <class A, int C, int S, typename T, typename V = typename A::V>
[[gnu::always_inline]] inline void laneColumns(T* const* buffers, unsigned int n, const V* b0In, const V* b1In,
                                               const V* b2In, const V* a1In, const V* a2In, V* d0Out, V* d1Out)
{
    constexpr int N = A::N;
    using O = Ops<A>;
    // Local copies: the recursion keeps them in registers.
    V b0[S], b1[S], b2[S], a1[S], a2[S], d0[S], d1[S];
    for (int s = 0; s < S; ++s)
    {
        b0[s] = b0In[s];
        b1[s] = b1In[s];
        b2[s] = b2In[s];
        a1[s] = a1In[s];
        a2[s] = a2In[s];
        d0[s] = d0Out[s];
        d1[s] = d1Out[s];
    }
    const auto step = [&](V x) { return directFormStages<O, S>(x, b0, b1, b2, a1, a2, d0, d1); };

    const unsigned int whole = n - n % N;
    unsigned int i = 0;
    for (; i < whole; i += N)
    {
        V v[N];
        for (int ch = 0; ch < N; ++ch)
            v[ch] = ch < C ? A::loadu(buffers[ch] + i) : A::zero();
        A::transpose(v);
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k)
            v[k] = step(v[k]);
        A::transpose(v);
        for (int ch = 0; ch < C; ++ch)
            A::storeu(buffers[ch] + i, v[ch]);
    }
    for (; i < n; ++i)
    {
        alignas(16) T column[N] = {};
        for (int ch = 0; ch < C; ++ch)
            column[ch] = buffers[ch][i];
        A::storeu(column, step(A::loadu(column)));
        for (int ch = 0; ch < C; ++ch)
            buffers[ch][i] = column[ch];
    }
    for (int s = 0; s < S; ++s)
    {
        d0Out[s] = d0[s];
        d1Out[s] = d1[s];
    }
}

// biquadChannelGroup with the C channels in the lanes of one vector: lane c
// runs channel c's coefficients and state through the same operations, in
// the same order and with the same fusing, as biquadStages on that channel,
// so every lane's values are bit for bit those of the scalar recursion.
// Lanes past C run the last channel's coefficients and delays again on zeros
// and are never stored.
// Blocks of N samples are turned from channel rows into sample columns and
// back; the remaining samples are gathered one column at a time. The
// coefficients and delays come into the lanes, and the delays go back, by the
// same exchange.
template <class A, int C, int S, typename T>
inline void biquadAcrossChannels(T* const* buffers, unsigned int n, const T* const* coefficients, T* const* states)
{
    using V = typename A::V;
    constexpr int N = A::N;
    static_assert(C >= 1 && C <= N, "one vector holds the group");
    // Every channel's pair at offset k into the lanes of two columns.
    const auto pairColumns = [](const T* const* rows, int k, V& first, V& second) {
        V v[N];
        for (int ch = 0; ch < N; ++ch)
            v[ch] = A::loadPair(rows[std::min(ch, C - 1)] + k);
        A::transpose(v);
        first = v[0];
        second = v[1];
    };
    V b0[S], b1[S], b2[S], a1[S], a2[S], d0[S], d1[S];
    for (int s = 0; s < S; ++s)
    {
        if constexpr (N == 4)
        {
            // Four lanes take a channel's {b0, b1, b2, a0} in one exchange and
            // its {a1, a2, d0, d1} in another.
            V v[N];
            for (int ch = 0; ch < N; ++ch)
                v[ch] = A::loadu(coefficients[std::min(ch, C - 1)] + 6 * s);
            A::transpose(v);
            b0[s] = v[0];
            b1[s] = v[1];
            b2[s] = v[2];
            for (int ch = 0; ch < N; ++ch)
            {
                const int row = std::min(ch, C - 1);
                v[ch] = A::loadPairs(coefficients[row] + 6 * s + 4, states[row] + 2 * s);
            }
            A::transpose(v);
            a1[s] = v[0];
            a2[s] = v[1];
            d0[s] = v[2];
            d1[s] = v[3];
        }
        else
        {
            V spare; // the a0 slot {b0, b1, b2, a0, a1, a2}, never used
            pairColumns(coefficients, 6 * s, b0[s], b1[s]);
            pairColumns(coefficients, 6 * s + 2, b2[s], spare);
            pairColumns(coefficients, 6 * s + 4, a1[s], a2[s]);
            pairColumns(states, 2 * s, d0[s], d1[s]);
        }
    }
    laneColumns<A, C, S>(buffers, n, b0, b1, b2, a1, a2, d0, d1);

    for (int s = 0; s < S; ++s)
    {
        V v[N];
        for (int k = 0; k < N; ++k)
            v[k] = k % 2 == 0 ? d0[s] : d1[s];
        A::transpose(v);
        for (int ch = 0; ch < C; ++ch)
            A::storePair(states[ch] + 2 * s, v[ch]);
    }
}

// biquadAcrossChannels on channels whose coefficients and delays stay in lane
// order between blocks (the layout of vBiquadLanes): no exchange brings them
// into the lanes or takes the delays out.
template <class A, int C, int S, typename T>
inline void biquadInLanes(T* const* buffers, unsigned int n, const T* coefficients, T* delays)
{
    using V = typename A::V;
    constexpr int N = A::N;
    V b0[S], b1[S], b2[S], a1[S], a2[S], d0[S], d1[S];
    for (int s = 0; s < S; ++s)
    {
        const T* c = coefficients + 5 * N * s;
        b0[s] = A::loadu(c);
        b1[s] = A::loadu(c + N);
        b2[s] = A::loadu(c + 2 * N);
        a1[s] = A::loadu(c + 3 * N);
        a2[s] = A::loadu(c + 4 * N);
        d0[s] = A::loadu(delays + 2 * N * s);
        d1[s] = A::loadu(delays + 2 * N * s + N);
    }
    laneColumns<A, C, S>(buffers, n, b0, b1, b2, a1, a2, d0, d1);
    for (int s = 0; s < S; ++s)
    {
        A::storeu(delays + 2 * N * s, d0[s]);
        A::storeu(delays + 2 * N * s + N, d1[s]);
    }
}

// biquadChannelGroup one channel after another within each sample, in
// scalar registers.
template <class L, int C, int S, typename T = typename L::T>
inline void biquadChannelScalars(T* const* buffers, unsigned int n, const T* const* coefficients, T* const* states)
{
    using O = Ops<L>;
    T b0[C][S], b1[C][S], b2[C][S], a1[C][S], a2[C][S], d0[C][S], d1[C][S];
    for (int ch = 0; ch < C; ++ch)
        for (int s = 0; s < S; ++s)
        {
            const T* c = coefficients[ch] + 6 * s;
            b0[ch][s] = c[0];
            b1[ch][s] = c[1];
            b2[ch][s] = c[2];
            a1[ch][s] = c[4];
            a2[ch][s] = c[5];
            d0[ch][s] = states[ch][2 * s];
            d1[ch][s] = states[ch][2 * s + 1];
        }
    T* out[C];
    for (int ch = 0; ch < C; ++ch)
        out[ch] = buffers[ch];
    for (unsigned int i = 0; i < n; ++i)
    {
#pragma GCC unroll 4
        for (int ch = 0; ch < C; ++ch)
            out[ch][i] = directFormStages<O, S>(out[ch][i], b0[ch], b1[ch], b2[ch], a1[ch], a2[ch], d0[ch], d1[ch]);
    }
    for (int ch = 0; ch < C; ++ch)
        for (int s = 0; s < S; ++s)
        {
            states[ch][2 * s] = d0[ch][s];
            states[ch][2 * s + 1] = d1[ch][s];
        }
}

// C independent cascades of S stages, each over its own buffer, sample by
// sample side by side. Every channel's operations and their order are those
// of biquadStages on that channel alone, so its samples and state come out
// bit for bit the same; only the channels' recursions overlap in time. Groups
// that fit one 128-bit vector run in its lanes.
template <class L, int C, int S, typename T = typename L::T>
inline void biquadChannelGroup(T* const* buffers, unsigned int n, const T* const* coefficients, T* const* states)
{
    using A = ChannelLanes<T, L::FMA>;
    if constexpr (C >= 2 && C <= A::N)
        biquadAcrossChannels<A, C, S>(buffers, n, coefficients, states);
    else
        biquadChannelScalars<L, C, S>(buffers, n, coefficients, states);
}

template <class L, int S, typename T = typename L::T>
inline void biquadChannelsOfDepth(T* const* buffers, unsigned int count, unsigned int n, const T* const* coefficients,
                                  T* const* states)
{
    // Groups as wide as one vector of channels.
    constexpr unsigned int G = ChannelLanes<T, L::FMA>::N;
    unsigned int ch = 0;
    for (; ch + G <= count; ch += G)
        biquadChannelGroup<L, G, S>(buffers + ch, n, coefficients + ch, states + ch);
    switch (count - ch)
    {
    case 3: biquadChannelGroup<L, 3, S>(buffers + ch, n, coefficients + ch, states + ch); break;
    case 2: biquadChannelGroup<L, 2, S>(buffers + ch, n, coefficients + ch, states + ch); break;
    case 1: biquadChannelGroup<L, 1, S>(buffers + ch, n, coefficients + ch, states + ch); break;
    default: break;
    }
}

// vBiquadProcess on count channels that each have numStages stages, with the
// same results per channel; one- and two-stage cascades run side by side.
template <class L, typename T = typename L::T>
inline void vBiquadChannels(T* const* buffers, unsigned int count, unsigned int n, const T* const* coefficients,
                            T* const* states, unsigned int numStages)
{
    if (n == 0 || numStages == 0)
        return;
    if (numStages == 1)
        biquadChannelsOfDepth<L, 1>(buffers, count, n, coefficients, states);
    else if (numStages == 2)
        biquadChannelsOfDepth<L, 2>(buffers, count, n, coefficients, states);
    else
        for (unsigned int ch = 0; ch < count; ++ch)
            vBiquadProcess<L>(buffers[ch], n, coefficients[ch], states[ch], numStages);
}

// count (2 .. one vector's lanes) channels of numStages (1 or 2) stages whose
// coefficients and delays are kept in lane order: per stage five rows of N
// lane values {b0, b1, b2, a1, a2}, and two {d0, d1}; lane c is channel c.
// Other counts and depths change nothing.
template <class L, typename T = typename L::T>
inline void vBiquadLanes(T* const* buffers, unsigned int count, unsigned int n, const T* coefficients, T* delays,
                         unsigned int numStages)
{
    using A = ChannelLanes<T, L::FMA>;
    const auto ofDepth = [&](auto depth) {
        constexpr int S = decltype(depth)::value;
        switch (count)
        {
        case 2: biquadInLanes<A, 2, S>(buffers, n, coefficients, delays); break;
        case 3:
            if constexpr (A::N >= 3)
                biquadInLanes<A, std::min(3, A::N), S>(buffers, n, coefficients, delays);
            break;
        case 4:
            if constexpr (A::N >= 4)
                biquadInLanes<A, std::min(4, A::N), S>(buffers, n, coefficients, delays);
            break;
        default: break;
        }
    };
    if (numStages == 1)
        ofDepth(std::integral_constant<int, 1>{});
    else if (numStages == 2)
        ofDepth(std::integral_constant<int, 2>{});
}

// How an FIR kernel walks an array: element k lies at p[k * stride].
enum class Walk
{
    Forward,  // stride 1: contiguous vector loads
    Backward, // stride -1: one contiguous load, lanes reversed
    Strided   // any other stride: one scalar load per lane
};

template <class L, Walk W>
struct Walker
{
    using T = typename L::T;
    using V = typename L::V;

    const T* p;
    ptrdiff_t stride;

    T at(ptrdiff_t k) const { return p[k * stride]; }
    // Elements k .. k + N - 1 in lanes 0 .. N - 1.
    V vec(ptrdiff_t k) const
    {
        if constexpr (W == Walk::Forward)
            return L::loadu(p + k);
        else if constexpr (W == Walk::Backward)
            return L::reverse(L::loadu(p - k - (static_cast<ptrdiff_t>(L::N) - 1)));
        else
            return L::loadStrided(p + k * stride, static_cast<int>(stride));
    }
};

// M FIR outputs, output m summing sig[start + m step + j] x taps[j] over the
// filterLen taps. Each output keeps one vector of partial sums over whole
// groups of N taps (each vector of taps loaded once for all M outputs), sums
// its lanes pairwise, then adds the leftover taps one at a time. Without a
// whole group the taps are added one at a time, and filterLen 0 gives 0.
// FromZero: every sum starts at +0 and takes its first product as an
// addition; otherwise it starts with its first product (which keeps the sign
// of a zero product).
template <class L, int M, bool FromZero, class Sig, class Taps, typename T = typename L::T>
inline void firOutputs(const Sig& sig, const Taps& taps, unsigned int filterLen, ptrdiff_t start, ptrdiff_t step,
                       T* results)
{
    using O = Ops<L>;
    using V = typename L::V;
    constexpr ptrdiff_t N = L::N;
    const ptrdiff_t len = filterLen;
    const ptrdiff_t whole = len - len % N;
    ptrdiff_t j = 0;
    if (whole > 0)
    {
        V acc[M];
        if constexpr (FromZero)
        {
            for (int m = 0; m < M; ++m)
                acc[m] = L::set1(T(0));
        }
        else
        {
            const V t0 = taps.vec(0);
#pragma GCC unroll 16
            for (int m = 0; m < M; ++m)
                acc[m] = O::mul(sig.vec(start + m * step), t0);
            j = N;
        }
        for (; j < whole; j += N)
        {
            const V t = taps.vec(j);
#pragma GCC unroll 16
            for (int m = 0; m < M; ++m)
                acc[m] = O::mulAdd(sig.vec(start + m * step + j), t, acc[m]);
        }
        for (int m = 0; m < M; ++m)
            results[m] = L::hsum(acc[m]);
    }
    else if (len > 0 && !FromZero)
    {
        for (int m = 0; m < M; ++m)
            results[m] = O::mul(sig.at(start + m * step), taps.at(0));
        j = 1;
    }
    else
    {
        for (int m = 0; m < M; ++m)
            results[m] = T(0);
    }
    for (; j < len; ++j)
    {
        const T t = taps.at(j);
        for (int m = 0; m < M; ++m)
            results[m] = O::mulAdd(sig.at(start + m * step + j), t, results[m]);
    }
}

// firOutputs for a forward signal walk whose step divides the lane count,
// Q = N / step: the vector that output m reads at tap group j + N is the one
// output m + Q read at group j. The M signal vectors of a group slide along,
// so each further group loads Q of them instead of M, and only vectors that
// firOutputs reads are loaded. The values, and every sum's operations and
// order, are those of firOutputs.
template <class L, int M, int Q, bool FromZero, class Taps, typename T = typename L::T>
inline void firOutputsSliding(const Walker<L, Walk::Forward>& sig, const Taps& taps, unsigned int filterLen,
                              ptrdiff_t start, ptrdiff_t step, T* results)
{
    using O = Ops<L>;
    using V = typename L::V;
    constexpr ptrdiff_t N = L::N;
    const ptrdiff_t len = filterLen;
    const ptrdiff_t whole = len - len % N;
    // Q > M never slides (Q divides N = M); the dispatch still names it.
    if (Q > M || whole == 0)
    {
        firOutputs<L, M, FromZero>(sig, taps, filterLen, start, step, results);
        return;
    }
    V window[M];
#pragma GCC unroll 16
    for (int m = 0; m < M; ++m)
        window[m] = sig.vec(start + m * step);
    // The window moves on to tap group next.
    const auto slide = [&](ptrdiff_t next) {
#pragma GCC unroll 16
        for (int m = 0; m + Q < M; ++m)
            window[m] = window[m + Q];
#pragma GCC unroll 8
        for (int m = M - Q; m < M; ++m)
            window[m] = sig.vec(start + m * step + next);
    };
    V acc[M];
    ptrdiff_t j = 0;
    if constexpr (FromZero)
    {
        for (int m = 0; m < M; ++m)
            acc[m] = L::set1(T(0));
    }
    else
    {
        const V t0 = taps.vec(0);
#pragma GCC unroll 16
        for (int m = 0; m < M; ++m)
            acc[m] = O::mul(window[m], t0);
        j = N;
        if (j < whole)
            slide(j);
    }
    for (; j < whole; j += N)
    {
        const V t = taps.vec(j);
#pragma GCC unroll 16
        for (int m = 0; m < M; ++m)
            acc[m] = O::mulAdd(window[m], t, acc[m]);
        if (j + N < whole)
            slide(j + N);
    }
    for (int m = 0; m < M; ++m)
        results[m] = L::hsum(acc[m]);
    for (; j < len; ++j)
    {
        const T t = taps.at(j);
        for (int m = 0; m < M; ++m)
            results[m] = O::mulAdd(sig.at(start + m * step + j), t, results[m]);
    }
}

// firOutputs on two signals with one filter: every tap vector is loaded once
// for the M outputs of both, and twice as many sums are in flight. Each
// output's sum keeps the operations and order of firOutputs.
template <class L, int M, bool FromZero, class Sig, class Taps, typename T = typename L::T>
inline void firOutputsPair(const Sig& sigA, const Sig& sigB, const Taps& taps, unsigned int filterLen,
                           ptrdiff_t start, ptrdiff_t step, T* resultsA, T* resultsB)
{
    using O = Ops<L>;
    using V = typename L::V;
    constexpr ptrdiff_t N = L::N;
    const ptrdiff_t len = filterLen;
    const ptrdiff_t whole = len - len % N;
    if (whole == 0)
    {
        firOutputs<L, M, FromZero>(sigA, taps, filterLen, start, step, resultsA);
        firOutputs<L, M, FromZero>(sigB, taps, filterLen, start, step, resultsB);
        return;
    }
    ptrdiff_t j = 0;
    V accA[M], accB[M];
    if constexpr (FromZero)
    {
        for (int m = 0; m < M; ++m)
            accA[m] = accB[m] = L::set1(T(0));
    }
    else
    {
        const V t0 = taps.vec(0);
#pragma GCC unroll 16
        for (int m = 0; m < M; ++m)
        {
            accA[m] = O::mul(sigA.vec(start + m * step), t0);
            accB[m] = O::mul(sigB.vec(start + m * step), t0);
        }
        j = N;
    }
    for (; j < whole; j += N)
    {
        const V t = taps.vec(j);
#pragma GCC unroll 16
        for (int m = 0; m < M; ++m)
        {
            accA[m] = O::mulAdd(sigA.vec(start + m * step + j), t, accA[m]);
            accB[m] = O::mulAdd(sigB.vec(start + m * step + j), t, accB[m]);
        }
    }
    for (int m = 0; m < M; ++m)
    {
        resultsA[m] = L::hsum(accA[m]);
        resultsB[m] = L::hsum(accB[m]);
    }
    for (; j < len; ++j)
    {
        const T t = taps.at(j);
        for (int m = 0; m < M; ++m)
        {
            resultsA[m] = O::mulAdd(sigA.at(start + m * step + j), t, resultsA[m]);
            resultsB[m] = O::mulAdd(sigB.at(start + m * step + j), t, resultsB[m]);
        }
    }
}

// Whether firRun slides its signal vectors for this step (see
// firOutputsSliding): the step divides the lane count, and the window, the
// sums and a tap vector fit the 16 or 32 registers.
template <class L>
inline bool slidesFor(ptrdiff_t step)
{
    constexpr ptrdiff_t N = L::N;
    return 2 * N + 1 <= 17 && step > 0 && step <= N && N % step == 0;
}

// out[k out] = FIR output at sig[k step], N outputs at a time, then one at a
// time. FromZero: the outputs after the last whole group are plain sums in tap
// order from +0, without vector tap groups.
template <class L, bool FromZero, class Sig, class Taps, typename T = typename L::T>
inline void firRun(const Sig& sig, const Taps& taps, unsigned int filterLen, ptrdiff_t step, T* out,
                   ptrdiff_t outStride, unsigned int n)
{
    constexpr int N = static_cast<int>(L::N);
    const int count = static_cast<int>(n);
    const int m = blockedCount<N>(n);
    int k = 0;
    T r[N];
    // A step that divides the lane count slides the signal vectors along,
    // while the window, the sums and a tap vector fit the 16 or 32 registers.
    int slide = 0;
    if constexpr (std::is_same_v<Sig, Walker<L, Walk::Forward>>)
        if (slidesFor<L>(step))
            slide = N / static_cast<int>(step);
    for (; k < m; k += N)
    {
        if constexpr (std::is_same_v<Sig, Walker<L, Walk::Forward>>)
        {
            switch (slide)
            {
            case 1: firOutputsSliding<L, N, 1, FromZero>(sig, taps, filterLen, k * step, step, r); break;
            case 2: firOutputsSliding<L, N, 2, FromZero>(sig, taps, filterLen, k * step, step, r); break;
            case 4: firOutputsSliding<L, N, 4, FromZero>(sig, taps, filterLen, k * step, step, r); break;
            case 8: firOutputsSliding<L, N, 8, FromZero>(sig, taps, filterLen, k * step, step, r); break;
            default: firOutputs<L, N, FromZero>(sig, taps, filterLen, k * step, step, r); break;
            }
        }
        else
        {
            firOutputs<L, N, FromZero>(sig, taps, filterLen, k * step, step, r);
        }
        for (int i = 0; i < N; ++i)
            out[(k + i) * outStride] = r[i];
    }
    for (; k < count; ++k)
    {
        if constexpr (FromZero)
        {
            T sum = T(0);
            for (ptrdiff_t j = 0; j < static_cast<ptrdiff_t>(filterLen); ++j)
                sum = Ops<L>::mulAdd(sig.at(k * step + j), taps.at(j), sum);
            r[0] = sum;
        }
        else
            firOutputs<L, 1, false>(sig, taps, filterLen, k * step, step, r);
        out[k * outStride] = r[0];
    }
}

// out[i] = sum over j of signal[i + j] x filter[j filterStride]. Filter
// stride 1 correlates; -1, with filter at the last tap, convolves; any other
// stride is applied to every tap. The signal and output strides are accepted
// and not used: the signal is read contiguously from signal[0] to
// signal[n + filterLen - 2] and the output written contiguously, so nothing
// past the n + filterLen - 1 signal values of the contract is ever read.
template <class L, bool FromZero, typename T = typename L::T>
inline void vConv(const T* signal, int /*signalStride*/, const T* filter, int filterStride, T* out,
                  int /*outStride*/, unsigned int n, unsigned int filterLen)
{
    const Walker<L, Walk::Forward> sig{signal, 1};
    if (filterStride == 1)
        firRun<L, FromZero>(sig, Walker<L, Walk::Forward>{filter, 1}, filterLen, 1, out, 1, n);
    else if (filterStride == -1)
        firRun<L, FromZero>(sig, Walker<L, Walk::Backward>{filter, -1}, filterLen, 1, out, 1, n);
    else
        firRun<L, FromZero>(sig, Walker<L, Walk::Strided>{filter, filterStride}, filterLen, 1, out, 1, n);
}

// out[k] = sum over j of in[k factor + j] x filter[j]: one output every factor
// input samples, the filter running forwards from in[k factor].
template <class L, bool FromZero, typename T = typename L::T>
inline void vDownsample(const T* in, int factor, const T* filter, unsigned int filterLen, T* out, unsigned int n)
{
    firRun<L, FromZero>(Walker<L, Walk::Forward>{in, 1}, Walker<L, Walk::Forward>{filter, 1}, filterLen, factor, out,
                        1, n);
}

// vDownsample on two channels with one filter. Where the signal vectors
// slide, each channel runs alone; otherwise both run in one pass, sharing
// every tap load and keeping twice the sums in flight. Either way each
// channel's results are those of vDownsample on it alone, bit for bit.
template <class L, bool FromZero, typename T = typename L::T>
inline void vDownsample2(const T* in1, const T* in2, int factor, const T* filter, unsigned int filterLen, T* out1,
                         T* out2, unsigned int n)
{
    if (slidesFor<L>(factor))
    {
        vDownsample<L, FromZero>(in1, factor, filter, filterLen, out1, n);
        vDownsample<L, FromZero>(in2, factor, filter, filterLen, out2, n);
        return;
    }
    constexpr int N = static_cast<int>(L::N);
    const Walker<L, Walk::Forward> sig1{in1, 1}, sig2{in2, 1};
    const Walker<L, Walk::Forward> taps{filter, 1};
    const ptrdiff_t step = factor;
    const int m = blockedCount<N>(n);
    int k = 0;
    T r1[N], r2[N];
    for (; k < m; k += N)
    {
        firOutputsPair<L, N, FromZero>(sig1, sig2, taps, filterLen, k * step, step, r1, r2);
        for (int i = 0; i < N; ++i)
        {
            out1[k + i] = r1[i];
            out2[k + i] = r2[i];
        }
    }
    // The outputs after the last whole group, channel by channel, as
    // vDownsample computes them.
    if (k < static_cast<int>(n))
    {
        vDownsample<L, FromZero>(in1 + k * step, factor, filter, filterLen, out1 + k, n - k);
        vDownsample<L, FromZero>(in2 + k * step, factor, filter, filterLen, out2 + k, n - k);
    }
}

} // namespace filter

TWL_KERNELS_END
