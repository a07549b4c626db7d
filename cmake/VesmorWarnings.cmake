# Warnings and arithmetic flags for the project's own code.
add_library(vesmor_warnings INTERFACE)
target_compile_options(vesmor_warnings INTERFACE -Wall -Wextra)

# The network step and the filters are specified operation by operation: the compiler
# must neither fuse a multiply and an add nor reassociate. No -ffast-math anywhere, and
# no -march: the plug-in runs on any x86-64 host, and its vector code is four-lane SSE,
# which the x86-64 baseline already has.
add_library(vesmor_arithmetic INTERFACE)
target_compile_options(vesmor_arithmetic INTERFACE -ffp-contract=off -fno-fast-math)
