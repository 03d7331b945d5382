#pragma once
// A template builds a fresh object tree with its components wired and its authored values set.
// Build runs inside the scene's construction: no lifecycle callback runs until the whole tree
// (and any template spawned inside it) is built; then Awake and OnEnable run for every active
// object, in creation order, before the spawn call returns.
#include <functional>
#include <string>
#include <typeindex>

#include "engine/Core/GameObject.h"

namespace Engine {

class Scene;

class Template {
 public:
  explicit Template(std::string name) : _name(std::move(name)) {}
  virtual ~Template() = default;
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  const std::string& Name() const { return _name; }
  // The concrete class of the root component, known without building anything (pools key on it).
  virtual std::type_index RootType() const = 0;
  virtual GameObject& Build(Scene& scene) const = 0;

 private:
  std::string _name;
};

// A template whose root component is of class Root, built by a function.
template <typename Root>
class TemplateOf final : public Template {
 public:
  using Builder = std::function<Root&(Scene&)>;
  TemplateOf(std::string name, Builder build)
      : Template(std::move(name)), _build(std::move(build)) {}
  std::type_index RootType() const override { return typeid(Root); }
  GameObject& Build(Scene& scene) const override { return _build(scene).GetGameObject(); }

 private:
  Builder _build;
};

}  // namespace Engine
