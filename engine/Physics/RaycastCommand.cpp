#include "engine/Physics/RaycastCommand.h"

#include <algorithm>
#include <cstdint>

#include "engine/Jobs/Jobs.h"
#include "engine/Physics/PhysicsWorld.h"

namespace Engine {

namespace {

// Below this many commands a piece's own gathering of the fan's shapes costs more than running
// beside another piece saves.
constexpr size_t kMinCommandsPerPiece = 256;

// A ray's share of a batch, in sixteenths: a fixed setup plus the cells it crosses (half a unit
// a metre). Long forward rays meet far more shapes than the short ones around, so halves by
// count would leave one worker waiting.
uint32_t CommandCost(const RaycastCommand& c) {
  const float reach = c.Distance >= 0.0f ? std::min(c.Distance, 64.0f) : 0.0f;
  return 16u + static_cast<uint32_t>(static_cast<int32_t>(reach * 8.0f));
}

// Commands apart of those the cuts are worked out from. Every piece works out the cuts for
// itself, and weighing every command took a third of a short piece's own time; a fan's costs
// change slowly along it, so one command in so many stands well enough for its neighbours.
size_t SampleStride(size_t n) {
  return std::max<size_t>(1, n / 128);
}

// Where piece `piece` of `pieces` begins: equal shares of the estimated cost (a sample goes to
// the piece its middle falls in), each piece keeping at least `minCount` commands. Every piece
// works this out alike from the same commands.
size_t PieceBegin(const RaycastCommand* cmd, size_t n, size_t pieces, size_t piece, size_t minCount,
                  uint64_t total) {
  if (piece == 0) return 0;
  if (piece >= pieces) return n;
  const size_t stride = SampleStride(n);
  // sum + cost / 2 < total * piece / pieces, scaled to whole numbers.
  const uint64_t target = 2 * total * piece;
  uint64_t sum = 0;
  size_t i = 0;
  for (; i < n; i += stride) {
    const uint64_t cost = uint64_t{CommandCost(cmd[i])} * std::min(stride, n - i);
    if ((2 * sum + cost) * pieces >= target) break;
    sum += cost;
  }
  return std::clamp(std::min(i, n), piece * minCount, n - (pieces - piece) * minCount);
}

// The estimated cost of the whole batch, from the same samples PieceBegin weighs.
uint64_t TotalCost(const RaycastCommand* cmd, size_t n) {
  const size_t stride = SampleStride(n);
  uint64_t total = 0;
  for (size_t i = 0; i < n; i += stride)
    total += uint64_t{CommandCost(cmd[i])} * std::min(stride, n - i);
  return total;
}

}  // namespace

JobHandle RaycastCommand::ScheduleBatch(const PhysicsWorld& world,
                                        std::span<const RaycastCommand> commands,
                                        std::span<RaycastHit> results, size_t minCommandsPerJob,
                                        JobHandle dependsOn) {
  const size_t n = std::min(commands.size(), results.size());
  const size_t minCount = std::max(minCommandsPerJob, kMinCommandsPerPiece);
  const auto workers = static_cast<size_t>(std::max(Jobs::WorkerCount(), 1));
  const size_t pieces = std::max<size_t>(1, std::min(workers, n / minCount));
  const RaycastCommand* cmd = commands.data();
  RaycastHit* res = results.data();
  const PhysicsWorld* w = &world;
  // The commands may not be written yet, so the pieces' bounds are found inside the job.
  return Jobs::ScheduleParallelFor(
      pieces, 1,
      [w, cmd, res, n, pieces, minCount](size_t piece) {
        size_t begin = 0;
        size_t end = n;
        if (pieces > 1) {
          const uint64_t total = TotalCost(cmd, n);
          begin = PieceBegin(cmd, n, pieces, piece, minCount, total);
          end = PieceBegin(cmd, n, pieces, piece + 1, minCount, total);
        }
        w->RaycastBatch(std::span<const RaycastCommand>(cmd + begin, end - begin),
                        std::span<RaycastHit>(res + begin, end - begin));
      },
      dependsOn);
}

}  // namespace Engine
