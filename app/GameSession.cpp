#include "app/GameSession.h"

#include <cstdio>

#include "content/ContentLoader.h"
#include "game/General/LevelConditionController.h"
#include "game/Participants/AiMovement.h"

namespace App {

std::unique_ptr<GameSession> GameSession::Create(const AppOptions& options) {
  Content::ContentSet data;
  Content::ContentReport report;
  const bool ok = Content::ContentLoader::Load(options.ContentRoot, data, report);
  for (const auto& w : report.Warnings())
    std::fprintf(stderr, "warning: %s\n", w.ToString().c_str());
  if (!ok) {
    for (const auto& e : report.Errors()) std::fprintf(stderr, "error: %s\n", e.ToString().c_str());
    std::fprintf(stderr, "shard-sprint: the content in %s cannot be used\n",
                 options.ContentRoot.string().c_str());
    return nullptr;
  }
  auto content = std::make_unique<Content::GameContent>(std::move(data));
  return std::unique_ptr<GameSession>(new GameSession(std::move(content), options));
}

GameSession::GameSession(std::unique_ptr<Content::GameContent> content, const AppOptions& options)
    : _content(std::move(content)), _levelOverride(options.Level) {
  // The movers' generator (monsters' and bots' wandering) is seeded too, so that one seed
  // repeats the whole run.
  if (options.Seed) {
    _scene.SetSystemRandomSeed(*options.Seed);
    _scene.System<Participants::WanderRandom>().Seed(*options.Seed);
  }
  _scene.SetBuilder([this](Engine::Scene& scene) {
    _objects = Content::GameScene::Build(scene, *_content);
    // The level picked on the command line holds (restarts replay it) until a level finishes;
    // from then on the game moves on through the stored number as usual.
    if (_levelOverride > 0 && _objects.Level != nullptr) {
      _objects.Level->SetLevelNumber(_levelOverride);
      _objects.Level->Finished.SubscribeFn([this](bool, int32_t) { _levelOverride = 0; });
    }
  });
  _scene.Load();
}

GameSession::~GameSession() = default;

}  // namespace App
