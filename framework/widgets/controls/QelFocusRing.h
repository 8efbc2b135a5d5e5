#pragma once

// The dashed ring the editor draws around the focused component: one small
// record per focusable component (each QelControl, the range control, the
// product display), written on the message thread and read by the editor's
// focus ring on the message thread (to place it) and on the render thread (to
// draw it). JUCE-free.
//
// Publication: the record is never changed in place. A writer builds a whole
// new record and publishes it as an immutable copy behind an atomic shared
// pointer, so a reader on any thread sees either the previous or the new
// record, never a mixture of the two.

#include <array>
#include <cstdint>
#include <memory>

class QelFocusRing
{
public:
    struct Data
    {
        uint32_t index = 0xFFFFFFFFu;                 // parameter index; all bits set: none
        std::array<float, 4> colour{0, 0, 0, 0};      // r, g, b, a in 0..1
        float dashLength = 4;                          // pixels
        float gapLength = 3;                           // pixels
        float inset = 3;                               // distance of the ring outside the rectangle
        bool valid = false;                            // the ring is drawn only when set
        float x = 0, y = 0;                            // rectangle origin, component coordinates
        float cornerRadius = 0;
        float w = 0, h = 0;                            // rectangle size
        float strokeWidth = 2;
        int32_t shape = 0; // 0 rounded rectangle, 1 straight line, 2 right-hand bracket, 3 lines above and below
        // Affine transform in Skia matrix order: scale x, skew x, translate x,
        // skew y, scale y, translate y.
        std::array<float, 6> transform{1, 0, 0, 0, 1, 0};

        // The empty record with a component's own index.
        static Data empty(uint32_t index)
        {
            Data d;
            d.index = index;
            return d;
        }

        void setRect(float rx, float ry, float rw, float rh)
        {
            x = rx;
            y = ry;
            w = rw;
            h = rh;
        }

        // Every field equal (floats compared as floats: a not-a-number field
        // makes two records differ, so such a record is always copied).
        friend bool operator==(const Data& a, const Data& b)
        {
            return a.index == b.index && a.colour == b.colour && a.dashLength == b.dashLength
                   && a.gapLength == b.gapLength && a.inset == b.inset && a.valid == b.valid && a.x == b.x
                   && a.y == b.y && a.cornerRadius == b.cornerRadius && a.w == b.w && a.h == b.h
                   && a.strokeWidth == b.strokeWidth && a.shape == b.shape && a.transform == b.transform;
        }
        friend bool operator!=(const Data& a, const Data& b) { return !(a == b); }
    };

    // The published record of one component. The holder is made once and
    // never replaced; the record inside is replaced whole.
    class Shared
    {
    public:
        explicit Shared(const Data& initial);
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

        // Any thread: the current record. The pointer keeps it alive and
        // unchanged for as long as the caller holds it. No allocation.
        std::shared_ptr<const Data> load() const;
        // Any thread: a copy of the current record.
        Data get() const { return *load(); }

        // Writer (message thread): publishes a copy of the record; an equal
        // record publishes nothing. True when a new record was published.
        bool store(const Data& record);

        // Writer: the current record changed by `change`, published when it
        // differs. True when a new record was published.
        template <typename Change>
        bool modify(Change&& change)
        {
            Data next = *load();
            change(next);
            return store(next);
        }

        // Count of records published since construction; readers compare it
        // to notice a new record without comparing fields.
        uint64_t version() const;

    private:
        // The version travels inside the record it counts.
        struct Versioned
        {
            Data data;
            uint64_t version = 0;
        };
        std::shared_ptr<const Versioned> current; // atomic shared-pointer access only
    };

    // The empty record with the component's index.
    explicit QelFocusRing(uint32_t index) : focusRing(std::make_shared<Shared>(Data::empty(index))) {}

    // Stored once at construction, never replaced: share it freely.
    const std::shared_ptr<Shared> focusRing;
};
