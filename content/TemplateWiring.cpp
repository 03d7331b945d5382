/*
 * Builds templates in throwaway scenes and reports missing components, empty references and
 * missing pools as content errors. Check inspects a single template; CheckAll goes through the
 * mazes, monsters, player, bot, progress cell and pooled objects. Both rest on Inspection, which
 * builds the template and searches the result by component class. CheckAll also gathers which
 * pooled classes the built components take from, and compares them with the pools at the very end,
 * once both sides are known.
 */
#include "content/TemplateWiring.h"

#include <exception>
#include <map>
#include <typeindex>
#include <vector>

#include "content/DataFile.h"
#include "content/GameContent.h"
#include "engine/Animation/Animator.h"
#include "engine/Core/Scene.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/Portals/RespawnManager.h"
#include "game/Participants/Bots/Bot.h"
#include "game/Participants/Bots/BotAI.h"
#include "game/Participants/Bots/BotMovement.h"
#include "game/Participants/CrystalDropper.h"
#include "game/Participants/CrystalStacksController.h"
#include "game/Participants/FootprintController.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterAi.h"
#include "game/Participants/Monsters/MonsterAnimator.h"
#include "game/Participants/Monsters/MonsterMovement.h"
#include "game/Pooling/PoolObject.h"
#include "game/UI/ProgressCell.h"
#include "game/ViewFields/ViewFieldDrawer.h"
#include "game/ViewFields/ViewFieldRenderer.h"

namespace Content {

namespace {

constexpr const char* kPools = "pools.json";

// "Maze Courtyard/Portal Team2/PayPoint": where in the built tree a component sits.
std::string ObjectPath(const Engine::GameObject& object) {
  // Walks from the object up to its scene root, putting each parent's name in front: "PayPoint",
  // then "Portal Team2/PayPoint", then the full path.
  std::string path = object.Name();
  for (const Engine::Transform* t = object.GetTransform().Parent(); t; t = t->Parent())
    path = t->GetGameObject().Name() + "/" + path;
  return path;
}

// The pooled classes a built template's components take from, each with the first component
// that does, for the error when pools.json has no pool of it.
using PoolNeeds = std::map<std::string, std::string>;

// One template built in a scene of its own. Nothing in it is ever awoken: the scene is unloaded
// while still under construction, so no component's code runs.
class Inspection {
 public:
  // A build that throws becomes one content error and leaves Root() null, so the remaining
  // templates can still be checked. Callers must test Root() before CheckComponents, which
  // dereferences it.
  Inspection(const Engine::Template& tmpl, const TemplateSource& source, ContentReport& report)
      : _tmpl(tmpl), _source(source), _report(report) {
    // Has to come before Build, so that the components are added to a scene under construction and
    // stay asleep.
    _scene.BeginConstruction();
    try {
      _root = &tmpl.Build(_scene);
    } catch (const std::exception& e) {
      Error(std::string("cannot be built: ") + e.what());
    }
    if (_root) _scene.GetRootObjects(_tops);
  }
  // The pointers given out by Root and All belong to this scene, so they must not be kept beyond
  // the Inspection.
  ~Inspection() { _scene.Unload(); }
  Inspection(const Inspection&) = delete;
  Inspection& operator=(const Inspection&) = delete;

  const Engine::GameObject* Root() const { return _root; }

  // Every component of class T the build made, inactive objects included, in creation order of
  // the trees it made (a template may make more than one scene root: a maze's label canvas).
  template <typename T>
  std::vector<T*> All() const {
    // Shared by all the trees, so the components found under each top gather in one list. After a
    // failed build there are no tops and the list is empty.
    std::vector<T*> out;
    for (const Engine::GameObject* top : _tops) top->GetComponentsInChildren(out, true);
    return out;
  }

  // `what` continues a sentence whose subject is the template, so it starts with a verb, as in
  // "cannot be built: ".
  void Error(const std::string& what) const {
    _report.Error(_source.File, _source.Path, "template " + Quote(_tmpl.Name()) + " " + what);
  }
  // `what` follows "that", so it also starts with a verb, as in "lists an empty portal".
  void Fault(const Engine::Component& c, const char* component, const std::string& what) const {
    Error("has a " + std::string(component) + " on " + Quote(ObjectPath(c.GetGameObject())) +
          " that " + what);
  }

  // Each Owner must have a Needed on its own object, where its Awake or Start looks.
  template <typename Owner, typename Needed>
  void NeedOnObject(const char* owner, const char* needed, const char* why) const {
    // Looks at the owner's own object, not at its children or parents. Each owner that lacks the
    // component gets its own error, and a template without any Owner passes.
    for (const Owner* c : All<Owner>())
      if (!c->GetGameObject().template GetComponent<Needed>())
        Fault(*c, owner, std::string("has no ") + needed + " on its object: " + why);
  }

  template <typename User>
  void NeedPool(const char* user, const char* pooled, PoolNeeds& needs) const {
    const std::vector<User*> users = All<User>();
    // One user is enough to need the pool, and the first template to need it is the one named. If
    // two mazes have a CrystalManager, only the first appears in the "MazeCrystal" entry.
    if (users.empty() || needs.contains(pooled)) return;
    needs.emplace(pooled, "the " + std::string(user) + " of template " + Quote(_tmpl.Name()) +
                              " (" + _source.File + " " + _source.Path + ")");
  }

 private:
  // These three are references: the template, the source and the report must outlive the
  // Inspection.
  const Engine::Template& _tmpl;
  const TemplateSource& _source;
  ContentReport& _report;
  Engine::Scene _scene;
  Engine::GameObject* _root = nullptr;
  std::vector<Engine::GameObject*> _tops;
};

// One list serves every kind of template, because a check on a class the template does not contain
// finds nothing to report. Needs a non-null Root().
void CheckComponents(const Inspection& in) {
  if (in.Root()->GetTransform().Parent())
    in.Error(
        "returns an object with a parent as its root: a spawn would place the child, not "
        "the whole object");
  using namespace Participants;
  in.NeedOnObject<Mazes::Maze, Mazes::Crystals::CrystalManager>(
      "Maze", "CrystalManager", "the maze could not stock its crystals");
  in.NeedOnObject<Mazes::Maze, Mazes::Portals::RespawnManager>(
      "Maze", "RespawnManager", "the maze could not seat the racers that enter it");
  for (const Mazes::Maze* maze : in.All<Mazes::Maze>())
    for (const Mazes::Portals::Portal* portal : maze->Portals())
      if (!portal) in.Fault(*maze, "Maze", "lists an empty portal");
  in.NeedOnObject<Monsters::Monster, Engine::NavMeshAgent>("Monster", "NavMeshAgent",
                                                           "the monster could not walk");
  // The landing animation's event is what begins the monster.
  in.NeedOnObject<Monsters::MonsterAnimator, Engine::Animator>("MonsterAnimator", "Animator",
                                                               "the monster would never begin");
  in.NeedOnObject<Monsters::MonsterAi, Monsters::MonsterMovement>("MonsterAi", "MonsterMovement",
                                                                  "the monster would not move");
  in.NeedOnObject<Bots::BotAI, Bots::Bot>("BotAI", "Bot", "the bot could not be steered");
  in.NeedOnObject<Bots::BotAI, Bots::BotMovement>("BotAI", "BotMovement",
                                                  "the bot could not be steered");
  for (const ViewFields::ViewFieldDrawer* drawer : in.All<ViewFields::ViewFieldDrawer>())
    if (!drawer->ViewField())
      in.Fault(*drawer, "ViewFieldDrawer", "has no view field: the cone would not be drawn");
  in.NeedOnObject<ViewFields::ViewFieldRenderer, Engine::MeshFilter>(
      "ViewFieldRenderer", "MeshFilter", "the cone would have no mesh");
  in.NeedOnObject<ViewFields::ViewFieldRenderer, Engine::MeshRenderer>(
      "ViewFieldRenderer", "MeshRenderer", "the cone would not be drawn");
}

// The second argument names a pool by its template, and CheckAll compares it as text with the
// names in pools.json, so the spelling must match exactly.
void CollectPoolNeeds(const Inspection& in, PoolNeeds& needs) {
  in.NeedPool<Mazes::Crystals::CrystalManager>("crystal manager", "MazeCrystal", needs);
  in.NeedPool<Mazes::Crystals::CrystalManager>("crystal manager", "CrystalTakeEffect", needs);
  in.NeedPool<Participants::CrystalDropper>("crystal dropper", "DropCrystal", needs);
  in.NeedPool<Participants::CrystalStacksController>("crystal stacks", "StackableCrystal", needs);
  in.NeedPool<Participants::FootprintController>("footprint controller", "Footprint", needs);
}

// `needs` may be null, which skips the pools: Check has no pool list to compare with. A template
// that failed to build adds its build error and no pool needs.
void Inspect(const Engine::Template& tmpl, const TemplateSource& source, ContentReport& report,
             PoolNeeds* needs) {
  const Inspection in(tmpl, source, report);
  if (!in.Root()) return;
  CheckComponents(in);
  if (needs) CollectPoolNeeds(in, *needs);
}

// Entry("mazes", 2, name) gives "mazes[2] " followed by the quoted name; the index counts from
// zero.
std::string Entry(const char* list, size_t index, const std::string& name) {
  return std::string(list) + "[" + std::to_string(index) + "] " + Quote(name);
}

}  // namespace

void TemplateWiring::Check(const Engine::Template& tmpl, const TemplateSource& source,
                           ContentReport& report) {
  Inspect(tmpl, source, report, nullptr);
}

// Returns the number of builds attempted, failed ones included, so success has to be read from the
// report. With 3 mazes, 2 monsters and 5 known pool entries it is 3 + 2 + player + bot + progress
// cell + 5 = 13.
size_t TemplateWiring::CheckAll(const GameContent& content, ContentReport& report) {
  const ContentSet& data = content.Data();
  PoolNeeds needs;
  size_t built = 0;
  // `source` is taken by value so that it stays alive while the Inspection refers to it.
  auto inspect = [&](const Engine::Template& tmpl, TemplateSource source) {
    Inspect(tmpl, source, report, &needs);
    ++built;
  };
  const std::vector<const Engine::Template*> mazes = content.MazeTemplates();
  // Position alone ties a template to the data entry named in its errors, so both lists must keep
  // the same order. The second bound keeps the data index in range.
  for (size_t i = 0; i < mazes.size() && i < data.Mazes.size(); ++i)
    inspect(*mazes[i], {"mazes.json", Entry("mazes", i, data.Mazes[i].Name)});
  const std::vector<const Engine::Template*> monsters = content.MonsterTemplates();
  for (size_t i = 0; i < monsters.size() && i < data.Monsters.size(); ++i)
    inspect(*monsters[i], {"monsters.json", Entry("monsters", i, data.Monsters[i].Name)});
  inspect(content.PlayerTemplate(), {"participants.json", "player"});
  inspect(content.BotTemplate(), {"participants.json", "bot"});
  {
    const TemplateSource source{"interface.json", "elements.progressCell"};
    // Inspected here rather than through the lambda, because the extra check on the root needs the
    // Inspection still open.
    const Inspection in(content.Interface().ProgressCellTemplate(), source, report);
    ++built;
    if (in.Root()) {
      CheckComponents(in);
      if (!in.Root()->GetComponent<UI::ProgressCell>())
        in.Error("has no ProgressCell at its root: the progress bar could not show its cells");
    }
  }

  // The pooled objects: a pool hands its copies out by the class the template reports, so the
  // root must be a pooled object of exactly that class.
  std::map<std::string, size_t> pooled;
  for (size_t i = 0; i < data.Pools.size(); ++i) {
    const std::string& name = data.Pools[i].TemplateName;
    const TemplateSource source{kPools, "pools[" + std::to_string(i) + "].template"};
    const Engine::Template* tmpl = content.Crystals().Find(name);
    if (!tmpl && name == content.FootprintTemplate().Name()) tmpl = &content.FootprintTemplate();
    // The unknown name is not recorded as a pool. If "MazeCrystal" is misspelt here and a maze
    // needs it, two errors follow: this one and the missing pool below.
    if (!tmpl) {
      report.Error(source.File, source.Path, Quote(name) + " names no template the game builds");
      continue;
    }
    // Recorded before the build, so a pooled template that cannot be built is reported for that
    // and not also as a missing pool.
    pooled.emplace(name, i);
    const Inspection in(*tmpl, source, report);
    ++built;
    if (!in.Root()) continue;
    CheckComponents(in);
    bool exact = false;
    // typeid on the reference gives the component's actual class. A class derived from the
    // reported one therefore does not count, even though it is a PoolObject too.
    for (const auto& owned : in.Root()->Components()) {
      const Engine::Component& c = *owned;
      exact = exact || (dynamic_cast<const Pooling::PoolObject*>(&c) &&
                        std::type_index(typeid(c)) == tmpl->RootType());
    }
    if (!exact)
      in.Error(
          "has no pooled object of the class it reports at its root: its pool could not "
          "hand it out");
  }
  // Runs last because any entry of pools.json may satisfy a need. The map is sorted, so these
  // errors come in order of pool name.
  for (const auto& [name, user] : needs)
    if (!pooled.contains(name))
      report.Error(kPools, "pools",
                   "has no pool of " + Quote(name) + ", which " + user + " takes from");
  return built;
}

}  // namespace Content
