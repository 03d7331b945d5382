#pragma once
// The pooled crystal templates (maze, drop and stack crystals, the pick-up burst), the pool
// manager built from pools.json, and the crystal parts that the participant and maze templates
// carry: a participant's collecting volume, dropper and two stack columns; a portal's pay point
// and its frame's build-up. Owned by GameContent; templates must outlive every scene using them.
#include <memory>
#include <string_view>
#include <vector>

#include "content/ContentSet.h"
#include "engine/Core/Template.h"
#include "engine/Render/Material.h"

namespace Engine {
class GameObject;
class Scene;
class Transform;
}  // namespace Engine
namespace Mazes::Portals {
class PortalData;
}
namespace Participants {
class Participant;
}
namespace Pooling {
class PoolManager;
}

namespace Content {

class CrystalTemplates {
 public:
  explicit CrystalTemplates(const CrystalData& data);

  // The template whose root class has this name ("MazeCrystal", ...); null when none is built
  // here (footprints come with their own templates).
  const Engine::Template* Find(std::string_view rootClass) const;

  // The scene's pool manager, with a pool for every entry of `pools` that names a template built
  // here, in file order. Call inside the scene's construction.
  Pooling::PoolManager& BuildPoolManager(Engine::Scene& scene,
                                         const std::vector<ContentSet::PoolParams>& pools) const;

  // Collector (on a child trigger sphere on the collecting layer), stacks and dropper of a
  // participant whose root is `root`; hands them to the participant.
  static void AddParticipantCrystals(Engine::Scene& scene, Engine::GameObject& root,
                                     Participants::Participant& participant,
                                     const CrystalData& data);

  // The pay point's activator and marker, and the builder that shows every child of `frame` as
  // one part, in child order. `payPoint` must carry the pay zone's trigger box.
  static void AddPortalPayment(Engine::Scene& scene, Engine::GameObject& portal,
                               Mazes::Portals::PortalData& portalData, Engine::GameObject& payPoint,
                               Engine::Transform& takePoint, Engine::GameObject& frame,
                               const CrystalData& data);

 private:
  const CrystalData* _data;
  Engine::MaterialPtr _crystalMaterial;
  Engine::MaterialPtr _trailMaterial;
  std::vector<std::unique_ptr<Engine::Template>> _templates;
};

}  // namespace Content
