// The crowd: a hundred walkers added to the scene, stepped once per frame.
#pragma once

namespace port {

// Seeds PortRandom with 10, adds the character and its walk animation, loads
// them and adds the members to the scene.
void crowdSpawn();

// Moves every member by one frame at the given rate and updates its node.
void crowdStep(double fps);

}  // namespace port
