#pragma once
// Where what the renderer draws lands in a camera's view: every drawn point
// projected through the same perspective and look-at the renderer sets up,
// computed here on its own (double precision, clip coordinates) so that a
// mistake in the program's framing cannot hide in a shared helper.
#include <string>
#include <vector>

#include "base/Vec3.h"

class CameraObj;
class SceneObject;
class TvfWriter;

// The 8 corners and 12 triangles of a box, as the current object's mesh.
void writeBox(TvfWriter& w, const Vec3& lo, const Vec3& hi);

// As an imported COLLADA duck comes out: a body (named `name`) under a node
// scaled from centimetres to metres, the source's camera some six units off,
// and the point light standing in for its directional light ten units out.
void writeImportedBody(TvfWriter& w, const char* name);

// The points the renderer draws below `root`: the vertices of every visible
// mesh (a skinned mesh's as they are, world space; any other's through its
// world matrix) and the points of every terrain (drawn whether visible or not).
std::vector<Vec3> drawnPoints(SceneObject* root);

struct ViewCheck {
    int outside = 0;   // points outside the view volume
    std::string first; // the first of them and its clip coordinates, for messages
    // Smallest and largest normalised device x and y of all the points: how
    // much of the view they take.
    double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
};

// Projects `points` with `camera` drawn into a view of the given aspect
// (width / height), as the renderer does: a horizontal angle divided by the
// aspect, near plane 1, far plane 300000.
ViewCheck checkInView(const std::vector<Vec3>& points, const CameraObj* camera, double aspect);
