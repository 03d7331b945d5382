#pragma once
// Physics layers of the authored scene. Only the edge layer is fixed by the game (a monster's
// vision listens for it); the others are ours to choose, and the layer matrix in GameScene keeps
// each kind meeting only what it must.
namespace Content::Layers {

inline constexpr int kDefault = 0;
inline constexpr int kFloor = 8;
inline constexpr int kWalls = 9;
inline constexpr int kParticipants = 10;
inline constexpr int kMonsters = 11;
inline constexpr int kEdges = 12;
inline constexpr int kPortalZones = 13;
inline constexpr int kCrystals = 14;
inline constexpr int kMonsterSenses = 15;
// A participant's collecting volume: it meets crystals and pay points, never bodies.
inline constexpr int kCollectors = 16;
// A drop crystal in flight: it bounces off walls but no collector can reach it until it lands.
inline constexpr int kFlyingCrystals = 17;
// A racer's bumper: it notices other racers' bodies (the player's Hit, a bot's stun), nothing else.
inline constexpr int kParticipantTriggers = 18;

}  // namespace Content::Layers
