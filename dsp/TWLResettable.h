#pragma once

#include <memory>
#include <vector>

class TWLResettable;

// A reset registry: non-owning pointers to the blocks that joined it, in the
// order they joined. Owned (through std::shared_ptr) by whoever owns the group
// of blocks; an owner resets the group by calling reset() on every entry in
// order.
using TWLResetter = std::vector<TWLResettable*>;

// Base of every resettable block. A block joins the registry it is given at
// construction and leaves it at destruction; it holds the registry weakly, so
// a block outliving its registry leaves nothing behind.
//
// Not copyable: the registry holds the block's address.
class TWLResettable
{
public:
    explicit TWLResettable(std::shared_ptr<TWLResetter> resetter);
    virtual ~TWLResettable();
    TWLResettable(const TWLResettable&) = delete;
    TWLResettable& operator=(const TWLResettable&) = delete;

    // Resets the sub-blocks of childResetter in registration order. Blocks
    // with state of their own override it and end by calling this.
    virtual void reset();

    std::weak_ptr<TWLResetter> resetter;
    // A registry for the block's own sub-blocks; empty until the block makes one.
    std::shared_ptr<TWLResetter> childResetter;
};
