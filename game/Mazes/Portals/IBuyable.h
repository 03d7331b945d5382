#pragma once
// Something a participant pays crystals into. The payer calls TakePrePayment the moment a crystal
// leaves it and TakePayment when that crystal has arrived at TakePoint, exactly once each per
// crystal, in departure order.
namespace Engine {
class Transform;
}

namespace Mazes::Portals {

class IBuyable {
 public:
  virtual ~IBuyable() = default;

  // Where paid crystals fly to; read once per crystal when it leaves the payer.
  virtual Engine::Transform& TakePoint() const = 0;
  virtual void TakePrePayment() = 0;
  virtual void TakePayment() = 0;

 protected:
  IBuyable() = default;
  IBuyable(const IBuyable&) = default;
  IBuyable& operator=(const IBuyable&) = default;
};

}  // namespace Mazes::Portals
