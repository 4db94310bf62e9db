#pragma once
// Tree walks without recursion: a hostile file can build chains deep enough
// to exhaust the call stack.
#include <vector>

template <typename Fn> void forEachObject(SceneObject* root, Fn&& fn) {
    if (!root) return;
    std::vector<SceneObject*> stack;
    stack.push_back(root);
    while (!stack.empty()) {
        SceneObject* node = stack.back();
        stack.pop_back();
        fn(node);
        for (int i = node->childCount() - 1; i >= 0; --i) {
            SceneObject* c = node->child(i);
            if (c) stack.push_back(c);
        }
    }
}
