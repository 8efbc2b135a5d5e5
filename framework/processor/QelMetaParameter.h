#pragma once

// Links between parameters: a parameter notifies its targets after each
// change; a target follows its leader while a switch is on. Link maps are
// built once, during the processor's construction, and only read afterwards.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

class TWLPublicDSP;

class QelMetaParameter
{
public:
    enum LinkType : int32_t
    {
        linkNone = 0,
        linkLeader = 1,
        linkSwitch = 2,
        linkEngine = 3,
    };

    virtual ~QelMetaParameter() = default;
    virtual void setValueFromMeta(bool notifyHost, float normalised) = 0;
    virtual void linkedParameterChanged(int32_t sourceLinkId) = 0;

    // Packs the two halves of lastSet.
    struct Pair
    {
        float normalised;
        float real;
    };
    Pair getLastSet() const;
    void storeLastSet(Pair pair);

    int32_t linkId = 0;
    bool invertLink = false;
    int32_t linkType = linkNone;
    std::map<int32_t, QelMetaParameter*> targets;
    std::map<int32_t, QelMetaParameter*> sources;
    std::atomic<bool> linkActive{true};
    std::weak_ptr<TWLPublicDSP> dsp;

protected:
    std::atomic<uint64_t> lastSet{0};
};
