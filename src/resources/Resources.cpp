#include "resources/Resources.h"

#include "base/TextHelpers.h"

extern const unsigned char tovrelLogoTga[];
extern const std::size_t tovrelLogoTga_size;
extern const unsigned char tovrelIconTga[];
extern const std::size_t tovrelIconTga_size;

const uint8_t* findResource(int id, const char* type, size_t* size) {
    if (id == kLogoResource && compareNoCase(type, "TGA") == 0) {
        if (size) *size = tovrelLogoTga_size;
        return tovrelLogoTga;
    }
    // One picture serves as both the large and the small icon; the window
    // system scales it.
    if ((id == kLargeIconResource || id == kSmallIconResource) && compareNoCase(type, "TGA") == 0) {
        if (size) *size = tovrelIconTga_size;
        return tovrelIconTga;
    }
    if (size) *size = 0;
    return nullptr;
}
