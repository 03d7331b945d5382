#pragma once
// The view fan's vector kernels: the passes over all of a fan's rays at once. Private to the
// physics module. Any thread, each in its own scratch (the world is only read). Each kernel
// comes in three copies chosen by a FanPath: the plain scalar reference, and one source over
// the lanes of engine/Physics/Lanes.h (FanKernels.inl) built four and eight lanes wide; every
// copy gives the same bits. A fan asks WidestFanPath() once and runs every kernel on it.
// Rays are counted in slots 0 .. n - 1 of the scratch, n <= what FanScratch::Reserve made room
// for; distances are metres.
#include <cstddef>
#include <span>

#include "engine/Physics/ViewFan.h"

namespace Engine::detail {

// Which copy of a kernel runs: the plain scalar reference, four lanes (SSE2, every x86-64 CPU)
// or eight (AVX2). Every copy gives the same bits as the scalar one.
enum class FanPath { Scalar, Lanes4, Lanes8 };
// Whether this build and CPU run `path` now (Lanes8 follows Engine::HotLoop::Avx2()).
bool CanRun(FanPath path);
// The widest path CanRun allows, asked once per fan.
FanPath WidestFanPath();

// Where the run of commands sharing commands[i]'s origin, distance, layers and trigger rule
// (as bits) ends. i < commands.size().
size_t FanEnd(FanPath path, std::span<const RaycastCommand> commands, size_t i);

// The rays' unit directions, reciprocals and bins into the scratch's ray arrays, as PrepareRay
// and PseudoAngle give them for one ray; origin and distance are shared and checked by the
// caller. The scratch must have been reserved for the rays (FanScratch::Reserve). A flat fan's
// y and 1 / y are left unwritten but by the scalar path: nothing reads them.
FanRaySummary PrepareFanRays(FanPath path, const CommandRays& rays, FanScratch& s);
FanRaySummary PrepareFanRays(FanPath path, const FlatRays& rays, FanScratch& s);

// Every ray flat and every shape an aligned box (the scratch's candidates as
// GatherFanCandidates leaves them, its n rays as PrepareFanRays with `steps` and the fan's
// lowest bin `minBin`): shape by shape over the rays it can meet, each ray's best hit into the
// scratch's best* arrays. False, the arrays then unusable, when the rays' bins do not run around
// the circle once; see FanKernels.cpp. reach: the rays' length, metres, >= 0.
bool CastFlatFan(FanPath path, FanScratch& s, size_t n, const FanRaySummary& steps, int minBin,
                 float reach);

// CastFlatFan's best hits as RaycastHits, n of them (results holds n at least): a hit's point
// as WriteHit puts it, o + dir * t; a miss a RaycastHit{}.
void WriteFlatHits(FanPath path, const FanScratch& s, size_t n, const Vec3& o,
                   std::span<RaycastHit> results);
// Where each ray of a flat fan ends, from CastFlatFan's best hits: a hit's point as WriteHit
// puts it (o + dir * t, dir of unit length, its y +0), or for a miss the end of the ray as given,
// o + direction * distance, in the same operations as a caller would work it out from the
// command. endX, endY and endZ hold rays.n floats each.
void WriteFlatEnds(FanPath path, const FanScratch& s, const FlatRays& rays, float* endX,
                   float* endY, float* endZ);

}  // namespace Engine::detail
