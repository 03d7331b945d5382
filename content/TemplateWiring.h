#pragma once
// Checks, when the content is loaded, that every template holds what its components look for
// when they wake: the components they fetch from their own object, the references the builder
// must set, and the pools they take from. A component that misses one of them only says so at
// Awake or Start, in the middle of a level, where the scene logs the fault and plays on; here it
// is a load error naming the data file and the entry the template is made from.
//
// Threads: any thread; each check builds in a scene of its own and touches nothing shared.
#include <cstddef>
#include <string>

#include "content/ContentReport.h"
#include "engine/Core/Template.h"

namespace Content {

class GameContent;

// Where a template comes from, as load errors name it: "monsters.json", "monsters[2] \"Shade\"".
struct TemplateSource {
  std::string File;
  std::string Path;
};

class TemplateWiring {
 public:
  // Builds `tmpl` once in a scene of its own, with no lifecycle callback run, and reports under
  // `source` every component of it that would not find what it needs. A builder that throws is
  // reported too.
  static void Check(const Engine::Template& tmpl, const TemplateSource& source,
                    ContentReport& report);
  // Every template `content` makes (mazes, monsters, the player, the bot, the pooled objects
  // that pools.json names, the progress bar's cell), and that pools.json holds a pool for every
  // pooled class their components take from. Returns how many templates were built.
  static size_t CheckAll(const GameContent& content, ContentReport& report);
};

}  // namespace Content
