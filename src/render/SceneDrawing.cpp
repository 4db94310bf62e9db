// What the Renderer draws in the scene view: lights, the node tree with its
// meshes and materials, skinned meshes, the grid, markers, normal lines and the
// back-to-front pass of meshes whose texture has an alpha channel.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>

#include "render/Renderer.h"
#include "scene/CameraObj.h"
#include "scene/GeomObj.h"
#include "scene/LightObj.h"
#include "scene/MaterialObj.h"
#include "scene/SceneSet.h"
#include "scene/TerrainObj.h"

namespace {
constexpr int kTwoSidedBits = 0x40000001;

void wireColourOf(int packed, float out[3]) {
    unsigned v = static_cast<unsigned>(packed);
    out[0] = static_cast<float>(v & 0xFF) / 255.0f;
    out[1] = static_cast<float>((v >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((v >> 16) & 0xFF) / 255.0f;
}

Vec3 targetPoint(const CameraObj* camera) {
    if (camera->target) return camera->target->worldPosition;
    return transformPoint(camera->worldMatrix, camera->localLookAt);
}

void applyTransform(const Vec3& t, const Vec3& r, const Vec3& s) {
    glTranslatef(t.x, t.y, t.z);
    glRotatef(r.z, 0, 0, 1);
    glRotatef(r.y, 0, 1, 0);
    glRotatef(r.x, 1, 0, 0);
    glScalef(s.x, s.y, s.z);
}

void pointLight(GLenum light, const Vec3& at, const GLfloat diffuse[4]) {
    const GLfloat position[] = {at.x, at.y, at.z, 1.0f};
    const GLfloat ambient[] = {0.5f, 0.5f, 0.5f, 0.5f};
    const GLfloat none[] = {0, 0, 0, 0};
    glEnable(light);
    glLightfv(light, GL_POSITION, position);
    glLightfv(light, GL_AMBIENT, ambient);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, none);
    glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    glLightf(light, GL_SPOT_EXPONENT, 0.0f);
}

void cameraLightAt(const Vec3& eye) {
    const GLfloat white[] = {1, 1, 1, 1};
    pointLight(GL_LIGHT0, eye, white);
}

// Texturing, alpha test and blending off, the texture matrix identity: the
// state every textured pass leaves behind.
void endTexturedPass() {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

int maxLights() {
    GLint n = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &n);
    return n > 16 ? 16 : n;
}
} // namespace

int Renderer::applyCamera(const CameraObj* camera) {
    if (!camera) return -1;
    float aspect =
        viewport[3] != 0 ? static_cast<float>(viewport[2]) / static_cast<float>(viewport[3]) : 1.0f;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A horizontal angle is turned into a vertical one by a plain division.
    float fovy = camera->fovType == kFovHorizontal && aspect != 0.0f ? camera->fov / aspect : camera->fov;
    gluPerspective(fovy, aspect, 1.0, 300000.0);
    Vec3 eye = camera->worldPosition, at = targetPoint(camera), up = camera->up;
    gluLookAt(eye.x, eye.y, eye.z, at.x, at.y, at.z, up.x, up.y, up.z);
    glMatrixMode(GL_MODELVIEW);
    return 0;
}

int Renderer::drawSceneView(SceneSet* scene) {
    if (layerHook) {
        layerHook(layerHookContext, 0);
        layerHook(layerHookContext, 1);
    }
    if (scene && scene->currentCamera) {
        applyCamera(scene->currentCamera);
        if (showGrid) drawGrid(10, 10, 100, 100);
        drawScene(scene, scene->currentCamera);
        drawTransparent();
    }
    if (layerHook) {
        layerHook(layerHookContext, 2);
        layerHook(layerHookContext, 3);
    }
    return scene && scene->currentCamera ? 0 : -1;
}

int Renderer::drawScene(SceneSet* scene, const CameraObj* camera) {
    if (!scene || !camera) return -1;
    if (lighting)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (scene->scaledObjects)
        glEnable(GL_NORMALIZE);
    else
        glDisable(GL_NORMALIZE);
    scene->collectLights();
    const Vec3 eye = camera->worldPosition;
    if (scene->lightCount > 0) {
        const int available = maxLights();
        for (int i = 0; i < available; ++i)
            glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
        int n = 0;
        if (cameraLight) {
            cameraLightAt(eye);
            n = 1;
        }
        for (int i = 0; i < scene->lightCount; ++i) {
            const LightObj* light = scene->lights[i];
            if (!light || !light->on) continue;
            // Lights beyond what GL offers are numbered but not set.
            if (n < available) {
                const GLfloat diffuse[] = {light->colour.x, light->colour.y, light->colour.z, 1.0f};
                pointLight(GL_LIGHT0 + static_cast<GLenum>(n), light->worldPosition, diffuse);
            }
            ++n;
        }
    } else {
        cameraLightAt(eye);
    }
    glShadeModel(GL_SMOOTH);
    glPopMatrix();

    const GLfloat black[] = {0, 0, 0, 1};
    const GLfloat white[] = {1, 1, 1, 1};
    // Material colours only take while colour tracking is off; with it on, GL
    // may ignore them and leave whatever colour it last tracked.
    glDisable(GL_COLOR_MATERIAL);
    glMaterialfv(GL_FRONT, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, black);
    glMaterialfv(GL_FRONT, GL_SPECULAR, white);
    glMaterialf(GL_FRONT, GL_SHININESS, 100.0f);

    sorter.clear(camera, eye);
    glPushMatrix();
    glLoadIdentity();
    trianglesDrawn = 0;
    drawNode(&scene->root);
    glPushMatrix();
    glLoadIdentity();
    drawSkinned(&scene->root);
    glPopMatrix();
    glPopMatrix();
    return 0;
}

void Renderer::drawNode(SceneObject* node) {
    glPushMatrix();
    applyTransform(node->position, node->rotation, node->scale);
    glPushMatrix();
    applyTransform(node->offsetPosition, node->offsetRotation, node->offsetScale);
    switch (node->typeCode()) {
    case kTypeGeom: {
        auto* mesh = static_cast<GeomObj*>(node);
        if (node->visible && !mesh->isSkinned()) {
            if (mesh->material && mesh->material->hasAlpha())
                sorter.defer(node);
            else
                drawMesh(mesh);
        }
        break;
    }
    case kTypeTerrain:
        drawTerrain(node);
        break;
    default:
        drawCentreMarker();
        break;
    }
    glPopMatrix(); // children do not inherit the offset
    for (int i = 0; i < node->childCount(); ++i)
        drawNode(node->child(i));
    glPopMatrix();
}

void Renderer::drawSkinned(SceneObject* node) {
    if (node->typeCode() == kTypeGeom) {
        auto* mesh = static_cast<GeomObj*>(node);
        if (node->visible && mesh->isSkinned()) {
            glLoadIdentity(); // skinned vertices are already in world space
            if (mesh->material && mesh->material->hasAlpha())
                sorter.defer(node);
            else
                drawMesh(mesh);
        }
    }
    for (int i = 0; i < node->childCount(); ++i)
        drawSkinned(node->child(i));
}

int Renderer::applyMaterial(const MaterialObj* m, int wireColour, int sendColours,
                            int handleSelfIllumination) {
    int lightingOff = 0;
    if (!m) {
        float c[3];
        wireColourOf(wireColour, c);
        glEnable(GL_COLOR_MATERIAL);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glColor3f(c[0], c[1], c[2]);
        return 0;
    }
    const float s = m->selfIllumination;
    if (s > 0.0f && handleSelfIllumination && glIsEnabled(GL_LIGHTING)) {
        glDisable(GL_LIGHTING);
        lightingOff = 1;
    }
    if (sendColours) {
        // Sent with colour tracking off so they really replace the material
        // (a textured mesh is lit with them); tracking is switched back on.
        const GLboolean tracking = glIsEnabled(GL_COLOR_MATERIAL);
        glDisable(GL_COLOR_MATERIAL);
        glMaterialfv(GL_FRONT, GL_AMBIENT, m->ambient);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, m->diffuse);
        glMaterialfv(GL_FRONT, GL_SPECULAR, m->specular);
        glMaterialf(GL_FRONT, GL_SHININESS, 100.0f);
        if (tracking) glEnable(GL_COLOR_MATERIAL);
    }
    if (textures) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m->glTexture));
        glDisable(GL_COLOR_MATERIAL);
        if (s > 0.0f) {
            glEnable(GL_COLOR_MATERIAL);
            glColor3f(s, s, s);
        }
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glTranslatef(m->textureOffset.x, m->textureOffset.y, m->textureOffset.z);
        glScalef(m->textureTiling.x, m->textureTiling.y, m->textureTiling.z);
        glMatrixMode(GL_MODELVIEW);
        if (!m->hasTexture) {
            glDisable(GL_TEXTURE_2D);
            glEnable(GL_COLOR_MATERIAL);
            glColor3f(m->diffuse[0], m->diffuse[1], m->diffuse[2]);
        } else if (m->hasAlpha()) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.0f);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
    } else {
        glEnable(GL_COLOR_MATERIAL);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glColor3f(m->diffuse[0], m->diffuse[1], m->diffuse[2]);
    }
    return lightingOff;
}

void Renderer::drawMesh(GeomObj* mesh) {
    glPolygonMode(GL_FRONT, wireframe ? GL_LINE : GL_FILL);
    drawCentreMarker();
    if (!showGeometry) return;
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(1, 1, 1);
    const int lightingOff = applyMaterial(mesh->material, mesh->wireColour, 1, 1);
    const Mesh& m = mesh->display;
    trianglesDrawn += m.faceCount();
    if (m.uvCount() > 0 || m.faceRecordCount() > 0) {
        // Normal lines go between the triangles, so that view keeps the
        // triangle-by-triangle order that decides which of the two shows.
        if (immediateMode || showNormals)
            drawFacesImmediate(mesh);
        else
            drawFacesArrays(mesh);
    }
    if (lightingOff) glEnable(GL_LIGHTING);
    if (textures) endTexturedPass();
}

void Renderer::drawFacesImmediate(const GeomObj* mesh) {
    const Mesh& m = mesh->display;
    const int faces = m.faceCount(), vcount = m.vertexCount(), uvcount = m.uvCount();
    const int records = m.faceRecordCount(), texFaces = m.textureFaceCount();
    for (int f = 0; f < faces; ++f) {
        const Int3& face = m.faces[f];
        const int idx[3] = {face.a, face.b, face.c};
        if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0 || idx[0] >= vcount || idx[1] >= vcount ||
            idx[2] >= vcount)
            continue;
        const FaceRecord* rec = f < records ? &m.faceRecords[f] : nullptr;
        if (rec) glNormal3f(rec->faceNormal.x, rec->faceNormal.y, rec->faceNormal.z);
        if (showNormals && rec) {
            Vec3 p = m.vertices[idx[0]];
            if (!smoothNormals)
                p = vecScale(vecAdd(vecAdd(m.vertices[idx[0]], m.vertices[idx[1]]), m.vertices[idx[2]]),
                             1.0f / 3.0f);
            Vec3 q = vecAdd(p, vecScale(rec->faceNormal, normalLength));
            glBegin(GL_LINES);
            glVertex3f(p.x, p.y, p.z);
            glVertex3f(q.x, q.y, q.z);
            glEnd();
        }
        const Int3* tf = uvcount > 0 && f < texFaces ? &m.textureFaces[f] : nullptr;
        const int tidx[3] = {tf ? tf->a : -1, tf ? tf->b : -1, tf ? tf->c : -1};
        glBegin(GL_TRIANGLES);
        for (int k = 0; k < 3; ++k) {
            if (smoothNormals && rec)
                glNormal3f(rec->vertexNormal[k].x, rec->vertexNormal[k].y, rec->vertexNormal[k].z);
            if (tidx[k] >= 0 && tidx[k] < uvcount) glTexCoord2f(m.uvs[tidx[k]].u, m.uvs[tidx[k]].v);
            const Vec3& v = m.vertices[idx[k]];
            glVertex3f(v.x, v.y, v.z);
        }
        glEnd();
    }
}

namespace {
bool sameBits(const float* a, const float* b, int n) {
    return std::memcmp(a, b, sizeof(float) * static_cast<size_t>(n)) == 0;
}

// With a buffer object bound, client array pointers would be read as offsets
// into it; the caller then draws the reference way.
// Client arrays switched on by whoever drew before (the GL set-up leaves the
// vertex, normal and texture-coordinate arrays on) would be read from stale
// pointers: only the arrays a draw sets are on during it.
void onlyArrays(bool normals, bool uvs) {
    glEnableClientState(GL_VERTEX_ARRAY);
    if (normals)
        glEnableClientState(GL_NORMAL_ARRAY);
    else
        glDisableClientState(GL_NORMAL_ARRAY);
    if (uvs)
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    else
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glDisableClientState(GL_FOG_COORD_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
}

bool validFace(const Int3& f, int n) {
    return f.a >= 0 && f.a < n && f.b >= 0 && f.b < n && f.c >= 0 && f.c < n;
}
} // namespace

// The triangles of the immediate path as one indexed draw. Every corner gets
// the very normal and texture coordinate that path would leave current when
// its vertex is sent (a corner that sends none keeps the one before, as GL's
// current value does), and corners that agree in all three share one array
// vertex, so GL transforms each distinct vertex once.
void Renderer::drawFacesArrays(const GeomObj* mesh) {
    const Mesh& m = mesh->display;
    const int faces = m.faceCount(), vcount = m.vertexCount(), uvcount = m.uvCount();
    const int records = m.faceRecordCount(), texFaces = m.textureFaceCount();
    if (faces <= 0 || vcount <= 0) return;
    // GL's current normal and texture coordinate are asked for only when a
    // corner takes them before the mesh sends its own: asking makes the
    // driver settle pending state at a point where the reference path does not.
    float normal[3] = {0.0f, 0.0f, 1.0f}, uv[2] = {0.0f, 0.0f};
    {
        int f0 = 0;
        while (f0 < faces && !validFace(m.faces[f0], vcount))
            ++f0;
        if (f0 == faces) return;
        const Int3* tf = uvcount > 0 && f0 < texFaces ? &m.textureFaces[f0] : nullptr;
        const bool ownUv = uvcount == 0 || (tf && tf->a >= 0 && tf->a < uvcount);
        GLfloat current[4];
        if (f0 >= records) {
            glGetFloatv(GL_CURRENT_NORMAL, current);
            std::memcpy(normal, current, sizeof normal);
        }
        if (!ownUv) {
            glGetFloatv(GL_CURRENT_TEXTURE_COORDS, current);
            std::memcpy(uv, current, sizeof uv);
        }
    }
    const size_t corners = 3 * static_cast<size_t>(faces);
    if (arrayVertices_.size() < corners) arrayVertices_.resize(corners);
    if (arrayIndices_.size() < corners) arrayIndices_.resize(corners);
    if (nextOfVertex_.size() < corners) nextOfVertex_.resize(corners);
    firstOfVertex_.assign(static_cast<size_t>(vcount), -1);
    ArrayVertex* out = arrayVertices_.data();
    unsigned* indices = arrayIndices_.data();
    int* first = firstOfVertex_.data();
    int* next = nextOfVertex_.data();
    int vertices = 0, used = 0;
    bool anyUv = false;
    for (int f = 0; f < faces; ++f) {
        const Int3& face = m.faces[f];
        const int idx[3] = {face.a, face.b, face.c};
        if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0 || idx[0] >= vcount || idx[1] >= vcount ||
            idx[2] >= vcount)
            continue;
        const FaceRecord* rec = f < records ? &m.faceRecords[f] : nullptr;
        if (rec) std::memcpy(normal, &rec->faceNormal, sizeof normal);
        const Int3* tf = uvcount > 0 && f < texFaces ? &m.textureFaces[f] : nullptr;
        const int tidx[3] = {tf ? tf->a : -1, tf ? tf->b : -1, tf ? tf->c : -1};
        for (int k = 0; k < 3; ++k) {
            if (smoothNormals && rec) std::memcpy(normal, &rec->vertexNormal[k], sizeof normal);
            if (tidx[k] >= 0 && tidx[k] < uvcount) {
                uv[0] = m.uvs[tidx[k]].u;
                uv[1] = m.uvs[tidx[k]].v;
                anyUv = true;
            }
            const int v = idx[k];
            int a = first[v];
            while (a >= 0 && !(sameBits(out[a].normal, normal, 3) && sameBits(out[a].uv, uv, 2)))
                a = next[a];
            if (a < 0) {
                a = vertices++;
                const Vec3& p = m.vertices[v];
                out[a].position[0] = p.x;
                out[a].position[1] = p.y;
                out[a].position[2] = p.z;
                std::memcpy(out[a].normal, normal, sizeof normal);
                std::memcpy(out[a].uv, uv, sizeof uv);
                next[a] = first[v];
                first[v] = a;
            }
            indices[used++] = static_cast<unsigned>(a);
        }
    }
    if (used == 0) return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // Without any texture coordinate the current one stays, whole, as it
    // does when none is sent.
    onlyArrays(true, anyUv);
    glVertexPointer(3, GL_FLOAT, sizeof(ArrayVertex), out->position);
    glNormalPointer(GL_FLOAT, sizeof(ArrayVertex), out->normal);
    if (anyUv) glTexCoordPointer(2, GL_FLOAT, sizeof(ArrayVertex), out->uv);
    glDrawElements(GL_TRIANGLES, used, GL_UNSIGNED_INT, indices);
    glPopClientAttrib();
    // What the last corner sent stays current, as after the immediate path.
    glNormal3f(normal[0], normal[1], normal[2]);
    if (anyUv) glTexCoord2f(uv[0], uv[1]);
}

int Renderer::drawTransparent() {
    sorter.collect();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const SceneObject* previous = nullptr;
    const MaterialObj* material = nullptr;
    for (int i = 0; i < sorter.triangleCount(); ++i) {
        const SortedTriangle& t = sorter.triangle(i);
        auto* mesh = static_cast<GeomObj*>(t.node);
        if (t.node != previous) {
            previous = t.node;
            material = mesh->material;
            if (mesh->isSkinned())
                glLoadIdentity();
            else
                glLoadMatrixf(mesh->worldMatrix);
            glPolygonMode(GL_FRONT, wireframe ? GL_LINE : GL_FILL);
            // Colour tracking with white is meant to make the lit material
            // white. The driver applies tracking only to what is drawn while it
            // is on, and a textured material switches it off before drawing,
            // which would leave the black base material: a black mesh under
            // lighting. So the material is made white by hand, while tracking
            // is off and the values take.
            const GLfloat white[] = {1, 1, 1, 1};
            glDisable(GL_COLOR_MATERIAL);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
            glEnable(GL_COLOR_MATERIAL);
            glColor3f(1, 1, 1);
            applyMaterial(material, mesh->wireColour, 0, 0);
        }
        // The triangles that follow of the same node share its state.
        int last = i + 1;
        while (last < sorter.triangleCount() && sorter.triangle(last).node == t.node)
            ++last;
        bool relight = false;
        if (material && material->selfIllumination > 0.0f && glIsEnabled(GL_LIGHTING)) {
            glDisable(GL_LIGHTING);
            relight = true;
        }
        drawTransparentRun(i, last, material && (material->flags & kTwoSidedBits));
        if (relight) glEnable(GL_LIGHTING);
        i = last - 1;
    }
    glPopMatrix();
    // Whatever comes after the scene (foreground windows, overlays, the
    // window's own composition) samples its textures unshifted and draws
    // opaque unless it asks otherwise.
    endTexturedPass();
    return 0;
}

void Renderer::drawTransparentRun(int first, int last, int twoSided) {
    if (immediateMode) {
        for (int i = first; i < last; ++i) {
            const SortedTriangle& t = sorter.triangle(i);
            glBegin(GL_TRIANGLES);
            for (int k = 0; k < 3; ++k) {
                glTexCoord2f(t.u[k], t.v[k]);
                glVertex3f(t.corner[k].x, t.corner[k].y, t.corner[k].z);
            }
            glEnd();
            if (twoSided) {
                glBegin(GL_TRIANGLES);
                for (int k = 2; k >= 0; --k) {
                    glTexCoord2f(t.u[k], t.v[k]);
                    glVertex3f(t.corner[k].x, t.corner[k].y, t.corner[k].z);
                }
                glEnd();
            }
        }
        return;
    }
    // The same corners in the same order, the back face of a two-sided
    // triangle right after its front, in one draw.
    const size_t corners = static_cast<size_t>(last - first) * (twoSided ? 6 : 3);
    if (arrayVertices_.size() < corners) arrayVertices_.resize(corners);
    ArrayVertex* out = arrayVertices_.data();
    size_t n = 0;
    auto put = [&](const SortedTriangle& t, int k) {
        out[n].position[0] = t.corner[k].x;
        out[n].position[1] = t.corner[k].y;
        out[n].position[2] = t.corner[k].z;
        out[n].uv[0] = t.u[k];
        out[n].uv[1] = t.v[k];
        ++n;
    };
    for (int i = first; i < last; ++i) {
        const SortedTriangle& t = sorter.triangle(i);
        put(t, 0);
        put(t, 1);
        put(t, 2);
        if (twoSided) {
            put(t, 2);
            put(t, 1);
            put(t, 0);
        }
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    onlyArrays(false, true); // no normals are sent in this pass
    glVertexPointer(3, GL_FLOAT, sizeof(ArrayVertex), out->position);
    glTexCoordPointer(2, GL_FLOAT, sizeof(ArrayVertex), out->uv);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
    glPopClientAttrib();
    glTexCoord2f(out[n - 1].uv[0], out[n - 1].uv[1]);
}

void Renderer::drawCentreMarker() {
    if (!showObjectCentres) return;
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glBegin(GL_LINES);
    glColor3f(1, 0, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(20, 0, 0);
    glColor3f(0, 1, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 20, 0);
    glColor3f(0, 0, 1);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 0, 20);
    glEnd();
    glColor3f(1, 1, 1);
    glDisable(GL_COLOR_MATERIAL);
}

void Renderer::drawGrid(int countX, int countY, float spacingX, float spacingY) {
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glColor3f(1, 1, 1);
    glBegin(GL_LINES);
    for (int i = -countX; i <= countX; ++i) {
        glVertex3f(spacingX * i, -countY * spacingY, 0);
        glVertex3f(spacingX * i, countY * spacingY, 0);
    }
    for (int j = -countY; j <= countY; ++j) {
        glVertex3f(-countX * spacingX, spacingY * j, 0);
        glVertex3f(countX * spacingX, spacingY * j, 0);
    }
    glEnd();
}

void Renderer::drawTerrain(SceneObject* node) {
    auto* terrain = static_cast<TerrainObj*>(node);
    float c[3];
    wireColourOf(node->wireColour, c);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glColor3f(c[0], c[1], c[2]);
    glBegin(GL_LINES);
    for (int r = 0; r < terrain->rowCount(); ++r) {
        Vec3 a, b;
        for (int i = 0; i + 1 < terrain->rowPointCount(r); ++i) {
            if (terrain->getPoint(r, i, &a) != 0 || terrain->getPoint(r, i + 1, &b) != 0) continue;
            glVertex3f(a.x, a.y, a.z);
            glVertex3f(b.x, b.y, b.z);
        }
    }
    glEnd();
}

int Renderer::drawObjectInfo(SceneSet* scene, const char* objectName) {
    SceneObject* node = scene ? scene->findObject(&scene->root, objectName) : nullptr;
    if (!node) return -1;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_COLOR_MATERIAL);
    printAt(4, 36, "Object Name=%s, %d POS keys, %d ROT keys", node->name, node->positionKeys.count(),
            node->rotationKeys.count());
    printAt(4, 20, "Position=(%10.3f,%10.3f,%10.3f)", static_cast<double>(node->position.x),
            static_cast<double>(node->position.y), static_cast<double>(node->position.z));
    printAt(4, 4, "Rotation=(%10.3f,%10.3f,%10.3f)", static_cast<double>(node->rotation.x),
            static_cast<double>(node->rotation.y), static_cast<double>(node->rotation.z));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    return 0;
}

int Renderer::drawMicDisplay(const MicDisplayData* mic) {
    if (!mic) return -1;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    auto box = [](float x0, float y0, float x1, float y1) {
        glBegin(GL_QUADS);
        glVertex2f(x0, y0);
        glVertex2f(x1, y0);
        glVertex2f(x1, y1);
        glVertex2f(x0, y1);
        glEnd();
    };
    auto outline = [](float x0, float y0, float x1, float y1) {
        glBegin(GL_LINE_LOOP);
        glVertex2f(x0, y0);
        glVertex2f(x1, y0);
        glVertex2f(x1, y1);
        glVertex2f(x0, y1);
        glEnd();
    };
    auto line = [](float x0, float y0, float x1, float y1) {
        glBegin(GL_LINES);
        glVertex2f(x0, y0);
        glVertex2f(x1, y1);
        glEnd();
    };
    // Waveform box, half-transparent white, its centre line and the first half of the buffer.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 0.5f);
    box(0.4f, 0.1f, 0.9f, 0.5f);
    glColor4f(1, 1, 1, 1);
    line(0.4f, 0.3f, 0.9f, 0.3f);
    const int n = mic->samples ? mic->count : 0;
    const int half = n / 2;
    for (int i = 0; half > 0 && i < (n - 1) / 2; ++i)
        line(0.4f + 0.5f * i / half, 0.3f + 0.2f * mic->samples[i] / 32768.0f, 0.4f + 0.5f * (i + 1) / half,
             0.3f + 0.2f * mic->samples[i + 1] / 32768.0f);
    outline(0.4f, 0.1f, 0.9f, 0.5f);
    // Threshold and maximum guides, to the level bar's corners and across the box.
    const float yT = 0.3f + 0.2f * mic->threshold, yM = 0.3f + 0.2f * mic->maximum;
    line(0.4f, yT, 0.18f, 0.1f);
    line(0.4f, yM, 0.18f, 0.5f);
    line(0.4f, yT, 0.9f, yT);
    line(0.4f, yM, 0.9f, yM);
    // Level bar: 32 segments from the bottom, green to red.
    glColor4f(1, 1, 1, 0.5f);
    box(0.1f, 0.1f, 0.18f, 0.5f);
    const float step = mic->level * 0.4f / 32.0f;
    float y = 0.1f;
    for (int k = 0; k < 32; ++k, y += step) {
        float f = (y - 0.5f) / 0.5f;
        glColor4f(f, 1.0f - f, 0.0f, 0.5f);
        box(0.1f, y, 0.18f, y + step);
    }
    glColor4f(1, 1, 1, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    box(0.1f, 0.1f, 0.18f, 0.5f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_BLEND);
    printAt(4, 4, "Vol=%4.2f", static_cast<double>(mic->level));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    return 0;
}
