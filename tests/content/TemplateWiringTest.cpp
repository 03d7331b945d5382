/*
 * Checks that content templates are examined for missing parts before play, and that each finding
 * names the file, the entry, the object and the consequence. The first test hands small hand-built
 * templates to TemplateWiring::Check and compares the complete error text. The second removes a
 * pool from a copy of the content and expects loading to fail. The last runs the check over
 * everything that ships and expects no errors. BuildMonster supplies a complete monster from which
 * one piece at a time can be left out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "content/ContentLoader.h"
#include "content/GameContent.h"
#include "content/TemplateWiring.h"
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
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterAi.h"
#include "game/Participants/Monsters/MonsterAnimator.h"
#include "game/Participants/Monsters/MonsterMovement.h"
#include "game/ViewFields/ViewFieldDrawer.h"
#include "game/ViewFields/ViewFieldRenderer.h"
#include "tests/content/ContentCopy.h"

namespace {

using Content::ContentReport;
using Content::TemplateWiring;
using Engine::GameObject;
using Engine::Scene;
using Participants::Monsters::Monster;

// Joins the errors, one per line with a line break after each, and gives an empty string when
// there are none. One comparison of this text therefore checks the number, order and wording of
// the errors together.
std::string Errors(const ContentReport& report) {
  std::string all;
  for (const auto& e : report.Errors()) all += e.ToString() + "\n";
  return all;
}

// A monster the way its builder makes one, with `leaveOut` naming the one piece it forgets.
Monster& BuildMonster(Scene& scene, const std::string& leaveOut) {
  // The object has the same name as the template, so both places in an expected message read
  // "Monster Grunt".
  GameObject& root = scene.CreateObject("Monster Grunt");
  auto& monster = root.AddComponent<Monster>();
  root.AddComponent<Participants::Monsters::MonsterAi>();
  root.AddComponent<Engine::NavMeshAgent>();
  if (leaveOut != "movement") root.AddComponent<Participants::Monsters::MonsterMovement>();
  if (leaveOut != "animator") root.AddComponent<Engine::Animator>();
  root.AddComponent<Participants::Monsters::MonsterAnimator>();
  auto& drawer = root.AddComponent<ViewFields::ViewFieldDrawer>();
  // The cone is a child object, which is why errors about it give the path "Monster
  // Grunt/ViewField".
  GameObject& cone = scene.CreateObject("ViewField", &root.GetTransform());
  if (leaveOut != "mesh filter") cone.AddComponent<Engine::MeshFilter>();
  cone.AddComponent<Engine::MeshRenderer>();
  auto& field = cone.AddComponent<ViewFields::ViewFieldRenderer>();
  // The renderer is always there; only the drawer's link to it is left out. That makes a missing
  // link a case of its own, apart from a missing component.
  if (leaveOut != "view field") drawer.SetViewField(&field);
  return monster;
}

TEST(TemplateWiring, ATemplateMissingWhatAComponentNeedsIsAnErrorNamingItsFileAndEntry) {
  struct Case {
    const char* Name;
    std::function<GameObject&(Scene&)> Build;
    const char* Expected;  // the whole of the one error
  };
  const Case cases[] = {
      {"well wired", [](Scene& s) -> GameObject& { return BuildMonster(s, "").GetGameObject(); },
       ""},
      {"brain without legs",
       [](Scene& s) -> GameObject& { return BuildMonster(s, "movement").GetGameObject(); },
       "monsters.json: monsters[0] \"Grunt\": template \"Monster Grunt\" has a MonsterAi on "
       "\"Monster Grunt\" that has no MonsterMovement on its object: the monster would not "
       "move\n"},
      {"animator without an animation",
       [](Scene& s) -> GameObject& { return BuildMonster(s, "animator").GetGameObject(); },
       "monsters.json: monsters[0] \"Grunt\": template \"Monster Grunt\" has a MonsterAnimator "
       "on \"Monster Grunt\" that has no Animator on its object: the monster would never "
       "begin\n"},
      {"drawer without a cone",
       [](Scene& s) -> GameObject& { return BuildMonster(s, "view field").GetGameObject(); },
       "monsters.json: monsters[0] \"Grunt\": template \"Monster Grunt\" has a ViewFieldDrawer "
       "on \"Monster Grunt\" that has no view field: the cone would not be drawn\n"},
      {"cone without a mesh",
       [](Scene& s) -> GameObject& { return BuildMonster(s, "mesh filter").GetGameObject(); },
       "monsters.json: monsters[0] \"Grunt\": template \"Monster Grunt\" has a ViewFieldRenderer "
       "on \"Monster Grunt/ViewField\" that has no MeshFilter on its object: the cone would have "
       "no mesh\n"},
      {"maze without a crystal manager",
       [](Scene& s) -> GameObject& {
         GameObject& root = s.CreateObject("Monster Grunt");
         root.AddComponent<Mazes::Maze>();
         // The respawn manager is added so that the crystal manager is the one thing the maze
         // lacks, and one error is expected.
         root.AddComponent<Mazes::Portals::RespawnManager>();
         return root;
       },
       "monsters.json: monsters[0] \"Grunt\": template \"Monster Grunt\" has a Maze on "
       "\"Monster Grunt\" that has no CrystalManager on its object: the maze could not stock "
       "its crystals\n"},
      {"bot brain on a child",
       [](Scene& s) -> GameObject& {
         GameObject& root = s.CreateObject("Monster Grunt");
         root.AddComponent<Participants::Bots::Bot>();
         root.AddComponent<Participants::Bots::BotMovement>();
         // The bot and its movement exist, but on the parent. The brain needs them on its own
         // object, so this case expects two errors, one for each.
         s.CreateObject("Brain", &root.GetTransform()).AddComponent<Participants::Bots::BotAI>();
         return root;
       },
       "monsters.json: monsters[0] \"Grunt\": template \"Monster Grunt\" has a BotAI on "
       "\"Monster Grunt/Brain\" that has no Bot on its object: the bot could not be steered\n"
       "monsters.json: monsters[0] \"Grunt\": template \"Monster Grunt\" has a BotAI on "
       "\"Monster Grunt/Brain\" that has no BotMovement on its object: the bot could not be "
       "steered\n"},
      {"root under a parent",
       [](Scene& s) -> GameObject& {
         GameObject& top = s.CreateObject("Holder");
         // The monster is complete and is only moved under another object, so the parent is the
         // sole thing to report.
         GameObject& monster = BuildMonster(s, "").GetGameObject();
         monster.GetTransform().SetParent(&top.GetTransform());
         return monster;
       },
       "monsters.json: monsters[0] \"Grunt\": template \"Monster Grunt\" returns an object with "
       "a parent as its root: a spawn would place the child, not the whole object\n"},
      {"builder throws", [](Scene&) -> GameObject& { throw std::invalid_argument("no such mesh"); },
       "monsters.json: monsters[0] \"Grunt\": template \"Monster Grunt\" cannot be built: no "
       "such mesh\n"},
  };
  for (const Case& c : cases) {
    // The template works with a component, so the builder hands over the first one on the built
    // object, which must therefore have at least one. A builder that throws does so inside Check,
    // which has to turn the exception into an error.
    const Engine::TemplateOf<Engine::Component> tmpl(
        "Monster Grunt",
        [&](Scene& s) -> Engine::Component& { return *c.Build(s).Components().front(); });
    // A new report for each case keeps the errors of one from appearing in the next.
    ContentReport report;
    TemplateWiring::Check(tmpl, {"monsters.json", "monsters[0] \"Grunt\""}, report);
    EXPECT_EQ(Errors(report), c.Expected) << c.Name;
  }
}

TEST(TemplateWiring, APoolThatAComponentTakesFromMustBeInPoolsJson) {
  struct Case {
    const char* Pool;
    const char* Expected;
  };
  const Case cases[] = {
      {R"({ "template": "Footprint", "startSize": 80 })",
       "pools.json: pools: has no pool of \"Footprint\", which the footprint controller of "
       "template \"Player\" (participants.json player) takes from"},
      {R"({ "template": "MazeCrystal", "startSize": 130 },)",
       "pools.json: pools: has no pool of \"MazeCrystal\", which the crystal manager of "
       "template \"Maze "},
      {R"({ "template": "DropCrystal", "startSize": 40 },)",
       "pools.json: pools: has no pool of \"DropCrystal\", which the crystal dropper of "
       "template \"Player\" (participants.json player) takes from"},
  };
  for (const Case& c : cases) {
    // The loop takes each case by reference, so subtracting the start of the array gives its
    // index. The copies are named "pools-0", "pools-1" and "pools-2" and do not share a folder.
    ContentTest::ContentCopy copy(std::string("pools-") + std::to_string(&c - cases));
    std::string text = ContentTest::Read(copy.Root / "pools.json");
    // The entry is looked up as literal text, spaces included. If its layout or start size changes
    // in pools.json, the assertion below stops the test and the case has to be brought in line.
    const size_t at = text.find(c.Pool);
    ASSERT_NE(at, std::string::npos) << c.Pool;
    // Taking out the last entry turns "}, {...} ]" into "}, ]", which is not valid JSON. The
    // search backwards then finds "},", sees no further "{" after it, and erases the comma one
    // character on. For an entry in the middle a "{" still follows, so nothing more is erased.
    text.erase(at, std::string(c.Pool).size());
    // The last entry leaves the comma of the one before it.
    if (const size_t comma = text.rfind("},", at);
        comma != std::string::npos && text.find('{', comma + 2) == std::string::npos)
      text.erase(comma + 1, 1);
    copy.Write("pools.json", text);
    Content::ContentSet data;
    ContentReport report;
    EXPECT_FALSE(Content::ContentLoader::Load(copy.Root, data, report)) << c.Pool;
    // The expected text may be only part of the message: the crystal manager case stops after
    // "Maze ", so it does not depend on which maze is named.
    EXPECT_TRUE(report.HasError(c.Expected)) << c.Pool << " gave:\n" << Errors(report);
  }
}

TEST(TemplateWiring, EveryShippedTemplateIsBuiltAndNeedsNothingItLacks) {
  Content::ContentSet data;
  ContentReport loaded;
  ASSERT_TRUE(Content::ContentLoader::Load(Content::ContentLoader::DefaultRoot(), data, loaded))
      << Errors(loaded);
  const Content::GameContent content(data);
  // An empty report would also result from checking nothing, so the number of templates that
  // CheckAll returns is compared as well. With 4 mazes, 5 monsters and 6 pools it would have to be
  // 18.
  ContentReport report;
  // Mazes, monsters, the player, the bot, the progress cell and one per pool.
  EXPECT_EQ(TemplateWiring::CheckAll(content, report),
            data.Mazes.size() + data.Monsters.size() + 3 + data.Pools.size());
  EXPECT_EQ(Errors(report), "");
}

}  // namespace
