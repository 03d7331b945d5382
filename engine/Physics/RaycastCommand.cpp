#include "engine/Physics/RaycastCommand.h"

#include <algorithm>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Jobs/Jobs.h"
#include "engine/Physics/PhysicsWorld.h"

namespace Engine {

namespace {
// A job gathers a fan's shapes once for all of its rays, so a monster's whole fan (1,080 rays)
// goes to one job; parallelism comes from the monsters' batches running side by side.
constexpr size_t kMinCommandsPerJob = 1080;
}  // namespace

JobHandle RaycastCommand::ScheduleBatch(const PhysicsWorld& world,
                                        std::span<const RaycastCommand> commands,
                                        std::span<RaycastHit> results, size_t minCommandsPerJob,
                                        JobHandle dependsOn) {
  const size_t n = std::min(commands.size(), results.size());
  const size_t chunk = std::max(minCommandsPerJob, kMinCommandsPerJob);
  const size_t jobs = (n + chunk - 1) / chunk;
  const RaycastCommand* cmd = commands.data();
  RaycastHit* res = results.data();
  const PhysicsWorld* w = &world;
  return Jobs::ScheduleParallelFor(
      jobs, 1,
      [w, cmd, res, n, chunk](size_t job) {
        const size_t begin = job * chunk;
        const size_t count = std::min(chunk, n - begin);
        w->RaycastBatch(std::span<const RaycastCommand>(cmd + begin, count),
                        std::span<RaycastHit>(res + begin, count));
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
