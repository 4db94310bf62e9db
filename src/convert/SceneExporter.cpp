/*
 * Writes a TVF scene out as glTF or GLB through Assimp. exportTvfScene reads the file with
 * TvfReader into a SceneSet, and Exporter::build then walks the object tree. buildNode makes one
 * aiNode per object and records its world matrix. buildMesh turns geometry into split-vertex
 * triangle meshes with morph targets and bones, while materialIndex and texturePng make the
 * materials and PNG copies of their textures. buildAnimation resamples the keys into one
 * animation. Cameras, lights and morph weights go into GltfExtras rather than the aiScene, and
 * they are added to the file after Assimp writes it.
 */
#include "convert/SceneExporter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <stb/stb_image_write.h>

#include "base/TextHelpers.h"
#include "convert/GltfExtras.h"
#include "convert/PlainMaterialLibrary.h"
#include "convert/TransformParts.h"
#include "image/JpegReader.h"
#include "image/TgaReader.h"
#include "scene/CameraObj.h"
#include "scene/GeomObj.h"
#include "scene/LightObj.h"
#include "scene/SceneSet.h"
#include "tvf/TvfReader.h"

namespace {

// The player's z-up frame to glTF's y-up frame: (x, y, z) -> (x, z, -y).
const Matrix4d kToGltf(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
// The inverse of kToGltf, mapping (x, y, z) to (x, -z, y). Conjugating a player-frame matrix as
// kToGltf * M * kFromGltf gives the same transform in glTF axes.
const Matrix4d kFromGltf(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);

// The object's rest transform relative to its parent, built from its stored position, rotation and
// scale, with no keys.
Matrix4d nodeMatrix(const SceneObject* o) {
    TransformParts p;
    p.position = o->position;
    p.rotation = o->rotation;
    p.scale = o->scale;
    return compose(p);
}

// The local transform at a given time. Position and rotation keys override the rest values, while
// scale always stays at rest because no scale keys are read.
Matrix4d nodeMatrixAt(const SceneObject* o, double time) {
    TransformParts p;
    p.position = o->position;
    p.rotation = o->rotation;
    p.scale = o->scale;
    if (o->positionKeys.hasKeys()) o->positionKeys.evaluate(time, &p.position);
    if (o->rotationKeys.hasKeys()) o->rotationKeys.evaluate(time, &p.rotation);
    return compose(p);
}

// The object's offset transform. buildMesh bakes it into the vertices, so it moves only this
// object's geometry and not its child nodes.
Matrix4d offsetMatrix(const SceneObject* o) {
    TransformParts p;
    p.position = o->offsetPosition;
    p.rotation = o->offsetRotation;
    p.scale = o->offsetScale;
    return compose(p);
}

// Transforms a point by the upper three rows, with no divide by the bottom row, and narrows the
// result to float.
aiVector3D apply(const Matrix4d& m, const Vec3& v) {
    return aiVector3D(static_cast<float>(m.a1 * v.x + m.a2 * v.y + m.a3 * v.z + m.a4),
                      static_cast<float>(m.b1 * v.x + m.b2 * v.y + m.b3 * v.z + m.b4),
                      static_cast<float>(m.c1 * v.x + m.c2 * v.y + m.c3 * v.z + m.c4));
}

// Transforms a direction by the 3x3 part only, without translation, and renormalizes it. A zero
// result is returned unnormalized to avoid dividing by zero.
aiVector3D applyDirection(const Matrix4d& m, const Vec3& v) {
    aiVector3D r(static_cast<float>(m.a1 * v.x + m.a2 * v.y + m.a3 * v.z),
                 static_cast<float>(m.b1 * v.x + m.b2 * v.y + m.b3 * v.z),
                 static_cast<float>(m.c1 * v.x + m.c2 * v.y + m.c3 * v.z));
    return r.SquareLength() > 0.0f ? r.Normalize() : r;
}

// Inverse() works in place, so a copy is inverted and the argument is left unchanged.
Matrix4d inverse(const Matrix4d& m) {
    Matrix4d r = m;
    r.Inverse();
    return r;
}

// Copies arrays into Assimp's own new[] arrays, which the aiScene deletes.
template <typename T> T* newArray(const std::vector<T>& v) {
    // An empty vector gives nullptr rather than a zero-length array.
    if (v.empty()) return nullptr;
    T* out = new T[v.size()];
    std::copy(v.begin(), v.end(), out);
    return out;
}

// glTF gives each vertex one texture coordinate, so a TVF vertex used with two different uv
// indices becomes two output vertices.
struct MeshParts {
    std::vector<int> vertexOf;                     // output vertex -> TVF vertex
    std::map<std::pair<int, int>, unsigned> index; // (vertex, uv) -> output vertex
};

// Builds one aiScene from one TVF tree. It holds raw Assimp objects in its vectors until build
// hands them to the scene. It caches materials by pointer and PNGs by source name, so each is made
// once.
class Exporter {
  public:
    Exporter(const ExportOptions& options, ImportReport* report, std::string outputFolder, std::string stem)
        : options_(options), report_(*report), outputFolder_(std::move(outputFolder)),
          stem_(std::move(stem)) {}
    aiScene* build(SceneObject* fileRoot);
    // Data written outside the aiScene. exportTvfScene passes it to addGltfExtras after Assimp has
    // written the file.
    GltfExtras extras;
    // The TVF file's own name without its extension: an imported scene's
    // textures carry it as their prefix.
    std::string inputStem;

  private:
    aiNode* buildNode(SceneObject* o, const Matrix4d& parentWorld);
    void buildMesh(GeomObj* g, aiNode* node);
    unsigned materialIndex(const MaterialObj* m);
    std::string texturePng(const MaterialObj* m);
    void buildAnimation(SceneObject* fileRoot);

    // Held by reference, so the caller's options and report must outlive the exporter.
    const ExportOptions& options_;
    ImportReport& report_;
    std::string outputFolder_;
    std::string stem_;
    std::vector<aiMesh*> meshes_;
    std::vector<aiMaterial*> materials_;
    // Keyed by pointer, including nullptr for the grey default material.
    std::map<const MaterialObj*, unsigned> materialIndex_;
    // Maps a source texture name to its PNG file name. An empty value records a failed conversion,
    // so a bad texture is warned about only once.
    std::map<std::string, std::string> pngOf_;
    std::map<const SceneObject*, Matrix4d> nodeWorld_; // TVF frame, without offsets
    std::vector<aiNodeAnim*> channels_;
    // In milliseconds: the latest sampled key time, used as the animation's duration.
    double endTime_ = 0.0;
};

// Reads the texture relative to the current folder, which exportTvfScene sets to the scene's
// folder, and decodes it as TGA or JPEG. It writes the result as a PNG into the output folder and
// returns the PNG's name relative to that folder, or an empty string on any failure.
std::string Exporter::texturePng(const MaterialObj* m) {
    const std::string source = m->textureName;
    auto found = pngOf_.find(source);
    if (found != pngOf_.end()) return found->second;
    // The cache entry is made before the work. std::map references stay valid through later
    // inserts, and every early return leaves the entry empty.
    std::string& result = pngOf_[source];
    std::string resolved = source;
    std::replace(resolved.begin(), resolved.end(), '\\', '/');
    std::vector<unsigned char> bytes;
    {
        std::ifstream in(resolved, std::ios::binary);
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (bytes.empty()) {
        report_.warn("texture \"" + source + "\" of material \"" + m->name + "\" cannot be read; left out");
        return result;
    }
    // TGA is tried first, and JPEG only when that fails.
    std::unique_ptr<Image> image(readTgaFromMemory(bytes.data(), bytes.size()));
    if (!image) image.reset(readJpegFromMemory(bytes.data(), bytes.size()));
    if (!image || !image->pixels) {
        report_.warn("texture \"" + source + "\" is neither a TGA nor a JPEG picture; left out");
        return result;
    }
    // PNG rows go top first; the Image keeps the bottom row first.
    const int stride = image->width * image->channels;
    // Rows are packed with no padding, so stride is width * channels bytes. For a 4x2 RGB image,
    // stride is 12 and output row 0 is the Image's row 1.
    std::vector<unsigned char> rows(static_cast<size_t>(stride) * image->height);
    for (int y = 0; y < image->height; ++y)
        std::memcpy(rows.data() + static_cast<size_t>(y) * stride,
                    image->pixels + static_cast<size_t>(image->height - 1 - y) * stride,
                    static_cast<size_t>(stride));
    // One prefix, the output's: a texture named after the scene it was
    // imported with ("duck-duckCM") loses that name first.
    std::string base = std::filesystem::path(resolved).stem().string();
    // Example: with input duck.tvf, output duck.glb and texture duck-duckCM.tga, the input stem
    // strips the base to duckCM. The output stem "duck" then does not match, because 'C' follows
    // it, so the file becomes duck-duckCM.png.
    auto startsWithPrefix = [&base](const std::string& prefix) {
        // The prefix must be non-empty and must be followed by '-' and at least one more
        // character. Letters compare without regard to case.
        if (prefix.empty() || base.size() <= prefix.size() + 1 || base[prefix.size()] != '-') return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(base[i])) !=
                std::tolower(static_cast<unsigned char>(prefix[i])))
                return false;
        return true;
    };
    // The input stem is tried first and then the output stem, and each strips at most once.
    for (const std::string& prefix : {inputStem, stem_})
        if (startsWithPrefix(prefix)) base = base.substr(prefix.size() + 1);
    std::string name = base + ".png";
    // With an empty output stem, the PNG keeps the bare name.
    if (!stem_.empty()) name = stem_ + "-" + name;
    const std::string path = (std::filesystem::path(outputFolder_) / name).string();
    // stbi_write_png returns 0 on failure, and the cached name then stays empty.
    if (!stbi_write_png(path.c_str(), image->width, image->height, image->channels, rows.data(), stride)) {
        report_.warn("cannot write texture " + path);
        return result;
    }
    result = name;
    return result;
}

// Makes one aiMaterial per distinct MaterialObj pointer and returns its index in materials_. A
// null material gets a grey material named default. The diffuse colour is written both as classic
// diffuse and as base colour, with alpha forced to 1.
unsigned Exporter::materialIndex(const MaterialObj* m) {
    auto found = materialIndex_.find(m);
    if (found != materialIndex_.end()) return found->second;
    auto* mat = new aiMaterial();
    aiString name(m ? m->name : "default");
    mat->AddProperty(&name, AI_MATKEY_NAME);
    aiColor4D diffuse(0.8f, 0.8f, 0.8f, 1.0f), ambient(0.2f, 0.2f, 0.2f, 1.0f), specular(0, 0, 0, 1);
    if (m) {
        diffuse = aiColor4D(m->diffuse[0], m->diffuse[1], m->diffuse[2], 1.0f);
        ambient = aiColor4D(m->ambient[0], m->ambient[1], m->ambient[2], 1.0f);
        specular = aiColor4D(m->specular[0], m->specular[1], m->specular[2], 1.0f);
    }
    mat->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    mat->AddProperty(&diffuse, 1, AI_MATKEY_BASE_COLOR);
    mat->AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
    mat->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    // The scalar self-illumination becomes a grey emissive colour, but only when it is positive.
    if (m && m->selfIllumination > 0.0f) {
        aiColor4D e(m->selfIllumination, m->selfIllumination, m->selfIllumination, 1.0f);
        mat->AddProperty(&e, 1, AI_MATKEY_COLOR_EMISSIVE);
    }
    // If either bit of this mask is set in the flags, the material is marked two-sided.
    if (m && (m->flags & 0x40000001)) {
        int two = 1;
        mat->AddProperty(&two, 1, AI_MATKEY_TWOSIDED);
    }
    // A texture whose PNG could not be made leaves the material untextured, though its colours
    // still apply.
    if (m && m->textureName[0]) {
        const std::string png = texturePng(m);
        if (!png.empty()) {
            aiString path(png);
            mat->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
            mat->AddProperty(&path, AI_MATKEY_TEXTURE(aiTextureType_BASE_COLOR, 0));
        }
    }
    // The index is the material's position in materials_, which build copies into the scene in the
    // same order.
    const unsigned index = static_cast<unsigned>(materials_.size());
    materials_.push_back(mat);
    materialIndex_[m] = index;
    return index;
}

// Converts the display mesh to triangles in the node's glTF frame. Vertices are moved by toLocal =
// kToGltf * offset. The node already carries kToGltf * local * kFromGltf, so a vertex ends at
// kToGltf * world * offset * v. A mesh with no vertices or faces adds no mesh to the node.
void Exporter::buildMesh(GeomObj* g, aiNode* node) {
    const Mesh& mesh = g->display;
    const int nv = mesh.vertexCount();
    const int nf = mesh.faceCount();
    if (nv == 0 || nf == 0) return;
    const Matrix4d toLocal = kToGltf * offsetMatrix(g);
    // Texture coordinates are used only when every face has a texture face, and normals only when
    // every face has a face record. Otherwise each normal is (0, 0, 1).
    const bool withUv = mesh.uvCount() > 0 && mesh.textureFaceCount() == nf;
    const bool withNormals = mesh.faceRecordCount() == nf;
    // Texture tiling and offset are baked into the coordinates.
    const MaterialObj* m = g->material;
    const Vec3 tiling = m ? m->textureTiling : Vec3(1, 1, 1);
    const Vec3 shift = m ? m->textureOffset : Vec3(0, 0, 0);

    MeshParts parts;
    std::vector<aiVector3D> positions, normals, uvs;
    // Lists every output copy of each TVF vertex, so morph targets and skin weights reach all of
    // them.
    std::vector<std::vector<unsigned>> outputsOf(static_cast<size_t>(nv));
    auto* out = new aiMesh();
    out->mName = aiString(g->name);
    out->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    std::vector<aiFace> faces;
    for (int f = 0; f < nf; ++f) {
        const int corners[3] = {mesh.faces[f].a, mesh.faces[f].b, mesh.faces[f].c};
        const int uvCorners[3] = {withUv ? mesh.textureFaces[f].a : -1, withUv ? mesh.textureFaces[f].b : -1,
                                  withUv ? mesh.textureFaces[f].c : -1};
        aiFace face;
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3];
        for (int k = 0; k < 3; ++k) {
            const int v = corners[k];
            // An out-of-range uv index counts as none, giving key (v, -1) and coordinate (0, 0).
            const int t = uvCorners[k] >= 0 && uvCorners[k] < mesh.uvCount() ? uvCorners[k] : -1;
            auto key = std::make_pair(v, t);
            auto it = parts.index.find(key);
            unsigned idx;
            if (it == parts.index.end()) {
                // Example: faces using vertex 5 with uv 3 and uv 7 make two output vertices, and
                // both are listed in outputsOf[5]. The normal comes from the first face corner
                // that creates the pair, and later faces reuse it.
                idx = static_cast<unsigned>(positions.size());
                parts.index[key] = idx;
                parts.vertexOf.push_back(v);
                outputsOf[static_cast<size_t>(v)].push_back(idx);
                positions.push_back(apply(toLocal, mesh.vertices[v]));
                normals.push_back(withNormals ? applyDirection(toLocal, mesh.faceRecords[f].vertexNormal[k])
                                              : aiVector3D(0, 0, 1));
                if (withUv) {
                    const MeshUv uv = t >= 0 ? mesh.uvs[t] : MeshUv{0.0f, 0.0f};
                    uvs.push_back(aiVector3D(shift.x + tiling.x * uv.u, shift.y + tiling.y * uv.v, 0.0f));
                }
            } else {
                idx = it->second;
            }
            face.mIndices[k] = idx;
        }
        faces.push_back(face);
    }
    // The arrays go onto the heap for the aiMesh, which frees them.
    out->mNumVertices = static_cast<unsigned>(positions.size());
    out->mVertices = newArray(positions);
    out->mNormals = newArray(normals);
    if (withUv) {
        out->mTextureCoords[0] = newArray(uvs);
        out->mNumUVComponents[0] = 2;
    }
    out->mNumFaces = static_cast<unsigned>(faces.size());
    out->mFaces = new aiFace[faces.size()];
    // The index arrays move into the mesh's faces. The vector's faces are then emptied, so their
    // destructors do not free what the mesh now holds.
    for (size_t i = 0; i < faces.size(); ++i) {
        out->mFaces[i].mNumIndices = 3;
        out->mFaces[i].mIndices = faces[i].mIndices;
        faces[i].mIndices = nullptr;
        faces[i].mNumIndices = 0;
    }
    out->mMaterialIndex = materialIndex(g->material);

    // Morph targets: every output vertex at its channel's target.
    std::vector<aiAnimMesh*> targets;
    // Each target starts as a full copy of the base positions. Only the channel's moved vertices
    // are overwritten, in every output copy, through the same toLocal. Indices outside the mesh
    // are skipped, and a weight of 50 becomes 0.5.
    for (int c = 0; c < g->morphChannelCount(); ++c) {
        const MorphChannel* ch = g->morphChannel(c);
        auto* am = new aiAnimMesh();
        am->mName = aiString(ch->name);
        am->mNumVertices = out->mNumVertices;
        am->mVertices = new aiVector3D[out->mNumVertices];
        std::copy(positions.begin(), positions.end(), am->mVertices);
        for (int j = 0; j < ch->movedCount(); ++j) {
            const int v = ch->vertexIndex[j];
            if (v < 0 || v >= nv) continue;
            for (unsigned idx : outputsOf[static_cast<size_t>(v)])
                am->mVertices[idx] = apply(toLocal, ch->target[j]);
        }
        am->mWeight = ch->weight / 100.0f;
        targets.push_back(am);
    }
    if (!targets.empty()) {
        out->mNumAnimMeshes = static_cast<unsigned>(targets.size());
        out->mAnimMeshes = newArray(targets);
        out->mMethod = aiMorphingMethod_MORPH_NORMALIZED;
    }

    // Skin: offsets from the bind pose the player stores at load.
    if (g->isSkinned()) {
        // buildNode stored this mesh's world before calling here. Each bone's offset,
        // inverse(boneBind) * meshBind, maps mesh-space vertices into the bone's space at the bind
        // pose, with both matrices taken in glTF axes and without object offsets. Every positive
        // weight is copied to all output copies of its vertex, and vertices past either the skin's
        // or the mesh's count are ignored.
        std::vector<aiBone*> bones;
        const Matrix4d meshBind = kToGltf * nodeWorld_[g] * kFromGltf;
        for (int b = 0; b < g->skin.boneCount(); ++b) {
            const SceneObject* boneObject = g->skin.bones[b].object;
            // A bone with no object is dropped with a warning, while the others keep their index b
            // when weights are matched.
            if (!boneObject) {
                report_.warn(std::string("mesh \"") + g->name + "\": bone \"" + g->skin.bones[b].name +
                             "\" names no object; its weights are left out");
                continue;
            }
            std::vector<aiVertexWeight> weights;
            for (int v = 0; v < g->skin.vertexCount() && v < nv; ++v) {
                const SkinVertex& sv = g->skin.vertices[v];
                for (int k = 0; k < sv.weightCount; ++k)
                    if (sv.weights[k].bone == b && sv.weights[k].weight > 0.0f)
                        for (unsigned idx : outputsOf[static_cast<size_t>(v)])
                            weights.push_back(aiVertexWeight(idx, sv.weights[k].weight));
            }
            auto* bone = new aiBone();
            bone->mName = aiString(boneObject->name);
            const Matrix4d boneBind = kToGltf * nodeWorld_[boneObject] * kFromGltf;
            bone->mOffsetMatrix = toFloat(inverse(boneBind) * meshBind);
            bone->mNumWeights = static_cast<unsigned>(weights.size());
            bone->mWeights = newArray(weights);
            bones.push_back(bone);
        }
        if (!bones.empty()) {
            out->mNumBones = static_cast<unsigned>(bones.size());
            out->mBones = newArray(bones);
        }
    }

    // The node holds exactly this one mesh, indexed by its place in meshes_.
    node->mNumMeshes = 1;
    node->mMeshes = new unsigned[1];
    node->mMeshes[0] = static_cast<unsigned>(meshes_.size());
    meshes_.push_back(out);
}

// Makes the node for o and, recursively, its children. It passes the world matrix down in the TVF
// frame and records it in nodeWorld_ before the mesh is built.
aiNode* Exporter::buildNode(SceneObject* o, const Matrix4d& parentWorld) {
    auto* node = new aiNode(o->name);
    Matrix4d local = nodeMatrix(o);
    const Matrix4d world = parentWorld * local;
    nodeWorld_[o] = world;
    if (o->typeCode() == kTypeCamera) {
        // glTF cameras look along their node's -z with +y up: the node is
        // turned to face the target.
        auto* cam = static_cast<CameraObj*>(o);
        // The eye and target come from the object's stored worldMatrix or its target object, not
        // from the world computed here.
        const Vec3 eye = transformPoint(o->worldMatrix, Vec3(0, 0, 0));
        const Vec3 target =
            cam->target ? cam->target->worldPosition : transformPoint(o->worldMatrix, cam->localLookAt);
        const aiVector3D e = apply(kToGltf, eye), t = apply(kToGltf, target);
        aiVector3D back = e - t;
        if (back.SquareLength() == 0.0f) back = aiVector3D(0, 0, 1);
        back.Normalize();
        aiVector3D up(0, 1, 0);
        aiVector3D side = up ^ back;
        // When looking straight up or down, up × back vanishes and the x axis is used instead.
        if (side.SquareLength() < 1e-12f) side = aiVector3D(1, 0, 0);
        side.Normalize();
        up = back ^ side;
        // The columns are side, up, back and the eye position. Multiplying by the inverse of the
        // parent's glTF world makes the matrix local to the parent.
        const Matrix4d camWorld(side.x, up.x, back.x, e.x, side.y, up.y, back.y, e.y, side.z, up.z, back.z,
                                e.z, 0, 0, 0, 1);
        const Matrix4d parentGltf = kToGltf * parentWorld * kFromGltf;
        node->mTransformation = toFloat(inverse(parentGltf) * camWorld);
        GltfCameraExtra c;
        c.node = o->name;
        // A horizontal angle is divided by the aspect as the player does.
        const double fovy = cam->fovType == kFovVertical ? cam->fov : cam->fov / c.aspect;
        c.yfov = fovy * 3.14159265358979323846 / 180.0;
        extras.cameras.push_back(c);
        if (o->positionKeys.hasKeys() || o->rotationKeys.hasKeys())
            report_.warn(std::string("camera \"") + o->name +
                         "\": its keys are written as they are, aimed by its node");
    } else {
        // Other nodes get their local transform conjugated into glTF axes.
        node->mTransformation = toFloat(kToGltf * local * kFromGltf);
    }
    if (o->typeCode() == kTypeLight) {
        // Lights carry only their colour into the extras and are written even when off.
        const auto* light = static_cast<LightObj*>(o);
        GltfLightExtra l;
        l.node = o->name;
        l.colour[0] = light->colour.x;
        l.colour[1] = light->colour.y;
        l.colour[2] = light->colour.z;
        if (!light->on) report_.warn(std::string("light \"") + o->name + "\" is off; written as on");
        extras.lights.push_back(l);
    }
    if (o->typeCode() == kTypeTerrain)
        report_.warn(std::string("terrain \"") + o->name + "\" is not carried; written as an empty node");
    if (o->typeCode() == kTypeGeom) buildMesh(static_cast<GeomObj*>(o), node);
    std::vector<aiNode*> children;
    // Null children are skipped. Each child's parent pointer is set, so the node tree links both
    // ways.
    for (int i = 0; i < o->childCount(); ++i) {
        SceneObject* c = o->child(i);
        if (!c) continue;
        aiNode* child = buildNode(c, world);
        child->mParent = node;
        children.push_back(child);
    }
    if (!children.empty()) {
        node->mNumChildren = static_cast<unsigned>(children.size());
        node->mChildren = newArray(children);
    }
    return node;
}

// Turns position and rotation keys into one resampled channel per keyed object, and morph weight
// keys into extras. Times are stored in milliseconds.
void Exporter::buildAnimation(SceneObject* fileRoot) {
    // A frame rate that is zero, negative, NaN or infinite falls back to 30.
    const double fps = options_.fps > 0.0f && std::isfinite(options_.fps) ? options_.fps : 30.0;
    forEachObject(fileRoot, [&](SceneObject* o) {
        if (o == fileRoot) return;
        // Node keys: the player interpolates Euler angles one by one, so the
        // keys are resampled at the frame rate and at every key's own time.
        if (o->positionKeys.hasKeys() || o->rotationKeys.hasKeys()) {
            std::set<float> times;
            float first = 1e30f, last = -1e30f;
            for (const Vec3KeyList* list : {&o->positionKeys, &o->rotationKeys}) {
                for (int k = 0; k < list->count(); ++k) {
                    const float t = list->keys()[k].time;
                    if (!std::isfinite(t)) continue;
                    times.insert(t);
                    first = std::min(first, t);
                    last = std::max(last, t);
                }
            }
            // Example: keys at 0.25 and 0.5 seconds at 20 fps add frames 5 to 9, giving times 0.25
            // to 0.45, and 0.5 itself comes from the key. The 1e6 bound caps the loop at a million
            // frames, and the set keeps all times sorted.
            if (first <= last) {
                for (long f = static_cast<long>(std::ceil(first * fps));
                     f / fps < last && f - first * fps < 1e6; ++f)
                    times.insert(static_cast<float>(f / fps));
            }
            auto* ch = new aiNodeAnim();
            ch->mNodeName = aiString(o->name);
            std::vector<aiVectorKey> pos, scl;
            std::vector<aiQuatKey> rot;
            aiQuaternion previous;
            bool havePrevious = false;
            for (float t : times) {
                Matrix4d m = kToGltf * nodeMatrixAt(o, t) * kFromGltf;
                aiVector3D s, p;
                aiQuaternion q;
                toFloat(m).Decompose(s, q, p);
                // The quaternion is negated when its dot product with the previous one is
                // negative, so interpolation takes the shorter way, since q and -q are the same
                // rotation. aiQuaternion takes w first.
                if (havePrevious &&
                    previous.x * q.x + previous.y * q.y + previous.z * q.z + previous.w * q.w < 0.0f)
                    q = aiQuaternion(-q.w, -q.x, -q.y, -q.z);
                previous = q;
                havePrevious = true;
                // Times are in seconds and are stored as milliseconds, to match the animation's
                // 1000 ticks per second.
                const double ms = static_cast<double>(t) * 1000.0;
                pos.push_back(aiVectorKey(ms, p));
                rot.push_back(aiQuatKey(ms, q));
                scl.push_back(aiVectorKey(ms, s));
                endTime_ = std::max(endTime_, ms);
            }
            ch->mNumPositionKeys = static_cast<unsigned>(pos.size());
            ch->mPositionKeys = newArray(pos);
            ch->mNumRotationKeys = static_cast<unsigned>(rot.size());
            ch->mRotationKeys = newArray(rot);
            ch->mNumScalingKeys = static_cast<unsigned>(scl.size());
            ch->mScalingKeys = newArray(scl);
            channels_.push_back(ch);
        }
        if (o->scaleKeys.hasKeys())
            report_.warn(std::string("\"") + o->name +
                         "\": scale keys left out (playback does not apply them)");
        if (o->typeCode() != kTypeGeom) return;
        auto* g = static_cast<GeomObj*>(o);
        // Morph times are the union of all channels' weight-key times. At each time, every
        // channel's weight, keyed or constant, is stored divided by 100, one row per time in
        // channel order. With no keys, only the target names go into the extras.
        std::set<float> times;
        for (int c = 0; c < g->morphChannelCount(); ++c) {
            const FloatKeyList& keys = g->morphChannel(c)->weightKeys;
            for (int k = 0; k < keys.count(); ++k)
                if (std::isfinite(keys.keys()[k].time)) times.insert(keys.keys()[k].time);
        }
        if (times.empty()) {
            if (g->morphChannelCount() > 0) {
                GltfMorphExtra names;
                names.node = o->name;
                for (int c = 0; c < g->morphChannelCount(); ++c)
                    names.targetNames.push_back(g->morphChannel(c)->name);
                extras.morphs.push_back(names);
            }
            return;
        }
        GltfMorphExtra morph;
        morph.node = o->name;
        for (int c = 0; c < g->morphChannelCount(); ++c)
            morph.targetNames.push_back(g->morphChannel(c)->name);
        for (float t : times) {
            morph.times.push_back(t);
            for (int c = 0; c < g->morphChannelCount(); ++c) {
                const MorphChannel* mc = g->morphChannel(c);
                float wv = mc->weight;
                if (mc->weightKeys.hasKeys()) mc->weightKeys.evaluate(t, &wv);
                morph.weights.push_back(wv / 100.0f);
            }
        }
        extras.morphs.push_back(morph);
    });
}

// Order matters: buildNode fills nodeWorld_, the meshes, the materials and the camera and light
// extras before buildAnimation runs. A default material is added when none exist, so the scene has
// at least one. The aiScene takes ownership of every array handed to it.
aiScene* Exporter::build(SceneObject* fileRoot) {
    auto* scene = new aiScene();
    scene->mRootNode = buildNode(fileRoot, Matrix4d());
    buildAnimation(fileRoot);
    if (materials_.empty()) materialIndex(nullptr);
    scene->mNumMeshes = static_cast<unsigned>(meshes_.size());
    scene->mMeshes = newArray(meshes_);
    scene->mNumMaterials = static_cast<unsigned>(materials_.size());
    scene->mMaterials = newArray(materials_);
    if (!channels_.empty()) {
        // One animation, named Take, holds every keyed node.
        auto* anim = new aiAnimation();
        anim->mName = aiString("Take");
        anim->mTicksPerSecond = 1000.0;
        anim->mDuration = endTime_;
        anim->mNumChannels = static_cast<unsigned>(channels_.size());
        anim->mChannels = newArray(channels_);
        scene->mNumAnimations = 1;
        scene->mAnimations = new aiAnimation*[1];
        scene->mAnimations[0] = anim;
    }
    report_.note("objects: " + std::to_string(meshes_.size()) + " meshes, " +
                 std::to_string(materials_.size()) + " materials, " + std::to_string(extras.cameras.size()) +
                 " cameras, " + std::to_string(extras.lights.size()) + " lights, " +
                 std::to_string(channels_.size()) + " keyed nodes, " + std::to_string(extras.morphs.size()) +
                 " meshes with morph targets");
    return scene;
}

} // namespace

// Returns 0 on success and 1 when the input cannot be read or parsed. It returns 2 when the
// output's extension is wrong or writing fails, with the reason in report->error. report must not
// be null, and the extension is matched without regard to case, so .GLB also works.
int exportTvfScene(const std::string& inputPath, const std::string& outputPath, const ExportOptions& options,
                   ImportReport* report) {
    std::filesystem::path in(inputPath), out(outputPath);
    std::string ext = out.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const char* format = ext == ".gltf" ? "gltf2" : ext == ".glb" ? "glb2" : nullptr;
    if (!format) {
        report->error = "the output must end in .gltf or .glb";
        return 2;
    }
    std::vector<unsigned char> bytes;
    {
        std::ifstream f(in, std::ios::binary);
        if (!f) {
            report->error = "cannot read " + inputPath;
            return 1;
        }
        bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    auto set = std::make_unique<SceneSet>();
    PlainMaterialLibrary library;
    TvfReader reader;
    // The plain library only records materials and loads no pictures, so textures are read later
    // by texturePng.
    SceneObject* fileRoot = reader.readSceneFromMemory(&set->root, in.filename().string().c_str(),
                                                       bytes.data(), bytes.size(), &library, nullptr);
    if (!fileRoot) {
        report->error = inputPath + " is not a TVF file";
        return 1;
    }
    set->addObject(fileRoot);
    // Texture names are relative to the scene's own folder.
    const std::filesystem::path outFolder = out.has_parent_path()
                                                ? std::filesystem::absolute(out.parent_path())
                                                : std::filesystem::current_path();
    // The output folder is made absolute before the working folder changes, so it still names the
    // same place. The working folder then moves to the input's folder for the build and is
    // restored before writing, with failures ignored through ec.
    const std::filesystem::path remembered = std::filesystem::current_path();
    std::error_code ec;
    if (in.has_parent_path()) std::filesystem::current_path(in.parent_path(), ec);
    Exporter exporter(options, report, outFolder.string(), out.stem().string());
    exporter.inputStem = in.stem().string();
    std::unique_ptr<aiScene> scene(exporter.build(fileRoot));
    std::filesystem::current_path(remembered, ec);

    Assimp::Exporter writer;
    // Assimp writes the file first, and addGltfExtras then adds the cameras, lights and morph data
    // to it.
    if (writer.Export(scene.get(), format, outputPath) != AI_SUCCESS) {
        report->error = std::string("cannot write ") + outputPath + ": " + writer.GetErrorString();
        return 2;
    }
    std::string why;
    if (addGltfExtras(outputPath, exporter.extras, &why) != 0) {
        report->error = why;
        return 2;
    }
    return 0;
}
