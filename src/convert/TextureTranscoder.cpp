/*
 * Turns each picture a material names into a TGA file in the output folder, or only into a name
 * when no output folder is set. convert finds the bytes, either from an image embedded in the
 * scene or from a file found relative to the source folder, then decodes them with stb_image and
 * hands the pixels to save. save flips the rows, bakes in tint and opacity, and writes the file.
 * Every name goes through uniqueName, whose used_ counts keep names apart regardless of case.
 * done_ caches each reference, tint and opacity, so a repeated request gets the earlier result
 * without new work or a second warning.
 */
#include "convert/TextureTranscoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include <assimp/scene.h>
#include <stb/stb_image.h>

#include "base/FileNames.h"
#include "image/Image.h"
#include "image/TgaWriter.h"

namespace {

// Pictures larger than this many pixels are refused before decoding.
constexpr long long kMaxPixels = 64LL * 1024 * 1024;
// Texture files bigger than this are not read.
constexpr std::uintmax_t kMaxFileBytes = 512u * 1024u * 1024u;
// Names inside a TVF file hold at most 63 characters.
constexpr size_t kMaxNameLength = 63;

// Makes a reference fit to quote in a warning: control characters become '?' and anything past 200
// characters is cut off and marked with "...".
std::string describe(const std::string& text) {
    std::string out;
    for (char c : text)
        out += (static_cast<unsigned char>(c) < 32) ? '?' : c;
    return out.size() > 200 ? out.substr(0, 200) + "..." : out;
}

// Letters, digits, '-', '_' and '.' survive; everything else becomes '_'.
std::string plainName(const std::string& text) {
    std::string out;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        out += (std::isalnum(u) || c == '-' || c == '_' || c == '.') ? c : '_';
    }
    return out;
}

// Multiplies a byte by a factor and rounds it, giving 0 for a zero, negative or NaN product and
// 255 from 255 upward; for example 200 * 0.5 gives 100 and 255 * 0.4 gives 102.
unsigned char scaled(unsigned char v, float f) {
    float r = static_cast<float>(v) * f;
    if (!(r > 0.0f)) return 0;
    return r >= 255.0f ? 255 : static_cast<unsigned char>(r + 0.5f);
}

// NaN falls to 0, because the comparison with 0 is false for it.
float clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// The name is looked up as the program looks up every file a scene names:
// "\" as "/", and case ignored where the name is not found as written (a 3DS
// file made on a desktop names "TEST.PNG" for test.png).
bool readWholeFile(const std::filesystem::path& named, std::vector<unsigned char>* out) {
    const std::filesystem::path p(resolveFileName(named.string().c_str()));
    std::error_code ec;
    // The type and size are checked before reading, so folders, missing files, empty files and
    // files over kMaxFileBytes are refused without being opened.
    if (!std::filesystem::is_regular_file(p, ec)) return false;
    const std::uintmax_t size = std::filesystem::file_size(p, ec);
    if (ec || size == 0 || size > kMaxFileBytes) return false;
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out->empty();
}

// Owns the stb_image buffer and frees it on every return path of convert, including early ones.
struct Decoded {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = nullptr; // top row first, from stb_image
    ~Decoded() {
        if (pixels) stbi_image_free(pixels);
    }
};

bool decode(const unsigned char* data, size_t size, Decoded* out, std::string* why) {
    if (size == 0 || size > static_cast<size_t>(kMaxFileBytes)) {
        *why = "empty or too large";
        return false;
    }
    int w = 0, h = 0, comp = 0;
    const int len = static_cast<int>(size);
    // The header is read alone first, so an oversized picture is refused before its full decode
    // allocates memory.
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
        const char* reason = stbi_failure_reason();
        *why = std::string("not a picture stb_image reads (") + (reason ? reason : "unknown") + ")";
        return false;
    }
    if (!pictureSizeUsable(w, h) || static_cast<long long>(w) * h > kMaxPixels) {
        *why = "picture of " + std::to_string(w) + " x " + std::to_string(h) + " is too large";
        return false;
    }
    // Grey with alpha and RGBA pictures are decoded as RGBA, and all others as RGB, so save only
    // ever sees 3 or 4 channels.
    const int want = (comp == 2 || comp == 4) ? 4 : 3;
    out->pixels = stbi_load_from_memory(data, len, &out->width, &out->height, &comp, want);
    if (!out->pixels) {
        const char* reason = stbi_failure_reason();
        *why = std::string("cannot decode (") + (reason ? reason : "unknown") + ")";
        return false;
    }
    out->channels = want;
    return true;
}

} // namespace

TextureTranscoder::TextureTranscoder(const aiScene& scene, std::string sourceFolder, std::string outputFolder,
                                     std::string stem, ImportReport* report)
    : scene_(scene), sourceFolder_(std::move(sourceFolder)), outputFolder_(std::move(outputFolder)),
      stem_(plainName(stem)), report_(report) {}

std::string TextureTranscoder::uniqueName(const std::string& base) {
    std::string b = plainName(base);
    if (b.empty()) b = "texture";
    std::string prefix = stem_.empty() ? std::string() : stem_ + "-";
    const std::string ext = ".tga";
    // 63 - 4 - 4 leaves 55 characters for stem and base, so "-NNN.tga" still fits in a TVF name.
    const size_t room = kMaxNameLength - ext.size() - 4; // leave space for "-NNN"
    std::string name = (prefix + b).substr(0, room);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The count is keyed by the lower-case name, so "Wood" and "wood" count as the same; the
    // second one becomes "wood-2.tga".
    int& count = used_[lower];
    ++count;
    if (count > 1) name += "-" + std::to_string(count);
    return name + ext;
}

bool TextureTranscoder::save(const std::string& name, int width, int height, int channels,
                             const unsigned char* topFirst, const Vec3& tint, float opacity) {
    // With no output folder, nothing is written, but the name still counts as good.
    if (outputFolder_.empty()) return true;
    const float tr = clamp01(tint.x), tg = clamp01(tint.y), tb = clamp01(tint.z);
    const bool tinted = tr < 1.0f || tg < 1.0f || tb < 1.0f;
    opacity = clamp01(opacity);
    // A picture whose alpha is opaque everywhere is written without it, so
    // that its faces are not drawn in the see-through pass.
    bool needAlpha = opacity < 1.0f;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The alpha channel is scanned only when opacity does not already call for alpha, and the scan
    // stops at the first pixel that is not 255.
    if (channels == 4 && !needAlpha)
        for (size_t i = 0; i < count && !needAlpha; ++i)
            if (topFirst[i * 4 + 3] != 255) needAlpha = true;
    const int outChannels = needAlpha ? 4 : 3;
    std::vector<unsigned char> rows(count * static_cast<size_t>(outChannels));
    for (int y = 0; y < height; ++y) {
        // Output row y takes source row height-1-y, so the rows are written bottom row first.
        const unsigned char* src = topFirst + static_cast<size_t>(height - 1 - y) * width * channels;
        unsigned char* dst = rows.data() + static_cast<size_t>(y) * width * outChannels;
        for (int x = 0; x < width; ++x) {
            const unsigned char* s = src + static_cast<size_t>(x) * channels;
            unsigned char* d = dst + static_cast<size_t>(x) * outChannels;
            d[0] = tinted ? scaled(s[0], tr) : s[0];
            d[1] = tinted ? scaled(s[1], tg) : s[1];
            d[2] = tinted ? scaled(s[2], tb) : s[2];
            // Source alpha, or 255 when the source has none, is scaled by opacity; an alpha of 200
            // with opacity 0.5 gives 100.
            if (outChannels == 4) d[3] = scaled(channels == 4 ? s[3] : 255, opacity);
        }
    }
    const std::string path = (std::filesystem::path(outputFolder_) / name).string();
    if (writeTga(path, width, height, outChannels, rows.data()) != 0) {
        report_->warn("cannot write texture " + path);
        return false;
    }
    ++written_;
    return true;
}

std::string TextureTranscoder::convert(const std::string& reference, const Vec3& tint, float opacity) {
    // The key joins the reference with tint and opacity printed with %g, so the same picture with
    // another tint gets its own file.
    char key[512];
    std::snprintf(key, sizeof key, "%s|%g|%g|%g|%g", reference.c_str(), static_cast<double>(tint.x),
                  static_cast<double>(tint.y), static_cast<double>(tint.z), static_cast<double>(opacity));
    auto found = done_.find(key);
    if (found != done_.end()) return found->second;
    // The entry is made before any work is done, and std::map keeps the reference valid, so an
    // early return of "" is cached as well and the warning is given only once.
    std::string& result = done_[key];

    std::vector<unsigned char> fileBytes;
    const unsigned char* data = nullptr;
    size_t size = 0;
    std::vector<unsigned char> raw; // an uncompressed embedded picture, as RGBA top row first
    int rawWidth = 0, rawHeight = 0;
    std::string baseName;

    const aiTexture* embedded = scene_.GetEmbeddedTexture(reference.c_str());
    if (embedded) {
        baseName = embedded->mFilename.length > 0
                       ? std::filesystem::path(embedded->mFilename.C_Str()).stem().string()
                       : std::string("embedded");
        // In Assimp, a height of 0 means pcData holds a compressed file of mWidth bytes; any other
        // height means an array of mWidth * mHeight texels.
        if (embedded->mHeight == 0) {
            data = reinterpret_cast<const unsigned char*>(embedded->pcData);
            size = embedded->mWidth;
        } else if (embedded->pcData && pictureSizeUsable(embedded->mWidth, embedded->mHeight) &&
                   static_cast<long long>(embedded->mWidth) * embedded->mHeight <= kMaxPixels) {
            rawWidth = static_cast<int>(embedded->mWidth);
            rawHeight = static_cast<int>(embedded->mHeight);
            raw.resize(static_cast<size_t>(rawWidth) * rawHeight * 4);
            for (size_t i = 0; i < static_cast<size_t>(rawWidth) * rawHeight; ++i) {
                const aiTexel& t = embedded->pcData[i];
                raw[i * 4] = t.r;
                raw[i * 4 + 1] = t.g;
                raw[i * 4 + 2] = t.b;
                raw[i * 4 + 3] = t.a;
            }
        } else {
            report_->warn("embedded texture " + describe(reference) + " has an unusable size; left out");
            return result;
        }
    } else {
        // A "*N" reference that GetEmbeddedTexture did not find cannot be a file name either.
        if (!reference.empty() && reference[0] == '*') {
            report_->warn("embedded texture " + describe(reference) + " does not exist; left out");
            return result;
        }
        std::string ref = reference;
        std::replace(ref.begin(), ref.end(), '\\', '/');
        std::filesystem::path p(ref);
        if (p.is_relative()) p = std::filesystem::path(sourceFolder_) / p;
        baseName = p.stem().string();
        // Without an output folder, a named file is not read at all; only its name is chosen.
        if (outputFolder_.empty()) {
            result = uniqueName(baseName);
            return result;
        }
        if (!readWholeFile(p, &fileBytes)) {
            // Exporters often keep the path of the artist's machine; try the bare name.
            std::filesystem::path beside = std::filesystem::path(sourceFolder_) / p.filename();
            if (!readWholeFile(beside, &fileBytes)) {
                report_->warn("texture " + describe(reference) + " not found; material left untextured");
                return result;
            }
        }
        data = fileBytes.data();
        size = fileBytes.size();
    }

    const std::string name = uniqueName(baseName);
    // This covers an embedded picture when no output folder is set: it is named but not decoded.
    if (outputFolder_.empty()) {
        result = name;
        return result;
    }
    // Raw texels are already RGBA top row first, so they skip stb_image.
    if (!raw.empty()) {
        if (save(name, rawWidth, rawHeight, 4, raw.data(), tint, opacity)) result = name;
        return result;
    }
    Decoded d;
    std::string why;
    if (!decode(data, size, &d, &why)) {
        report_->warn("texture " + describe(reference) + ": " + why + "; material left untextured");
        return result;
    }
    if (save(name, d.width, d.height, d.channels, d.pixels, tint, opacity)) result = name;
    return result;
}

// The colour goes into the pixels and a white tint is passed to save, so the colour is not scaled
// twice, while opacity still scales the alpha; with an opacity of 1 save drops the alpha and
// writes an RGB file.
std::string TextureTranscoder::solid(const std::string& materialName, const Vec3& colour, float opacity) {
    const std::string name = uniqueName(materialName);
    unsigned char px[4 * 4 * 4];
    for (int i = 0; i < 16; ++i) {
        px[i * 4] = scaled(255, clamp01(colour.x));
        px[i * 4 + 1] = scaled(255, clamp01(colour.y));
        px[i * 4 + 2] = scaled(255, clamp01(colour.z));
        px[i * 4 + 3] = 255;
    }
    return save(name, 4, 4, 4, px, Vec3(1, 1, 1), opacity) ? name : std::string();
}
