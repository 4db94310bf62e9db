#include "scene/SceneObject.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/TextHelpers.h"
#include "base/Matrix4.h"

SceneObject::SceneObject() {
    matIdentity(inverseBindMatrix);
    matIdentity(bindMatrix);
    matIdentity(worldMatrix);
    matIdentity(inverseWorldMatrix);
    matIdentity(inverseOrientation);
    name[0] = '\0';
}

SceneObject::~SceneObject() {
    // Children are deleted by clearTree, never here; detach them so none
    // keeps a pointer to this object.
    for (int i = 0; i < childTotal; ++i)
        if (children[i] && children[i]->parent == this) children[i]->parent = nullptr;
    if (parent) parent->removeChild(this);
    std::free(children);
}

void SceneObject::setName(const char* text) {
    copyText(name, sizeof name, text ? text : "");
}

int SceneObject::collect(SceneObject** array, int capacity, int* count) {
    if (!count) return 0;
    forEachObject(this, [&](SceneObject* o) {
        if (array && *count < capacity) array[(*count)++] = o;
    });
    return *count;
}

int SceneObject::childCount() const {
    return childTotal;
}

SceneObject* SceneObject::child(int index) const {
    if (index < 0 || index >= childTotal) return nullptr;
    return children[index];
}

int SceneObject::removeChild(SceneObject* c) {
    // A child is in the array once; the search runs from the end, where a
    // child just added (and at once given its real parent) is found first.
    for (int i = childTotal - 1; i >= 0; --i) {
        if (children[i] == c) {
            std::memmove(&children[i], &children[i + 1],
                         sizeof(SceneObject*) * static_cast<size_t>(childTotal - i - 1));
            --childTotal;
            if (c && c->parent == this) c->parent = nullptr;
            return 0;
        }
    }
    return -1;
}

int SceneObject::addChild(SceneObject* c) {
    // Taking an ancestor (or the object itself) as a child would close a
    // cycle that no walk of the tree could leave.
    if (!c || isInSubtree(c, this)) return -1;
    if (childTotal >= childCapacity) {
        // Grown by half again (at least 64): a root of very many objects
        // must not copy its array once for every 64 of them.
        const int more = childCapacity / 2 > 64 ? childCapacity / 2 : 64;
        if (childCapacity > INT_MAX - more) return -1;
        const int grown = childCapacity + more;
        auto* bigger = static_cast<SceneObject**>(
            std::realloc(children, sizeof(SceneObject*) * static_cast<size_t>(grown)));
        if (!bigger) return -1;
        children = bigger;
        childCapacity = grown;
    }
    if (c->parent) c->parent->removeChild(c);
    children[childTotal++] = c;
    c->parent = this;
    return 0;
}

int SceneObject::bounds(Renderer*, Vec3* min, Vec3* max) {
    if (min) *min = position;
    if (max) *max = position;
    return 0;
}

KeyList* SceneObject::keyList(int channelCount, const int* channels, int, int) {
    if (channelCount != 1 || !channels) return nullptr;
    switch (channels[0]) {
    case kChannelPosition:
        return &positionKeys;
    case kChannelRotation:
        return &rotationKeys;
    case kChannelScale:
        return &scaleKeys;
    default:
        return nullptr;
    }
}

bool isInSubtree(const SceneObject* node, const SceneObject* candidate) {
    // A leaf holds only itself; this spares the walk up a deep chain when a
    // new object is given its parent.
    if (node && node->childTotal == 0) return candidate == node;
    for (const SceneObject* p = candidate; p; p = p->parent)
        if (p == node) return true;
    return false;
}

namespace {

// Depth-first search for a plain name.
SceneObject* findName(SceneObject* start, const char* name) {
    SceneObject* hit = nullptr;
    std::vector<SceneObject*> stack;
    stack.push_back(start);
    while (!stack.empty() && !hit) {
        SceneObject* n = stack.back();
        stack.pop_back();
        if (compareNoCase(n->name, name) == 0) {
            hit = n;
            break;
        }
        for (int i = n->childCount() - 1; i >= 0; --i)
            if (n->child(i)) stack.push_back(n->child(i));
    }
    return hit;
}

} // namespace

SceneObject* findObject(SceneObject* start, const char* path) {
    if (!start || !path) return nullptr;
    const char* colon = std::strchr(path, ':');
    if (!colon) return findName(start, path);

    char head[kNameSize];
    const size_t headLen = static_cast<size_t>(colon - path);
    copyText(head, headLen + 1 < sizeof head ? headLen + 1 : sizeof head, path);
    const bool direct = colon[1] == ':';
    const char* rest = direct ? colon + 2 : colon + 1;

    // Walk the subtree; an object named like the head answers for its whole
    // subtree (found or not), every other object passes the search on to its children.
    std::vector<SceneObject*> stack;
    stack.push_back(start);
    while (!stack.empty()) {
        SceneObject* n = stack.back();
        stack.pop_back();
        if (headLen < sizeof head && compareNoCase(n->name, head) == 0) {
            for (int i = 0; i < n->childCount(); ++i) {
                SceneObject* c = n->child(i);
                if (!c) continue;
                if (direct) {
                    if (compareNoCase(c->name, rest) == 0) return c;
                } else if (SceneObject* hit = findObject(c, rest)) {
                    return hit;
                }
            }
            continue;
        }
        for (int i = n->childCount() - 1; i >= 0; --i)
            if (n->child(i)) stack.push_back(n->child(i));
    }
    return nullptr;
}

void clearTree(SceneObject* node) {
    if (!node) return;
    // Post-order without recursion: collect everything first, then empty the
    // child arrays and delete the non-static objects from the deepest up.
    if (node->parent && !node->isStatic) node->parent->removeChild(node);
    std::vector<SceneObject*> all;
    forEachObject(node, [&](SceneObject* o) { all.push_back(o); });
    for (SceneObject* o : all) {
        o->childTotal = 0;
        if (o != node) o->parent = nullptr;
    }
    for (size_t i = all.size(); i-- > 0;)
        if (!all[i]->isStatic) delete all[i];
}
