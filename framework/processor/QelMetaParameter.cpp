/*
 * Keeps the normalised and real values in one atomic word, so a reader never gets halves of
 * different stores.
 */
#include "framework/processor/QelMetaParameter.h"

#include "framework/processor/TWLFloatPair.h"

QelMetaParameter::Pair QelMetaParameter::getLastSet() const
{
    const auto [normalised, real] = unpackFloatPair(lastSet.load());
    return {normalised, real};
}

void QelMetaParameter::storeLastSet(Pair pair)
{
    lastSet.exchange(packFloatPair(pair.normalised, pair.real));
}
