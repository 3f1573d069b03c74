// The event layer's marks in the 3-D view: what the marker and copy-preview passes draw for a BOX,
// as plain lists of spheres, boxes and lines that the game view hands to the engine, and the
// outline filter of the developer panel. The edit operations themselves are GameView members.
#pragma once
#include <vector>

#include "data/game_data.h"
#include "quorvex.h"

struct VIEW_MARK {
  enum Kind { SPHERE, BOX, LINE } kind;
  D3DXVECTOR3 at;     // sphere or box position, line start
  D3DXVECTOR3 other;  // sphere scale, box extents, line end
  float angle;        // box angle
  float r, g, b, a;
};

// The points of the marker passes stand 4 units above the stored ones.
constexpr float kMarkLift = 4.0f;

// Spheres and lines of BOX `box` of `scene`: its way points, exit point, camera chains and the
// points of its move commands. Unset points (all coordinates 0) get neither a sphere nor a line.
std::vector<VIEW_MARK> EventBoxMarks(const SCENE_DATA& scene, int box);
// The path of `box` as a copy placed at `p` would have it.
std::vector<VIEW_MARK> CopyPreviewMarks(const EVENT_BOX& box, D3DXVECTOR3 p);
// True when the outline filter lets the BOX through: no filter (boxFilter 0), or its main event
// is the filtered one and the switch of its required state is on. Filter values outside the list
// and states outside 0..2 let nothing through.
bool OutlineFilterPasses(const GAME_DATA& gd, const EVENT_BOX& box);

// Hands marks to the engine: spheres, boxes and lines in the world, in list order.
void DrawViewMarks(QUORVEX& engine, const std::vector<VIEW_MARK>& marks);

// The view-tool request of a left click in the event layer by the modifier bits of inputFlags
// (Alt 1, Ctrl 2, Shift 4), or 0 for none: copy 14 (Ctrl + Alt), rotate 13 (Ctrl + Shift), new 10
// / move 12 (Ctrl), resize 15 (Shift), rotate 13 (Alt).
int ViewToolRequest(uint32_t modifiers, bool currentBoxUsed);
