#pragma once
// The templates made from a loaded content folder: mazes, monsters, the player and the bot.
// Templates are factories that the scene copies, so this object must outlive every scene that
// spawns from it (the game keeps one for its whole run; a scene reload reuses it).
#include <memory>
#include <vector>

#include "content/ContentSet.h"
#include "content/CrystalTemplates.h"
#include "content/InterfaceTemplates.h"
#include "content/ParticipantTemplates.h"
#include "engine/Core/Template.h"
#include "engine/Render/Material.h"
#include "game/General/ColorData.h"
#include "game/General/EnvironmentColorKit.h"

namespace Content {

class GameContent {
 public:
  explicit GameContent(ContentSet content);
  GameContent(const GameContent&) = delete;
  GameContent& operator=(const GameContent&) = delete;

  const ContentSet& Data() const { return _data; }
  // In the order of mazes.json and monsters.json.
  std::vector<const Engine::Template*> MazeTemplates() const;
  std::vector<const Engine::Template*> MonsterTemplates() const;
  const Engine::Template& PlayerTemplate() const { return *_player; }
  const Engine::Template& BotTemplate() const { return *_bot; }
  const Engine::Template& FootprintTemplate() const { return *_footprint; }
  const CrystalTemplates& Crystals() const { return *_crystals; }
  std::array<General::ColorData, General::kTeamCount> ColorDatas() const;
  std::vector<General::EnvironmentColorKit> EnvironmentKits() const;
  const InterfaceTemplates& Interface() const { return *_interface; }

 private:
  std::unique_ptr<Engine::Template> MakeMaze(const ContentSet::MazeTemplate& maze) const;
  std::unique_ptr<Engine::Template> MakeMonster(const ContentSet::MonsterTemplate& monster) const;
  std::unique_ptr<Engine::Template> MakePlayer() const;
  std::unique_ptr<Engine::Template> MakeBot() const;
  ParticipantTemplates::PartsHook ParticipantCrystals() const;

  ContentSet _data;
  std::unique_ptr<CrystalTemplates> _crystals;
  std::vector<std::unique_ptr<Engine::Template>> _mazes;
  std::vector<std::unique_ptr<Engine::Template>> _monsters;
  std::unique_ptr<Engine::Template> _player;
  std::unique_ptr<Engine::Template> _bot;
  std::unique_ptr<Engine::Template> _footprint;
  Engine::MaterialPtr _pointMaterial;
  std::unique_ptr<InterfaceTemplates> _interface;
};

}  // namespace Content
