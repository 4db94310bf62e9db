/*
 * Exercises the material table of TextureLibrary. materialFor returns the material already held
 * for an owner and a name, comparing names without case, or creates one. findMaterial only looks
 * one up. The table holds at most 100 materials, and process moves each material's texture offset
 * by its translate delta.
 */
#include <gtest/gtest.h>

#include <string>

#include "media/TextureLibrary.h"

TEST(TextureLibrary, MaterialForCreatesOncePerOwnerAndName) {
    TextureLibrary lib;
    SceneObject ownerA, ownerB;
    MaterialObj* m = lib.materialFor(&ownerA, "Skin");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->library, &lib);
    EXPECT_EQ(m->owner, &ownerA);
    EXPECT_EQ(lib.materialFor(&ownerA, "SKIN"), m);
    MaterialObj* other = lib.materialFor(&ownerB, "skin");
    EXPECT_NE(other, m);
    EXPECT_EQ(lib.materialCount(), 2);
    EXPECT_EQ(lib.findMaterial(&ownerB, "Skin"), other);
    // Without an owner the first one created answers.
    EXPECT_EQ(lib.findMaterial(nullptr, "skin"), m);
    EXPECT_EQ(lib.findMaterial(&ownerA, "cloth"), nullptr);
    // Defaults of a new material.
    EXPECT_EQ(m->textureSlot, -1);
    EXPECT_FLOAT_EQ(m->textureTiling.x, 1.0f);
    EXPECT_FLOAT_EQ(m->diffuse[3], 0.0f);
}

TEST(TextureLibrary, HundredMaterialsAtMost) {
    TextureLibrary lib;
    SceneObject owner;
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(lib.materialFor(&owner, ("m" + std::to_string(i)).c_str()), nullptr);
    // The 101st distinct name gets null, while names already in the table still resolve.
    EXPECT_EQ(lib.materialFor(&owner, "m100"), nullptr);
    EXPECT_NE(lib.materialFor(&owner, "m5"), nullptr); // existing ones are still found
    EXPECT_EQ(lib.materialCount(), 100);
    lib.freeAll();
    EXPECT_EQ(lib.materialCount(), 0);
    EXPECT_EQ(lib.findMaterial(nullptr, "m5"), nullptr);
}

TEST(TextureLibrary, ProcessScrollsTextures) {
    TextureLibrary lib;
    MaterialObj* m = lib.materialFor(nullptr, "water");
    m->setTranslateDelta(0.25f, -0.5f, 0.0f);
    lib.process();
    lib.process();
    // Two process calls at deltas of 0.25 and -0.5 give offsets 0.5 and -1.0, so each call adds
    // the delta exactly once.
    EXPECT_FLOAT_EQ(m->textureOffset.x, 0.5f);
    EXPECT_FLOAT_EQ(m->textureOffset.y, -1.0f);
}
