#pragma once

namespace raster
{

// Every fast path of the raster layer has a plain twin beside it, compiled in every build. A build
// with PARVELA_PLAIN_PATHS runs the twins instead, so that the tests prove each pair equal and the
// benchmarks weigh what each fast path gains.
#if defined(PARVELA_PLAIN_PATHS)
inline constexpr bool kFastPaths = false;
#else
inline constexpr bool kFastPaths = true;
#endif

} // namespace raster
