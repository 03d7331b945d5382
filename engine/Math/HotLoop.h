#pragma once
// The one place that decides which instruction set the hot loops run (the view fans, their ray
// setup, mesh data and normals, the physics fan kernels). Every such loop asks Avx2() here; no
// file keeps a CPU query or a flag of its own.
//
// Each loop comes in two copies: the portable one (baseline x86-64, SSE2 at most, and plain C++
// elsewhere), and one built for CPUs with AVX2, which runs the same operations with the
// three-operand encoding (dropping the register copies that make up a good part of such loops)
// and may run eight lanes where the portable copy runs four. Results are the same bit for bit:
// AVX2 alone brings no fused multiply-add, and nothing is reordered.
//
// Forcing the portable copy everywhere:
// - at build time, the CMake option SHARD_NO_CPU_DISPATCH (it defines the macro of that name for
//   every target): no AVX2 copy is built at all;
// - at run time, the environment variable SHARD_CPU_PATH, read once: `portable` runs the portable
//   copies; unset, empty or `auto` runs the AVX2 copies where the CPU has AVX2. Any other value
//   is reported on stderr and taken as `portable`, the copy that is right on every CPU;
// - in tests, AllowAvx2(false), from the next call on.
//
// The choice is made on first use rather than by an init call the program must remember: the
// game, the tests, the benchmarks and the tools all reach the loops without going through one
// start-up path, and some reach them from other files' static initialisation. A function-local
// static makes the first use thread-safe; later calls read a bool. It is a plain branch, not a
// load-time resolver (ifunc, target_clones): those run before a sanitizer's runtime is up, which
// forced sanitized builds onto the portable copy and left the AVX2 copies unchecked; chosen this
// way, both copies run under every build.
//
// A loop is written once as a body that is always inlined into both copies:
//
//   SHARD_HOT_LOOP_BODY int SumBody(const int* v, size_t n) { ... }
//   SHARD_HOT_LOOP_DISPATCH(int, Sum, (const int* v, size_t n), (v, n))
//
// defines Sum, which runs SumBody built for AVX2 when Avx2() says so, and the portable build of it
// otherwise. Functions the body calls run in the AVX2 copy only if they are inlined into it (mark
// them SHARD_HOT_LOOP_BODY too, lambdas SHARD_HOT_LOOP_INLINE). A loop whose AVX2 copy is written
// by hand with 256-bit intrinsics sits inside #if defined(SHARD_HOT_LOOP_HAS_AVX2), marks that
// copy SHARD_HOT_LOOP_AVX2 and its helpers SHARD_HOT_LOOP_AVX2_INLINE, and branches on Avx2().
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The compiler can build a function for AVX2 and ask the CPU whether it has it, whether or not
// this build uses that.
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define SHARD_HOT_LOOP_CAN_BUILD_AVX2 1
#endif

// The AVX2 copies are built: the compiler can, and the build did not switch them off.
#if defined(SHARD_HOT_LOOP_CAN_BUILD_AVX2) && !defined(SHARD_NO_CPU_DISPATCH)
#define SHARD_HOT_LOOP_HAS_AVX2 1
#include <immintrin.h>
// The AVX2 copy of a loop (empty without SHARD_HOT_LOOP_HAS_AVX2, so a copy declared outside the
// #if still builds, as a portable one that is never called).
#define SHARD_HOT_LOOP_AVX2 __attribute__((target("avx2")))
// A helper built for AVX2 and inlined into the AVX2 copies that call it; only within the #if.
#define SHARD_HOT_LOOP_AVX2_INLINE __attribute__((always_inline, target("avx2"))) inline
#else
#define SHARD_HOT_LOOP_AVX2
#endif
#define SHARD_HOT_LOOP_INLINE __attribute__((always_inline))
#define SHARD_HOT_LOOP_BODY SHARD_HOT_LOOP_INLINE inline

namespace Engine::HotLoop {

// What SHARD_CPU_PATH asks for. `known` is false for a value that is none of the above.
struct PathSetting {
  bool AllowsAvx2 = true;
  bool Known = true;
};
inline PathSetting ReadPathSetting(const char* value) {
  if (value == nullptr || value[0] == '\0' || std::strcmp(value, "auto") == 0) return {};
  if (std::strcmp(value, "portable") == 0) return {false, true};
  return {false, false};
}

// Whether this CPU has AVX2 (false where the compiler cannot ask).
inline bool CpuHasAvx2() {
#if defined(SHARD_HOT_LOOP_CAN_BUILD_AVX2)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

// The choice made once at start: the AVX2 copies are built, the CPU has AVX2 and SHARD_CPU_PATH
// allows them. Any thread.
inline bool Avx2Chosen() {
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  static const bool chosen = [] {
    const char* value = std::getenv("SHARD_CPU_PATH");
    const PathSetting setting = ReadPathSetting(value);
    if (!setting.Known)
      std::fprintf(stderr,
                   "SHARD_CPU_PATH=%s is neither 'auto' nor 'portable'; running the portable "
                   "code\n",
                   value);
    return setting.AllowsAvx2 && CpuHasAvx2();
  }();
  return chosen;
#else
  return false;
#endif
}

namespace detail {
// Constant-initialised, so valid before any static constructor runs.
inline std::atomic<bool> avx2Allowed{true};
}  // namespace detail

// False makes every hot loop run its portable copy from the next call on; true gives back the
// start's choice (it never turns on what the start left off). Tests compare the two copies with
// it. Any thread; a loop reads it once, at the start of a call.
inline void AllowAvx2(bool allowed) {
  detail::avx2Allowed.store(allowed, std::memory_order_relaxed);
}

// Whether the hot loops run their AVX2 copies now.
inline bool Avx2() {
  return Avx2Chosen() && detail::avx2Allowed.load(std::memory_order_relaxed);
}

}  // namespace Engine::HotLoop

#if defined(SHARD_HOT_LOOP_HAS_AVX2)
#define SHARD_HOT_LOOP_DISPATCH(Ret, Name, Params, Args)   \
  SHARD_HOT_LOOP_AVX2 Ret Name##Avx2 Params {              \
    return Name##Body Args;                                \
  }                                                        \
  Ret Name Params {                                        \
    if (::Engine::HotLoop::Avx2()) return Name##Avx2 Args; \
    return Name##Body Args;                                \
  }
#else
#define SHARD_HOT_LOOP_DISPATCH(Ret, Name, Params, Args) \
  Ret Name Params {                                      \
    return Name##Body Args;                              \
  }
#endif
