#include "resources/Resources.h"

#include "base/TextHelpers.h"

extern const unsigned char tovrelLogoTga[];
extern const std::size_t tovrelLogoTga_size;

const uint8_t* findResource(int id, const char* type, size_t* size) {
    if (id == kLogoResource && compareNoCase(type, "TGA") == 0) {
        if (size) *size = tovrelLogoTga_size;
        return tovrelLogoTga;
    }
    if (size) *size = 0;
    return nullptr;
}
