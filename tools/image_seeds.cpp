// Writes the seed corpora of the JPEG and image-list fuzzers:
//   image_seeds JPEG_DIR PLI_DIR
// The seeds are small valid and nearly valid files that lead the fuzzers
// into every branch of the readers.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "image/JpegWriter.h"

namespace {
std::vector<unsigned char> encode(int w, int h, int comps, bool progressive, int restart, bool ycck = false) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * comps);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 37 + i / 5);
    JpegOptions options;
    options.progressive = progressive;
    options.restartInterval = restart;
    options.ycck = ycck;
    return writeJpegToMemory(w, h, comps, pixels, options);
}

bool write(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool writeText(const std::string& path, const std::string& text) {
    return write(path, std::vector<unsigned char>(text.begin(), text.end()));
}
} // namespace

int main(int argc, char** argv) {
    const CommandLine cli{"image_seeds", "image_seeds JPEG_FOLDER PLI_FOLDER",
                          "Writes the seed files of the JPEG and image-list fuzz targets into two existing\n"
                          "folders. Exit status: 0 written, 1 cannot write, 64 usage error."};
    int answered = cli.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1])
            return cli.usageError((std::string("unknown option ") + argv[i]).c_str());
    if (argc != 3) return cli.usageError("two folders are needed");
    if (!cli.checkFolder(argv[1]) || !cli.checkFolder(argv[2])) return 1;
    const std::string jpeg = argv[1];
    const std::string pli = argv[2];
    bool ok = true;
    std::vector<unsigned char> colour = encode(16, 8, 3, false, 0);
    ok &= write(jpeg + "/colour_16x8.jpg", colour);
    ok &= write(jpeg + "/grey_8x8.jpg", encode(8, 8, 1, false, 0));
    ok &= write(jpeg + "/progressive_16x16.jpg", encode(16, 16, 3, true, 0));
    ok &= write(jpeg + "/restart_24x16.jpg", encode(24, 16, 3, false, 1));
    ok &= write(jpeg + "/odd_5x3.jpg", encode(5, 3, 3, false, 0));
    ok &= write(jpeg + "/cmyk_8x8.jpg", encode(8, 8, 4, false, 0));
    ok &= write(jpeg + "/ycck_16x16.jpg", encode(16, 16, 4, false, 0, true));
    // A few bytes claiming a picture of 61200 x 63488: must be refused from
    // its header, not decoded.
    std::vector<unsigned char> huge = encode(8, 8, 3, true, 0);
    ok &= setJpegFrameSize(huge, 61200, 63488) && write(jpeg + "/huge_claim_progressive.jpg", huge);
    // Within the sides a texture may have, but a few hundred bytes cannot
    // code 14864 x 8200 pixels; decoding would make up the rest at the cost of
    // the whole picture.
    std::vector<unsigned char> shortClaim = encode(16, 8, 3, false, 0);
    ok &= setJpegFrameSize(shortClaim, 14864, 8200) && write(jpeg + "/short_claim_baseline.jpg", shortClaim);
    ok &= write(
        jpeg + "/truncated.jpg",
        std::vector<unsigned char>(colour.begin(), colour.begin() + static_cast<long>(colour.size() / 2)));

    ok &= writeText(
        pli + "/basic.pli",
        "startList\nimagesize 4 4\nframesPerSec 25\nimgfile a.tga\nimgfile \"b.jpg\" 0.5\nendList\n");
    ok &= writeText(pli + "/transparent.pli",
                    "# frames with alpha\r\nhasTransparency\r\nimgfile 'x/y z.tga' 2\r\n");
    ok &= writeText(
        pli + "/keys.pli",
        "IMAGESIZE 1 1\nframesPerSec\nframesPerSec 0\nimgfile\nimagesize 2 2 2\n  # x\nimgfile \"open\n"
        "imgfile c.png 1.5.3\nendList\nimgfile d.tga\n");
    ok &= writeText(pli + "/empty.pli", "");
    if (!ok) {
        std::fprintf(stderr, "could not write the seeds\n");
        return 1;
    }
    return 0;
}
