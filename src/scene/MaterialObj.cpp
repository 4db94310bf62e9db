#include "scene/MaterialObj.h"

#include "engine/TextHelpers.h"

void MaterialObj::setName(const char* text) { copyText(name, sizeof name, text ? text : ""); }
