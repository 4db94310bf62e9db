/*
 * Loads a TVF scene from a file or from a memory block by reading a flat run of tagged blocks.
 * readScene and readSceneFromMemory check the four-byte signature and set up one byte source
 * (file_ or memory_, tracked by size_ and pos_). They then call run, which creates a file root and
 * loops over id/length headers. Property blocks go to decodePropertyBlock. Any other block first
 * finalises the current object and then goes to decodeObjectBlock. Every read passes through
 * readBytes, so a short or cut-off file ends the loop instead of reading past the end, and
 * closeSource resets the source after each load.
 */
#include "tvf/TvfReader.h"

#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <new>

#include "base/FileNames.h"
#include "base/TextHelpers.h"
#include "scene/SceneObject.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the TVF reader copies little-endian arrays as they are");

TvfReader::~TvfReader() {
    closeSource();
}

void TvfReader::setLogFileName(const char* fileName) {
    // A null name restores the default, and copyText bounds the copy by the 260-byte buffer.
    copyText(logFileName_, sizeof logFileName_, fileName ? fileName : "tvLog.txt");
}

void TvfReader::log(const char* format, ...) {
    // Formatting is skipped entirely when neither the log file nor the collector wants the line.
    if (!logEnabled_ && !collector_) return;
    char line[250];
    va_list args;
    va_start(args, format);
    // vsnprintf truncates longer lines to 249 characters plus the terminator.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (collector_) collector_->emplace_back(line);
    if (logEnabled_) {
        // The file is opened in append mode and closed for each line, so every line is flushed by
        // fclose and no handle stays open between lines.
        std::FILE* f = std::fopen(logFileName_, "a");
        if (f) {
            std::fputs(line, f);
            std::fclose(f);
        }
    }
}

void TvfReader::closeSource() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    memory_ = nullptr;
    size_ = 0;
    pos_ = 0;
    // Clearing stopped_ lets a new load read again after an earlier load was stopped by a negative
    // skip.
    stopped_ = false;
}

long long TvfReader::bytesLeft() const {
    // For example, with size_ 100 and pos_ 96 this gives 4; once stopped_ is set it reports
    // nothing left.
    if (stopped_ || pos_ >= size_) return 0;
    return size_ - pos_;
}

int TvfReader::readBytes(void* out, size_t n) {
    if (n == 0) return 0;
    // An overlong read is refused before anything is copied: with 4 bytes left, asking for 8 fails
    // and copies none of them.
    if (stopped_ || static_cast<long long>(n) > bytesLeft()) {
        // Nothing more can be read; make sure later reads fail the same way.
        pos_ = size_;
        return -1;
    }
    if (memory_) {
        std::memcpy(out, memory_ + pos_, n);
    } else if (std::fread(out, 1, n, file_) != n) {
        pos_ = size_;
        return -1;
    }
    // pos_ advances for both sources, so bytesLeft and skipRestOfBlock work the same for files and
    // memory.
    pos_ += static_cast<long long>(n);
    return 0;
}

int TvfReader::readInt(int32_t* out) {
    int32_t v;
    if (readBytes(&v, 4) != 0) return -1;
    *out = v;
    return 0;
}

int TvfReader::readFloat(float* out) {
    float v;
    if (readBytes(&v, 4) != 0) return -1;
    *out = v;
    return 0;
}

int TvfReader::readVec3(float out[3]) {
    float v[3];
    if (readBytes(v, sizeof v) != 0) return -1;
    // All 12 bytes go into a local first, so out stays untouched when the read fails.
    std::memcpy(out, v, sizeof v);
    return 0;
}

void TvfReader::skip(long n) {
    if (n < 0) {
        log("ERROR: SkipBlock < 0  (%d)\n", static_cast<int>(n));
        // A backwards seek could bring the same header back forever; treat
        // the rest of the file as cut off instead.
        stopped_ = true;
        return;
    }
    if (n == 0 || stopped_) return;
    const long long target = pos_ + n;
    if (file_) {
        // A jump to or past the end is not sought; setting pos_ to size_ makes every later read
        // fail, which ends the block loop in run.
        if (target >= size_) {
            pos_ = size_;
            return;
        }
        if (std::fseek(file_, n, SEEK_CUR) != 0) {
            pos_ = size_;
            return;
        }
    }
    // For a file this is the exact target; for memory a jump past the end is clamped to size_.
    pos_ = target > size_ ? size_ : target;
}

void TvfReader::skipRestOfBlock() {
    // used counts payload bytes consumed since run recorded blockStart_. For example, with length
    // 40 and 12 bytes read, 28 are skipped; a decoder that read past the length gives a negative
    // distance, which skip logs and treats as the end.
    const long long used = pos_ - blockStart_;
    skip(static_cast<long>(static_cast<long long>(blockLength_) - used));
}

int TvfReader::readCountedString(char* out, size_t size) {
    int32_t n = 0;
    if (readInt(&n) != 0) return -1;
    // The count is checked against the bytes left before the loop, so a huge count fails at once.
    if (n < 0 || n > bytesLeft()) return -1;
    // keep is the smaller of n and size-1. For example, with n 10 and size 8, seven bytes are kept
    // and the other three are read and dropped.
    const size_t keep = size > 0 && static_cast<size_t>(n) > size - 1 ? size - 1 : static_cast<size_t>(n);
    char buf[256];
    size_t got = 0;
    // All n bytes are consumed in chunks of at most 256, so the read position lands on the next
    // field whatever was kept.
    while (got < static_cast<size_t>(n)) {
        const size_t chunk =
            static_cast<size_t>(n) - got < sizeof buf ? static_cast<size_t>(n) - got : sizeof buf;
        if (readBytes(buf, chunk) != 0) return -1;
        for (size_t i = 0; i < chunk; ++i)
            if (got + i < keep) out[got + i] = buf[i];
        got += chunk;
    }
    // A zero byte inside ends the text early, as for any C string.
    if (size > 0) out[keep] = '\0';
    return 0;
}

int TvfReader::readText(char* out, int limit, int length) {
    char buf[256];
    // limit cannot exceed the local buffer, and a negative length reads nothing.
    if (limit > static_cast<int>(sizeof buf)) limit = sizeof buf;
    int n = length < 0 ? 0 : length;
    int rest = 0;
    // For example, with length 300 and limit 100, 100 bytes are read, 200 are skipped and 63 are
    // kept.
    if (n > limit) {
        rest = n - limit;
        n = limit;
    }
    int r = 0;
    // If the read fails, out becomes an empty string, while any rest is still skipped.
    if (n > 0 && readBytes(buf, static_cast<size_t>(n)) != 0) {
        n = 0;
        r = -1;
    }
    if (rest > 0) skip(rest);
    // Names keep at most 63 characters plus the terminator.
    const int keep = n < 63 ? n : 63;
    std::memcpy(out, buf, static_cast<size_t>(keep));
    out[keep] = '\0';
    return r;
}

int TvfReader::readHeader() {
    int32_t id = 0, length = 0;
    if (readInt(&id) != 0) return -1;
    // The id is kept unsigned so the property and type bits can be tested directly. If only the
    // length read fails, blockId_ has already changed.
    blockId_ = static_cast<uint32_t>(id);
    if (readInt(&length) != 0) return -1;
    blockLength_ = length;
    return 0;
}

namespace {

// Used only for log lines, with the flag bits masked off; any id not listed gives "(null)".
const char* blockName(uint32_t id) {
    switch (id) {
    case 10:
        return "NULLObj";
    case 20:
        return "GeomObj";
    case 30:
        return "MorphObj";
    case 40:
        return "SkinObj";
    case 50:
        return "DummyObj";
    case 60:
        return "CameraObj";
    case 70:
        return "CameraTargetbj";
    case 80:
        return "LightObj";
    case 90:
        return "LightTargetObj";
    case 100:
        return "MaterialObj";
    default:
        return "(null)";
    }
}

// Changes to a directory for the duration of a load and back afterwards.
class DirectoryScope {
  public:
    explicit DirectoryScope(const char* directory) {
        // A null, empty or "." directory leaves the working directory alone and reports no
        // failure.
        if (!directory || !directory[0] || std::strcmp(directory, ".") == 0) return;
        // The current directory is saved before chdir so the destructor can return to it. If it
        // cannot be read, the load fails before anything changes.
        if (!getcwd(saved_, sizeof saved_)) {
            failed_ = true;
            return;
        }
        changed_ = chdir(directory) == 0;
        failed_ = !changed_;
    }
    bool failed() const { return failed_; }
    ~DirectoryScope() {
        // The directory is changed back only if the constructor changed it.
        if (changed_ && chdir(saved_) != 0) {
            // Nothing sensible is left to do; the caller's paths stay absolute-safe.
        }
    }

  private:
    char saved_[4096] = {};
    bool changed_ = false;
    bool failed_ = false;
};

} // namespace

SceneObject* TvfReader::readScene(SceneObject* sceneRoot, const char* directory, const char* fileName,
                                  MaterialLibrary* materialLibrary, Renderer* renderer) {
    // Returns null without touching lastError_ when fileName or the material library is null.
    if (!materialLibrary || !fileName) return nullptr;
    // scope lives until the function returns, so the whole of run resolves relative paths against
    // directory.
    DirectoryScope scope(directory);
    if (scope.failed()) {
        lastError_ = -1;
        return nullptr;
    }

    // One opening of the file: the signature is read from it, then the blocks
    // from the start again.
    closeSource();
    file_ = openFileNamed(fileName, "rb");
    if (!file_) {
        lastError_ = -1;
        return nullptr;
    }
    // The buffer is set before the first read, as stdio requires.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    unsigned char sig[4];
    // The bytes are assembled as a little-endian word, whatever the host order.
    const bool signatureOk =
        std::fread(sig, 1, 4, file_) == 4 &&
        (static_cast<uint32_t>(sig[0]) | static_cast<uint32_t>(sig[1]) << 8 |
         static_cast<uint32_t>(sig[2]) << 16 | static_cast<uint32_t>(sig[3]) << 24) == kTvfSignature;
    if (!signatureOk || std::fseek(file_, 0, SEEK_SET) != 0) {
        closeSource();
        lastError_ = -2;
        return nullptr;
    }
    // If the seek to the end fails, size_ stays 0 from closeSource, every read fails, and run
    // returns just the empty root.
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        size_ = std::ftell(file_);
        if (size_ < 0) size_ = 0;
    }
    // run starts at offset 0, so the signature word is read again as the first block's id.
    std::fseek(file_, 0, SEEK_SET);
    pos_ = 0;
    // The decoders reach the scene, material library and renderer through these members, so they
    // must be set before run.
    sceneRoot_ = sceneRoot;
    materialLibrary_ = materialLibrary;
    renderer_ = renderer;
    SceneObject* root = run(fileName);
    closeSource();
    return root;
}

SceneObject* TvfReader::readSceneFromMemory(SceneObject* sceneRoot, const char* name, const void* data,
                                            size_t size, MaterialLibrary* materialLibrary,
                                            Renderer* renderer) {
    if (!materialLibrary) return nullptr;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The signature is checked before closeSource, so a rejected block leaves the reader's state
    // as it was.
    if (size < 4 || !bytes ||
        (static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24) != kTvfSignature) {
        lastError_ = -2;
        return nullptr;
    }
    closeSource();
    // The bytes are borrowed, not copied, and are read only during this call.
    memory_ = bytes;
    size_ = static_cast<long long>(size);
    pos_ = 0;
    sceneRoot_ = sceneRoot;
    materialLibrary_ = materialLibrary;
    renderer_ = renderer;
    SceneObject* root = run(name ? name : "");
    closeSource();
    return root;
}

namespace {
// Key for names_: each byte is lowered with tolower, so "Head" and "HEAD" share one list.
std::string foldedName(const char* name) {
    std::string key(name ? name : "");
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}
} // namespace

void TvfReader::noteName(SceneObject* object) {
    // Objects without a name (as every object is until its name block) are
    // left out; the rare search for an empty name walks the tree.
    if (!object || !object->name[0]) return;
    std::vector<SceneObject*>& list = names_[foldedName(object->name)];
    // This only stops the same object from being entered twice in a row.
    if (list.empty() || list.back() != object) list.push_back(object);
}

SceneObject* TvfReader::findByName(const char* name) {
    // Paths ("A::B", "A:B") keep the walk that understands them.
    if (!name || !name[0] || std::strchr(name, ':')) return findObject(fileRoot_, name);
    auto it = names_.find(foldedName(name));
    if (it == names_.end()) return nullptr;
    std::vector<SceneObject*>& list = it->second;
    SceneObject* found = nullptr;
    bool several = false;
    size_t kept = 0;
    for (SceneObject* o : list) {
        // Entries of objects renamed since are dropped on the way.
        if (compareNoCase(o->name, name) != 0) continue;
        // Matching entries are compacted in place, and resize then drops the stale tail.
        list[kept++] = o;
        if (!found)
            found = o;
        else if (o != found)
            several = true;
    }
    list.resize(kept);
    // Which of several namesakes comes first depends on the tree's order.
    if (several) return findObject(fileRoot_, name);
    return found;
}

SceneObject* TvfReader::run(const char* rootName) {
    // With nothrow new, a failed allocation returns null before any state changes.
    auto* root = new (std::nothrow) SceneObject;
    if (!root) return nullptr;
    root->setName(rootName);
    // fileRoot_ and names_ are reset for each load because findByName searches from them.
    fileRoot_ = root;
    names_.clear();
    currentObject_ = nullptr;
    currentMaterial_ = nullptr;
    blockId_ = 0;
    blockLength_ = 0;
    log("Loading %s\n", rootName);
    try {
        // The root is entered so that lookups by its name find it.
        noteName(root);
        for (;;) {
            const int r = readHeader();
            const uint32_t shown = blockId_ & 0x7BFFFFFFu;
            if (blockId_ & kTvfProperty)
                log("Read Block PROP %d (%s), len=%d\n", static_cast<int>(shown), blockName(shown),
                    blockLength_);
            else if (blockId_ & kTvfType)
                log("Read Block TYPE %d (%s), len=%d\n", static_cast<int>(shown), blockName(shown),
                    blockLength_);
            else
                log("Read Block OBJ  %d (%s), len=%d\n", static_cast<int>(shown), blockName(shown),
                    blockLength_);
            if (r != 0) break;
            // blockStart_ is taken after the header, so skipRestOfBlock measures only the payload.
            blockStart_ = pos_;
            if (blockId_ & kTvfProperty) {
                decodePropertyBlock(blockId_, blockLength_);
            } else {
                // An object is finalised only when the next non-property block starts, since its
                // property blocks follow its own block.
                if (currentObject_) finalise(currentObject_);
                decodeObjectBlock(blockId_, blockLength_);
            }
        }
        // The last object has no following block, so it is finalised here.
        if (currentObject_) finalise(currentObject_);
        postLoad(root);
    } catch (const std::exception&) {
        // Out of memory part-way: keep what was read, as for a cut-off file.
    }
    // These are cleared so that no pointers into the tree outlive the load.
    fileRoot_ = nullptr;
    currentObject_ = nullptr;
    currentMaterial_ = nullptr;
    names_.clear();
    return root;
}
