#pragma once
// A material table that loads no pictures: enough to read a TVF scene for
// conversion, where only the texture file names matter.
#include <memory>
#include <vector>

#include "scene/MaterialLibrary.h"
#include "scene/MaterialObj.h"

class PlainMaterialLibrary : public MaterialLibrary {
  public:
    ~PlainMaterialLibrary() override;
    int load(const char*, const char*) override { return -1; }
    void release(int) override {}
    unsigned glTextureOf(int) const override { return 0; }
    int channelsOf(int) const override { return 0; }
    MaterialObj* materialFor(SceneObject* owner, const char* name) override;
    MaterialObj* findMaterial(SceneObject* owner, const char* name) const override;

  private:
    std::vector<std::unique_ptr<MaterialObj>> materials_;
};
