/*
 * Reads a scene with Assimp and writes it through TvfWriter as TVF objects, materials and sampled
 * keys, reporting every loss or repair to ImportReport instead of failing. importSceneFile and
 * importSceneFromMemory read the source with fixed post-processing and hand the aiScene to a
 * one-shot Converter. Its run() performs ordered passes: choose the axis and scale matrix, flatten
 * the node tree into a table with parents before children, attach bones, cameras and lights, name
 * the nodes, then write nodes, an optional default light, the materials the written meshes used,
 * and the animation. The node table, both name tables, the lazily filled material names, the world
 * bounds and the counters are shared across these passes, and later passes depend on what earlier
 * ones filled in.
 */
#include "convert/SceneImporter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "convert/TextureTranscoder.h"
#include "convert/TransformParts.h"
#include "scene/CameraObj.h"
#include "scene/GeomObj.h"
#include "scene/SceneObject.h"
#include "tvf/TvfWriter.h"

namespace {

// The skin blocks carry any number of weights, but more than four per vertex
// cost skinning time for no visible gain; the largest four are kept.
constexpr int kMaxWeightsPerVertex = 4;
// Sampled animation is cut off after this many keys per node.
constexpr long kMaxSamples = 200000;
// Sampled keys of all nodes together stay below this; longer animation is cut.
constexpr double kMaxKeys = 20e6;
// One byte below kNameSize. NameTable and the morph channel names cut every written name to this
// many bytes.
constexpr size_t kMaxName = kNameSize - 1;
constexpr double kPi = 3.14159265358979323846;

// Lowers byte by byte. The cast to unsigned char keeps bytes above 127, such as UTF-8 continuation
// bytes, valid input for tolower. The result is the case-free key used by the name tables and the
// lookups.
std::string lowered(const std::string& s) {
    std::string out = s;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Quotes a name for report messages. Control bytes become '?'. Names longer than 120 bytes keep
// their first 120 bytes and gain "..." inside the closing quote, so a 200-byte name shows as 120
// bytes then ...".
std::string inQuotes(const std::string& s) {
    std::string out = "\"";
    for (char c : s.size() > 120 ? s.substr(0, 120) : s)
        out += static_cast<unsigned char>(c) < 32 ? '?' : c;
    return out + (s.size() > 120 ? "...\"" : "\"");
}

// Formats up to three doubles (float arguments are promoted) into a 160-byte buffer. snprintf
// truncates longer output, and arguments the format does not use are ignored.
std::string fmt(const char* format, double a, double b = 0.0, double c = 0.0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

// Names the file's reader can find again: no path separators, no control
// characters, at most 63 bytes, unique ignoring case.
class NameTable {
  public:
    // Reserves the names the file uses for its own objects, lowered, so no source node can be
    // given one of them.
    NameTable() {
        for (const char* r :
             {"_ROOT_", "_defaultCamera_", "_defaultCamera_.target", "_SET_DEFCAM_", "_SET_DEFCAM_TARGET_"})
            taken_.insert(lowered(r));
    }
    // Replaces control bytes and ':' with '_' and falls back when nothing is left, then cuts to
    // kMaxName. Next it tries _2, _3, … until the lowered name is free, each time shortening the
    // base to leave room for the suffix. Example: with "arm" taken, "ARM" becomes "ARM_2". A taken
    // 63-byte base loses 2 bytes before "_2" is added. Every result is recorded, so later calls
    // never return it again.
    std::string make(const std::string& wanted, const char* fallback) {
        std::string base;
        for (char c : wanted)
            base += (static_cast<unsigned char>(c) < 32 || c == ':') ? '_' : c;
        if (base.empty()) base = fallback;
        base = cut(base, kMaxName);
        std::string name = base;
        for (int n = 2; taken_.count(lowered(name)); ++n) {
            const std::string suffix = "_" + std::to_string(n);
            name = cut(base, kMaxName - suffix.size()) + suffix;
        }
        taken_.insert(lowered(name));
        return name;
    }

  private:
    // Cuts at a character boundary of UTF-8 text.
    static std::string cut(const std::string& s, size_t n) {
        // Steps back while s[n] is a continuation byte (10xxxxxx), so the cut lands before the
        // start of a multibyte character. Example: "abé" is 4 bytes; cut at 3, s[3] is the second
        // byte of é, so n falls to 2 and the result is "ab".
        if (s.size() <= n) return s;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
        return s.substr(0, n);
    }
    std::set<std::string> taken_;
};

// One entry per collected aiNode, in depth-first order, so an entry's parent index is always lower
// than its own. name stays empty until run() assigns it, and stays empty for a skipped root.
// written stops writeNode and writeCamera's target pass from writing a node twice.
struct NodeInfo {
    const aiNode* node = nullptr;
    int parent = -1; // index in the node table; -1 for top level
    std::string name;
    Matrix4d local; // source space
    Matrix4d world; // source space, rest pose
    bool isBone = false;
    bool written = false;
    const aiCamera* camera = nullptr;
    const aiLight* light = nullptr;
    std::vector<std::string> meshObjects; // TVF names of the meshes this node carries
    // Indices into scene.mMeshes of the triangle meshes writeNode accepted for this node.
    std::vector<unsigned> meshIndices;
    // Kept parallel to meshObjects. writeMesh pushes to both even for a mesh with no vertices, so
    // the morph animation pass can pair them by index.
    std::vector<int> morphCounts; // channels written per mesh object
};

Vec3 toVec(const aiVector3D& v) {
    return Vec3(v.x, v.y, v.z);
}

bool finite(const aiVector3D& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Treats row a as the x output, and so on, and adds the translation column (a4, b4, c4). It
// ignores the bottom row, so the matrix is taken as affine, and the result is narrowed to float.
aiVector3D apply(const Matrix4d& m, const aiVector3D& v) {
    return aiVector3D(static_cast<float>(m.a1 * v.x + m.a2 * v.y + m.a3 * v.z + m.a4),
                      static_cast<float>(m.b1 * v.x + m.b2 * v.y + m.b3 * v.z + m.b4),
                      static_cast<float>(m.c1 * v.x + m.c2 * v.y + m.c3 * v.z + m.c4));
}

// Same row layout as apply but without the translation column, for directions such as a camera's
// look vector.
aiVector3D applyDirection(const Matrix4d& m, const aiVector3D& v) {
    return aiVector3D(static_cast<float>(m.a1 * v.x + m.a2 * v.y + m.a3 * v.z),
                      static_cast<float>(m.b1 * v.x + m.b2 * v.y + m.b3 * v.z),
                      static_cast<float>(m.c1 * v.x + m.c2 * v.y + m.c3 * v.z));
}

// Returns an inverted copy and leaves the argument unchanged.
Matrix4d inverse(const Matrix4d& m) {
    Matrix4d r = m;
    r.Inverse();
    return r;
}

// Largest absolute difference between matching elements. It serves as a tolerance test against
// identity for the root and against the mesh world for bind poses.
double maxDifference(const Matrix4d& a, const Matrix4d& b) {
    double d = 0.0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            d = std::max(d, std::fabs(a[r][c] - b[r][c]));
    return d;
}

// Binary search over keys taken as sorted by mTime. It returns the index of the segment's left key
// and sets u to the fraction through that segment. Before the first key, or with at most one key,
// it returns 0 with u = 0. Past the last key it returns n-1 with u = 0. Example with times 0, 10,
// 20 and t = 15: mid 1 has time 10 ≤ 15, so lo = 1 and hi = 2. Span 10 gives u = 0.5 and the
// function returns 1.
template <typename Key> unsigned segmentOf(const Key* keys, unsigned n, double t, double* u) {
    *u = 0.0;
    if (n <= 1 || t <= keys[0].mTime) return 0;
    if (t >= keys[n - 1].mTime) return n - 1;
    unsigned lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        unsigned mid = (lo + hi) / 2;
        if (keys[mid].mTime <= t)
            lo = mid;
        else
            hi = mid;
    }
    const double span = keys[hi].mTime - keys[lo].mTime;
    *u = span > 0.0 ? (t - keys[lo].mTime) / span : 0.0;
    return lo;
}

// Linear interpolation between the segment's two keys. Outside the key range it holds the first or
// last value. Callers ensure n > 0.
aiVector3D sampleVector(const aiVectorKey* keys, unsigned n, double t) {
    double u = 0.0;
    unsigned i = segmentOf(keys, n, t, &u);
    if (i + 1 >= n || u <= 0.0) return keys[i].mValue;
    const aiVector3D& a = keys[i].mValue;
    const aiVector3D& b = keys[i + 1].mValue;
    const float f = static_cast<float>(u);
    return a + (b - a) * f;
}

// Spherical interpolation through Assimp's Interpolate, normalised afterwards. Outside the key
// range it holds the end keys, as sampleVector does.
aiQuaternion sampleRotation(const aiQuatKey* keys, unsigned n, double t) {
    double u = 0.0;
    unsigned i = segmentOf(keys, n, t, &u);
    if (i + 1 >= n || u <= 0.0) return keys[i].mValue;
    aiQuaternion out;
    aiQuaternion::Interpolate(out, keys[i].mValue, keys[i + 1].mValue, static_cast<float>(u));
    return out.Normalize();
}

// Names readers and exporters give a root they add: none, Assimp's own, or
// the name of a file.
bool isMadeUpRootName(const std::string& name) {
    // Compares lowered, so "Scene.FBX" matches through its "fbx" extension, while "Hero.Body"
    // (extension "body") and "Hips" (no dot, not listed) do not.
    const std::string n = lowered(name);
    if (n.empty() || n == "root" || n == "rootnode" || n == "<dummy_root>" || n == "scene") return true;
    const size_t dot = n.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = n.substr(dot + 1);
    for (const char* e :
         {"tvf", "gltf", "glb", "fbx", "dae", "obj", "3ds", "blend", "ply", "stl", "x", "ase", "ms3d"})
        if (ext == e) return true;
    return false;
}

// One per non-null source animation. The clips are laid end to end on a single written timeline.
struct Clip {
    const aiAnimation* animation;
    double ticksPerSecond;
    double duration; // seconds
    double start;    // seconds on the written timeline
};

// Converts one scene in a single run() call. It holds references to the scene, options, writer and
// report, so these must outlive it. Writer calls such as position, mesh, light and morph always
// follow the object() call of the object they fill.
class Converter {
  public:
    Converter(const aiScene& scene, const std::string& sourceFolder, const ImportOptions& options,
              TvfWriter* out, ImportReport* report)
        : scene_(scene), options_(options), w_(*out), report_(*report),
          textures_(scene, sourceFolder, options.textureFolder, options.textureStem, report) {}

    int run();

  private:
    void chooseAxes();
    void collectNodes(const aiNode* node, int parent, int depth);
    void markReferences();
    // Conjugates a source-space local matrix by axes_. With y up and scale s, a local translation
    // of (0, 1, 0) becomes (0, 0, s). The rotation part keeps its size because the scale cancels
    // against axesInverse_.
    Matrix4d toTarget(const Matrix4d& localSource) const { return axes_ * localSource * axesInverse_; }
    void writeTransform(const Matrix4d& localSource, const std::string& what);
    void writeNode(int index);
    void writeMesh(const std::string& objectName, const aiMesh* mesh, int nodeIndex, NodeInfo& info);
    void writeCamera(int index);
    void writeLight(int index);
    void writeMaterials();
    void writeAnimation();
    void addDefaultLight();
    std::string materialName(unsigned index);

    const aiScene& scene_;
    const ImportOptions& options_;
    TvfWriter& w_;
    ImportReport& report_;
    TextureTranscoder textures_;
    NameTable names_;
    NameTable materialNameTable_; // materials have a table of their own
    std::vector<NodeInfo> nodes_;
    // emplace keeps the first node of each name. Bones, cameras, lights and animation channels
    // naming a duplicated name all bind to that first node.
    std::map<std::string, int> nodeByName_; // source name -> first node with it
    // Same as nodeByName_ but keyed by the lowered name. It is used to find camera targets
    // whatever their case.
    std::map<std::string, int> nodeByLowerName_;
    // Set by chooseAxes before anything is written. Every transform, vertex and key passes through
    // these.
    Matrix4d axes_, axesInverse_;
    std::vector<std::string> materialNames_; // per source material, "" until used
    std::set<std::string> materialNamesTaken_;
    // Start inverted, so the first finite point sets both. addDefaultLight uses min ≤ max to tell
    // whether any point was seen.
    Vec3 boundsMin_{1e30f, 1e30f, 1e30f}, boundsMax_{-1e30f, -1e30f, -1e30f};
    // writeNode, writeCamera and writeLight pass the key rate through keptFloat with the first
    // object they write, then clear this flag.
    bool firstObject_ = true;
    // Feed the summary line, the "no meshes" warning and the decision to add a default light.
    int meshCount_ = 0, triangleCount_ = 0, skinCount_ = 0, morphCount_ = 0, cameraCount_ = 0,
        lightCount_ = 0;
};

// The option's up axis wins. Without it, scene metadata UpAxis of 2 selects z, and anything else,
// including no metadata, keeps y. Any value other than 'y' leaves c as identity. A scale that is
// not finite or not positive becomes 1.
void Converter::chooseAxes() {
    char up = options_.upAxis;
    if (!up) {
        up = 'y';
        int axis = 1;
        if (scene_.mMetaData && scene_.mMetaData->Get("UpAxis", axis) && axis == 2) up = 'z';
    }
    const double s = std::isfinite(options_.scale) && options_.scale > 0.0f ? options_.scale : 1.0;
    Matrix4d c; // identity: the source is z-up already
    if (up == 'y') {
        // y up, z toward the viewer  ->  z up, -y toward the viewer.
        c = Matrix4d(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    }
    Matrix4d scale;
    aiMatrix4x4t<double>::Scaling(aiVector3t<double>(s, s, s), scale);
    // The scale is uniform, so applying it before or after c gives the same matrix. The inverse is
    // computed once here for every later toTarget.
    axes_ = scale * c;
    axesInverse_ = inverse(axes_);
    report_.note(std::string("axes: source ") + up + " up, scale " + fmt("%g", s));
}

// Preorder recursion, so a parent's world matrix exists before its children compute theirs from
// it. Past depth 1000 the subtree is dropped, with a warning each time that depth is reached.
void Converter::collectNodes(const aiNode* node, int parent, int depth) {
    if (!node) return;
    if (depth > 1000) {
        report_.warn("node tree deeper than 1000 levels; the deeper nodes are left out");
        return;
    }
    NodeInfo info;
    info.node = node;
    info.parent = parent;
    info.local = toDouble(node->mTransformation);
    // A local transform that is not finite becomes identity before world is derived, so children
    // never inherit non-numbers.
    if (!isFinite(info.local)) {
        report_.warn("node " + inQuotes(node->mName.C_Str()) +
                     " has a transform that is not a number; identity used");
        info.local = Matrix4d();
    }
    info.world = parent >= 0 ? nodes_[static_cast<size_t>(parent)].world * info.local : info.local;
    const int index = static_cast<int>(nodes_.size());
    nodes_.push_back(info);
    nodeByName_.emplace(node->mName.C_Str(), index);
    nodeByLowerName_.emplace(lowered(node->mName.C_Str()), index);
    for (unsigned i = 0; node->mChildren && i < node->mNumChildren; ++i)
        collectNodes(node->mChildren[i], index, depth + 1);
}

// Flags every node named by a mesh bone, which writeNode then writes as a dummy when it has no
// single mesh. It also attaches each camera and light to the node of its name. Cameras are matched
// first, so a node named by both keeps the camera and the light is reported as having no node. A
// second camera of the same name replaces the first on that node.
void Converter::markReferences() {
    for (unsigned m = 0; scene_.mMeshes && m < scene_.mNumMeshes; ++m) {
        const aiMesh* mesh = scene_.mMeshes[m];
        for (unsigned b = 0; mesh && mesh->mBones && b < mesh->mNumBones; ++b) {
            if (!mesh->mBones[b]) continue;
            auto it = nodeByName_.find(mesh->mBones[b]->mName.C_Str());
            if (it != nodeByName_.end()) nodes_[static_cast<size_t>(it->second)].isBone = true;
        }
    }
    for (unsigned i = 0; scene_.mCameras && i < scene_.mNumCameras; ++i) {
        if (!scene_.mCameras[i]) continue;
        auto it = nodeByName_.find(scene_.mCameras[i]->mName.C_Str());
        if (it != nodeByName_.end() && !nodes_[static_cast<size_t>(it->second)].light)
            nodes_[static_cast<size_t>(it->second)].camera = scene_.mCameras[i];
        else
            report_.warn("camera " + inQuotes(scene_.mCameras[i]->mName.C_Str()) + " has no node; left out");
    }
    for (unsigned i = 0; scene_.mLights && i < scene_.mNumLights; ++i) {
        if (!scene_.mLights[i]) continue;
        auto it = nodeByName_.find(scene_.mLights[i]->mName.C_Str());
        if (it != nodeByName_.end() && !nodes_[static_cast<size_t>(it->second)].camera)
            nodes_[static_cast<size_t>(it->second)].light = scene_.mLights[i];
        else
            report_.warn("light " + inQuotes(scene_.mLights[i]->mName.C_Str()) + " has no node; left out");
    }
}

// Converts to target space, replaces non-numbers with identity, and writes position and rotation
// from decompose. Scale is written only when some component differs from 1 by more than 1e-6, so
// (1, 1, 1.0000005) is omitted.
void Converter::writeTransform(const Matrix4d& localSource, const std::string& what) {
    Matrix4d m = toTarget(localSource);
    if (!isFinite(m)) {
        report_.warn(what + ": transform is not a number; identity used");
        m = Matrix4d();
    }
    const TransformParts p = decompose(m);
    w_.position(p.position);
    w_.rotation(p.rotation);
    if (std::fabs(p.scale.x - 1.0f) > 1e-6f || std::fabs(p.scale.y - 1.0f) > 1e-6f ||
        std::fabs(p.scale.z - 1.0f) > 1e-6f)
        w_.scale(p.scale);
}

// Names a material on its first use by a written mesh. Only used materials therefore get names,
// and writeMaterials writes only those. It uses its own table, so a material may share a node's
// name. It returns "" for an index out of range or a null material, and that mesh then gets no
// material. A material whose name cannot be read becomes "material", or "material_2" and so on.
std::string Converter::materialName(unsigned index) {
    if (!scene_.mMaterials || index >= scene_.mNumMaterials || !scene_.mMaterials[index])
        return std::string();
    std::string& name = materialNames_[index];
    if (name.empty()) {
        aiString n;
        scene_.mMaterials[index]->Get(AI_MATKEY_NAME, n);
        name = materialNameTable_.make(n.C_Str(), "material");
    }
    return name;
}

// A camera or light on the node wins, and its meshes are not written. Meshes that are missing or
// hold no triangles are skipped with a warning. Parents were written earlier, because run() walks
// the table in order, so parentName is already in the file.
void Converter::writeNode(int index) {
    NodeInfo& info = nodes_[static_cast<size_t>(index)];
    if (info.written) return;
    info.written = true;
    const aiNode* node = info.node;
    const std::string parentName =
        info.parent >= 0 ? nodes_[static_cast<size_t>(info.parent)].name : std::string();
    if (info.camera) {
        writeCamera(index);
        return;
    }
    if (info.light) {
        writeLight(index);
        return;
    }
    std::vector<const aiMesh*> meshes;
    for (unsigned i = 0; node->mMeshes && i < node->mNumMeshes; ++i) {
        const unsigned mi = node->mMeshes[i];
        if (!scene_.mMeshes || mi >= scene_.mNumMeshes || !scene_.mMeshes[mi]) {
            report_.warn("node " + inQuotes(info.name) + " names mesh " + std::to_string(mi) +
                         ", which does not exist");
            continue;
        }
        const aiMesh* mesh = scene_.mMeshes[mi];
        if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) {
            report_.warn("mesh " + inQuotes(mesh->mName.C_Str()) + " holds only points or lines; left out");
            continue;
        }
        meshes.push_back(mesh);
        info.meshIndices.push_back(mi);
    }
    // A single mesh makes the node itself the geometry object. It carries both the node's
    // transform and its vertices.
    if (meshes.size() == 1) {
        w_.object(kTypeGeom, info.name, parentName);
        if (firstObject_) w_.keptFloat(options_.fps);
        firstObject_ = false;
        writeTransform(info.local, "node " + inQuotes(info.name));
        writeMesh(info.name, meshes[0], index, info);
        return;
    }
    // With no mesh or several meshes, the node becomes a group, or a dummy when bones name it.
    // Each mesh then becomes an untransformed child geometry object.
    w_.object(info.isBone ? kTypeDummy : kTypeGroup, info.name, parentName);
    if (firstObject_) w_.keptFloat(options_.fps);
    firstObject_ = false;
    writeTransform(info.local, "node " + inQuotes(info.name));
    for (const aiMesh* mesh : meshes) {
        // Example: node "Body" with meshes "Skin" and "Eyes" gives children "Body_Skin" and
        // "Body_Eyes". They are made unique against the node names through the same table.
        const std::string name = names_.make(info.name + "_" + mesh->mName.C_Str(), "mesh");
        w_.object(kTypeGeom, name, info.name);
        writeMesh(name, mesh, index, info);
    }
}

// Writes one mesh under an object that already exists. The order is: skin weights, rest-pose
// correction, vertices in the node's target space, bounds, faces, first UV set, mesh, material,
// morph targets, then skin. Vertices get only axes_ applied, because the node's own transform is
// written separately, and A·M·A⁻¹ applied to A·v equals A·M·v. A mesh with no vertices writes
// nothing for its object but still records an entry, keeping the per-node lists parallel.
void Converter::writeMesh(const std::string& objectName, const aiMesh* mesh, int nodeIndex, NodeInfo& info) {
    const unsigned nv = mesh->mNumVertices;
    if (!mesh->mVertices || nv == 0) {
        report_.warn("mesh " + inQuotes(objectName) + " has no vertices");
        info.meshObjects.push_back(objectName);
        info.morphCounts.push_back(0);
        return;
    }
    const Matrix4d& meshWorld = nodes_[static_cast<size_t>(nodeIndex)].world;

    // Skin: the weights per vertex, the largest four, renormalised.
    std::vector<std::string> boneNames;
    // weights[v] lists (bone, weight) pairs for vertex v. bone indexes boneNames and
    // restTimesOffset, which grow together, one entry per accepted bone.
    std::vector<std::vector<TvfWeight>> weights;
    std::vector<Matrix4d> restTimesOffset; // bone rest world * offset, per written bone
    bool droppedWeights = false, badWeights = false;
    if (mesh->mNumBones > 0 && mesh->mBones) {
        weights.assign(nv, {});
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
            const aiBone* bone = mesh->mBones[b];
            if (!bone) continue;
            auto it = nodeByName_.find(bone->mName.C_Str());
            // An empty name means the bone's node is the skipped root. That node is never written,
            // so the skin could not refer to it.
            if (it == nodeByName_.end() || nodes_[static_cast<size_t>(it->second)].name.empty()) {
                report_.warn("mesh " + inQuotes(objectName) + ": bone " + inQuotes(bone->mName.C_Str()) +
                             " names no node; its weights are left out");
                continue;
            }
            Matrix4d offset = toDouble(bone->mOffsetMatrix);
            if (!isFinite(offset)) {
                report_.warn("mesh " + inQuotes(objectName) + ": bone " + inQuotes(bone->mName.C_Str()) +
                             " has a bind matrix that is not a number; its weights are left out");
                continue;
            }
            const int boneIndex = static_cast<int>(boneNames.size());
            boneNames.push_back(nodes_[static_cast<size_t>(it->second)].name);
            restTimesOffset.push_back(nodes_[static_cast<size_t>(it->second)].world * offset);
            for (unsigned k = 0; bone->mWeights && k < bone->mNumWeights; ++k) {
                const aiVertexWeight& vw = bone->mWeights[k];
                // Weights naming a vertex out of range, not finite, or negative are counted as bad
                // and dropped. Zero weights are dropped silently.
                if (vw.mVertexId >= nv || !std::isfinite(vw.mWeight) || vw.mWeight < 0.0f) {
                    badWeights = true;
                    continue;
                }
                if (vw.mWeight > 0.0f) weights[vw.mVertexId].push_back({boneIndex, vw.mWeight});
            }
        }
        // Sorts each vertex's list from largest to smallest, keeps four, and scales them to sum 1.
        // Example: 0.5, 0.3, 0.2, 0.1, 0.1 keeps the first four, which sum to 1.1, and become
        // about 0.455, 0.273, 0.182 and 0.091.
        for (auto& list : weights) {
            std::sort(list.begin(), list.end(),
                      [](const TvfWeight& a, const TvfWeight& b) { return a.weight > b.weight; });
            if (list.size() > static_cast<size_t>(kMaxWeightsPerVertex)) {
                list.resize(kMaxWeightsPerVertex);
                droppedWeights = true;
            }
            float sum = 0.0f;
            for (const TvfWeight& x : list)
                sum += x.weight;
            if (sum > 0.0f)
                for (TvfWeight& x : list)
                    x.weight /= sum;
        }
        if (badWeights)
            report_.warn("mesh " + inQuotes(objectName) +
                         ": weights naming no vertex, or not numbers, left out");
        if (droppedWeights)
            report_.warn("mesh " + inQuotes(objectName) + ": vertices with more than " +
                         std::to_string(kMaxWeightsPerVertex) +
                         " bone weights keep the largest, renormalised");
        // With no accepted bone, no skin is written. The empty weights also make restPose return
        // vertices unchanged.
        if (boneNames.empty()) weights.clear();
    }

    // The player binds a skin in the pose the file gives the nodes; where the
    // source's bind pose differs, the vertices are carried into the rest
    // pose so that both agree.
    const Matrix4d meshWorldInverse = inverse(meshWorld);
    // For a bone bound in the rest pose, the bone's rest world times its offset equals the mesh's
    // world. The tolerance is 1e-3 scaled by the mesh's translation, and never less than 1e-3. For
    // a mesh at (500, 0, 0), any element differing by more than 0.5 counts as a difference.
    bool restDiffers = false;
    for (const Matrix4d& m : restTimesOffset)
        if (maxDifference(m, meshWorld) >
            1e-3 * std::max(1.0, std::fabs(meshWorld.a4) + std::fabs(meshWorld.b4) + std::fabs(meshWorld.c4)))
            restDiffers = true;
    // Linear blend skinning in source space: the weighted sum of each bone's rest world times
    // offset gives the vertex's rest-pose world position. The mesh's inverse world then returns it
    // to node space. Vertices without weights keep their position.
    auto restPose = [&](unsigned v, const aiVector3D& p) {
        if (!restDiffers || weights.empty() || weights[v].empty()) return p;
        aiVector3D sum(0, 0, 0);
        for (const TvfWeight& x : weights[v])
            sum += apply(restTimesOffset[static_cast<size_t>(x.bone)], p) * x.weight;
        return apply(meshWorldInverse, sum);
    };
    if (restDiffers)
        report_.warn("mesh " + inQuotes(objectName) +
                     ": the skin's bind pose differs from the rest pose; the mesh "
                     "is written in the rest pose");

    bool badVertex = false;
    const Matrix4d& a = axes_;
    std::vector<Vec3> vertices(nv);
    // A non-finite vertex is moved to the origin first, so the rest pose and axes always get
    // numbers.
    for (unsigned v = 0; v < nv; ++v) {
        aiVector3D p = mesh->mVertices[v];
        if (!finite(p)) {
            p = aiVector3D(0, 0, 0);
            badVertex = true;
        }
        p = apply(a, restPose(v, p));
        vertices[v] = toVec(p);
    }
    if (badVertex) report_.warn("mesh " + inQuotes(objectName) + ": vertices that are not numbers set to 0");
    // Bounds in the written world, for placing a light when the scene has none.
    {
        // toTarget(meshWorld) applied to an axes-converted vertex gives A·W·v, the vertex's
        // position in the written world.
        const Matrix4d world = toTarget(meshWorld);
        for (const Vec3& v : vertices) {
            const aiVector3D p = apply(world, aiVector3D(v.x, v.y, v.z));
            if (!finite(p)) continue;
            boundsMin_ =
                Vec3(std::min(boundsMin_.x, p.x), std::min(boundsMin_.y, p.y), std::min(boundsMin_.z, p.z));
            boundsMax_ =
                Vec3(std::max(boundsMax_.x, p.x), std::max(boundsMax_.y, p.y), std::max(boundsMax_.z, p.z));
        }
    }

    std::vector<TvfTriangle> faces;
    faces.reserve(mesh->mNumFaces);
    bool badFace = false, skippedPolygons = false;
    // Triangulate and SortByPType run first, so faces that are not triangles are points or lines.
    // Faces naming vertices out of range are dropped and their vertices kept.
    for (unsigned f = 0; mesh->mFaces && f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        if (face.mNumIndices != 3 || !face.mIndices) {
            skippedPolygons = true;
            continue;
        }
        if (face.mIndices[0] >= nv || face.mIndices[1] >= nv || face.mIndices[2] >= nv) {
            badFace = true;
            continue;
        }
        faces.push_back({static_cast<int>(face.mIndices[0]), static_cast<int>(face.mIndices[1]),
                         static_cast<int>(face.mIndices[2])});
    }
    if (badFace)
        report_.warn("mesh " + inQuotes(objectName) + ": faces naming vertices that do not exist left out");
    if (skippedPolygons) report_.warn("mesh " + inQuotes(objectName) + ": points and lines left out");

    std::vector<std::pair<float, float>> uvs;
    // Only the first UV set is read. Its third component is ignored and non-finite values become
    // 0.
    if (mesh->mTextureCoords[0]) {
        uvs.resize(nv);
        for (unsigned v = 0; v < nv; ++v) {
            const aiVector3D& t = mesh->mTextureCoords[0][v];
            uvs[v] = {std::isfinite(t.x) ? t.x : 0.0f, std::isfinite(t.y) ? t.y : 0.0f};
        }
    }
    w_.mesh(vertices, faces, uvs);
    // Only the material's name is attached here. Its properties are written later by
    // writeMaterials.
    const std::string material = materialName(mesh->mMaterialIndex);
    if (!material.empty()) w_.meshMaterial(material);
    ++meshCount_;
    triangleCount_ += static_cast<int>(faces.size());

    // Morph targets: the vertices each one moves, at their target positions.
    int channels = 0;
    // Lowered channel names already used on this mesh. Duplicates are detected without regard to
    // case.
    std::set<std::string> channelNames;
    for (unsigned k = 0; mesh->mAnimMeshes && k < mesh->mNumAnimMeshes; ++k) {
        const aiAnimMesh* am = mesh->mAnimMeshes[k];
        // A target is skipped unless it has a position for every vertex, since the comparison
        // below indexes it by base vertex.
        if (!am || !am->mVertices || am->mNumVertices != nv) {
            report_.warn("mesh " + inQuotes(objectName) + ": morph target " + std::to_string(k) +
                         " has no positions for every vertex; left out");
            continue;
        }
        if (channels >= kMaxMorphChannels) {
            report_.warn("mesh " + inQuotes(objectName) + ": more than " + std::to_string(kMaxMorphChannels) +
                         " morph targets; the rest are left out");
            break;
        }
        // Unnamed targets become "morph" plus their source index. The base is cut to kMaxName, and
        // a suffix replaces all but kMaxName-4 bytes of it. Example: "Smile" then "smile" gives
        // "Smile" and "smile_2".
        std::string name = am->mName.length > 0 ? am->mName.C_Str() : "morph" + std::to_string(k);
        std::string base = name.substr(0, kMaxName);
        name = base;
        for (int n = 2; channelNames.count(lowered(name)); ++n)
            name = base.substr(0, kMaxName - 4) + "_" + std::to_string(n);
        channelNames.insert(lowered(name));
        std::vector<TvfMorphPoint> points;
        // Targets go through the same rest pose and axes as the base vertices, so an unmoved
        // vertex compares equal. Only vertices whose summed absolute difference exceeds 1e-6 are
        // kept, and non-finite target positions count as unmoved.
        for (unsigned v = 0; v < nv; ++v) {
            aiVector3D t = am->mVertices[v];
            if (!finite(t)) continue;
            t = apply(a, restPose(v, t));
            const Vec3 target = toVec(t);
            if (std::fabs(target.x - vertices[v].x) + std::fabs(target.y - vertices[v].y) +
                    std::fabs(target.z - vertices[v].z) >
                1e-6f)
                points.push_back({static_cast<int>(v), target, 0.0f});
        }
        // A target is written even when no vertex moves, so the channel count and the target
        // indices used by the weight keys stay in step.
        w_.morph(name, static_cast<int>(nv), points);
        ++channels;
        ++morphCount_;
    }
    if (!weights.empty()) {
        w_.skin(boneNames, weights);
        ++skinCount_;
    }
    info.meshObjects.push_back(objectName);
    info.morphCounts.push_back(channels);
}

// Writes the node as a camera with its node transform and a vertical field of view, in degrees. It
// then adds a target, either the source's "NAME.Target" node or one built from the camera's look
// direction.
void Converter::writeCamera(int index) {
    NodeInfo& info = nodes_[static_cast<size_t>(index)];
    const aiCamera* cam = info.camera;
    const std::string parentName =
        info.parent >= 0 ? nodes_[static_cast<size_t>(info.parent)].name : std::string();
    w_.object(kTypeCamera, info.name, parentName);
    if (firstObject_) w_.keptFloat(options_.fps);
    firstObject_ = false;
    // The node places the camera; Assimp's readers disagree on whether the
    // camera's own position repeats the node's, so it is not added.
    const Matrix4d local = info.local;
    writeTransform(local, "camera " + inQuotes(info.name));
    // Vertical field of view from the whole horizontal angle Assimp's readers give.
    double horizontal = cam->mHorizontalFOV;
    // A missing or out-of-range angle becomes 45 degrees, and a missing aspect becomes 4/3.
    if (!std::isfinite(horizontal) || horizontal <= 0.0 || horizontal >= kPi) horizontal = kPi / 4.0;
    const double aspect = std::isfinite(cam->mAspect) && cam->mAspect > 0.0f ? cam->mAspect : 4.0 / 3.0;
    // Assimp's glTF reader gives the vertical angle times the aspect instead.
    const double fovy = options_.sourceIsGltf
                            ? horizontal / aspect * 180.0 / kPi
                            : 2.0 * std::atan(std::tan(horizontal / 2.0) / aspect) * 180.0 / kPi;
    w_.camera(static_cast<float>(fovy), kFovVertical, 1);
    ++cameraCount_;
    // The player's planes run from 1 to 300000. Differences beyond 1e-3 at the near plane or 1 at
    // the far plane are only reported.
    if (std::fabs(cam->mClipPlaneNear - 1.0f) > 1e-3f || std::fabs(cam->mClipPlaneFar - 300000.0f) > 1.0f)
        report_.warn("camera " + inQuotes(info.name) + ": clipping planes " +
                     fmt("%g to %g", cam->mClipPlaneNear, cam->mClipPlaneFar) +
                     " not carried (the player uses 1 to 300000)");

    // A target node of the source ("NAME.Target") becomes the camera's target.
    auto target = nodeByLowerName_.find(lowered(std::string(info.node->mName.C_Str()) + ".target"));
    if (target != nodeByLowerName_.end()) {
        NodeInfo& t = nodes_[static_cast<size_t>(target->second)];
        const bool parentReady = t.parent < 0 || nodes_[static_cast<size_t>(t.parent)].written;
        if (!t.written && parentReady && t.node->mNumMeshes == 0) {
            t.written = true;
            w_.object(kTypeCameraTarget, t.name,
                      t.parent >= 0 ? nodes_[static_cast<size_t>(t.parent)].name : "");
            writeTransform(t.local, "camera target " + inQuotes(t.name));
            return;
        }
    }
    // Otherwise the direction the source gives is pinned by a target below
    // the camera, unless it is the camera's own forward axis already.
    aiVector3D look = cam->mLookAt;
    if (!finite(look) || look.SquareLength() == 0.0f) look = aiVector3D(0, 0, -1);
    look.Normalize();
    // With y up, the source's usual look (0, 0, -1) maps to (0, 1, 0), so no target is needed. A
    // look of (1, 0, 0) instead puts a target child at (10, 0, 0) at scale 1.
    aiVector3D forward = applyDirection(axes_, look);
    forward.Normalize();
    if (std::fabs(forward.y - 1.0f) < 1e-4f) return;
    const float distance =
        10.0f * (std::isfinite(options_.scale) && options_.scale > 0 ? options_.scale : 1.0f);
    w_.object(kTypeCameraTarget, names_.make(info.name + ".target", "target"), info.name);
    w_.position(Vec3(forward.x * distance, forward.y * distance, forward.z * distance));
}

// Point, spot and directional lights become point lights. Any other type becomes an empty group
// and is not counted. The light's own position, and for directional lights a distance back along
// its direction, is folded into the node transform.
void Converter::writeLight(int index) {
    NodeInfo& info = nodes_[static_cast<size_t>(index)];
    const aiLight* light = info.light;
    const std::string parentName =
        info.parent >= 0 ? nodes_[static_cast<size_t>(info.parent)].name : std::string();
    const char* kind = "";
    switch (light->mType) {
    case aiLightSource_POINT:
        break;
    case aiLightSource_SPOT:
        kind = "spot";
        break;
    case aiLightSource_DIRECTIONAL:
        kind = "directional";
        break;
    default:
        report_.warn("light " + inQuotes(info.name) +
                     ": ambient and area lights are not supported; written as an empty node");
        w_.object(kTypeGroup, info.name, parentName);
        writeTransform(info.local, "light " + inQuotes(info.name));
        return;
    }
    w_.object(kTypeLight, info.name, parentName);
    if (firstObject_) w_.keptFloat(options_.fps);
    firstObject_ = false;
    Matrix4d local = info.local;
    // A non-finite position becomes the node's own origin.
    aiVector3D offset = finite(light->mPosition) ? light->mPosition : aiVector3D(0, 0, 0);
    if (light->mType == aiLightSource_DIRECTIONAL) {
        // A far point light stands in for light from a direction.
        aiVector3D dir = finite(light->mDirection) ? light->mDirection : aiVector3D(0, 0, -1);
        if (dir.SquareLength() == 0.0f) dir = aiVector3D(0, 0, -1);
        dir.Normalize();
        // The offset is in source units, and toTarget later multiplies it by the scale. Moving
        // 1000/scale back therefore always places the light 1000 written units away.
        const float far = 1000.0f / static_cast<float>(options_.scale > 0 ? options_.scale : 1.0f);
        offset -= dir * far;
    }
    if (offset.SquareLength() > 0.0f) {
        Matrix4d t;
        Matrix4d::Translation(aiVector3t<double>(offset.x, offset.y, offset.z), t);
        // Post-multiplying places the offset in the node's own frame, so the light moves and turns
        // with its node.
        local = local * t;
    }
    if (*kind) report_.warn("light " + inQuotes(info.name) + ": " + kind + " light written as a point light");
    writeTransform(local, "light " + inQuotes(info.name));
    // Negative channels become 0 and non-finite ones 1. A colour brighter than 1 is divided by its
    // peak to keep its hue, so (2, 1, 0.5) becomes (1, 0.5, 0.25).
    aiColor3D c = light->mColorDiffuse;
    float r = std::isfinite(c.r) ? std::max(c.r, 0.0f) : 1.0f,
          g = std::isfinite(c.g) ? std::max(c.g, 0.0f) : 1.0f,
          b = std::isfinite(c.b) ? std::max(c.b, 0.0f) : 1.0f;
    const float peak = std::max(r, std::max(g, b));
    if (peak > 1.0f) {
        report_.warn("light " + inQuotes(info.name) + ": intensity " + fmt("%g", peak) +
                     " scaled to a colour of at most 1");
        r /= peak;
        g /= peak;
        b /= peak;
    }
    w_.light(Vec3(r, g, b), 1);
    ++lightCount_;
}

// The light is centred on the bounds of all written vertices, with radius half the diagonal, at
// least 1e-3. It sits at +1.5r x, -3r y and +2.5r z: right, toward the viewer and above in z-up.
// With no bounds, centre 0 and radius 100 give (150, -300, 250).
void Converter::addDefaultLight() {
    Vec3 centre(0, 0, 0);
    float radius = 100.0f;
    if (boundsMin_.x <= boundsMax_.x) {
        centre = vecScale(vecAdd(boundsMin_, boundsMax_), 0.5f);
        radius = std::max(vecLength(vecSub(boundsMax_, centre)), 1e-3f);
    }
    w_.object(kTypeLight, names_.make("importLight", "light"));
    w_.position(vecAdd(centre, Vec3(radius * 1.5f, -radius * 3.0f, radius * 2.5f)));
    w_.light(Vec3(1.0f, 1.0f, 1.0f), 1);
    ++lightCount_;
    report_.note("the source has no lights: added the point light \"importLight\"");
}

// Runs after all meshes, so materialNames_ holds exactly the materials written meshes used. Their
// mMaterials entries were checked non-null when named.
void Converter::writeMaterials() {
    int textured = 0;
    std::vector<std::string> approximated;
    for (unsigned i = 0; i < scene_.mNumMaterials; ++i) {
        if (materialNames_[i].empty()) continue;
        const aiMaterial* m = scene_.mMaterials[i];
        TvfMaterialDesc d;
        d.name = materialNames_[i];
        aiColor4D diffuse(0.8f, 0.8f, 0.8f, 1.0f), ambient(0, 0, 0, 1), specular(0, 0, 0, 1),
            emissive(0, 0, 0, 1);
        // Base colour wins over diffuse, and without either the colour stays at 0.8 grey.
        const bool hasBase = m->Get(AI_MATKEY_BASE_COLOR, diffuse) == AI_SUCCESS;
        if (!hasBase) m->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
        const bool hasAmbient = m->Get(AI_MATKEY_COLOR_AMBIENT, ambient) == AI_SUCCESS;
        m->Get(AI_MATKEY_COLOR_SPECULAR, specular);
        m->Get(AI_MATKEY_COLOR_EMISSIVE, emissive);
        // Clamps to [0, 1] and turns non-numbers into 0.
        auto clean = [](float v) { return std::isfinite(v) ? std::min(std::max(v, 0.0f), 1.0f) : 0.0f; };
        d.diffuse = Vec3(clean(diffuse.r), clean(diffuse.g), clean(diffuse.b));
        // A black or missing ambient becomes 30% of diffuse, so diffuse (1, 0.5, 0) gives ambient
        // (0.3, 0.15, 0).
        d.ambient = hasAmbient && (ambient.r > 0 || ambient.g > 0 || ambient.b > 0)
                        ? Vec3(clean(ambient.r), clean(ambient.g), clean(ambient.b))
                        : vecScale(d.diffuse, 0.3f);
        d.specular = Vec3(clean(specular.r), clean(specular.g), clean(specular.b));
        d.selfIllumination = std::max(clean(emissive.r), std::max(clean(emissive.g), clean(emissive.b)));
        float opacity = 1.0f;
        if (m->Get(AI_MATKEY_OPACITY, opacity) != AI_SUCCESS) opacity = 1.0f;
        // Base-colour alpha only lowers the opacity, so opacity 0.8 and alpha 0.5 give 0.5.
        if (hasBase && std::isfinite(diffuse.a) && diffuse.a < 1.0f) opacity = std::min(opacity, diffuse.a);
        opacity = std::isfinite(opacity) ? std::min(std::max(opacity, 0.0f), 1.0f) : 1.0f;
        int twoSided = 0;
        if (m->Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS && twoSided) d.flags = 1;
        float metallic = 0.0f;
        // The presence of a metallic factor alone marks the material as approximated. Its value is
        // unused.
        if (m->Get(AI_MATKEY_METALLIC_FACTOR, metallic) == AI_SUCCESS) approximated.push_back(d.name);
        aiString path;
        bool hasTexture = m->GetTexture(aiTextureType_BASE_COLOR, 0, &path) == AI_SUCCESS ||
                          m->GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS;
        if (hasTexture && path.length > 0) {
            // Textured faces are drawn white: the colour factor goes into the picture.
            d.texture = textures_.convert(path.C_Str(), d.diffuse, opacity);
            if (!d.texture.empty()) {
                d.diffuse = Vec3(1, 1, 1);
                ++textured;
            }
        }
        // An untextured transparent material gets a plain texture carrying the alpha. This is
        // reported only when that texture was made.
        if (d.texture.empty() && opacity < 1.0f) {
            d.texture = textures_.solid(d.name, d.diffuse, opacity);
            if (!d.texture.empty())
                report_.note("material " + inQuotes(d.name) +
                             ": transparency written as a plain texture with alpha");
        }
        w_.material(d);
    }
    if (!approximated.empty()) {
        std::string list;
        // The warning lists at most eight names, then "...", but counts them all.
        for (size_t i = 0; i < approximated.size() && i < 8; ++i)
            list += (i ? ", " : "") + inQuotes(approximated[i]);
        if (approximated.size() > 8) list += ", ...";
        report_.warn(std::to_string(approximated.size()) +
                     " physically based materials approximated by their base colour (" + list + ")");
    }
    report_.note("materials: " +
                 std::to_string(std::count_if(materialNames_.begin(), materialNames_.end(),
                                              [](const std::string& s) { return !s.empty(); })) +
                 " (" + std::to_string(textured) +
                 " textured), texture files written: " + std::to_string(textures_.written()));
}

// Clips are laid end to end, one frame (1/fps) apart. All clips together get min(kMaxSamples,
// kMaxKeys / (channels + 1)) frames. The +1 in channelTotal keeps the division away from zero.
// Example: 3 channels give min(200000, 5e6), so 200000 frames, about 6667 s at 30 fps. Once the
// budget is spent, later clips get duration 0.
void Converter::writeAnimation() {
    if (scene_.mNumAnimations == 0 || !scene_.mAnimations) return;
    const double fps = std::isfinite(options_.fps) && options_.fps > 0.0f ? options_.fps : 30.0;
    std::vector<Clip> clips;
    double start = 0.0;
    double channelTotal = 1.0;
    for (unsigned i = 0; i < scene_.mNumAnimations; ++i)
        if (scene_.mAnimations[i]) channelTotal += scene_.mAnimations[i]->mNumChannels;
    // Frames left for all clips together.
    double frameBudget = std::min(static_cast<double>(kMaxSamples), kMaxKeys / channelTotal);
    for (unsigned i = 0; i < scene_.mNumAnimations; ++i) {
        const aiAnimation* a = scene_.mAnimations[i];
        if (!a) continue;
        double tps =
            std::isfinite(a->mTicksPerSecond) && a->mTicksPerSecond > 0.0 ? a->mTicksPerSecond : 25.0;
        double duration = std::isfinite(a->mDuration) && a->mDuration > 0.0 ? a->mDuration / tps : 0.0;
        if (duration * fps > frameBudget) {
            duration = std::max(frameBudget, 0.0) / fps;
            report_.warn("animation " + inQuotes(a->mName.C_Str()) + " is too long to sample; cut to " +
                         fmt("%g seconds", duration));
        }
        frameBudget -= duration * fps + 1.0;
        clips.push_back({a, tps, duration, start});
        const long first = std::lround(start * fps), last = std::lround((start + duration) * fps);
        report_.note("animation " + inQuotes(a->mName.C_Str()) + ": frames " + std::to_string(first) +
                     " to " + std::to_string(last) + fmt(" (%g s)", duration));
        // Example at 30 fps: two 2-second clips occupy frames 0–60 and 61–121, with the second
        // starting at about 2.033 s.
        start += duration + 1.0 / fps;
        if (a->mNumMeshChannels > 0)
            report_.warn("animation " + inQuotes(a->mName.C_Str()) +
                         ": vertex animation is not supported; left out");
    }

    // Node channels, sampled at the frame rate over every clip.
    std::map<int, std::vector<const aiNodeAnim*>> channelsOf; // node -> channel per clip (or null)
    for (size_t c = 0; c < clips.size(); ++c) {
        const aiAnimation* a = clips[c].animation;
        for (unsigned k = 0; a->mChannels && k < a->mNumChannels; ++k) {
            const aiNodeAnim* ch = a->mChannels[k];
            if (!ch) continue;
            auto it = nodeByName_.find(ch->mNodeName.C_Str());
            if (it == nodeByName_.end() || nodes_[static_cast<size_t>(it->second)].name.empty()) {
                report_.warn("animation " + inQuotes(a->mName.C_Str()) + " moves " +
                             inQuotes(ch->mNodeName.C_Str()) + ", which was not written; left out");
                continue;
            }
            auto& list = channelsOf[it->second];
            list.resize(clips.size(), nullptr);
            list[c] = ch;
        }
    }
    int animatedNodes = 0;
    // The node's rest decomposition fills any missing position, rotation or scale. It also fills
    // every clip that has no channel for this node, so each animated node has keys across the
    // whole timeline.
    for (auto& [index, list] : channelsOf) {
        const NodeInfo& info = nodes_[static_cast<size_t>(index)];
        aiVector3t<double> restScaleD, restPosD;
        aiQuaterniont<double> restRotD;
        info.local.Decompose(restScaleD, restRotD, restPosD);
        const aiVector3D restScale(static_cast<float>(restScaleD.x), static_cast<float>(restScaleD.y),
                                   static_cast<float>(restScaleD.z));
        const aiVector3D restPos(static_cast<float>(restPosD.x), static_cast<float>(restPosD.y),
                                 static_cast<float>(restPosD.z));
        const aiQuaternion restRot(static_cast<float>(restRotD.w), static_cast<float>(restRotD.x),
                                   static_cast<float>(restRotD.y), static_cast<float>(restRotD.z));
        std::vector<TvfVec3Key> positions, rotations;
        bool scaleMoves = false, invalid = false;
        Vec3 previous;
        bool havePrevious = false;
        for (size_t c = 0; c < clips.size(); ++c) {
            const aiNodeAnim* ch = c < list.size() ? list[c] : nullptr;
            const long frames = std::max(1L, std::lround(clips[c].duration * fps));
            // Each clip gets frames+1 samples from 0 to its duration. Example: 1 s at 30 fps gives
            // 31 keys. A clip of duration 0 still gets two.
            for (long f = 0; f <= frames; ++f) {
                // lround can round up, so the last sample is clamped. 0.52 s at 30 fps makes 16
                // frames, and frame 16 (0.533 s) samples 0.52 s.
                const double seconds = std::min(static_cast<double>(f) / fps, clips[c].duration);
                const double ticks = seconds * clips[c].ticksPerSecond;
                aiVector3D pos = restPos, scl = restScale;
                aiQuaternion rot = restRot;
                if (ch && ch->mPositionKeys && ch->mNumPositionKeys > 0)
                    pos = sampleVector(ch->mPositionKeys, ch->mNumPositionKeys, ticks);
                if (ch && ch->mRotationKeys && ch->mNumRotationKeys > 0)
                    rot = sampleRotation(ch->mRotationKeys, ch->mNumRotationKeys, ticks);
                if (ch && ch->mScalingKeys && ch->mNumScalingKeys > 0) {
                    scl = sampleVector(ch->mScalingKeys, ch->mNumScalingKeys, ticks);
                    if ((scl - restScale).Length() > 1e-4f * std::max(1.0f, restScale.Length()))
                        scaleMoves = true;
                }
                // The sampled scale still shapes the composed matrix, but decompose's scale is
                // never written, only position and rotation.
                aiMatrix4x4 composed(scl, rot, pos);
                Matrix4d local = toDouble(composed);
                if (!isFinite(local)) {
                    invalid = true;
                    local = info.local;
                }
                // The scale stays as the node's own: playback applies no scale keys.
                const TransformParts p = decompose(toTarget(local));
                const float t = static_cast<float>(clips[c].start + seconds);
                // Each rotation goes through unwrapEuler with the previous key's result, a chain
                // that runs across clip boundaries too.
                Vec3 r = havePrevious ? unwrapEuler(p.rotation, previous) : p.rotation;
                previous = r;
                havePrevious = true;
                positions.push_back({t, p.position});
                rotations.push_back({t, r});
            }
        }
        if (invalid)
            report_.warn("animation of " + inQuotes(info.name) +
                         ": keys that are not numbers replaced by the rest pose");
        if (scaleMoves)
            report_.warn("animation of " + inQuotes(info.name) +
                         ": scale keys left out (playback does not apply them)");
        // Both tracks are written for every animated node, even when the source keys only one of
        // them.
        w_.vec3Keys(info.name, kChannelPosition, positions);
        w_.vec3Keys(info.name, kChannelRotation, rotations);
        ++animatedNodes;
    }

    // Morph weights, at their own key times, in percent.
    int weightTracks = 0;
    // Each source morph key becomes one key per written target of every mesh object on the named
    // node. Its time is clamped into the clip and moved by the clip's start. The weight is in
    // percent, so 0.25 becomes 25. A target absent from a key gets 0, and for a target listed
    // twice the last entry wins.
    for (size_t c = 0; c < clips.size(); ++c) {
        const aiAnimation* a = clips[c].animation;
        for (unsigned k = 0; a->mMorphMeshChannels && k < a->mNumMorphMeshChannels; ++k) {
            const aiMeshMorphAnim* ch = a->mMorphMeshChannels[k];
            if (!ch || !ch->mKeys || ch->mNumKeys == 0) continue;
            auto it = nodeByName_.find(ch->mName.C_Str());
            if (it == nodeByName_.end()) {
                report_.warn("morph animation for " + inQuotes(ch->mName.C_Str()) +
                             " names no node; left out");
                continue;
            }
            const NodeInfo& info = nodes_[static_cast<size_t>(it->second)];
            for (size_t m = 0; m < info.meshObjects.size(); ++m) {
                const int channels = info.morphCounts[m];
                for (int target = 0; target < channels; ++target) {
                    std::vector<TvfFloatKey> keys;
                    for (unsigned key = 0; key < ch->mNumKeys; ++key) {
                        const aiMeshMorphKey& mk = ch->mKeys[key];
                        double seconds = mk.mTime / clips[c].ticksPerSecond;
                        if (!std::isfinite(seconds)) continue;
                        seconds = std::min(std::max(seconds, 0.0), clips[c].duration);
                        double weight = 0.0;
                        for (unsigned v = 0; mk.mValues && mk.mWeights && v < mk.mNumValuesAndWeights; ++v)
                            if (mk.mValues[v] == static_cast<unsigned>(target) &&
                                std::isfinite(mk.mWeights[v]))
                                weight = mk.mWeights[v];
                        keys.push_back({static_cast<float>(clips[c].start + seconds),
                                        static_cast<float>(weight * 100.0)});
                    }
                    if (keys.empty()) continue;
                    w_.morphKeys(info.meshObjects[m], target, keys);
                    ++weightTracks;
                }
            }
        }
    }
    report_.note("animation: " + std::to_string(animatedNodes) + " nodes keyed at " + fmt("%g", fps) +
                 " frames per second, " + std::to_string(weightTracks) + " morph weight tracks");
}

// Returns -1 with report.error set when there is no root, and 0 otherwise. Every node is named
// before any is written, because writeNode and writeCamera read parent and target names. Materials
// come after the meshes that choose them, and animation comes last because it needs node names and
// morph counts.
int Converter::run() {
    if (!scene_.mRootNode) {
        report_.error = "the scene has no nodes";
        return -1;
    }
    chooseAxes();
    materialNames_.assign(scene_.mNumMaterials, std::string());
    collectNodes(scene_.mRootNode, -1, 0);
    markReferences();

    // A root Assimp or an exporter made up to hold the tree is left out: it
    // has no transform, no meshes, is not named by bones, cameras, lights or
    // animation, and has a made-up name.
    bool skipRoot = nodes_.size() > 1 && nodes_[0].node->mNumMeshes == 0 && !nodes_[0].isBone &&
                    !nodes_[0].camera && !nodes_[0].light &&
                    maxDifference(nodes_[0].local, Matrix4d()) < 1e-9 &&
                    isMadeUpRootName(nodes_[0].node->mName.C_Str());
    for (unsigned i = 0; skipRoot && i < scene_.mNumAnimations; ++i)
        for (unsigned k = 0; scene_.mAnimations[i] && scene_.mAnimations[i]->mChannels &&
                             k < scene_.mAnimations[i]->mNumChannels;
             ++k)
            if (scene_.mAnimations[i]->mChannels[k] &&
                std::string(scene_.mAnimations[i]->mChannels[k]->mNodeName.C_Str()) ==
                    nodes_[0].node->mName.C_Str())
                skipRoot = false;
    // Children of a dropped root move to the top level. The root itself gets no name, and lookups
    // treat that as not written.
    for (size_t i = 0; i < nodes_.size(); ++i) {
        if (skipRoot && nodes_[i].parent == 0) nodes_[i].parent = -1;
        if (skipRoot && i == 0) continue;
        nodes_[i].name = names_.make(nodes_[i].node->mName.C_Str(), "node");
    }
    if (skipRoot) nodes_[0].written = true;

    for (size_t i = 0; i < nodes_.size(); ++i)
        writeNode(static_cast<int>(i));
    if (meshCount_ == 0) report_.warn("the scene has no meshes");
    if (lightCount_ == 0 && options_.addLightWhenNone) addDefaultLight();
    writeMaterials();
    writeAnimation();

    // Counts every table entry except a dropped root, including camera targets and lights.
    const size_t written = nodes_.size() - (skipRoot ? 1 : 0);
    report_.summary.insert(report_.summary.begin(),
                           "objects: " + std::to_string(written) + " nodes, " + std::to_string(meshCount_) +
                               " meshes (" + std::to_string(triangleCount_) + " triangles), " +
                               std::to_string(skinCount_) + " skins, " + std::to_string(morphCount_) +
                               " morph channels, " + std::to_string(cameraCount_) + " cameras, " +
                               std::to_string(lightCount_) + " lights");
    return 0;
}

// Removes points and lines while meshes are split by primitive type, and drops FBX pivot helper
// nodes.
void configure(Assimp::Importer& importer) {
    // Pivot helper nodes of FBX files would clutter the tree.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
}

} // namespace

// Splits polygons into triangles, merges identical vertices, splits meshes by primitive type and
// validates the structure. ReadFile returns null when any of these fails.
unsigned importPostProcessing() {
    return aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
           aiProcess_ValidateDataStructure;
}

// Returns the converter's result: 0 on success, -1 when the scene has no root.
int convertScene(const aiScene& scene, const std::string& sourceFolder, const ImportOptions& options,
                 TvfWriter* out, ImportReport* report) {
    Converter converter(scene, sourceFolder, options, out, report);
    return converter.run();
}

// Returns 1 with Assimp's message, or a fallback, when reading fails, and otherwise convertScene's
// result. An incomplete scene is only reported. The extension test ignores case, so "Model.GLB"
// counts as glTF. The file's folder, or "." for a bare name, is passed to TextureTranscoder.
int importSceneFile(const std::string& path, const ImportOptions& options, TvfWriter* out,
                    ImportReport* report) {
    Assimp::Importer importer;
    configure(importer);
    const aiScene* scene = importer.ReadFile(path, importPostProcessing());
    if (!scene) {
        report->error = importer.GetErrorString();
        if (report->error.empty()) report->error = "not a scene file Assimp reads";
        return 1;
    }
    if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) report->warn("the file holds no complete scene");
    std::filesystem::path p(path);
    ImportOptions opts = options;
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    opts.sourceIsGltf = ext == ".gltf" || ext == ".glb";
    return convertScene(*scene, p.has_parent_path() ? p.parent_path().string() : std::string("."), opts, out,
                        report);
}

// The hint is compared lowered and without a dot, so "GLB" marks glTF while ".glb" does not. "."
// is passed as the source folder.
int importSceneFromMemory(const void* data, size_t size, const char* hint, const ImportOptions& options,
                          TvfWriter* out, ImportReport* report) {
    Assimp::Importer importer;
    configure(importer);
    const aiScene* scene = importer.ReadFileFromMemory(data, size, importPostProcessing(), hint ? hint : "");
    if (!scene) {
        report->error = importer.GetErrorString();
        if (report->error.empty()) report->error = "not a scene Assimp reads";
        return 1;
    }
    ImportOptions opts = options;
    const std::string h = lowered(hint ? hint : "");
    opts.sourceIsGltf = h == "gltf" || h == "glb";
    return convertScene(*scene, ".", opts, out, report);
}
