/*
 * Fills the struct by position, so the order of these addresses must match its members.
 */
#include "OtherSourceFileTables.h"

ProductTableCopies otherSourceFileTables()
{
    return {&paramDescriptors, &paramSpecs,          &layoutChannelCounts,
            &buttonLayouts,    &sketchLayouts,       &hudSpec,
            &displayNameVariants, &productUuid,      &parametersInDisplayOrder};
}
