#pragma once
// Reads a TVF scene file: a flat sequence of little-endian tagged blocks that
// describe objects, their properties, meshes, materials, morph channels, skins
// and key lists, into a new file root under the scene.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

class SceneObject;
class MaterialObj;
class MaterialLibrary;
class Renderer;

constexpr uint32_t kTvfSignature = 0x00465654u; // "TVF\0" read as a little-endian word
constexpr uint32_t kTvfProperty = 0x80000000u;
constexpr uint32_t kTvfType = 0x40000000u;

// Property block ids (without the property bit).
enum TvfProperty : uint32_t {
    kPropKeptFloat = 101,
    kPropName = 201,
    kPropParent = 202,
    kPropFlags = 203,
    kPropPosition = 204,
    kPropRotation = 205,
    kPropScale = 206,
    kPropOffsetPosition = 207,
    kPropOffsetRotation = 208,
    kPropOffsetScale = 209,
    kPropKeyList = 210,
    kPropWireColour = 301,
    kPropMeshMaterial = 302,
    kPropVertices = 303,
    kPropUvs = 304,
    kPropFaces = 305,
    kPropTextureFaces = 306,
    kPropFaceNormals = 307,
    kPropFaceInts = 308,
    kPropCameraFlag = 501,
    kPropCameraFov = 502,
    kPropCameraFovType = 503,
    kPropLightColour = 602,
    kPropLightOn = 606,
    kPropMaterialName = 701,
    kPropAmbient = 702,
    kPropDiffuse = 703,
    kPropSpecular = 704,
    kPropTexture = 705,
    kPropTextureOffset = 706,
    kPropSecondOffset = 707,
    kPropTextureTiling = 708,
    kPropMaterialFlags = 709,
    kPropSelfIllumination = 710,
    kPropTerrainSetting = 801,
    kPropTerrainRows = 802,
    kPropTerrainValues = 803,
};

// Called for a material's texture block. Until a texture loader is plugged in
// the material only remembers the file name.
using TvfTextureHook = void (*)(void* context, MaterialObj* material, const char* fileName,
                                const char* options);

class TvfReader {
  public:
    TvfReader() = default;
    TvfReader(const TvfReader&) = delete;
    TvfReader& operator=(const TvfReader&) = delete;
    ~TvfReader();

    // Loads fileName relative to directory; returns the file root or null
    // (lastError then says -1 not found / not openable, -2 not a TVF file).
    SceneObject* readScene(SceneObject* sceneRoot, const char* directory, const char* fileName,
                           MaterialLibrary* materialLibrary, Renderer* renderer);
    // The same for a file already in memory; `name` names the file root.
    SceneObject* readSceneFromMemory(SceneObject* sceneRoot, const char* name, const void* data, size_t size,
                                     MaterialLibrary* materialLibrary, Renderer* renderer);
    int lastError() const { return lastError_; }

    // Appending to the log file is off by default.
    void setLogging(int flag) { logEnabled_ = flag; }
    void setLogFileName(const char* fileName);
    // Every log line (with its "\n") is also appended here when set.
    void setLogCollector(std::vector<std::string>* lines) { collector_ = lines; }
    void setTextureHook(TvfTextureHook hook, void* context) {
        textureHook_ = hook;
        textureHookContext_ = context;
    }

    // ---- Primitives the decoders read through. Each returns 0, or -1 when
    // the bytes are not there (the value is then left unchanged). ----
    int readInt(int32_t* out);
    int readFloat(float* out);
    int readBytes(void* out, size_t n);
    // A counted string: int32 byte count, then the bytes; at most size-1 are
    // kept. -1 when the count is negative or exceeds the bytes left.
    int readCountedString(char* out, size_t size);
    // The bare text of a name-only block of `length` bytes.
    int readText(char* out, int limit, int length);
    // Seeks forward; a negative distance is logged and ends the reading.
    void skip(long n);
    // Bytes between the read position and the end of the file.
    long long bytesLeft() const;
    // Skips what the decoder has not read of the current block.
    void skipRestOfBlock();

  private:
    SceneObject* run(const char* rootName);
    int readHeader();
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void closeSource();

    // Decoders.
    void decodeObjectBlock(uint32_t id, int32_t length);
    void decodePropertyBlock(uint32_t id, int32_t length);
    bool decodeNodeProperty(uint32_t prop);
    bool decodeMeshProperty(uint32_t prop);
    bool decodeTerrainProperty(uint32_t prop);
    bool decodeMaterialProperty(uint32_t prop);
    bool decodeCameraProperty(uint32_t prop);
    bool decodeLightProperty(uint32_t prop);
    void decodeKeyList();
    void decodeMorph();
    void decodeSkin();
    void finalise(SceneObject* object);
    void postLoad(SceneObject* fileRoot);
    int readVec3(float out[3]);
    // The object of that name below the file root, as findObject gives it,
    // found through a table of names instead of a walk of the whole tree
    // whenever only one object has the name.
    SceneObject* findByName(const char* name);
    // Enters an object under its current name.
    void noteName(SceneObject* object);

    int lastError_ = 0;
    SceneObject* sceneRoot_ = nullptr;
    Renderer* renderer_ = nullptr;
    SceneObject* fileRoot_ = nullptr;
    MaterialLibrary* materialLibrary_ = nullptr;
    uint32_t blockId_ = 0;
    int32_t blockLength_ = 0;
    long long blockStart_ = 0; // read position at the start of the current payload
    int logEnabled_ = 0;
    char logFileName_[260] = "tvLog.txt";
    MaterialObj* currentMaterial_ = nullptr;
    SceneObject* currentObject_ = nullptr;
    float keptFloat_ = 0.0f;

    // The byte source: a file or a memory block.
    std::FILE* file_ = nullptr;
    const unsigned char* memory_ = nullptr;
    long long size_ = 0;
    long long pos_ = 0;
    bool stopped_ = false;

    // Objects of the file by name folded to lower case; an entry whose object
    // was renamed since is passed over.
    std::unordered_map<std::string, std::vector<SceneObject*>> names_;

    std::vector<std::string>* collector_ = nullptr;
    TvfTextureHook textureHook_ = nullptr;
    void* textureHookContext_ = nullptr;
};
