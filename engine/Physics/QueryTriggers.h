#pragma once

namespace Engine {

// Whether trigger colliders count for a query. Solid colliders always count.
enum class QueryTriggers { Collide, Ignore };

}  // namespace Engine
