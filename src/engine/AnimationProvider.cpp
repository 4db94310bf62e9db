/*
 * Answers the animation built-ins by looking the called name up in kBuiltins, then reading its
 * arguments by that row's signature and passing them to the animation controllers or the scene
 * set. A signature query or a call without a thread stops once the name is known. Calls whose
 * target pointer is null do nothing but still succeed. rand and randF set their own result, and
 * every other built-in returns 0. The texture-scroll built-in matches its first word itself and
 * reads its five arguments straight from the thread.
 */
#include "engine/AnimationProvider.h"

#include <cmath>
#include <cstring>

#include "base/TextHelpers.h"
#include "media/TextureLibrary.h"
#include "scene/AnimationControllers.h"
#include "scene/LightObj.h"
#include "scene/SceneSet.h"
#include "scripting/BuiltinCall.h"
#include "scripting/ScriptThread.h"
#include "scripting/ScriptValue.h"
#include "scripting/WordList.h"

namespace {

// matchBuiltin's index picks a row of kBuiltins, so these values must stay in the table's order.
enum Builtin {
    kPoseToFrame,
    kPlayFrames,
    kPoseToRange,
    kMorphToRange,
    kMorphToShape,
    kMorphPlayFrames,
    kSetUseLight,
    kShowObject,
    kSetCamera,
    kRand,
    kRandF,
    kBuiltinCount
};

const BuiltinSignature kBuiltins[kBuiltinCount] = {
    {"poseToFrame", "SIISF"},
    {"playFrames", "SIIIISF"},
    {"poseToRange", "SIIISFFFSF"},
    {"morphToRange", "SSFFSFFFSF"},
    {"MorphToShape", "SSFSF"},
    {"MorphPlayFrames", "SSIIISF"},
    {"setuselight", "SI"},
    {"showobject", "SII"},
    {"setCamera", "S"},
    {"rand", "II"},
    {"randF", "FF"},
};

// Size of each buffer a text argument is copied into.
constexpr size_t kArgText = 256;

} // namespace

int randomIntBetween(int low, int high, float u) {
    // The span is taken exactly before it becomes a float (high - low can
    // overflow an int), and low is added back without rounding, so only the
    // offset itself carries single-precision error. A result that still falls
    // outside the int range converts as every float does in scripts.
    const float span = static_cast<float>(static_cast<double>(high) - static_cast<double>(low));
    // Example: low 2, high 5, u 0.5 gives span 3 and offset trunc(1.5) = 1, so the result is 3.
    // Reversed, low 5 and high 2 give span -3 and offset -1, so the result is 4.
    const float offset = std::trunc(span * u);
    return truncateToInt(static_cast<double>(low) + static_cast<double>(offset));
}

float randomFloatBetween(float low, float high, float u) {
    // Example: low 1.5, high 4, u 0.5 gives 1.5 + 1.25 = 2.75, which is cut to 2.
    return std::trunc(low + (high - low) * u);
}

int AnimationProvider::tryCommand(ScriptThread* arguments, char* text, int signatureOnly, ScriptLog* log) {
    (void)log;
    const int which = matchBuiltin(text, signatureOnly, kBuiltins, kBuiltinCount);
    if (which < 0) return 0;
    // Here the caller only needs to know the name is handled, so no argument is read.
    if (signatureOnly || !arguments) return 1;
    const BuiltinArgs a(arguments, kBuiltins[which].signature);
    // Separate buffers are needed because one call can pass several text arguments at once.
    char s0[kArgText], s1[kArgText], s2[kArgText], s3[kArgText];
    AnimationControllers* ac = controllers;
    switch (which) {
    case kPoseToFrame:
        if (ac) ac->poseToFrame(a.text(0, s0, sizeof s0), a.i(1), a.i(2), a.text(3, s1, sizeof s1), a.f(4));
        break;
    case kPlayFrames:
        if (ac)
            ac->playFrames(nullptr, a.text(0, s0, sizeof s0), a.i(1), a.i(2), a.i(3), a.i(4),
                           a.text(5, s1, sizeof s1), a.f(6));
        break;
    case kPoseToRange:
        if (ac)
            ac->poseToRange(a.text(0, s0, sizeof s0), a.i(1), a.i(2), a.i(3), a.text(4, s1, sizeof s1),
                            a.f(5), a.f(6), a.f(7), a.text(8, s2, sizeof s2));
        break;
    case kMorphToRange:
        if (ac)
            ac->morphToRange(a.text(0, s0, sizeof s0), a.text(1, s1, sizeof s1), a.f(2), a.f(3),
                             a.text(4, s2, sizeof s2), a.f(5), a.f(6), a.f(7), a.text(8, s3, sizeof s3),
                             a.f(9));
        break;
    case kMorphToShape:
        if (ac)
            ac->morphToShape(a.text(0, s0, sizeof s0), a.text(1, s1, sizeof s1), a.f(2),
                             a.text(3, s2, sizeof s2), a.f(4));
        break;
    case kMorphPlayFrames:
        if (ac)
            ac->morphPlayFrames(a.text(0, s0, sizeof s0), a.text(1, s1, sizeof s1), a.i(2), a.i(3), a.i(4),
                                a.text(5, s2, sizeof s2), a.f(6));
        break;
    case kSetUseLight:
        if (sceneSet) {
            SceneObject* o = sceneSet->findObject(&sceneSet->root, a.text(0, s0, sizeof s0));
            // Only a light is switched, and an object of any other type is left as it is.
            if (o && o->typeCode() == kTypeLight) static_cast<LightObj*>(o)->on = a.i(1);
        }
        break;
    case kShowObject:
        if (sceneSet) {
            // The name is looked for first under the object that owns the running script, so a
            // script finds its own children.
            SceneObject* start = arguments->ownerObject ? arguments->ownerObject : &sceneSet->root;
            SceneObject* o = sceneSet->findObject(start, a.text(0, s0, sizeof s0));
            sceneSet->setVisibleToDepth(o, a.i(1), a.i(2));
        }
        break;
    case kSetCamera:
        if (sceneSet) sceneSet->setCurrentCamera(a.text(0, s0, sizeof s0));
        break;
    case kRand:
        // rand and randF return at once so that the shared 0 result below does not overwrite
        // theirs.
        arguments->result().setInt(randomIntBetween(a.i(0), a.i(1), randomUpTo(1.0f)));
        return 1;
    case kRandF:
        arguments->result().setFloat(randomFloatBetween(a.f(0), a.f(1), randomUpTo(1.0f)));
        return 1;
    default:
        break;
    }
    // Every other built-in reports 0, whether or not it had a target.
    arguments->result().setInt(0);
    return 1;
}

int TextureTranslateProvider::tryCommand(ScriptThread* arguments, char* text, int signatureOnly,
                                         ScriptLog* log) {
    (void)log;
    if (!text) return 0;
    WordList words;
    if (words.split(text) <= 0) return 0;
    // The name is matched as the first whole word of the text.
    if (words.isWord(0, "setMatTexTranslateDelta") != 0) return 0;
    if (signatureOnly) {
        // For a signature query, the signature is written back into the caller's text buffer.
        copyText(text, kSignatureSize, "SSFFF");
        return 1;
    }
    if (!arguments) return 1;
    const int n = 5;
    char material[kArgText];
    copyText(material, sizeof material, arguments->argText(1, n));
    if (library) {
        if (MaterialObj* m = library->findMaterial(nullptr, material))
            m->setTranslateDelta(arguments->argFloat(2, n), arguments->argFloat(3, n),
                                 arguments->argFloat(4, n));
    }
    arguments->result().setInt(0);
    return 1;
}
