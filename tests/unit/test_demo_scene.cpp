/*
 * Writes the demo scene into a temporary folder, loads its puppet.tvf into an Engine, and checks
 * that the loaded scene set holds what the demo relies on: the head's five morph shapes, a skinned
 * right arm, cameras, two lights, animation and the cape material. It then reads two of the named
 * TGA textures back, expecting four channels for the visor and three for the face.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "image/TgaReader.h"
#include "scene/GeomObj.h"
#include "support/TgaFixture.h"
#include "tvf/DemoScene.h"

TEST(DemoScene, LoadsWithEverythingTheDemoShows) {
    TempDir dir;
    ASSERT_EQ(writeDemoScene(dir.path), 0);
    Engine e;
    ASSERT_EQ(e.loadTvf(dir.file("puppet.tvf").c_str()), 0);
    SceneSet* s = e.sceneSet;
    // The dynamic_cast gives null when the object is missing or is not a GeomObj, and the ASSERT
    // stops the test there.
    auto* head = dynamic_cast<GeomObj*>(s->findObject(&s->root, "head"));
    ASSERT_NE(head, nullptr);
    for (const char* shape : {"MouthOpen", "Oo", "Ee", "Blink", "Smile"})
        EXPECT_NE(head->findMorphChannel(shape), nullptr) << shape;
    auto* arm = dynamic_cast<GeomObj*>(s->findObject(&s->root, "armR"));
    ASSERT_NE(arm, nullptr);
    EXPECT_TRUE(arm->isSkinned());
    EXPECT_GE(s->cameraCount, 3); // two of the scene's and the default camera
    EXPECT_EQ(s->lightCount, 2);
    EXPECT_EQ(s->animated, 1);
    EXPECT_NE(e.textureLibrary.findMaterial(nullptr, "cape"), nullptr);
    // The textures it names are real pictures: one with transparency.
    TgaReader reader;
    std::unique_ptr<Image> visor(reader.read(dir.file("visor.tga").c_str()));
    ASSERT_TRUE(visor);
    EXPECT_EQ(visor->channels, 4);
    std::unique_ptr<Image> face(reader.read(dir.file("face.tga").c_str()));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->channels, 3);
    e.shutDown();
}
