#pragma once
// Settings of one navigation mesh build and of the crowd that walks on it. The defaults suit the
// course: maze corridors of a few metres, 1 m thick walls, stick figures of about half a metre.
namespace Engine {

struct NavMeshBuildSettings {
  // Radius of the agents the mesh is carved for: the walkable area keeps this far from walls.
  // Metres. [Limits: >= 0]
  float AgentRadius = 0.5f;
  // Clearance an agent needs under a ceiling. Metres. [Limits: > 0]
  float AgentHeight = 2.0f;
  // Highest ledge an agent steps up; lower obstacles are walked over. Metres. [Limits: >= 0]
  float AgentClimb = 0.4f;
  // Steepest walkable slope. Degrees. [Limits: 0..89]
  float MaxSlope = 45.0f;
  // Horizontal voxel size. Smaller follows walls closer but builds slower: 0.2..0.3 keeps a
  // three-maze course well under a level load's budget. Metres. [Limits: 0.05..2]
  float CellSize = 0.25f;
  // Vertical voxel size. Metres. [Limits: 0.05..2]
  float CellHeight = 0.1f;
  // Islands smaller than this are dropped (wall tops, slivers between walls). Square metres.
  // [Limits: >= 0]
  float MinRegionArea = 2.0f;
  // Longest polygon edge along a border. Metres. [Limits: >= 0, 0 = unlimited]
  float MaxEdgeLength = 12.0f;

  // Crowd limits, fixed for the life of a mesh. [Limits: 1..1024]
  int MaxAgents = 128;
  // The widest agent the crowd is prepared for; also how far it looks for neighbours' walls.
  // Metres. [Limits: > 0]
  float MaxAgentRadius = 1.5f;
  // Box half extents around a point when finding the polygon it stands on (agent placement,
  // warps, path ends, edge queries). Metres. [Limits: > 0]
  float QueryExtentXZ = 2.0f;
  float QueryExtentY = 4.0f;
  // Horizontal half extent of the search for the mesh point nearest a destination: a wander
  // target picked past the outer wall still leads to the nearest floor. Metres. [Limits: > 0]
  float DestinationExtentXZ = 10.0f;
};

}  // namespace Engine
