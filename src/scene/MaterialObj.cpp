/*
 * Implements a material's texture handling through its library: loading releases any held slot
 * before taking a new one, and destruction gives the slot back.
 */
#include "scene/MaterialObj.h"

#include <cstring>

#include "base/TextHelpers.h"
#include "scene/MaterialLibrary.h"

MaterialObj::~MaterialObj() {
    if (library && textureSlot > 0) library->release(textureSlot);
}

int MaterialObj::loadTexture(const char* fileName, const char* options) {
    if (!library) return -1;
    if (textureSlot > 0) library->release(textureSlot);
    textureSlot = -1;
    hasTexture = 0;
    glTexture = 0;
    const bool unique = options && (std::strchr(options, 'U') || std::strchr(options, 'u'));
    int index = library->load(fileName, unique ? "TU" : "T");
    // A slot of zero or below means no texture: the material stays cleared and the call still
    // returns 0.
    if (index <= 0) return 0;
    textureSlot = index;
    hasTexture = 1;
    glTexture = static_cast<int>(library->glTextureOf(index));
    return 0;
}

int MaterialObj::hasAlpha() const {
    return library && library->channelsOf(textureSlot) == 4 ? 1 : 0;
}

void MaterialObj::setName(const char* text) {
    copyText(name, sizeof name, text ? text : "");
}
