#pragma once
// A busy maze for measuring: four racers run a circuit through a field of crystal points to their
// own pay points and back, picking up, paying and now and then dropping everything. Their bodies
// are moved directly along the circuit, so only the crystal and paying code does work per frame.
#include <array>
#include <vector>

#include "game/Mazes/Crystals/CrystalManager.h"
#include "tests/game/Paying/PayingFixture.h"

namespace PayingTest {

struct PayingLoop {
  static constexpr int kRacers = 4;
  static constexpr float kSpeed = 10.0f;  // metres per second
  // Seconds between two drops, one racer at a time, thrown as it reaches its pay point.
  static constexpr float kDropEvery = 4.0f;

  PayingScene S;
  Mazes::Crystals::CrystalManager* Field = nullptr;
  std::array<Racer*, kRacers> Racers{};
  std::array<PortalSet, kRacers> Portals{};
  std::array<std::vector<Engine::Vec3>, kRacers> Circuits;
  std::array<float, kRacers> Travelled{};
  float SinceDrop = 0.0f;
  int NextDropper = 0;

  void Build() {
    S.Scene.SetSystemRandomSeed(11);
    // Thrown crystals land where they were thrown, so the thrower, still paying, takes them back
    // and the maze does not fill up with drops nobody collects.
    S.Data.Drop.MinRadius = 0.0f;
    S.Data.Drop.MaxRadius = 0.0f;
    // Pools about as large as play needs, so the warm-up uses every pooled crystal at least once.
    S.Build(0, {{"StackableCrystal", 160},
                {"MazeCrystal", 24},
                {"DropCrystal", 16},
                {"CrystalTakeEffect", 16}});
    S.Scene.BeginConstruction();
    Engine::GameObject& maze = S.Scene.CreateObject("Maze");
    Field = &maze.AddComponent<Mazes::Crystals::CrystalManager>();
    std::vector<Engine::Transform*> points;
    std::vector<Engine::Vec3> grid;
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 4; ++col) {
        const Engine::Vec3 at{-6.0f + 4.0f * float(col), 0.0f, 4.0f * float(row)};
        Engine::GameObject& p = S.Scene.CreateObject("Point", &maze.GetTransform());
        p.GetTransform().SetPosition(at);
        points.push_back(&p.GetTransform());
        grid.push_back(at);
      }
    Field->SetPoints(points);
    Field->SetFillingPercent(0.75f);
    Field->SetSpawnDelays(0.5f, 1.0f);
    S.Scene.EndConstruction();
    for (int i = 0; i < kRacers; ++i) {
      const auto team = static_cast<General::Team>(i);
      Portals[size_t(i)] = SpawnPortal(i, team);
      Racers[size_t(i)] = &S.SpawnRacer(grid[size_t(i)], team);
      Racers[size_t(i)]->Collector()->SetPortal(Portals[size_t(i)].Portal);
      Field->AddParticipant(*Racers[size_t(i)]);
      // Each racer sweeps the field in its own order, then pays.
      for (size_t k = 0; k < grid.size(); ++k)
        Circuits[size_t(i)].push_back(grid[(k * size_t(2 * i + 1) + size_t(i)) % grid.size()]);
      Circuits[size_t(i)].push_back(Portals[size_t(i)].PayPoint->GetTransform().Position());
    }
  }

  PortalSet SpawnPortal(int index, General::Team team) {
    return S.SpawnPortal({-9.0f + 6.0f * float(index), 0.0f, 16.0f}, team, 1000000, 4);
  }

  // Advances the racers by one frame and runs it.
  void Frame() {
    const float dt = float(PayingScene::kFrame);
    for (size_t i = 0; i < size_t(kRacers); ++i) {
      Travelled[i] += kSpeed * dt;
      Racers[i]->GetTransform().SetPosition(PositionOnCircuit(Circuits[i], Travelled[i]));
    }
    SinceDrop += dt;
    Racer& dropper = *Racers[size_t(NextDropper)];
    const Engine::Vec3 payPoint = Portals[size_t(NextDropper)].PayPoint->GetTransform().Position();
    if (SinceDrop >= kDropEvery &&
        glm::distance(dropper.GetTransform().Position(), payPoint) < 0.01f) {
      SinceDrop = 0.0f;
      Racers[size_t(NextDropper)]->GetComponent<ShareDropper>()->Ask(1.0f);
      NextDropper = (NextDropper + 1) % kRacers;
    }
    S.Step();
  }

  // The circuit ends at the pay point, where the racer stands long enough to pay in full.
  static Engine::Vec3 PositionOnCircuit(const std::vector<Engine::Vec3>& circuit, float distance) {
    const float dwell = kSpeed * 0.7f;
    float length = dwell;
    for (size_t k = 0; k < circuit.size(); ++k)
      length += glm::distance(circuit[k], circuit[(k + 1) % circuit.size()]);
    float d = distance - length * float(int(distance / length));
    for (size_t k = 0; k < circuit.size(); ++k) {
      const Engine::Vec3 a = circuit[k];
      if (k + 1 == circuit.size()) {
        if (d <= dwell) return a;
        d -= dwell;
      }
      const Engine::Vec3 b = circuit[(k + 1) % circuit.size()];
      const float leg = glm::distance(a, b);
      if (d <= leg && leg > 0.0f) return a + (b - a) * (d / leg);
      d -= leg;
    }
    return circuit.front();
  }

  int CarriedTotal() const {
    int total = 0;
    for (Racer* r : Racers) total += r->Collector()->Count();
    return total;
  }
  int PaidTotal() const {
    int total = 0;
    for (const PortalSet& p : Portals) total += 1000000 - p.Portal->CurrentCost();
    return total;
  }
};

}  // namespace PayingTest
