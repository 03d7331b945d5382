#pragma once
// One run of the game: the loaded content and the game scene built from it. The scene's builder
// runs the authored scene function on every (re)load, so "next level" and "restart" work the
// same headless and in a window.
#include <memory>

#include "app/AppOptions.h"
#include "content/GameContent.h"
#include "content/GameScene.h"
#include "engine/Core/Scene.h"

namespace App {

class GameSession {
 public:
  // Loads the content; on broken content prints every error and returns null.
  static std::unique_ptr<GameSession> Create(const AppOptions& options);
  ~GameSession();

  Engine::Scene& GetScene() { return _scene; }
  const Content::GameContent& Content() const { return *_content; }
  // The scene objects of the current load (refreshed by every reload).
  const Content::GameScene::Objects& Objects() const { return _objects; }

 private:
  explicit GameSession(std::unique_ptr<Content::GameContent> content, const AppOptions& options);

  std::unique_ptr<Content::GameContent> _content;
  Engine::Scene _scene;
  Content::GameScene::Objects _objects;
  int _levelOverride = 0;
};

}  // namespace App
