// Meshes drawn as one vertex-array draw give the very pixels, and leave the
// very GL state, of the triangle-by-triangle reference, on meshes that make
// the difference show: shared and unshared corners, faces without texture
// coordinates or normal records (they take the values current before them),
// two transparent two-sided meshes whose triangles interleave in depth, a
// self-illuminated one, and a mesh without a material.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/Window.h"
#include "scene/GeomObj.h"
#include "support/GlTestWindow.h"
#include "support/ImageFixtures.h"
#include "support/TgaFixture.h"
#include "tvf/TvfWriter.h"

namespace {

// Builds a TVF scene of three bumpy balls (one with no material, only a wire colour) and two
// crossing sheets with transparent materials, one self-illuminated, plus textures, a camera and a
// light. The scene is loaded into an Engine and drawn under several render settings, first in
// immediate mode and then in array mode, through `draw`. For each setting, the two drawings must
// match pixel for pixel, leave the same current normal and texture coordinate, and leave the same
// client arrays enabled. One ball's face tables are cut short before drawing so that faces inherit
// values from earlier ones.
TvfMaterialDesc material(const char* name, Vec3 diffuse, const char* texture, int flags = 0) {
    TvfMaterialDesc m;
    m.name = name;
    m.ambient = vecScale(diffuse, 0.3f);
    m.diffuse = diffuse;
    if (texture) m.texture = texture;
    m.flags = flags;
    return m;
}

// A bumpy ball of rings x segments quads with texture coordinates.
void writeBall(TvfWriter& w, const char* name, Vec3 at, float radius, int rings, int segs) {
    std::vector<Vec3> v;
    std::vector<TvfTriangle> f;
    std::vector<std::pair<float, float>> uv;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segs; ++s) {
            // `lat` runs from about -π/2 to π/2 and `lon` from 0 to about 2π. `bump` varies the
            // radius by up to 15%.
            const float lat = (static_cast<float>(r) / rings - 0.5f) * 3.14159f;
            const float lon = static_cast<float>(s) / segs * 6.28318f;
            const float bump = radius * (1.0f + 0.15f * std::sin(5.0f * lon) * std::cos(3.0f * lat));
            v.push_back(Vec3(at.x + bump * std::cos(lat) * std::cos(lon),
                             at.y + bump * std::cos(lat) * std::sin(lon), at.z + bump * std::sin(lat)));
            // u runs from 0 to 2, so the texture wraps twice around the ball.
            uv.push_back({static_cast<float>(s) / segs * 2.0f, static_cast<float>(r) / rings});
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segs; ++s) {
            // Each ring holds segs+1 vertices because the seam is duplicated. With segs=18, the
            // quad at r=0, s=0 uses a=0, b=1, d=19, e=20.
            const int a = r * (segs + 1) + s, b = a + 1, d = a + segs + 1, e = d + 1;
            f.push_back({a, b, e});
            f.push_back({a, e, d});
        }
    w.object(kTypeGeom, name);
    w.mesh(v, f, uv);
}

// A fan of quads facing the camera at depth y.
void writeSheet(TvfWriter& w, const char* name, float x0, float x1, float y, float tilt) {
    // Seven vertex pairs at z ±1.2, with each column's depth shifted by tilt. For glassA (y -1.0,
    // tilt 0.12) against glassB (y -0.7, tilt -0.12), the depth gap 0.3-0.24i changes sign between
    // columns 1 and 2, so their triangles interleave.
    w.object(kTypeGeom, name);
    std::vector<Vec3> v;
    std::vector<TvfTriangle> f;
    std::vector<std::pair<float, float>> uvs;
    const int strips = 6;
    for (int i = 0; i <= strips; ++i) {
        const float x = x0 + (x1 - x0) * static_cast<float>(i) / strips;
        const float dy = tilt * static_cast<float>(i);
        v.push_back(Vec3(x, y + dy, -1.2f));
        v.push_back(Vec3(x, y + dy, 1.2f));
        uvs.push_back({static_cast<float>(i) / strips, 0.0f});
        uvs.push_back({static_cast<float>(i) / strips, 1.0f});
    }
    for (int i = 0; i < strips; ++i) {
        const int a = 2 * i;
        f.push_back({a, a + 2, a + 3});
        f.push_back({a, a + 3, a + 1});
    }
    w.mesh(v, f, uvs);
}

std::string writeScene(const TempDir& dir) {
    TvfWriter w;
    // Each object written is followed by the call naming its material, or its wire colour for
    // "bare". The materials themselves are defined afterwards, by name.
    writeBall(w, "ball", Vec3(-0.9f, 0.5f, 0.2f), 0.9f, 12, 18);
    w.meshMaterial("checker");
    writeBall(w, "patchy", Vec3(1.0f, 0.8f, -0.4f), 0.7f, 8, 10);
    w.meshMaterial("checker");
    writeBall(w, "bare", Vec3(0.2f, 1.5f, 1.3f), 0.5f, 6, 8);
    w.wireColour(0x3080F0);
    writeSheet(w, "glassA", -2.0f, 2.0f, -1.0f, 0.12f);
    w.meshMaterial("glass");
    writeSheet(w, "glassB", -1.8f, 2.2f, -0.7f, -0.12f);
    w.meshMaterial("glow");
    w.material(material("checker", Vec3(0.9f, 0.7f, 0.5f), "checker.tga"));
    w.material(material("glass", Vec3(1, 1, 1), "glass.tga", 1));
    TvfMaterialDesc glow = material("glow", Vec3(1, 1, 1), "glass.tga", 1);
    glow.selfIllumination = 0.6f;
    w.material(glow);
    TgaFixture checker;
    checker.width = checker.height = 2;
    // 2×2 pixels at 3 bytes each. The 32-bit glass texture below uses 4 bytes per pixel.
    checker.pixels = {255, 255, 255, 40, 40, 200, 40, 200, 40, 255, 255, 255};
    checker.writeTo(dir.file("checker.tga"));
    TgaFixture glass;
    glass.width = glass.height = 2;
    glass.depth = 32;
    glass.pixels = {255, 0, 0, 100, 0, 255, 0, 160, 0, 0, 255, 200, 255, 255, 0, 90};
    glass.writeTo(dir.file("glass.tga"));
    w.object(kTypeCamera, "cam");
    w.position(Vec3(1.5f, -6, 2.5f));
    w.camera(40.0f, 0x40000001, 1);
    w.object(kTypeCameraTarget, "cam.target");
    w.position(Vec3(0, 0.5f, 0));
    w.object(kTypeLight, "lamp");
    w.position(Vec3(4, -6, 8));
    w.light(Vec3(1, 0.9f, 0.8f), 1);
    std::string path = dir.file("scene.tvf");
    w.save(path);
    return path;
}

// One drawing's pixels, together with the GL state it left behind, for comparing the two paths.
struct Drawn {
    std::vector<uint8_t> rgb;
    GLfloat normal[4] = {};
    GLfloat uv[4] = {};
    GLboolean arraysOn[3] = {};
};

Drawn draw(Engine& e) {
    Renderer* r = e.renderer;
    Drawn d;
    r->setClearColour(0.1f, 0.1f, 0.1f);
    r->beginFrame();
    const int full[4] = {0, 0, 128, 128};
    r->setViewport(full);
    // A current normal and texture coordinate the first faces inherit, and
    // the colour a textured material without colour tracking is drawn with.
    glNormal3f(0.0f, -0.6f, 0.8f);
    // These are set before the scene, so the first faces lacking texture or normal data inherit
    // them.
    glColor4f(0.9f, 1.0f, 0.8f, 1.0f);
    glTexCoord2f(0.3f, 0.7f);
    r->drawSceneView(e.sceneSet);
    glGetFloatv(GL_CURRENT_NORMAL, d.normal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, d.uv);
    d.arraysOn[0] = glIsEnabled(GL_VERTEX_ARRAY);
    d.arraysOn[1] = glIsEnabled(GL_NORMAL_ARRAY);
    d.arraysOn[2] = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    r->endFrame();
    int w = 0, h = 0;
    platform::readSurfacePixels(glTestView(), &d.rgb, &w, &h);
    return d;
}

// Only the length both buffers share is compared.
int pixelsUnlike(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& other) {
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size() && i + 2 < other.size(); i += 3)
        n += rgb[i] != other[i] || rgb[i + 1] != other[i + 1] || rgb[i + 2] != other[i + 2];
    return n;
}

} // namespace

TEST(DrawingPaths, ArraysDrawWhatTheImmediatePathDraws) {
    platform::WindowHandle view = glTestView();
    ASSERT_NE(view, nullptr);
    TempDir dir;
    Engine e;
    e.renderer = &e.rendererObject;
    // The engine draws through its own rendererObject.
    ASSERT_EQ(e.renderer->attach(view), 0);
    e.renderer->resize(128, 128);
    e.textureLibrary.init(&e);
    ASSERT_EQ(e.loadTvf(writeScene(dir).c_str()), 0);
    e.sceneSet->setCurrentCamera("cam");
    // Half the faces of "patchy" have no texture face and a third no record:
    // those take what the face before them left current.
    auto* patchy = static_cast<GeomObj*>(e.sceneSet->findObject(&e.sceneSet->root, "patchy"));
    ASSERT_NE(patchy, nullptr);
    Mesh& pm = patchy->display;
    ASSERT_GT(pm.faceCount(), 30);
    // With 8 rings and 10 segments, "patchy" has 160 faces, leaving 80 texture faces and 106
    // records.
    pm.textureFaces.truncate(pm.faceCount() / 2);
    pm.faceRecords.truncate(2 * pm.faceCount() / 3);
    pm.textureFaces[3] = Int3{0, 1, pm.uvCount() + 5}; // one corner without a texture coordinate

    std::vector<uint8_t> empty;
    {
        // The baseline with geometry switched off proves below that each case draws something.
        e.renderer->showGeometry = 0;
        empty = draw(e).rgb;
        e.renderer->showGeometry = 1;
    }
    struct Case {
        const char* name;
        int lighting, smooth, wireframe, textures, cameraLight;
    } cases[] = {
        {"unlit", 0, 1, 0, 1, 0},
        {"unlit wireframe", 0, 1, 1, 1, 0},
        {"untextured, lit", 1, 1, 0, 0, 0},
        {"untextured, lit, face normals and the camera light", 1, 0, 0, 0, 1},
        {"untextured, lit wireframe", 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Renderer* r = e.renderer;
        r->lighting = c.lighting;
        r->smoothNormals = c.smooth;
        r->wireframe = c.wireframe;
        r->textures = c.textures;
        r->cameraLight = c.cameraLight;
        // Each case is drawn by the reference path first, then by arrays, with the same settings.
        r->setImmediateMode(1);
        const Drawn reference = draw(e);
        r->setImmediateMode(0);
        const Drawn arrays = draw(e);
        // The scene is really there, meshes and the transparent pass alike.
        EXPECT_GT(pixelsUnlike(reference.rgb, empty), 2000);
        EXPECT_EQ(pixelsUnlike(arrays.rgb, reference.rgb), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(arrays.normal[i], reference.normal[i]) << "current normal " << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(arrays.uv[i], reference.uv[i]) << "current texture coordinate " << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(arrays.arraysOn[i], reference.arraysOn[i])
                << "client array " << i << " left switched otherwise";
    }
    // The scene and texture library are released before the engine is destroyed.
    e.sceneSet->clearScene();
    e.textureLibrary.shutDown();
}
