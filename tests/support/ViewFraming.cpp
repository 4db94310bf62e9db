/*
 * Gathers every point the renderer would draw below a scene root, then projects each one through
 * an independently rebuilt look-at and perspective, counting points outside the view and measuring
 * their normalised extent. It also writes box meshes and an imported-body scene. checkInView takes
 * drawnPoints' output together with a camera and an aspect.
 */
#include "support/ViewFraming.h"

#include <cmath>
#include <cstdio>

#include "scene/CameraObj.h"
#include "scene/GeomObj.h"
#include "scene/TerrainObj.h"
#include "tvf/TvfWriter.h"

namespace {
struct D3 {
    double x, y, z;
};
D3 d3(const Vec3& v) {
    return {v.x, v.y, v.z};
}
D3 sub(const D3& a, const D3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(const D3& a, const D3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 cross(const D3& a, const D3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
D3 unit(const D3& a) {
    const double l = std::sqrt(dot(a, a));
    // A zero vector comes back unchanged instead of being divided by a zero length.
    return l > 0 ? D3{a.x / l, a.y / l, a.z / l} : a;
}
Vec3 throughMatrix(const float m[16], const Vec3& p) {
    // Column-major, as GL keeps it.
    return Vec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}
// Children are visited whatever the parent's visibility, so visible meshes under a hidden group
// still count.
void collect(SceneObject* o, std::vector<Vec3>* out) {
    if (!o) return;
    if (o->typeCode() == kTypeGeom && o->visible) {
        auto* mesh = static_cast<GeomObj*>(o);
        for (int i = 0; i < mesh->display.vertexCount(); ++i)
            out->push_back(mesh->isSkinned() ? mesh->display.vertices[i]
                                             : throughMatrix(mesh->worldMatrix, mesh->display.vertices[i]));
    }
    if (o->typeCode() == kTypeTerrain) {
        auto* terrain = static_cast<TerrainObj*>(o);
        for (int r = 0; r < terrain->rowCount(); ++r)
            for (int i = 0; i < terrain->rowPointCount(r); ++i) {
                Vec3 p;
                if (terrain->getPoint(r, i, &p) == 0) out->push_back(throughMatrix(o->worldMatrix, p));
            }
    }
    for (int i = 0; i < o->childCount(); ++i)
        collect(o->child(i), out);
}
} // namespace

std::vector<Vec3> drawnPoints(SceneObject* root) {
    std::vector<Vec3> out;
    collect(root, &out);
    return out;
}

ViewCheck checkInView(const std::vector<Vec3>& points, const CameraObj* camera, double aspect) {
    ViewCheck result;
    const double pi = 3.14159265358979323846;
    // A horizontal angle becomes vertical by dividing it by the aspect: 60 degrees across at
    // aspect 2 gives 30 degrees here.
    const double fovy = camera->fovType == kFovHorizontal ? camera->fov / aspect : camera->fov;
    // f is the cotangent of half the vertical angle; a 90 degree angle gives 1.
    const double f = 1.0 / std::tan(fovy * pi / 360.0);
    const double n = 1.0, far = 300000.0;
    const D3 eye = d3(camera->worldPosition);
    // With no target object, the look-at point is the camera's local look-at carried through its
    // world matrix.
    const D3 at = camera->target ? d3(camera->target->worldPosition)
                                 : d3(throughMatrix(camera->worldMatrix, camera->localLookAt));
    // gluLookAt's frame: forward, side, and the up vector made square to both.
    const D3 fw = unit(sub(at, eye));
    const D3 side = unit(cross(fw, d3(camera->up)));
    const D3 up = cross(side, fw);
    for (const Vec3& p : points) {
        const D3 d = sub(d3(p), eye);
        // Eye space looks down negative z, so a point 10 units ahead gets ez = -10 and then cw =
        // 10.
        const double ex = dot(d, side), ey = dot(d, up), ez = -dot(d, fw);
        // gluPerspective's matrix times the eye-space point.
        const double cx = f / aspect * ex, cy = f * ey;
        const double cz = (far + n) / (n - far) * ez + 2.0 * far * n / (n - far), cw = -ez;
        // A tolerance of 1e-4 of w lets points lying on a clip plane count as inside despite
        // rounding.
        const double slack = 1e-4 * std::fabs(cw);
        const bool in = cw > 0 && std::fabs(cx) <= cw + slack && std::fabs(cy) <= cw + slack &&
                        std::fabs(cz) <= cw + slack;
        // Points at or behind the eye are kept out of the extent, since dividing by w is
        // meaningless there, but they still count as outside.
        if (cw > 0) {
            result.minX = std::fmin(result.minX, cx / cw);
            result.maxX = std::fmax(result.maxX, cx / cw);
            result.minY = std::fmin(result.minY, cy / cw);
            result.maxY = std::fmax(result.maxY, cy / cw);
        }
        // Only the first outside point is described; outside counts all of them.
        if (!in && result.outside++ == 0) {
            char text[200];
            std::snprintf(text, sizeof text, "(%g, %g, %g) at clip (%g, %g, %g, %g)", p.x, p.y, p.z, cx, cy,
                          cz, cw);
            result.first = text;
        }
    }
    return result;
}

void writeBox(TvfWriter& w, const Vec3& lo, const Vec3& hi) {
    std::vector<Vec3> v;
    // Bit 0 of the corner index picks x, bit 1 picks y and bit 2 picks z, so corner 5 is (hi.x,
    // lo.y, hi.z).
    for (int i = 0; i < 8; ++i)
        v.emplace_back(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    // Two triangles per face: corners 0 to 3 form the low-z face and 4 to 7 the high-z face, and
    // so on for y and x.
    const std::vector<TvfTriangle> f = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                        {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    w.mesh(v, f);
}

void writeImportedBody(TvfWriter& w, const char* name) {
    w.object(kTypeGroup, "VisualSceneNode");
    // The body, camera and light are all parented to this node, so its 0.01 scale applies to their
    // centimetre-sized values.
    w.scale(Vec3(0.01f, 0.01f, 0.01f));
    w.object(kTypeGeom, name, "VisualSceneNode");
    writeBox(w, Vec3(-69.3f, -53.9f, 9.9f), Vec3(96.2f, 61.3f, 164.0f));
    w.object(kTypeCamera, "camera1", "VisualSceneNode");
    w.position(Vec3(400.1f, 431.1f, 463.3f));
    w.camera(37.8f, kFovVertical, 1);
    w.object(kTypeLight, "directionalLight1", "VisualSceneNode");
    w.position(Vec3(445.9f, 976.9f, 849.1f));
    w.light(Vec3(1, 1, 1), 1);
}
