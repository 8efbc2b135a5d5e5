# Instruction-set flags of the kernel variants. Only the translation units of a
# variant get its flags; everything else is built for the x86-64 baseline, so
# that nothing wider than SSE2 can run before the variant choice has checked
# what the CPU and the operating system support.
set(TWL_FLAGS_SSE41     -msse4.1)
set(TWL_FLAGS_AVX       -mavx)
set(TWL_FLAGS_AVXFMA    -mavx -mfma)
set(TWL_FLAGS_AVX2FMA   -mavx2 -mfma)
set(TWL_FLAGS_AVX512F   -mavx512f -mfma)

# twl_kernel_sources(<target> <variant> <sources...>)
# Adds the sources to the target with the variant's instruction-set flags and
# the variant's own kernel namespace (see kernels/shared/KernelNamespace.h).
function(twl_kernel_sources target variant)
  target_sources(${target} PRIVATE ${ARGN})
  string(TOLOWER "${variant}" ns)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
    PROPERTIES COMPILE_OPTIONS "${TWL_FLAGS_${variant}}"
               COMPILE_DEFINITIONS "TWL_KERNEL_NAMESPACE=${ns}")
endfunction()
