#pragma once
// One pool of the pool manager, as a designer sets it up: which template to copy and how many
// copies to make before play starts.
#include <cstdint>

namespace Engine {
class Template;
}

namespace Pooling {

class PoolParams {
 public:
  PoolParams() = default;
  // The template's root component must be a PoolObject; the pool is keyed on its class.
  // [Limits: startSize >= 0; negative sizes make no copies up front]
  PoolParams(const Engine::Template* pooledTemplate, int32_t startSize)
      : _startSize(startSize), _template(pooledTemplate) {}

  int32_t StartSize() const { return _startSize; }
  const Engine::Template* Template() const { return _template; }

 private:
  int32_t _startSize = 0;
  const Engine::Template* _template = nullptr;
};

}  // namespace Pooling
