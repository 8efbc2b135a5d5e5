#pragma once

#include <array>
#include <cstddef>

#include "vector/kernels/shared/KernelShape.h"

// The aligned and unaligned copies of a block loop written once: the loop body
// takes its loads and stores from an IO type, and withPaths runs it with the
// aligned IO only when every array of the call starts at a multiple of the
// vector width (so both copies compute the same values).

TWL_KERNELS_BEGIN

template <class L>
struct AlignedIO
{
    using T = typename L::T;
    using V = typename L::V;
    static V load(const T* p) { return L::load(p); }
    static void store(T* p, V v) { L::store(p, v); }
};

template <class L>
struct UnalignedIO
{
    using T = typename L::T;
    using V = typename L::V;
    static V load(const T* p) { return L::loadu(p); }
    static void store(T* p, V v) { L::storeu(p, v); }
};

template <class L, class Body, typename... E>
inline void withPaths(Body&& body, const E*... arrays)
{
    if ((isAligned<L>(arrays) && ...))
        body(AlignedIO<L>{});
    else
        body(UnalignedIO<L>{});
}

// M outputs per element: out[j][i] = op(in0[i], in1[i], ...)[j]. Every input
// of a vector (or of an element in the remainder) is loaded before any of its
// outputs is stored, so an output may be the very same array as any input.
template <class L, int K, std::size_t M, class BlockOp, class TailOp, typename E, typename... In>
inline void mapMany(BlockOp blockOp, TailOp tailOp, const std::array<E*, M>& out, unsigned int n, const In*... in)
{
    constexpr int N = static_cast<int>(L::N);
    constexpr int B = N * K;
    const int m = blockedCount<B>(n);
    bool outAligned = true;
    for (E* o : out)
        outAligned = outAligned && isAligned<L>(o);
    auto blocks = [&](auto io) {
        using IO = decltype(io);
        for (int i = 0; i < m; i += B)
#pragma GCC unroll 16
            for (int k = 0; k < B; k += N)
            {
                const auto r = blockOp(IO::load(in + i + k)...);
                for (std::size_t j = 0; j < M; ++j)
                    IO::store(out[j] + i + k, r[j]);
            }
    };
    if (outAligned && (isAligned<L>(in) && ...))
        blocks(AlignedIO<L>{});
    else
        blocks(UnalignedIO<L>{});
    for (int i = m; i < static_cast<int>(n); ++i)
    {
        const auto r = tailOp(in[i]...);
        for (std::size_t j = 0; j < M; ++j)
            out[j][i] = r[j];
    }
}

TWL_KERNELS_END
