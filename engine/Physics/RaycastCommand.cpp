#include "engine/Physics/RaycastCommand.h"

#include <algorithm>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Jobs/Jobs.h"
#include "engine/Physics/PhysicsWorld.h"

namespace Engine {

namespace {

// Below this many commands a piece's own gathering of the fan's shapes costs more than running
// beside another piece saves.
constexpr size_t kMinCommandsPerPiece = 256;

// A ray's share of a batch: a fixed setup plus the cells it crosses. Long forward rays meet far
// more shapes than the short ones around, so halves by count would leave one worker waiting.
double CommandCost(const RaycastCommand& c) {
  const float reach = c.Distance >= 0.0f ? std::min(c.Distance, 64.0f) : 0.0f;
  return 1.0 + double(reach) * (1.0 / 2.0);
}

// Where piece `piece` of `pieces` begins: equal shares of the cost, each piece keeping at least
// `minCount` commands. Every piece works this out alike from the same commands.
size_t PieceBegin(const RaycastCommand* cmd, size_t n, size_t pieces, size_t piece, size_t minCount,
                  double total) {
  if (piece == 0) return 0;
  if (piece >= pieces) return n;
  const double target = total * double(piece) / double(pieces);
  double sum = 0.0;
  size_t i = 0;
  while (i < n && sum + CommandCost(cmd[i]) * 0.5 < target) sum += CommandCost(cmd[i++]);
  return std::clamp(i, piece * minCount, n - (pieces - piece) * minCount);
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
          double total = 0.0;
          for (size_t i = 0; i < n; ++i) total += CommandCost(cmd[i]);
          begin = PieceBegin(cmd, n, pieces, piece, minCount, total);
          end = PieceBegin(cmd, n, pieces, piece + 1, minCount, total);
        }
        w->RaycastBatch(std::span<const RaycastCommand>(cmd + begin, end - begin),
                        std::span<RaycastHit>(res + begin, end - begin));
      },
      dependsOn);
}

JobHandle RaycastCommand::ScheduleBatch(std::span<const RaycastCommand> commands,
                                        std::span<RaycastHit> results, size_t minCommandsPerJob,
                                        JobHandle dependsOn) {
  Scene* scene = SceneManager::ActiveScene();
  if (!scene) {
    Log::Error("RaycastCommand::ScheduleBatch: no active scene; every ray reported as a miss");
    dependsOn.Complete();
    std::fill(results.begin(), results.end(), RaycastHit{});
    return {};
  }
  return ScheduleBatch(scene->System<PhysicsWorld>(), commands, results, minCommandsPerJob,
                       dependsOn);
}

}  // namespace Engine
