/*
 * Bundles one set of colours into a value that is filled through the constructor and afterwards
 * read through const getters. With no setters, a single colour cannot change on its own; only
 * assigning a whole new set replaces it.
 */
#pragma once
#include "engine/Math/ColorGradient.h"
#include "engine/Math/Rgba.h"
#include "engine/Render/Material.h"

namespace General {

// A team's colours on a participant: body material, footprints, death and spawn effects.
class StickmanColors {
 public:
  StickmanColors() = default;
  // Four Rgba parameters stand in a row, then four gradients, so the compiler accepts swapped
  // arguments: keep footprint, main, trail, blood, then main, vertical, nova, spikes. The material
  // and gradients are taken by value and moved in, which lets a caller hand over temporaries
  // without a further copy.
  StickmanColors(Engine::MaterialPtr stickman, Engine::Rgba footPrint, Engine::Rgba dieEffectMain,
                 Engine::Rgba dieEffectTrail, Engine::Rgba dieEffectBlood,
                 Engine::ColorGradient spawnEffectMain, Engine::ColorGradient spawnEffectVertical,
                 Engine::ColorGradient spawnEffectNova, Engine::ColorGradient spawnEffectSpikes,
                 Engine::Rgba spawnEffectGlow)
      : _stickman(std::move(stickman)),
        _footPrint(footPrint),
        _dieEffectMain(dieEffectMain),
        _dieEffectTrail(dieEffectTrail),
        _dieEffectBlood(dieEffectBlood),
        _spawnEffectMain(std::move(spawnEffectMain)),
        _spawnEffectVertical(std::move(spawnEffectVertical)),
        _spawnEffectNova(std::move(spawnEffectNova)),
        _spawnEffectSpikes(std::move(spawnEffectSpikes)),
        _spawnEffectGlow(spawnEffectGlow) {}

  // The material and gradients come back as references into this object, so they must not outlive
  // it, and they show the new content after an assignment. The Rgba getters return independent
  // copies.
  const Engine::MaterialPtr& Stickman() const { return _stickman; }
  Engine::Rgba FootPrint() const { return _footPrint; }
  Engine::Rgba DieEffectMain() const { return _dieEffectMain; }
  Engine::Rgba DieEffectTrail() const { return _dieEffectTrail; }
  Engine::Rgba DieEffectBlood() const { return _dieEffectBlood; }
  const Engine::ColorGradient& SpawnEffectMain() const { return _spawnEffectMain; }
  const Engine::ColorGradient& SpawnEffectVertical() const { return _spawnEffectVertical; }
  const Engine::ColorGradient& SpawnEffectNova() const { return _spawnEffectNova; }
  const Engine::ColorGradient& SpawnEffectSpikes() const { return _spawnEffectSpikes; }
  Engine::Rgba SpawnEffectGlow() const { return _spawnEffectGlow; }

 private:
  Engine::MaterialPtr _stickman;
  Engine::Rgba _footPrint;
  Engine::Rgba _dieEffectMain;
  Engine::Rgba _dieEffectTrail;
  Engine::Rgba _dieEffectBlood;
  Engine::ColorGradient _spawnEffectMain;
  Engine::ColorGradient _spawnEffectVertical;
  Engine::ColorGradient _spawnEffectNova;
  Engine::ColorGradient _spawnEffectSpikes;
  Engine::Rgba _spawnEffectGlow;
};

}  // namespace General
