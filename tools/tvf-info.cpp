// tvf-info: reads a TVF scene as the loader does and prints its tree, its
// materials, the texture files that could not be loaded and, on request, the
// reader's log. For scene builders and tests. Textures are loaded through the
// texture library as the program loads them, only without uploading them.
//
//   tvf-info [--log] [--json] FILE.tvf
//
// Exit status: 0 loaded, 1 file not found, 2 not a valid TVF file, 64 usage.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/CommandLine.h"
#include "base/FileNames.h"
#include "base/TextHelpers.h"
#include "media/TextureLibrary.h"
#include "scene/CameraObj.h"
#include "scene/GeomObj.h"
#include "scene/LightObj.h"
#include "scene/SceneSet.h"
#include "scene/TerrainObj.h"
#include "tvf/TvfReader.h"

using nlohmann::json;

namespace {

// The shortest decimal form that reads back as the same 32-bit float.
json num(float f) {
    // A whole number of up to seven digits is its own shortest form; most
    // values of a scene (0, 1, 90) take this way.
    if (std::fabs(f) < 1.0e7f && f == std::trunc(f)) return static_cast<double>(f);
    // Otherwise try 6 to 9 significant digits and keep the first text that reads back as the same
    // float; 9 digits always round-trip a float, so the loop ends with usable text. For 0.1f,
    // "%.6g" gives "0.1", which strtof turns back into 0.1f.
    char buf[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    // Parsing the text as a double, rather than widening f, gives a value that prints short:
    // widened, 0.1f would print as 0.10000000149011612.
    return std::strtod(buf, nullptr);
}

json vec(const Vec3& v) {
    return json::array({num(v.x), num(v.y), num(v.z)});
}

// c must hold at least four floats, written in order.
json rgba(const float c[4]) {
    return json::array({num(c[0]), num(c[1]), num(c[2]), num(c[3])});
}

// A null pointer, such as a missing parent or camera target, becomes JSON null rather than a name.
json nameOrNull(const SceneObject* o) {
    return o ? json(o->name) : json(nullptr);
}

// Builds one object's record: the fields every object has, then one extra section chosen by its
// type code. The printers read these keys back by name, so renaming a key here means renaming it
// in printTextObject as well.
json describeObject(SceneObject* o, int depth, bool isRoot) {
    json j;
    j["name"] = o->name;
    j["type"] = o->typeCode();
    // The root is given a null parent whatever its parent pointer holds, so the tree in the output
    // starts at the loaded root.
    j["parent"] = isRoot ? json(nullptr) : nameOrNull(o->parent);
    j["depth"] = depth;
    j["visible"] = o->visible;
    j["position"] = vec(o->position);
    j["rotation"] = vec(o->rotation);
    j["scale"] = vec(o->scale);
    j["offsetPosition"] = vec(o->offsetPosition);
    j["offsetRotation"] = vec(o->offsetRotation);
    j["offsetScale"] = vec(o->offsetScale);
    j["wireColour"] = o->wireColour;
    j["keys"] = {{"position", o->positionKeys.count()},
                 {"rotation", o->rotationKeys.count()},
                 {"scale", o->scaleKeys.count()}};
    // Each static_cast relies on the type code matching the object's class; a code not listed gets
    // no extra section.
    switch (o->typeCode()) {
    case kTypeGeom: {
        auto* g = static_cast<GeomObj*>(o);
        const Mesh& m = g->display;
        json mesh = {{"vertices", m.vertexCount()},
                     {"uvs", m.uvCount()},
                     {"faces", m.faceCount()},
                     {"textureFaces", m.textureFaceCount()},
                     {"faceRecords", m.faceRecordCount()}};
        mesh["material"] = g->material ? json(g->material->name) : json(nullptr);
        json morphs = json::array();
        for (int c = 0; c < g->morphChannelCount(); ++c) {
            const MorphChannel* ch = g->morphChannel(c);
            morphs.push_back(
                {{"name", ch->name}, {"moved", ch->movedCount()}, {"weightKeys", ch->weightKeys.count()}});
        }
        mesh["morphs"] = morphs;
        // A skin is reported when it has bones or skin vertices, otherwise as null, which the text
        // printer tests with is_null.
        if (g->skin.boneCount() > 0 || g->skin.vertexCount() > 0) {
            json names = json::array();
            int resolved = 0;
            for (int b = 0; b < g->skin.boneCount(); ++b) {
                names.push_back(g->skin.bones[b].name);
                // resolved counts bones whose object pointer is set, so a skin of 3 bones with one
                // lacking an object shows 3 bones, 2 resolved.
                if (g->skin.bones[b].object) ++resolved;
            }
            mesh["skin"] = {{"bones", g->skin.boneCount()},
                            {"boneNames", names},
                            {"resolved", resolved},
                            {"vertices", g->skin.vertexCount()}};
        } else {
            mesh["skin"] = nullptr;
        }
        j["mesh"] = mesh;
        break;
    }
    case kTypeCamera: {
        auto* c = static_cast<CameraObj*>(o);
        j["camera"] = {{"fov", num(c->fov)}, {"fovType", c->fovType}, {"target", nameOrNull(c->target)}};
        break;
    }
    case kTypeLight: {
        auto* l = static_cast<LightObj*>(o);
        j["light"] = {{"on", l->on}, {"colour", vec(l->colour)}};
        break;
    }
    case kTypeTerrain: {
        auto* t = static_cast<TerrainObj*>(o);
        j["terrain"] = {{"rows", t->rowCount()}, {"points", t->totalPoints()}};
        break;
    }
    default:
        break;
    }
    return j;
}

// An empty texture name becomes null rather than an empty string.
json describeMaterial(const MaterialObj* m) {
    return {{"name", m->name},
            {"ambient", rgba(m->ambient)},
            {"diffuse", rgba(m->diffuse)},
            {"specular", rgba(m->specular)},
            {"selfIllumination", num(m->selfIllumination)},
            {"flags", m->flags},
            {"hasTexture", m->hasTexture},
            {"texture", m->textureName[0] ? json(m->textureName) : json(nullptr)},
            {"textureOffset", vec(m->textureOffset)},
            {"textureTiling", vec(m->textureTiling)}};
}

// The material texture hook of the program, without a renderer: the texture
// library loads the picture, and a file that gives no picture is noted with
// what was wrong with it.
struct TextureProblems {
    json list = json::array();
};

// Installed with setTextureHook before the read, so the reader calls it with context pointing at
// the TextureProblems passed there. A load that leaves hasTexture false is recorded; the file is
// then opened only to tell one that is absent ("missing") from one that exists but gave no picture
// ("unreadable").
void loadMaterialTexture(void* context, MaterialObj* material, const char* fileName, const char* options) {
    auto* problems = static_cast<TextureProblems*>(context);
    material->loadTexture(fileName, options);
    if (material->hasTexture) return;
    // The reader runs in the scene's folder, so the name resolves as it did for the load.
    const std::string resolved = resolveFileName(fileName);
    std::FILE* f = std::fopen(resolved.c_str(), "rb");
    // Closed at once: only whether it opened matters, and f is used afterwards only as that
    // yes-or-no.
    if (f) std::fclose(f);
    problems->list.push_back(
        {{"material", material->name}, {"file", fileName}, {"problem", f ? "unreadable" : "missing"}});
}

// Depth-first, parents before children, with each object's depth below the
// root. Each object is described and handed on at once, so a scene of many
// objects never has all their descriptions in memory together.
template <typename Fn> void visitObjects(SceneObject* root, Fn&& fn) {
    // An explicit stack rather than recursion, so a deep tree does not deepen the call stack.
    // Children are pushed last first, so child 0 is popped next: for children A, B, C the order is
    // A with all of A's subtree, then B, then C. Null children are skipped.
    std::vector<std::pair<SceneObject*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [o, depth] = stack.back();
        stack.pop_back();
        fn(describeObject(o, depth, o == root));
        for (int i = o->childCount() - 1; i >= 0; --i)
            if (o->child(i)) stack.emplace_back(o->child(i), depth + 1);
    }
}

// Joins the dumped elements of a JSON array, so [1, 0.5, 0] prints as "(1, 0.5, 0)".
std::string formatVec(const json& v) {
    std::string s = "(";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) s += ", ";
        s += v[i].dump();
    }
    return s + ")";
}

void printTextObject(const json& o) {
    {
        // Two spaces per level plus two, so the root at depth 0 sits two spaces under "objects:"
        // and a grandchild six.
        const std::string indent(2 * (o["depth"].get<size_t>() + 1), ' ');
        std::printf("%s%s [type %d]%s\n", indent.c_str(), o["name"].get<std::string>().c_str(),
                    o["type"].get<int>(), o["visible"].get<int>() ? "" : " hidden");
        std::printf("%s  position %s rotation %s scale %s\n", indent.c_str(),
                    formatVec(o["position"]).c_str(), formatVec(o["rotation"]).c_str(),
                    formatVec(o["scale"]).c_str());
        std::printf("%s  offset position %s rotation %s scale %s\n", indent.c_str(),
                    formatVec(o["offsetPosition"]).c_str(), formatVec(o["offsetRotation"]).c_str(),
                    formatVec(o["offsetScale"]).c_str());
        std::printf("%s  wire colour %d, keys: position %d rotation %d scale %d\n", indent.c_str(),
                    o["wireColour"].get<int>(), o["keys"]["position"].get<int>(),
                    o["keys"]["rotation"].get<int>(), o["keys"]["scale"].get<int>());
        // Only an object whose type has a section carries that key, so each block below prints for
        // its own type only.
        if (o.contains("mesh")) {
            const json& m = o["mesh"];
            // The material is dumped as JSON, so it shows as a quoted name or as null.
            std::printf(
                "%s  mesh: %d vertices, %d uvs, %d faces, %d texture faces, %d face records, material %s\n",
                indent.c_str(), m["vertices"].get<int>(), m["uvs"].get<int>(), m["faces"].get<int>(),
                m["textureFaces"].get<int>(), m["faceRecords"].get<int>(), m["material"].dump().c_str());
            for (const json& c : m["morphs"])
                std::printf("%s  morph %s: %d moved, %d weight keys\n", indent.c_str(),
                            c["name"].get<std::string>().c_str(), c["moved"].get<int>(),
                            c["weightKeys"].get<int>());
            if (!m["skin"].is_null())
                std::printf("%s  skin: %d bones (%d resolved) %s, %d vertices\n", indent.c_str(),
                            m["skin"]["bones"].get<int>(), m["skin"]["resolved"].get<int>(),
                            m["skin"]["boneNames"].dump().c_str(), m["skin"]["vertices"].get<int>());
        }
        if (o.contains("camera"))
            std::printf("%s  camera: fov %s, fov type 0x%x, target %s\n", indent.c_str(),
                        o["camera"]["fov"].dump().c_str(), o["camera"]["fovType"].get<unsigned>(),
                        o["camera"]["target"].dump().c_str());
        if (o.contains("light"))
            std::printf("%s  light: %s, colour %s\n", indent.c_str(),
                        o["light"]["on"].get<int>() ? "on" : "off", formatVec(o["light"]["colour"]).c_str());
        if (o.contains("terrain"))
            std::printf("%s  terrain: %d rows, %ld points\n", indent.c_str(), o["terrain"]["rows"].get<int>(),
                        o["terrain"]["points"].get<long>());
    }
}

// Head and tail wrap the objects, which are printed one by one between them as visitObjects
// produces them.
void printTextHead(const json& doc) {
    std::printf("file: %s\nerror: %d\n", doc["file"].get<std::string>().c_str(), doc["error"].get<int>());
    std::printf("objects:\n");
}

void printTextTail(const json& doc) {
    std::printf("materials:\n");
    for (const json& m : doc["materials"]) {
        std::printf("  %s: ambient %s diffuse %s specular %s\n", m["name"].get<std::string>().c_str(),
                    formatVec(m["ambient"]).c_str(), formatVec(m["diffuse"]).c_str(),
                    formatVec(m["specular"]).c_str());
        std::printf("    self illumination %s, flags %d, texture %s, offset %s, tiling %s\n",
                    m["selfIllumination"].dump().c_str(), m["flags"].get<int>(),
                    m["hasTexture"].get<int>() ? "loaded" : "none", formatVec(m["textureOffset"]).c_str(),
                    formatVec(m["textureTiling"]).c_str());
    }
    // This section appears only when some texture failed.
    if (!doc["textureProblems"].empty()) {
        std::printf("textures not loaded:\n");
        for (const json& t : doc["textureProblems"])
            std::printf("  %s: %s (material %s)\n", t["file"].get<std::string>().c_str(),
                        t["problem"].get<std::string>().c_str(), t["material"].get<std::string>().c_str());
    }
    if (doc.contains("log")) {
        std::printf("log:\n");
        for (const json& line : doc["log"])
            std::printf("  %s\n", line.get<std::string>().c_str());
    }
}

const CommandLine kCommandLine{"tvf-info", "tvf-info [--log] [--json] FILE.tvf",
                               "Reads a TVF scene as the program's loader does and prints its objects and\n"
                               "materials (as JSON with --json) and, with --log, the reader's log.\n"
                               "Exit status: 0 loaded, 1 not found or unreadable, 2 not a valid .TVF file,\n"
                               "64 usage error."};

int run(int argc, char** argv) {
    int answered = kCommandLine.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    bool wantLog = false, wantJson = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        // Options may stand anywhere and there is no "--"; a lone "-" is taken as the path.
        if (std::strcmp(argv[i], "--log") == 0)
            wantLog = true;
        else if (std::strcmp(argv[i], "--json") == 0)
            wantJson = true;
        else if (argv[i][0] == '-' && argv[i][1])
            return kCommandLine.usageError((std::string("unknown option ") + argv[i]).c_str());
        else if (!path)
            path = argv[i];
        else
            return kCommandLine.usageError("only one scene file at a time");
    }
    if (!path) return kCommandLine.usageError("no scene file given");
    // The reader's answer still follows (with its error code); this says why in words.
    kCommandLine.checkReadableFile(path);

    // The loader reads from the file's own directory, by its file name.
    const std::string full(path);
    const char* file = filePart(path);
    // filePart points inside path, so the difference is the length of the folder part:
    // "scenes/car.tvf" gives "scenes/" and "car.tvf"; a bare "car.tvf" gives an empty folder,
    // replaced by ".".
    std::string directory = full.substr(0, static_cast<size_t>(file - path));
    if (directory.empty()) directory = ".";

    SceneSet scene;
    TextureLibrary library;
    TvfReader reader;
    std::vector<std::string> lines;
    // The collector is attached only with --log, so without it lines stays empty.
    if (wantLog) reader.setLogCollector(&lines);
    TextureProblems problems;
    reader.setTextureHook(loadMaterialTexture, &problems);
    // Materials land in library and the tree under scene.root; a null result means the read failed
    // and lastError gives the code.
    SceneObject* root = reader.readScene(&scene.root, directory.c_str(), file, &library, nullptr);

    // Everything but the objects, which are written one at a time in their place.
    json doc;
    doc["file"] = full;
    // 0 for a loaded scene, otherwise the reader's code, which the exit status below maps again.
    doc["error"] = root ? 0 : reader.lastError();
    doc["objects"] = json::array();
    doc["materials"] = json::array();
    for (int i = 0; i < library.materialCount(); ++i)
        doc["materials"].push_back(describeMaterial(library.material(i)));
    doc["textureProblems"] = problems.list;
    if (wantLog) {
        json log = json::array();
        for (std::string line : lines) {
            // A collected line may end with its newline; that one is dropped so each log entry
            // holds one line.
            if (!line.empty() && line.back() == '\n') line.pop_back();
            log.push_back(line);
        }
        doc["log"] = log;
    }
    // The log now lives in doc, so the collected copies are dropped before the objects are
    // printed.
    lines.clear();

    if (wantJson) {
        // File text may hold any bytes; keep the output valid UTF-8 either way.
        const std::string out = doc.dump(2, ' ', false, json::error_handler_t::replace);
        // nlohmann::json keeps object keys sorted and dumps an empty array as "[]", so at indent 2
        // the top-level member appears exactly as this text; a nested member would be indented
        // deeper and not match.
        const std::string slot = "\n  \"objects\": []";
        const size_t at = out.find(slot);
        // Without a tree, or if the slot is not found, the document is printed whole with its
        // empty objects array.
        if (at == std::string::npos || !root) {
            std::printf("%s\n", out.c_str());
        } else {
            // open is the index of "]" and open - 1 that of "[": everything before "[" is written,
            // "[" is replaced by "[\n", the objects follow, and printing resumes after "]".
            const size_t open = at + slot.size() - 1; // the "]" of the empty array
            std::fwrite(out.data(), 1, open - 1, stdout);
            std::fputs("[\n", stdout);
            bool first = true;
            // Each object is dumped on its own and shifted four spaces, the depth of an element of
            // a top-level array at indent 2, with a comma before every object but the first.
            visitObjects(root, [&](const json& o) {
                // Indented as the element of the document's array would be.
                std::string text = o.dump(2, ' ', false, json::error_handler_t::replace);
                std::string indented = first ? "    " : ",\n    ";
                first = false;
                for (char c : text) {
                    indented += c;
                    if (c == '\n') indented += "    ";
                }
                std::fwrite(indented.data(), 1, indented.size(), stdout);
            });
            // The array closes at the indent of its member, two spaces.
            std::fputs("\n  ]", stdout);
            std::printf("%s\n", out.c_str() + open + 1);
        }
    } else {
        printTextHead(doc);
        if (root) visitObjects(root, printTextObject);
        printTextTail(doc);
    }
    // The tree is freed only after both kinds of output have used it; its descriptions are already
    // written.
    if (root) clearTree(root);

    if (!root && reader.lastError() == -2)
        std::fprintf(stderr, "tvf-info: %s is not a valid .TVF file\n", path);
    // Only a lastError of -2 gives status 2 and the "not valid" message; any other failed read
    // gives 1.
    if (!root) return reader.lastError() == -2 ? 2 : 1;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Any std::exception thrown while reading or printing, such as a type error from a json get,
    // ends the tool with its message and status 1.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tvf-info: %s\n", e.what());
        return 1;
    }
}
