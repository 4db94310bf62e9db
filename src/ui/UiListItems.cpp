#include "ui/UiListItems.h"

#include "base/TextHelpers.h"

int UiListItems::add(const char* text) {
    if (total >= kMaxItems) return -1;
    copyText(items[total], kItemSize, text ? text : "");
    ++total;
    return 0;
}

const char* UiListItems::item(int index) const {
    return index >= 0 && index < total ? items[index] : nullptr;
}
