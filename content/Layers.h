#pragma once
// Physics layers of the authored scene. Only the edge layer is fixed by the game (a monster's
// vision listens for it); the others are ours to choose, and the layer matrix in GameScene keeps
// each kind meeting only what it must.
namespace Content::Layers {

inline constexpr int Default = 0;
inline constexpr int Floor = 8;
inline constexpr int Walls = 9;
inline constexpr int Participants = 10;
inline constexpr int Monsters = 11;
inline constexpr int Edges = 12;
inline constexpr int PortalZones = 13;
inline constexpr int Crystals = 14;
inline constexpr int MonsterSenses = 15;
// A participant's collecting volume: it meets crystals and pay points, never bodies.
inline constexpr int Collectors = 16;
// A drop crystal in flight: it bounces off walls but no collector can reach it until it lands.
inline constexpr int FlyingCrystals = 17;
// A racer's bumper: it notices other racers' bodies (the player's Hit, a bot's stun), nothing else.
inline constexpr int ParticipantTriggers = 18;

}  // namespace Content::Layers
