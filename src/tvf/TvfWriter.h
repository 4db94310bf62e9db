#pragma once
// Writes TVF files block by block: test fixtures, fuzz seeds, benchmarks and
// demo scenes are made with it. The blocks are built in memory; save() writes
// them out. Raw block writing allows deliberately broken files too.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/Vec3.h"

struct TvfMorphPoint {
    int vertex;
    Vec3 target;
    float extra;
};

struct TvfWeight {
    int bone;
    float weight;
};

struct TvfVec3Key {
    float time;
    Vec3 value;
};

struct TvfFloatKey {
    float time;
    float value;
};

struct TvfMaterialDesc {
    std::string name;
    Vec3 ambient{0.2f, 0.2f, 0.2f};
    Vec3 diffuse{0.8f, 0.8f, 0.8f};
    Vec3 specular{0.0f, 0.0f, 0.0f};
    std::string texture; // empty: no texture block
    Vec3 textureOffset{0.0f, 0.0f, 0.0f};
    Vec3 secondOffset{0.0f, 0.0f, 0.0f};
    Vec3 textureTiling{1.0f, 1.0f, 1.0f};
    int flags = 0;
    float selfIllumination = 0.0f;
};

struct TvfTriangle {
    int a, b, c;
};

class TvfWriter {
  public:
    // Starts with the signature block (its payload: a version word).
    explicit TvfWriter(int version = 1, bool withSignature = true);

    // ---- Raw writing ----
    void putInt(int32_t v);
    void putUint(uint32_t v);
    void putFloat(float v);
    void putVec3(const Vec3& v);
    void putBytes(const void* data, size_t n);
    void putCountedString(const std::string& s);
    // A whole block: id, length (the payload size unless given), payload.
    void block(uint32_t id, const void* payload, size_t size);
    void blockWithLength(uint32_t id, int32_t length, const void* payload, size_t size);
    // Opens a block whose length is patched by endBlock().
    void beginBlock(uint32_t id);
    void endBlock();
    // An object header: id and length 0.
    void header(uint32_t id);

    // ---- Objects and their properties ----
    // The object header, then the name block, then a parent block when given.
    void object(int kind, const std::string& name, const std::string& parent = std::string());
    void name(const std::string& text);
    void parent(const std::string& text);
    void flags(int value);
    void position(const Vec3& v);
    void rotation(const Vec3& v);
    void scale(const Vec3& v);
    void offsetPosition(const Vec3& v);
    void offsetRotation(const Vec3& v);
    void offsetScale(const Vec3& v);
    void wireColour(int value);
    void keptFloat(float value);

    // Mesh blocks (after a GeomObj header).
    void vertices(const std::vector<Vec3>& v);
    void uvs(const std::vector<std::pair<float, float>>& uv);
    void faces(const std::vector<TvfTriangle>& f);
    void textureFaces(const std::vector<TvfTriangle>& f);
    void faceNormals(const std::vector<Vec3>& n);
    void faceInts(const std::vector<std::pair<int, int>>& v);
    void meshMaterial(const std::string& materialName);
    // vertices, faces, texture faces with the same indices into uvs, face
    // records (zero normals and ints): the usual set of a mesh.
    void mesh(const std::vector<Vec3>& v, const std::vector<TvfTriangle>& f,
              const std::vector<std::pair<float, float>>& uv = {});

    // Object blocks of their own (after the mesh they belong to).
    void morph(const std::string& channelName, int pointCount, const std::vector<TvfMorphPoint>& points);
    void skin(const std::vector<std::string>& bones, const std::vector<std::vector<TvfWeight>>& weights);

    // A material: the MaterialObj header and its 701 .. 710 blocks.
    void material(const TvfMaterialDesc& m);

    // Key lists for any object by name.
    void vec3Keys(const std::string& objectName, int channel, const std::vector<TvfVec3Key>& keys);
    void morphKeys(const std::string& objectName, int channelIndex, const std::vector<TvfFloatKey>& keys);
    void keyListRaw(const std::string& objectName, int valueType, int interpolation, int keySize,
                    int keyCount, const std::vector<int>& channels, const void* keyBytes,
                    size_t keyBytesSize);

    void camera(float fov, int fovType, int cameraFlag);
    void light(const Vec3& colour, int on);
    void terrainSetting(int value);
    void terrainRows(const std::vector<std::vector<Vec3>>& rows);
    void terrainValues(const std::vector<std::vector<int>>& values);

    const std::vector<unsigned char>& bytes() const { return bytes_; }
    // Writes the file; 0 on success, -1 when it cannot be written.
    int save(const std::string& path) const;

  private:
    void textBlock(uint32_t prop, const std::string& text);
    void vec3Block(uint32_t prop, const Vec3& v);
    void intBlock(uint32_t prop, int32_t v);
    void floatBlock(uint32_t prop, float v);

    std::vector<unsigned char> bytes_;
    std::vector<size_t> open_;
};
