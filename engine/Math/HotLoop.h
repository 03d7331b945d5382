#pragma once
// SHARD_HOT_LOOP before a function built around SSE2 intrinsics (the view fans, their mesh
// data and normals) builds it twice, for baseline x86-64 and for CPUs with AVX2, and picks the
// copy once when the program loads. The AVX2 copy runs the same operations with the
// three-operand encoding, which drops the register copies that make up a good part of such
// loops, and may vectorise plain loops eight wide. Results are the same bit for bit: AVX2 alone
// brings no fused multiply-add, and nothing is reordered.
//
// Functions it calls run in the AVX2 copy only if they are inlined into it, or carry the
// attribute themselves. Define SHARD_NO_CPU_DISPATCH to build baseline code only. Sanitized
// builds get baseline code only: the loader picks the copy before the sanitizer's runtime is up,
// and an instrumented picker crashes there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SHARD_HOT_LOOP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SHARD_HOT_LOOP_SANITIZED 1
#endif
#endif
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(SHARD_NO_CPU_DISPATCH) && !defined(SHARD_HOT_LOOP_SANITIZED)
#define SHARD_HOT_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define SHARD_HOT_LOOP
#endif
