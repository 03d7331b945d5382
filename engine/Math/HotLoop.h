#pragma once
// Hot loops built around SSE2 intrinsics (the view fans, their mesh data and normals) come in two
// copies: baseline x86-64, and one for CPUs with AVX2, which runs the same operations with the
// three-operand encoding (dropping the register copies that make up a good part of such loops)
// and may vectorise plain loops eight wide. Results are the same bit for bit: AVX2 alone brings
// no fused multiply-add, and nothing is reordered.
//
// The copy is chosen at run time, on the first call, by a plain branch on a flag read from the
// CPU once. A load-time resolver (ifunc, target_clones) would run before a sanitizer's runtime is
// up, which forced sanitized builds onto the baseline copy and left the AVX2 copies unchecked;
// chosen this way, both copies run under every build.
//
// A loop is written once as a body that is always inlined into both copies:
//
//   SHARD_HOT_LOOP_BODY int SumBody(const int* v, size_t n) { ... }
//   SHARD_HOT_LOOP_DISPATCH(int, Sum, (const int* v, size_t n), (v, n))
//
// defines Sum, which runs SumBody built for AVX2 when the CPU has it, and for baseline x86-64
// otherwise. Functions the body calls run in the AVX2 copy only if they are inlined into it
// (mark them SHARD_HOT_LOOP_BODY too). Define SHARD_NO_CPU_DISPATCH to build baseline code only.
#include <atomic>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(SHARD_NO_CPU_DISPATCH)
#define SHARD_HOT_LOOP_HAS_AVX2 1
#define SHARD_HOT_LOOP_AVX2 __attribute__((target("avx2")))
#else
#define SHARD_HOT_LOOP_AVX2
#endif
#define SHARD_HOT_LOOP_BODY __attribute__((always_inline)) inline

namespace Engine::HotLoop {

// False makes every hot loop run its baseline copy from the next call on (tests compare the two
// copies with it). Any thread; the flag is only read at the start of a call.
inline std::atomic<bool>& Avx2AllowedFlag() {
  static std::atomic<bool> allowed{true};
  return allowed;
}
inline void AllowAvx2(bool allowed) {
  Avx2AllowedFlag().store(allowed, std::memory_order_relaxed);
}

inline bool CpuHasAvx2() {
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

// Whether the hot loops run their AVX2 copies now.
inline bool Avx2() {
  return CpuHasAvx2() && Avx2AllowedFlag().load(std::memory_order_relaxed);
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
