// The decoders that give each TVF block its effect on the scene.
#include <cstring>
#include <new>
#include <vector>

#include "base/TextHelpers.h"
#include "scene/MaterialLibrary.h"
#include "scene/CameraObj.h"
#include "scene/GeomObj.h"
#include "scene/LightObj.h"
#include "scene/MaterialObj.h"
#include "scene/TerrainObj.h"
#include "scene/WorldTransforms.h"
#include "tvf/TvfReader.h"

namespace {

GeomObj* asMesh(SceneObject* o) {
    // Returns null for a null object and for any object that is not a mesh, so callers need a
    // single test.
    return o && o->typeCode() == kTypeGeom ? static_cast<GeomObj*>(o) : nullptr;
}

// True when n elements of elementSize bytes can still be in the file.
bool fits(long long n, long long elementSize, long long left) {
    // Dividing instead of multiplying means n * elementSize is never formed and cannot overflow.
    // For example, n=1000 with 20-byte elements and 19999 bytes left gives 999 < 1000, so the
    // block is refused. A negative n is always refused; n=0 always fits. elementSize must be
    // positive.
    return n >= 0 && (n == 0 || n <= left / elementSize);
}

} // namespace

// Each object block creates a new object under fileRoot_ and makes it currentObject_, which the
// property blocks after it modify. An unknown id is skipped and leaves the current object
// unchanged. A material block changes nothing here, while morph and skin blocks attach to the
// current object.
void TvfReader::decodeObjectBlock(uint32_t id, int32_t length) {
    SceneObject* created = nullptr;
    switch (id) {
    case kTypeGroup:
    case kTypeDummy:
        created = new (std::nothrow) SceneObject;
        // Groups and dummies are plain SceneObjects that record the block id as their kind.
        if (created) created->kind = static_cast<int>(id);
        break;
    case kTypeGeom:
        created = new (std::nothrow) GeomObj;
        break;
    case kTypeCamera:
        created = new (std::nothrow) CameraObj;
        break;
    case kTypeCameraTarget: {
        auto* target = new (std::nothrow) CameraTargetObj;
        // The target is linked only when the object just before it is a camera. It is added to the
        // scene either way.
        if (target && currentObject_ && currentObject_->typeCode() == kTypeCamera)
            static_cast<CameraObj*>(currentObject_)->target = target;
        created = target;
        break;
    }
    case kTypeLight:
        created = new (std::nothrow) LightObj;
        break;
    case kTypeLightTarget:
        created = new (std::nothrow) LightTargetObj;
        break;
    case kTypeTerrain:
        created = new (std::nothrow) TerrainObj;
        break;
    case kTypeMaterial:
        // The material blocks that follow name their material themselves.
        return;
    case kTypeMorph:
        if (currentObject_)
            decodeMorph();
        else
            skip(length);
        return;
    case kTypeSkin:
        if (currentObject_)
            decodeSkin();
        else
            skip(length);
        return;
    default:
        skip(length);
        return;
    }
    // A failed allocation sets currentObject_ to null. The following property blocks then find no
    // current object and are skipped until the next object block.
    currentObject_ = created;
    // When the object cannot be added it is deleted and forgotten, so its properties are skipped
    // too.
    if (created && fileRoot_->addChild(created) != 0) {
        delete created;
        currentObject_ = nullptr;
    }
    noteName(currentObject_);
}

// The block holds a counted name, the point count and the moved count. Then come moved-count
// records of 20 bytes each: a 4-byte vertex index, three floats of target position and a 4-byte
// extra value.
void TvfReader::decodeMorph() {
    char name[kNameSize] = "";
    int32_t pointCount = 0, movedCount = 0;
    if (readCountedString(name, sizeof name) != 0 || readInt(&pointCount) != 0 || readInt(&movedCount) != 0) {
        skipRestOfBlock();
        return;
    }
    log("   MorphObject %s, nPts=%d,nmPts=%d\n", name, pointCount, movedCount);
    GeomObj* mesh = asMesh(currentObject_);
    MorphChannel* channel = nullptr;
    // A moved count larger than the file could hold is refused before anything is allocated.
    if (mesh && fits(movedCount, 20, bytesLeft()))
        channel = mesh->addMorphChannel(name, pointCount, movedCount);
    if (!channel) {
        log("ERROR: Couldn't add morph channel\n");
        skipRestOfBlock();
        return;
    }
    mesh->extrasChanged = 1;
    // If the channel holds fewer moved points than requested, the records are still read but
    // discarded, so the stream stays aligned with the block.
    const bool stored = channel->movedCount() == movedCount;
    unsigned char buf[20 * 256];
    int done = 0;
    while (done < movedCount) {
        // Records pass through a 256-record stack buffer; 600 moved points are read as 256, 256
        // and 88.
        const int chunk = movedCount - done < 256 ? movedCount - done : 256;
        if (readBytes(buf, static_cast<size_t>(chunk) * 20) != 0) return;
        if (stored) {
            for (int k = 0; k < chunk; ++k) {
                const unsigned char* e = buf + k * 20;
                // memcpy moves the raw bytes into the typed arrays without alignment concerns,
                // keeping the file's byte order as it is.
                std::memcpy(&channel->vertexIndex[done + k], e, 4);
                std::memcpy(&channel->target[done + k], e + 4, 12);
                std::memcpy(&channel->extra[done + k], e + 16, 4);
            }
        }
        done += chunk;
    }
}

// The block holds the bone count, the vertex count, the bone names as counted strings, and then,
// for each vertex, a weight count followed by that many 8-byte (bone index, float weight) pairs.
void TvfReader::decodeSkin() {
    GeomObj* mesh = asMesh(currentObject_);
    if (!mesh) {
        skip(blockLength_);
        return;
    }
    int32_t boneCount = 0, vertexCount = 0;
    if (readInt(&boneCount) != 0 || readInt(&vertexCount) != 0) return;
    // Every bone name takes at least its 4-byte count, every vertex its weight count.
    if (!fits(boneCount, 4, bytesLeft()) || !fits(vertexCount, 4, bytesLeft() - 4LL * boneCount)) {
        skipRestOfBlock();
        return;
    }
    Skin& skin = mesh->skin;
    mesh->extrasChanged = 1;
    if (skin.reset(boneCount, vertexCount) != 0) {
        skipRestOfBlock();
        return;
    }
    for (int b = 0; b < boneCount; ++b) {
        SkinBone& bone = skin.bones[b];
        // Bones are linked to objects by name only in postLoad, once the whole file is known.
        bone.object = nullptr;
        if (readCountedString(bone.name, sizeof bone.name) != 0) {
            skipRestOfBlock();
            return;
        }
    }
    for (int v = 0; v < vertexCount; ++v) {
        int32_t weightCount = 0;
        if (readInt(&weightCount) != 0) return;
        if (!fits(weightCount, 8, bytesLeft()) || skin.setWeightCount(v, weightCount) != 0) {
            skipRestOfBlock();
            return;
        }
        SkinVertex& sv = skin.vertices[v];
        int kept = 0;
        for (int k = 0; k < weightCount; ++k) {
            int32_t bone = 0;
            float weight = 0.0f;
            if (readInt(&bone) != 0 || readFloat(&weight) != 0) {
                // On a short read the vertex keeps only the weights already stored, so its count
                // never covers unfilled slots.
                sv.weightCount = kept;
                return;
            }
            // A bone outside the bone table is dropped here, so no later pass can use it.
            if (bone < 0 || bone >= boneCount) continue;
            sv.weights[kept].bone = bone;
            sv.weights[kept].weight = weight;
            ++kept;
        }
        // kept can be less than the allocated weightCount when bones were dropped.
        sv.weightCount = kept;
    }
}

void TvfReader::decodePropertyBlock(uint32_t id, int32_t length) {
    // The property flag is cleared from the id. Each decoder claims a property by returning true,
    // and then it has either read or skipped the block. The first decoder to claim wins, and
    // unclaimed properties are skipped.
    const uint32_t prop = id & ~kTvfProperty;
    if (decodeNodeProperty(prop) || decodeMeshProperty(prop) || decodeTerrainProperty(prop) ||
        decodeMaterialProperty(prop) || decodeCameraProperty(prop) || decodeLightProperty(prop))
        return;
    skip(length);
}

bool TvfReader::decodeNodeProperty(uint32_t prop) {
    switch (prop) {
    // The kept float and key lists do not depend on the current object, since key lists find their
    // target by name.
    case kPropKeptFloat:
        readFloat(&keptFloat_);
        return true;
    case kPropKeyList:
        decodeKeyList();
        return true;
    case kPropName:
    case kPropParent:
    case kPropFlags:
    case kPropPosition:
    case kPropRotation:
    case kPropScale:
    case kPropOffsetPosition:
    case kPropOffsetRotation:
    case kPropOffsetScale:
    case kPropWireColour:
        break;
    default:
        return false;
    }
    // The remaining node properties apply to currentObject_ and are skipped whole when there is
    // none.
    SceneObject* o = currentObject_;
    if (!o) {
        skip(blockLength_);
        return true;
    }
    float v[3];
    int32_t i = 0;
    char text[kNameSize];
    switch (prop) {
    case kPropName:
        readText(text, 64, blockLength_);
        log("   Name: %s\n", text);
        o->setName(text);
        // The name table is updated after a rename, so later parent and key-list lookups find the
        // new name.
        noteName(o);
        break;
    case kPropParent: {
        readText(text, 64, blockLength_);
        log("   Parent: %s\n", text);
        SceneObject* p = findByName(text);
        // A parent that is the object itself or lies below it would close a
        // cycle; the object then stays where it is.
        if (p && !isInSubtree(o, p)) p->addChild(o);
        break;
    }
    case kPropFlags:
        // If any bit of the mask is set, the object is hidden both now and as authored. A value
        // without those bits leaves visibility unchanged.
        if (readInt(&i) == 0 && (i & 0x40000001) != 0) {
            o->visible = 0;
            o->authoredVisible = 0;
        }
        break;
    case kPropWireColour:
        if (readInt(&i) == 0) o->wireColour = i;
        break;
    default:
        // Only the six vector properties reach this branch, which is why the final else can mean
        // offset scale.
        if (readVec3(v) != 0) break;
        {
            const Vec3 value(v[0], v[1], v[2]);
            if (prop == kPropPosition)
                o->position = value;
            else if (prop == kPropRotation)
                o->rotation = value;
            else if (prop == kPropScale)
                o->scale = value;
            else if (prop == kPropOffsetPosition)
                o->offsetPosition = value;
            else if (prop == kPropOffsetRotation)
                o->offsetRotation = value;
            else
                o->offsetScale = value;
        }
        break;
    }
    return true;
}

// The block holds a counted name of the target object and five ints: value type, interpolation,
// key size, key count and channel count. Then come the channel ints and key-count keys of key-size
// bytes each.
void TvfReader::decodeKeyList() {
    char name[kNameSize] = "";
    int32_t valueType = 0, interpolation = 0, keySize = 0, keyCount = 0, channelCount = 0;
    if (readCountedString(name, sizeof name) != 0) {
        skipRestOfBlock();
        return;
    }
    if (readInt(&valueType) != 0 || readInt(&interpolation) != 0 || readInt(&keySize) != 0 ||
        readInt(&keyCount) != 0 || readInt(&channelCount) != 0)
        return;
    if (!fits(channelCount, 4, bytesLeft())) {
        skipRestOfBlock();
        return;
    }
    // A non-positive channel count yields an empty vector, and its data pointer is passed along
    // with the count.
    std::vector<int32_t> channels(static_cast<size_t>(channelCount > 0 ? channelCount : 0));
    if (channelCount > 0 && readBytes(channels.data(), 4 * static_cast<size_t>(channelCount)) != 0) return;
    log("   KeyList %s  KeyValType=%d,keyInterpType=%d,keySize=%d,numKeys=%d,numChannels=%d\n", name,
        valueType, interpolation, keySize, keyCount, channelCount);
    SceneObject* o = findByName(name);
    if (!o) {
        skipRestOfBlock();
        return;
    }
    KeyList* list = o->keyList(channelCount, channels.data(), valueType, interpolation);
    if (!list) {
        log("ERROR: ?? 001 ??\n");
        skipRestOfBlock();
        return;
    }
    // Key counts and sizes the file could not hold are refused before the list allocates.
    if (keyCount > 0 && (keySize < 0 || !fits(keyCount, keySize > 0 ? keySize : 1, bytesLeft()))) {
        skipRestOfBlock();
        return;
    }
    // prepare runs before the early return, so a list with no key data still receives its
    // interpolation and key count.
    list->prepare(interpolation, keyCount);
    if (keyCount <= 0 || keySize <= 0) return;
    unsigned char small[64];
    std::vector<unsigned char> large;
    unsigned char* key = small;
    // Keys of up to 64 bytes use the stack buffer. Larger ones get one heap buffer sized once, and
    // each key is read whole before setKey copies it.
    if (keySize > static_cast<int>(sizeof small)) {
        large.resize(static_cast<size_t>(keySize));
        key = large.data();
    }
    for (int k = 0; k < keyCount; ++k) {
        if (readBytes(key, static_cast<size_t>(keySize)) != 0) return;
        list->setKey(k, key, keySize);
    }
}

bool TvfReader::decodeMeshProperty(uint32_t prop) {
    // The range must hold the material id followed by the six array ids in the order of the
    // elementSize table, because the table is indexed from kPropVertices.
    if (prop < kPropMeshMaterial || prop > kPropFaceInts) return false;
    GeomObj* mesh = asMesh(currentObject_);
    if (!mesh) {
        skip(blockLength_);
        return true;
    }
    if (prop == kPropMeshMaterial) {
        char text[kNameSize];
        readText(text, 64, blockLength_);
        // The material is looked up by name in the library, relative to the scene root.
        mesh->setMaterial(materialLibrary_->materialFor(sceneRoot_, text));
        return true;
    }
    int32_t count = 0;
    if (readInt(&count) != 0) return true;
    static const long long elementSize[] = {12, 8, 12, 12, 12, 8}; // 303 .. 308
    const long long size = elementSize[prop - kPropVertices];
    if (!fits(count, size, bytesLeft())) {
        skipRestOfBlock();
        return true;
    }
    Mesh& m = mesh->display;
    // Any array block marks the geometry as changed, so the next finalise recomputes normals and
    // copies. Adjacency is invalidated before the arrays change.
    mesh->geometryChanged = 1;
    m.invalidateAdjacency();
    int r = 0;
    switch (prop) {
    case kPropVertices:
        // A failed resize leaves the read undone; the skip below consumes the elements.
        if ((r = m.vertices.resize(count)) == 0 && count > 0)
            readBytes(m.vertices.data(), 12 * static_cast<size_t>(count));
        break;
    case kPropUvs:
        if ((r = m.uvs.resize(count)) == 0 && count > 0)
            readBytes(m.uvs.data(), 8 * static_cast<size_t>(count));
        break;
    case kPropFaces:
        if ((r = m.faces.resize(count)) == 0 && count > 0)
            readBytes(m.faces.data(), 12 * static_cast<size_t>(count));
        break;
    case kPropTextureFaces:
        if ((r = m.textureFaces.resize(count)) == 0 && count > 0)
            readBytes(m.textureFaces.data(), 12 * static_cast<size_t>(count));
        break;
    case kPropFaceNormals:
        // The face-normal count sets the number of face records. Normals are read 512 at a time
        // through a 6 KB stack buffer.
        if ((r = m.faceRecords.resize(count)) == 0) {
            float buf[3 * 512];
            int done = 0;
            while (done < count) {
                const int chunk = count - done < 512 ? count - done : 512;
                if (readBytes(buf, 12 * static_cast<size_t>(chunk)) != 0) break;
                for (int k = 0; k < chunk; ++k)
                    m.faceRecords[done + k].faceNormal = Vec3(buf[3 * k], buf[3 * k + 1], buf[3 * k + 2]);
                done += chunk;
            }
        }
        break;
    case kPropFaceInts:
        // Face ints fill existing face records, so they are accepted only after a face-normal
        // block of the same count; any other count skips the block.
        if (count != m.faceRecordCount()) {
            skipRestOfBlock();
            break;
        }
        {
            int32_t buf[2 * 512];
            int done = 0;
            while (done < count) {
                const int chunk = count - done < 512 ? count - done : 512;
                if (readBytes(buf, 8 * static_cast<size_t>(chunk)) != 0) break;
                for (int k = 0; k < chunk; ++k) {
                    m.faceRecords[done + k].extra[0] = buf[2 * k];
                    m.faceRecords[done + k].extra[1] = buf[2 * k + 1];
                }
                done += chunk;
            }
        }
        break;
    default:
        break;
    }
    // An array that could not be had is left empty and its elements skipped.
    if (r != 0) skipRestOfBlock();
    return true;
}

bool TvfReader::decodeTerrainProperty(uint32_t prop) {
    if (prop < kPropTerrainSetting || prop > kPropTerrainValues) return false;
    // A terrain block on any other object is skipped whole.
    if (!currentObject_ || currentObject_->typeCode() != kTypeTerrain) {
        skip(blockLength_);
        return true;
    }
    auto* terrain = static_cast<TerrainObj*>(currentObject_);
    int32_t n = 0;
    if (prop == kPropTerrainSetting) {
        if (readInt(&n) == 0) terrain->setting = n;
        return true;
    }
    int32_t rowCount = 0;
    if (readInt(&rowCount) != 0) return true;
    // Each row takes at least its 4-byte point count, which bounds the row count.
    if (!fits(rowCount, 4, bytesLeft())) {
        skipRestOfBlock();
        return true;
    }
    if (prop == kPropTerrainRows) {
        terrain->setRowCount(rowCount);
        for (int r = 0; r < rowCount; ++r) {
            if (readInt(&n) != 0) return true;
            // Each point takes 12 bytes, which bounds the row's point count before
            // setRowPointCount.
            if (!fits(n, 12, bytesLeft())) {
                skipRestOfBlock();
                return true;
            }
            terrain->setRowPointCount(r, n);
            for (int i = 0; i < n; ++i) {
                float v[3];
                if (readVec3(v) != 0) return true;
                terrain->setPoint(r, i, Vec3(v[0], v[1], v[2]));
            }
        }
        return true;
    }
    // Value blocks have the same row shape as point blocks but carry one int per point.
    for (int r = 0; r < rowCount; ++r) {
        if (readInt(&n) != 0) return true;
        if (!fits(n, 4, bytesLeft())) {
            skipRestOfBlock();
            return true;
        }
        for (int i = 0; i < n; ++i) {
            int32_t value = 0;
            if (readInt(&value) != 0) return true;
            terrain->setPointValue(r, i, value);
        }
    }
    return true;
}

bool TvfReader::decodeMaterialProperty(uint32_t prop) {
    if (prop < kPropMaterialName || prop > kPropSelfIllumination) return false;
    char text[kNameSize];
    if (prop == kPropMaterialName) {
        readText(text, 64, blockLength_);
        // A material name selects which material the following property blocks change. An unknown
        // name yields null, and those blocks are then skipped.
        currentMaterial_ = materialLibrary_->findMaterial(sceneRoot_, text);
        return true;
    }
    MaterialObj* m = currentMaterial_;
    if (!m) {
        skip(blockLength_);
        return true;
    }
    float v[3];
    int32_t i = 0;
    float f = 0.0f;
    switch (prop) {
    case kPropAmbient:
    case kPropDiffuse:
    case kPropSpecular:
        if (readVec3(v) == 0) {
            float* target = prop == kPropAmbient   ? m->ambient
                            : prop == kPropDiffuse ? m->diffuse
                                                   : m->specular;
            target[0] = v[0];
            target[1] = v[1];
            target[2] = v[2];
            // Colours are kept as four floats with alpha forced to 1.
            target[3] = 1.0f;
        }
        break;
    case kPropTexture:
        readText(text, 64, blockLength_);
        copyText(m->textureName, sizeof m->textureName, text);
        // The hook receives the material, the texture name and an empty second string, so the
        // owner can load the texture when the name arrives.
        if (textureHook_) textureHook_(textureHookContext_, m, text, "");
        break;
    case kPropTextureOffset:
        if (readVec3(v) == 0) m->textureOffset = Vec3(v[0], v[1], v[2]);
        break;
    case kPropSecondOffset:
        if (readVec3(v) == 0) m->secondOffset = Vec3(v[0], v[1], v[2]);
        break;
    case kPropTextureTiling:
        if (readVec3(v) == 0) m->textureTiling = Vec3(v[0], v[1], v[2]);
        break;
    case kPropMaterialFlags:
        if (readInt(&i) == 0) m->flags = i;
        break;
    case kPropSelfIllumination:
        if (readFloat(&f) == 0) m->selfIllumination = f;
        break;
    default:
        break;
    }
    return true;
}

bool TvfReader::decodeCameraProperty(uint32_t prop) {
    // Only these three ids belong to cameras; other properties fall through to the next decoder.
    if (prop != kPropCameraFlag && prop != kPropCameraFov && prop != kPropCameraFovType) return false;
    if (!currentObject_ || currentObject_->typeCode() != kTypeCamera) {
        skip(blockLength_);
        return true;
    }
    auto* cam = static_cast<CameraObj*>(currentObject_);
    int32_t i = 0;
    float f = 0.0f;
    if (prop == kPropCameraFov) {
        if (readFloat(&f) == 0) cam->fov = f;
    } else if (readInt(&i) == 0) {
        if (prop == kPropCameraFlag)
            cam->cameraFlag = i;
        else
            cam->fovType = i;
    }
    return true;
}

bool TvfReader::decodeLightProperty(uint32_t prop) {
    if (prop != kPropLightColour && prop != kPropLightOn) return false;
    if (!currentObject_ || currentObject_->typeCode() != kTypeLight) {
        skip(blockLength_);
        return true;
    }
    auto* light = static_cast<LightObj*>(currentObject_);
    if (prop == kPropLightColour) {
        float v[3];
        if (readVec3(v) == 0) light->colour = Vec3(v[0], v[1], v[2]);
    } else {
        int32_t i = 0;
        // Only the low bit of the value switches the light.
        if (readInt(&i) == 0) light->on = i & 1;
    }
    return true;
}

void TvfReader::finalise(SceneObject* object) {
    GeomObj* mesh = asMesh(object);
    // Finalising is repeated before every later block (each morph channel is
    // a block of its own); work whose inputs did not change since the last
    // time would come out the same, so it is not done again.
    if (!mesh || (!mesh->geometryChanged && !mesh->extrasChanged)) return;
    // The geometry flag is captured before both flags are cleared.
    const bool geometry = mesh->geometryChanged != 0;
    mesh->geometryChanged = 0;
    mesh->extrasChanged = 0;
    Mesh& m = mesh->display;
    // Normals are computed only when both vertices and face records exist.
    if (geometry && m.vertexCount() > 0 && m.faceRecordCount() > 0) m.computeNormals();
    const bool morphed = mesh->morphChannelCount() > 0;
    if ((morphed || mesh->isSkinned()) && (geometry || !mesh->copiesMade)) {
        // Deformation reads only the rest shape's positions; its faces,
        // texture coordinates and records would be the display mesh's again.
        mesh->rest.vertices.copyFrom(m.vertices);
        mesh->preSkin.copyFrom(m);
        mesh->copiesMade = 1;
    }
    // A morph channel is a block of its own: each finalise after one makes
    // the new channel's deltas, and new geometry makes them all again.
    if (geometry) mesh->deltasMade = 0;
    if (morphed) {
        // Passing deltasMade makes only the channels added since the last call compute their
        // deltas. After a geometry change the count was reset to 0, so every channel is computed
        // again.
        mesh->computeDeltas(mesh->deltasMade);
        mesh->deltasMade = mesh->morphChannelCount();
    }
}

// Runs once the whole file has been read. Transforms and the bind pose are stored first, the
// arrays are then cut back to valid indices, and only after that are skins bound.
void TvfReader::postLoad(SceneObject* fileRoot) {
    // Bones are looked up below the file root being finished; the name table
    // is the file root's.
    fileRoot_ = fileRoot;
    // The matrix passes need no GL context here, so they run with or without a renderer.
    storeBindPose(fileRoot);
    // World transforms and inverse orientation are computed in this order after the bind pose is
    // stored.
    updateWorldTransforms(fileRoot);
    updateInverseOrientation(fileRoot);
    forEachObject(fileRoot, [this](SceneObject* o) {
        GeomObj* mesh = asMesh(o);
        if (!mesh) return;
        // Indices outside their tables are dropped once the whole file is
        // known (blocks of a mesh may come in any order), so no later pass
        // reads or writes outside an array.
        const int vertexCount = mesh->display.vertexCount();
        mesh->display.dropInvalidFaces();
        mesh->rest.dropInvalidFaces();
        mesh->preSkin.dropInvalidFaces();
        mesh->skin.dropInvalid(vertexCount);
        for (int c = 0; c < mesh->morphChannelCount(); ++c)
            mesh->morphChannel(c)->dropInvalidPoints(vertexCount);
        // Unskinned meshes need nothing more.
        if (!mesh->isSkinned()) return;
        for (int b = 0; b < mesh->skin.boneCount(); ++b)
            mesh->skin.bones[b].object = findByName(mesh->skin.bones[b].name);
        // The one place where a loaded skin is bound to its skeleton.
        bindSkin(mesh);
    });
}
