// shard-sprint [--check-content] [--dump-chain --level N] [--content DIR]
// Without a tool flag it runs a small demo scene headless and prints what happened, until the
// game's own front end takes over.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "content/ChainDump.h"
#include "content/ContentLoader.h"
#include "content/GameContent.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"

namespace {

class Spinner : public Engine::Component {
 public:
  void Start() override { StartRoutine(Announce()); }
  void Update() override {
    GetTransform().Rotate(Engine::kVec3Up, 90.0f * GetTime().DeltaTime(), Engine::Space::World);
  }

 private:
  Engine::Routine Announce() {
    for (int i = 1; i <= 3; ++i) {
      co_await Engine::Seconds{1.0f};
      std::printf("t=%.2fs  %s has turned to yaw %.1f degrees\n", GetTime().Now(),
                  GetGameObject().Name().c_str(), double(GetTransform().EulerAngles().y));
    }
  }
};

constexpr int kExitContentBroken = 2;
constexpr int kExitUsage = 64;

int Usage(const char* why) {
  std::fprintf(stderr,
               "shard-sprint: %s\n"
               "usage: shard-sprint --check-content [--content DIR]\n"
               "       shard-sprint --dump-chain --level N [--content DIR]\n",
               why);
  return kExitUsage;
}

bool LoadContent(const std::filesystem::path& root, Content::ContentSet& out) {
  Content::ContentReport report;
  const bool ok = Content::ContentLoader::Load(root, out, report);
  for (const auto& e : report.Errors()) std::printf("error: %s\n", e.ToString().c_str());
  for (const auto& w : report.Warnings()) std::printf("warning: %s\n", w.ToString().c_str());
  if (!ok)
    std::printf("%s: %zu error(s); the content cannot be used\n", root.string().c_str(),
                report.Errors().size());
  return ok;
}

int CheckContent(const std::filesystem::path& root) {
  Content::ContentSet content;
  if (!LoadContent(root, content)) return kExitContentBroken;
  size_t respawns = 0;
  size_t crystals = 0;
  for (const auto& m : content.mazes) {
    respawns += m.map.RespawnPoints().size();
    crystals += m.map.CrystalPoints().size();
  }
  std::printf("content ok: %zu levels, %zu maze templates (%zu respawn points, %zu crystal points), "
              "%zu monster templates, %zu environment kits, %zu pools, %d participants\n",
              content.levels.size(), content.mazes.size(), respawns, crystals,
              content.monsters.size(), content.environmentKits.size(), content.pools.size(),
              content.ParticipantCount());
  return 0;
}

int DumpChain(const std::filesystem::path& root, int level) {
  Content::ContentSet data;
  Engine::Log::SetConsoleEnabled(false);
  if (!LoadContent(root, data)) return kExitContentBroken;
  const Content::GameContent content(std::move(data));
  std::fputs(Content::ChainDump::Dump(content, level).c_str(), stdout);
  return 0;
}

int RunDemo() {
  Engine::Scene scene;
  scene.SetBuilder([](Engine::Scene& s) {
    s.CreateObject("Spinner").AddComponent<Spinner>();
  });
  scene.Load();
  for (int frame = 0; frame < 200; ++frame) scene.Frame(1.0 / 60.0);
  std::printf("demo: %llu frames, %llu physics steps, %.2f game seconds\n",
              static_cast<unsigned long long>(scene.GetTime().FrameCount()),
              static_cast<unsigned long long>(scene.GetTime().FixedStepCount()),
              scene.GetTime().Now());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  bool dump = false;
  int level = 0;
  std::filesystem::path root = Content::ContentLoader::DefaultRoot();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--check-content") {
      check = true;
    } else if (arg == "--dump-chain") {
      dump = true;
    } else if (arg == "--content" || arg == "--level") {
      if (i + 1 >= argc) return Usage((arg + " needs a value").c_str());
      const char* value = argv[++i];
      if (arg == "--content") {
        root = value;
        continue;
      }
      const char* end = value + std::strlen(value);
      auto [ptr, ec] = std::from_chars(value, end, level);
      if (ec != std::errc() || ptr != end || level < 1)
        return Usage("--level needs a level number from 1");
    } else {
      return Usage(("unknown argument " + arg).c_str());
    }
  }
  if (check && dump) return Usage("--check-content and --dump-chain go one at a time");
  if (check) return CheckContent(root);
  if (dump) {
    if (level < 1) return Usage("--dump-chain needs --level N");
    return DumpChain(root, level);
  }
  return RunDemo();
}
