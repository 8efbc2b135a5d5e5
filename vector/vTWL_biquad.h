#pragma once

#include <memory>

#include "vector/TWLArray.h"

// Cascades of second-order sections (biquads). A cascade has a maximum stage
// count fixed at construction and an active count set with the coefficients.
// Blocks are filtered in place by the selected kernel variant; single samples
// by the cascade itself with the same arithmetic, so the two can be mixed on
// one cascade.
//
// Layout shared with the kernels: six values of T a stage {b0, b1, b2, 1, a1,
// a2} (the 1 stands for a0 and is never read) and two delays a stage {d0, d1},
// transposed direct form II. A stage's transfer function is
// (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
//
// Not synchronised: one thread at a time. process, processSample,
// setCoefficients, clear, getDelays and copyDelays allocate nothing.
namespace vTWL_biquad
{

template <typename T>
class Biquad
{
public:
    Biquad() = default;
    // maxStages identity stages {1, 0, 0, 1, 0, 0} at rest; none active.
    explicit Biquad(unsigned int maxStages);
    Biquad(const Biquad& other);
    // Takes the other's maximum, coefficients, active count and active delays.
    // Allocates only when the maximum stage counts differ.
    Biquad& operator=(const Biquad& other);
    virtual ~Biquad() = default;

    // Every delay to 0.
    virtual void clear();
    // clear(), then the other's active delays. Only the delays of stages this
    // cascade has are taken.
    virtual void copyDelays(const Biquad<T>& other);
    // The 2 x active-count delays, or 2 x maximum zeros with no active stage.
    virtual void getDelays(T* out) const;
    // Filters n samples in place; with no active stage the buffer is unchanged.
    virtual void process(T* buffer, unsigned int n);
    // Five doubles a stage {b0, b1, b2, a1, a2}, stored converted to T. A
    // change of stage count sets every stage at or beyond the new count to
    // rest; the delays of the stages below it carry on. More stages than the
    // maximum are cut to the maximum.
    virtual void setCoefficients(unsigned int stages, double* coefficients);
    // Filters the one sample at x in place through the active stages.
    virtual void processSample(T* x);

    unsigned int getMaxDelayLength() const { return 2 * maxStages; }
    unsigned int getDelayLength() const { return 2 * activeStages; }

protected:
    template <typename U>
    friend void processChained(Biquad<U>& first, Biquad<U>& second, U* buffer, unsigned int n);
    template <typename U>
    friend void processChannels(Biquad<U>* const* cascades, U* const* buffers, unsigned int count, unsigned int n);
    template <typename U>
    friend class LaneSet;

    unsigned int maxStages = 0;
    unsigned int activeStages = 0;
    TWLArray<T> coefficients;
    TWLArray<T> delays;
};

template <typename T>
class Scalar : public Biquad<T>
{
public:
    using Biquad<T>::Biquad;
};

template <typename T>
class Vectorized : public Biquad<T>
{
public:
    Vectorized();
    explicit Vectorized(unsigned int maxStages);
    Vectorized(const Vectorized& other);
    // The implementation object stays this cascade's own.
    Vectorized& operator=(const Vectorized& other);
    ~Vectorized() override;

private:
    // Stateless; every cascade owns its own.
    struct Implementation
    {
    };
    std::unique_ptr<Implementation> implementation;
};

// first.process(buffer, n) then second.process(buffer, n) in one kernel pass
// over the active stages of both: the same buffer and delays bit for bit (the
// kernel's stages may run in any grouping), with the two recursions
// overlapping in time. Cascades with more than 8 active stages together run
// one after the other.
template <typename T>
void processChained(Biquad<T>& first, Biquad<T>& second, T* buffer, unsigned int n);

// cascades[c]->process(buffers[c], n) for every c < count, with the same
// buffers and delays bit for bit; cascades with the same active stage count
// (one or two stages) run side by side so that their recursions overlap.
template <typename T>
void processChannels(Biquad<T>* const* cascades, T* const* buffers, unsigned int count, unsigned int n);

// A few cascades of the same one or two stages that run side by side with
// their coefficients and delays held in the lanes of one 128-bit vector
// between blocks (four float or two double lanes): at small blocks, bringing
// them into the lanes and the delays back out cost as much as the filtering.
// While a set holds them, the set's delays are the cascades' true state; the
// cascades get it back from scatter() before anything else reads or changes
// their delays. Fixed storage: nothing allocates.
template <typename T>
class LaneSet
{
public:
    static constexpr unsigned int lanes = 16 / sizeof(T);

    // Takes the coefficients and delays of count cascades (2 .. lanes, with
    // the same one or two active stages, on a selected variant); false,
    // taking nothing, otherwise.
    bool gather(Biquad<T>* const* cascades, unsigned int count);
    // Every gathered cascade's process(buffers[c], n), the delays staying in
    // the set, bit for bit; false, changing nothing, when the selected variant
    // has no side-by-side kernel (the caller scatters and runs the cascades).
    bool process(T* const* buffers, unsigned int n);
    // The delays back into the cascades gathered (the same order).
    void scatter(Biquad<T>* const* cascades) const;
    // What process() runs, for a kernel that runs the set within a longer
    // chain: the coefficients and the delays in lane order (the layout of the
    // variants' vBiquadLanes), kept in the set.
    const T* laneCoefficients() const { return coefficients; }
    T* laneDelays() { return delays; }

    unsigned int count = 0;
    unsigned int stages = 0;

private:
    // Per stage five rows {b0, b1, b2, a1, a2} of lane values, and two {d0,
    // d1}; lanes past count repeat the last cascade.
    alignas(16) T coefficients[2 * 5 * lanes] = {};
    alignas(16) T delays[2 * 2 * lanes] = {};
};

extern template class LaneSet<float>;
extern template class LaneSet<double>;
extern template class Biquad<float>;
extern template class Biquad<double>;
extern template class Vectorized<float>;
extern template class Vectorized<double>;

} // namespace vTWL_biquad

// The selected variant's vBiquadProcess on caller-owned arrays in the layout
// above; nothing when stages is 0.
void vTWL_vBiquadProcess(float* buffer, unsigned int n, const float* coefficients, float* delays,
                         unsigned int stages);
void vTWL_vBiquadProcess(double* buffer, unsigned int n, const double* coefficients, double* delays,
                         unsigned int stages);
