#pragma once

// Every kernel template lives in a namespace of its own variant. A variant's
// translation units are compiled with its instruction-set flags, so an inline
// function or template instantiated there must never be merged by the linker
// with the same symbol from another variant or from generic code: one copy
// could then run wide instructions on a CPU the variant choice never checked
// for them. The build defines TWL_KERNEL_NAMESPACE for each variant's sources;
// headers of this folder are included by those sources only.
#ifndef TWL_KERNEL_NAMESPACE
#error "kernel headers are included only by the translation units of a kernel variant"
#endif

#define TWL_KERNELS_BEGIN                                                                                              \
    namespace twlk                                                                                                     \
    {                                                                                                                  \
    namespace TWL_KERNEL_NAMESPACE                                                                                     \
    {
#define TWL_KERNELS_END                                                                                                \
    }                                                                                                                  \
    }
