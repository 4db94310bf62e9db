#pragma once
// Turns the pictures materials name (files beside the source, or images
// embedded in it, in any format stb_image reads) into TGA files beside the
// converted scene, under short names relative to it. A tint and an opacity
// can be baked into the pixels, since the player draws textured faces white
// and takes transparency from the texture's alpha only.
#include <map>
#include <string>

#include "base/Vec3.h"
#include "convert/ImportReport.h"

struct aiScene;

class TextureTranscoder {
  public:
    // With an empty outputFolder names are chosen but nothing is decoded or written.
    TextureTranscoder(const aiScene& scene, std::string sourceFolder, std::string outputFolder,
                      std::string stem, ImportReport* report);

    // The picture `reference` names (a path, or "*N" for an embedded image),
    // tinted and with its alpha scaled; the name written, or "" (with a
    // warning) when it cannot be read.
    std::string convert(const std::string& reference, const Vec3& tint, float opacity);
    // A small plain picture of one colour and opacity, for a see-through
    // material without a texture.
    std::string solid(const std::string& materialName, const Vec3& colour, float opacity);
    int written() const { return written_; }

  private:
    std::string uniqueName(const std::string& base);
    bool save(const std::string& name, int width, int height, int channels, const unsigned char* topFirst,
              const Vec3& tint, float opacity);

    const aiScene& scene_;
    std::string sourceFolder_;
    std::string outputFolder_;
    std::string stem_;
    ImportReport* report_;
    std::map<std::string, std::string> done_;
    std::map<std::string, int> used_;
    int written_ = 0;
};
