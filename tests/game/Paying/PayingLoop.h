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

  PayingScene s;
  Mazes::Crystals::CrystalManager* field = nullptr;
  std::array<Racer*, kRacers> racers{};
  std::array<PortalSet, kRacers> portals{};
  std::array<std::vector<Engine::Vec3>, kRacers> circuits;
  std::array<float, kRacers> travelled{};
  float sinceDrop = 0.0f;
  int nextDropper = 0;

  void Build() {
    s.scene.SetSystemRandomSeed(11);
    // Thrown crystals land where they were thrown, so the thrower, still paying, takes them back
    // and the maze does not fill up with drops nobody collects.
    s.data.drop.minRadius = 0.0f;
    s.data.drop.maxRadius = 0.0f;
    // Pools about as large as play needs, so the warm-up uses every pooled crystal at least once.
    s.Build(0, {{"StackableCrystal", 160},
                {"MazeCrystal", 24},
                {"DropCrystal", 16},
                {"CrystalTakeEffect", 16}});
    s.scene.BeginConstruction();
    Engine::GameObject& maze = s.scene.CreateObject("Maze");
    field = &maze.AddComponent<Mazes::Crystals::CrystalManager>();
    std::vector<Engine::Transform*> points;
    std::vector<Engine::Vec3> grid;
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 4; ++col) {
        const Engine::Vec3 at{-6.0f + 4.0f * float(col), 0.0f, 4.0f * float(row)};
        Engine::GameObject& p = s.scene.CreateObject("Point", &maze.GetTransform());
        p.GetTransform().SetPosition(at);
        points.push_back(&p.GetTransform());
        grid.push_back(at);
      }
    field->SetPoints(points);
    field->SetFillingPercent(0.75f);
    field->SetSpawnDelays(0.5f, 1.0f);
    s.scene.EndConstruction();
    for (int i = 0; i < kRacers; ++i) {
      const auto team = static_cast<General::Team>(i);
      portals[size_t(i)] = SpawnPortal(i, team);
      racers[size_t(i)] = &s.SpawnRacer(grid[size_t(i)], team);
      racers[size_t(i)]->Collector()->SetPortal(portals[size_t(i)].portal);
      field->AddParticipant(*racers[size_t(i)]);
      // Each racer sweeps the field in its own order, then pays.
      for (size_t k = 0; k < grid.size(); ++k)
        circuits[size_t(i)].push_back(grid[(k * size_t(2 * i + 1) + size_t(i)) % grid.size()]);
      circuits[size_t(i)].push_back(portals[size_t(i)].payPoint->GetTransform().Position());
    }
  }

  PortalSet SpawnPortal(int index, General::Team team) {
    return s.SpawnPortal({-9.0f + 6.0f * float(index), 0.0f, 16.0f}, team, 1000000, 4);
  }

  // Advances the racers by one frame and runs it.
  void Frame() {
    const float dt = float(PayingScene::kFrame);
    for (size_t i = 0; i < size_t(kRacers); ++i) {
      travelled[i] += kSpeed * dt;
      racers[i]->GetTransform().SetPosition(PositionOnCircuit(circuits[i], travelled[i]));
    }
    sinceDrop += dt;
    Racer& dropper = *racers[size_t(nextDropper)];
    const Engine::Vec3 payPoint = portals[size_t(nextDropper)].payPoint->GetTransform().Position();
    if (sinceDrop >= kDropEvery &&
        glm::distance(dropper.GetTransform().Position(), payPoint) < 0.01f) {
      sinceDrop = 0.0f;
      racers[size_t(nextDropper)]->GetComponent<ShareDropper>()->Ask(1.0f);
      nextDropper = (nextDropper + 1) % kRacers;
    }
    s.Step();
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
    for (Racer* r : racers) total += r->Collector()->Count();
    return total;
  }
  int PaidTotal() const {
    int total = 0;
    for (const PortalSet& p : portals) total += 1000000 - p.portal->CurrentCost();
    return total;
  }
};

}  // namespace PayingTest
