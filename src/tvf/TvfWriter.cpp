/*
 * Builds a TVF byte image in memory and writes it to disk with save(). Every number goes out as
 * four little-endian bytes through putUint, and each block is an id word, a length word and a
 * payload. Fixed-size blocks are written in one go. Variable ones are opened with beginBlock,
 * filled with put calls and closed with endBlock, which patches the length from the offsets kept
 * on the open_ stack. The object and property helpers sit on top of these, so a scene is a flat
 * run of object headers, each followed by its property blocks.
 */
#include "tvf/TvfWriter.h"

#include <cstdio>
#include <cstring>

#include "scene/KeyList.h"
#include "scene/SceneObject.h"
#include "tvf/TvfReader.h"

// The version goes in as the raw bytes of an int32_t in host order, because block() copies the
// payload as it lies in memory rather than through putInt.
TvfWriter::TvfWriter(int version, bool withSignature) {
    if (withSignature) {
        int32_t v = version;
        block(kTvfSignature, &v, sizeof v);
    }
}

void TvfWriter::putBytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    // With n == 0 nothing is added and the pointer is not used, so an empty payload may come with
    // a null pointer.
    if (n) bytes_.insert(bytes_.end(), p, p + n);
}

void TvfWriter::putUint(uint32_t v) {
    // Lowest byte first: 0x11223344 is written as 44 33 22 11.
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    putBytes(b, 4);
}

void TvfWriter::putInt(int32_t v) {
    // Negative values keep their two's-complement bits, so -1 is written as FF FF FF FF.
    putUint(static_cast<uint32_t>(v));
}

void TvfWriter::putFloat(float v) {
    uint32_t u;
    // The float's bit pattern is copied unchanged and then written like any other word; 1.0f goes
    // out as 00 00 80 3F.
    std::memcpy(&u, &v, 4);
    putUint(u);
}

void TvfWriter::putVec3(const Vec3& v) {
    putFloat(v.x);
    putFloat(v.y);
    putFloat(v.z);
}

void TvfWriter::putCountedString(const std::string& s) {
    // The length word comes first, then the characters with no terminator: "abc" is 03 00 00 00
    // followed by the three bytes.
    putInt(static_cast<int32_t>(s.size()));
    putBytes(s.data(), s.size());
}

void TvfWriter::block(uint32_t id, const void* payload, size_t size) {
    blockWithLength(id, static_cast<int32_t>(size), payload, size);
}

// The length word is written as given and need not match size, so a block can claim more or fewer
// payload bytes than actually follow it.
void TvfWriter::blockWithLength(uint32_t id, int32_t length, const void* payload, size_t size) {
    putUint(id);
    putInt(length);
    putBytes(payload, size);
}

void TvfWriter::beginBlock(uint32_t id) {
    putUint(id);
    // open_ keeps the offset of this block's length word, which holds 0 for now. Blocks may nest,
    // and each endBlock closes the most recently opened one.
    open_.push_back(bytes_.size());
    putInt(0);
}

void TvfWriter::endBlock() {
    // With no block open there is nothing to patch, and the call does nothing.
    if (open_.empty()) return;
    const size_t at = open_.back();
    open_.pop_back();
    // The length counts every byte after the length word: beginBlock followed by one putVec3 gives
    // 12.
    const auto length = static_cast<uint32_t>(bytes_.size() - at - 4);
    for (int i = 0; i < 4; ++i)
        bytes_[at + i] = static_cast<unsigned char>(length >> (8 * i));
}

// A length of 0 means an object's property blocks follow the header rather than sitting inside it.
void TvfWriter::header(uint32_t id) {
    putUint(id);
    putInt(0);
}

void TvfWriter::textBlock(uint32_t prop, const std::string& text) {
    // Unlike putCountedString, the text carries no count of its own; the block length alone gives
    // its size.
    block(kTvfProperty | prop, text.data(), text.size());
}

void TvfWriter::vec3Block(uint32_t prop, const Vec3& v) {
    beginBlock(kTvfProperty | prop);
    putVec3(v);
    endBlock();
}

void TvfWriter::intBlock(uint32_t prop, int32_t v) {
    beginBlock(kTvfProperty | prop);
    putInt(v);
    endBlock();
}

void TvfWriter::floatBlock(uint32_t prop, float v) {
    beginBlock(kTvfProperty | prop);
    putFloat(v);
    endBlock();
}

void TvfWriter::object(int kind, const std::string& objectName, const std::string& parentName) {
    // The name block comes straight after the header; an empty parent name writes no parent block.
    header(static_cast<uint32_t>(kind));
    name(objectName);
    if (!parentName.empty()) parent(parentName);
}

void TvfWriter::name(const std::string& text) {
    textBlock(kPropName, text);
}
void TvfWriter::parent(const std::string& text) {
    textBlock(kPropParent, text);
}
void TvfWriter::flags(int value) {
    intBlock(kPropFlags, value);
}
void TvfWriter::position(const Vec3& v) {
    vec3Block(kPropPosition, v);
}
void TvfWriter::rotation(const Vec3& v) {
    vec3Block(kPropRotation, v);
}
void TvfWriter::scale(const Vec3& v) {
    vec3Block(kPropScale, v);
}
void TvfWriter::offsetPosition(const Vec3& v) {
    vec3Block(kPropOffsetPosition, v);
}
void TvfWriter::offsetRotation(const Vec3& v) {
    vec3Block(kPropOffsetRotation, v);
}
void TvfWriter::offsetScale(const Vec3& v) {
    vec3Block(kPropOffsetScale, v);
}
void TvfWriter::wireColour(int value) {
    intBlock(kPropWireColour, value);
}
void TvfWriter::keptFloat(float value) {
    floatBlock(kPropKeptFloat, value);
}

void TvfWriter::vertices(const std::vector<Vec3>& v) {
    beginBlock(kTvfProperty | kPropVertices);
    // A count, then 12 bytes per vertex: three vertices make a payload of 4 + 36 = 40 bytes.
    putInt(static_cast<int32_t>(v.size()));
    for (const Vec3& p : v)
        putVec3(p);
    endBlock();
}

void TvfWriter::uvs(const std::vector<std::pair<float, float>>& uv) {
    beginBlock(kTvfProperty | kPropUvs);
    putInt(static_cast<int32_t>(uv.size()));
    for (const auto& p : uv) {
        putFloat(p.first);
        putFloat(p.second);
    }
    endBlock();
}

// Faces and texture faces share this layout: a count, then three int indices per triangle.
static void putTriangles(TvfWriter& w, uint32_t prop, const std::vector<TvfTriangle>& f) {
    w.beginBlock(kTvfProperty | prop);
    w.putInt(static_cast<int32_t>(f.size()));
    for (const TvfTriangle& t : f) {
        w.putInt(t.a);
        w.putInt(t.b);
        w.putInt(t.c);
    }
    w.endBlock();
}

void TvfWriter::faces(const std::vector<TvfTriangle>& f) {
    putTriangles(*this, kPropFaces, f);
}
void TvfWriter::textureFaces(const std::vector<TvfTriangle>& f) {
    putTriangles(*this, kPropTextureFaces, f);
}

void TvfWriter::faceNormals(const std::vector<Vec3>& n) {
    beginBlock(kTvfProperty | kPropFaceNormals);
    putInt(static_cast<int32_t>(n.size()));
    for (const Vec3& p : n)
        putVec3(p);
    endBlock();
}

void TvfWriter::faceInts(const std::vector<std::pair<int, int>>& v) {
    beginBlock(kTvfProperty | kPropFaceInts);
    putInt(static_cast<int32_t>(v.size()));
    for (const auto& p : v) {
        putInt(p.first);
        putInt(p.second);
    }
    endBlock();
}

void TvfWriter::meshMaterial(const std::string& materialName) {
    textBlock(kPropMeshMaterial, materialName);
}

void TvfWriter::mesh(const std::vector<Vec3>& v, const std::vector<TvfTriangle>& f,
                     const std::vector<std::pair<float, float>>& uv) {
    vertices(v);
    faces(f);
    // Without uvs, neither the uv block nor the texture faces are written. With uvs, the texture
    // faces reuse the face indices, so uv i goes with vertex i.
    if (!uv.empty()) {
        uvs(uv);
        textureFaces(f);
    }
    // One zero normal and one zero int pair per face, so these records always match the face
    // count.
    faceNormals(std::vector<Vec3>(f.size()));
    faceInts(std::vector<std::pair<int, int>>(f.size()));
}

void TvfWriter::morph(const std::string& channelName, int pointCount,
                      const std::vector<TvfMorphPoint>& points) {
    // This block id has no kTvfProperty bit, so the morph is a block kind of its own rather than a
    // property.
    beginBlock(kTypeMorph);
    putCountedString(channelName);
    // pointCount is written as given, separately from the number of point records that follows, so
    // the two values can differ.
    putInt(pointCount);
    putInt(static_cast<int32_t>(points.size()));
    for (const TvfMorphPoint& p : points) {
        putInt(p.vertex);
        putVec3(p.target);
        putFloat(p.extra);
    }
    endBlock();
}

void TvfWriter::skin(const std::vector<std::string>& bones,
                     const std::vector<std::vector<TvfWeight>>& weights) {
    beginBlock(kTypeSkin);
    // Both counts come before any bone name. After the names, each weight list gives its own count
    // followed by its bone index and weight pairs.
    putInt(static_cast<int32_t>(bones.size()));
    putInt(static_cast<int32_t>(weights.size()));
    for (const std::string& b : bones)
        putCountedString(b);
    for (const auto& list : weights) {
        putInt(static_cast<int32_t>(list.size()));
        for (const TvfWeight& w : list) {
            putInt(w.bone);
            putFloat(w.weight);
        }
    }
    endBlock();
}

void TvfWriter::material(const TvfMaterialDesc& m) {
    // A length-0 header, then the properties in this fixed order; the texture block appears only
    // when a texture name is given.
    header(kTypeMaterial);
    textBlock(kPropMaterialName, m.name);
    vec3Block(kPropAmbient, m.ambient);
    vec3Block(kPropDiffuse, m.diffuse);
    vec3Block(kPropSpecular, m.specular);
    if (!m.texture.empty()) textBlock(kPropTexture, m.texture);
    vec3Block(kPropTextureOffset, m.textureOffset);
    vec3Block(kPropSecondOffset, m.secondOffset);
    vec3Block(kPropTextureTiling, m.textureTiling);
    intBlock(kPropMaterialFlags, m.flags);
    floatBlock(kPropSelfIllumination, m.selfIllumination);
}

void TvfWriter::keyListRaw(const std::string& objectName, int valueType, int interpolation, int keySize,
                           int keyCount, const std::vector<int>& channels, const void* keyBytes,
                           size_t keyBytesSize) {
    // keySize and keyCount are written as given and the key bytes are copied as they are, so
    // keyBytesSize is never checked against keySize times keyCount.
    beginBlock(kTvfProperty | kPropKeyList);
    putCountedString(objectName);
    putInt(valueType);
    putInt(interpolation);
    putInt(keySize);
    putInt(keyCount);
    putInt(static_cast<int32_t>(channels.size()));
    for (int c : channels)
        putInt(c);
    putBytes(keyBytes, keyBytesSize);
    endBlock();
}

void TvfWriter::vec3Keys(const std::string& objectName, int channel, const std::vector<TvfVec3Key>& keys) {
    // A writer without a signature collects only the key records, so its bytes can go straight in
    // as the payload.
    TvfWriter tmp(0, false);
    for (const TvfVec3Key& k : keys) {
        tmp.putFloat(k.time);
        tmp.putVec3(k.value);
    }
    // 16 bytes per key (a 4-byte time and a 12-byte vector), so two keys make 32 bytes of key
    // data.
    keyListRaw(objectName, kKeyValueVec3, kInterpolationLinear, 16, static_cast<int>(keys.size()), {channel},
               tmp.bytes().data(), tmp.bytes().size());
}

void TvfWriter::morphKeys(const std::string& objectName, int channelIndex,
                          const std::vector<TvfFloatKey>& keys) {
    TvfWriter tmp(0, false);
    for (const TvfFloatKey& k : keys) {
        tmp.putFloat(k.time);
        tmp.putFloat(k.value);
    }
    // 8 bytes per key, time then value; the channel list names the morph channel kind followed by
    // the channel index.
    keyListRaw(objectName, kKeyValueFloat, kInterpolationLinear, 8, static_cast<int>(keys.size()),
               {kChannelMorph, channelIndex}, tmp.bytes().data(), tmp.bytes().size());
}

void TvfWriter::camera(float fov, int fovType, int cameraFlag) {
    // Written in this order: flag, field of view, then field-of-view type.
    intBlock(kPropCameraFlag, cameraFlag);
    floatBlock(kPropCameraFov, fov);
    intBlock(kPropCameraFovType, fovType);
}

void TvfWriter::light(const Vec3& colour, int on) {
    vec3Block(kPropLightColour, colour);
    intBlock(kPropLightOn, on);
}

void TvfWriter::terrainSetting(int value) {
    intBlock(kPropTerrainSetting, value);
}

void TvfWriter::terrainRows(const std::vector<std::vector<Vec3>>& rows) {
    // Rows may differ in length, because each row carries its own count before its vectors.
    beginBlock(kTvfProperty | kPropTerrainRows);
    putInt(static_cast<int32_t>(rows.size()));
    for (const auto& r : rows) {
        putInt(static_cast<int32_t>(r.size()));
        for (const Vec3& p : r)
            putVec3(p);
    }
    endBlock();
}

void TvfWriter::terrainValues(const std::vector<std::vector<int>>& values) {
    // Each row of values carries its own count, so the rows need not be the same length.
    beginBlock(kTvfProperty | kPropTerrainValues);
    putInt(static_cast<int32_t>(values.size()));
    for (const auto& r : values) {
        putInt(static_cast<int32_t>(r.size()));
        for (int v : r)
            putInt(v);
    }
    endBlock();
}

int TvfWriter::save(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    // An empty buffer writes nothing and still counts as success, since 0 bytes were expected.
    const size_t n = bytes_.empty() ? 0 : std::fwrite(bytes_.data(), 1, bytes_.size(), f);
    const bool ok = n == bytes_.size();
    // Returns -1 on a short write or a failed close, and in that case the file may be left partly
    // written.
    return (std::fclose(f) == 0 && ok) ? 0 : -1;
}
