#pragma once
// One ray of a batch: at most one hit, the closest, exactly as PhysicsWorld::Raycast gives it.
#include <cstddef>
#include <limits>
#include <span>

#include "engine/Jobs/JobHandle.h"
#include "engine/Math/LayerSet.h"
#include "engine/Math/Vec.h"
#include "engine/Physics/QueryTriggers.h"
#include "engine/Physics/RaycastHit.h"

namespace Engine {

class PhysicsWorld;

struct RaycastCommand {
  Vec3 Origin{0.0f};
  Vec3 Direction{0.0f, 0.0f, 1.0f};                         // need not be normalised
  float Distance = std::numeric_limits<float>::infinity();  // metres
  LayerSet LayerMask = LayerSet::All();
  QueryTriggers Triggers = QueryTriggers::Collide;

  RaycastCommand() = default;
  RaycastCommand(Vec3 origin, Vec3 direction, float distance, LayerSet layerMask,
                 QueryTriggers triggers = QueryTriggers::Collide)
      : Origin(origin),
        Direction(direction),
        Distance(distance),
        LayerMask(layerMask),
        Triggers(triggers) {}

  // Runs the commands as a parallel job once `dependsOn` has completed (so an earlier job may
  // still be writing them). Both spans must stay valid and untouched by others until the returned
  // handle completes, and the world must not change meanwhile. Consecutive commands sharing an
  // origin should stay together: they are answered as one view fan, which is what makes a fan
  // cheap. The batch is cut into at most one piece per worker (Jobs::WorkerCount), in equal
  // shares of estimated cost (long rays weigh more), each piece at least minCommandsPerJob and
  // at least 256 commands long; so one monster's fan of 1,080 runs on two workers in two halves.
  // Only min(commands.size(), results.size()) commands run. Main thread.
  static JobHandle ScheduleBatch(const PhysicsWorld& world,
                                 std::span<const RaycastCommand> commands,
                                 std::span<RaycastHit> results, size_t minCommandsPerJob,
                                 JobHandle dependsOn = {});
};

}  // namespace Engine
