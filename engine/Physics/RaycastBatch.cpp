/*
 * Answers raycast commands on the calling thread by cutting them into consecutive runs: long ones
 * are cast together by RaycastFan, short ones ray by ray. The loop exists once, in RaycastRunBody,
 * and RaycastRun chooses at run time whether to enter it through the AVX2 build.
 */
#include <span>

#include "engine/Math/HotLoop.h"
#include "engine/Physics/FanKernels.h"
#include "engine/Physics/WorldData.h"

namespace Engine::detail {

// results must be at least as long as commands, as both are indexed alike.
SHARD_HOT_LOOP_BODY void WorldData::RaycastRunBody(std::span<const RaycastCommand> commands,
                                                   std::span<RaycastHit> results) const {
  const size_t n = commands.size();
  const FanPath path = WidestFanPath();
  size_t i = 0;
  while (i < n) {
    const size_t j = FanEnd(path, commands, i);
    if (j - i >= kMinFanRays) {
      RaycastFan(commands.subspan(i, j - i), results.subspan(i, j - i));
    } else {
      for (size_t k = i; k < j; ++k) {
        const RaycastCommand& c = commands[k];
        // Cleared first, so a refused ray or one that meets nothing leaves a plain miss.
        results[k] = RaycastHit{};
        Ray ray;
        BestHit best;
        if (PrepareRay(c.Origin, c.Direction, c.Distance, ray) &&
            Raycast(ray, c.LayerMask, c.Triggers, best))
          WriteHit(ray, best, results[k]);
      }
    }
    i = j;
  }
}

SHARD_HOT_LOOP_AVX2 void WorldData::RaycastRunAvx2(std::span<const RaycastCommand> commands,
                                                   std::span<RaycastHit> results) const {
  RaycastRunBody(commands, results);
}

void WorldData::RaycastRun(std::span<const RaycastCommand> commands,
                           std::span<RaycastHit> results) const {
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  if (HotLoop::Avx2()) return RaycastRunAvx2(commands, results);
#endif
  RaycastRunBody(commands, results);
}

}  // namespace Engine::detail
