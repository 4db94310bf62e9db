/*
 * Keeps the scroll bars of one dialog in a fixed array that add() fills in order. handle() looks a
 * bar up by its control id, works out the bar's new position from the scroll code and clamps it to
 * the range. It then writes that position to the bar and, if the bar has one, to its read-out
 * edit. add() and handle() both write to the attached dialog.
 */
#include "panels/ScrollbarSet.h"

#include <cstdio>

using namespace platform;

int ScrollbarSet::add(int bar, int minimum, int maximum, int position, int readOut, int value) {
    if (count >= kCapacity) return -1;
    Entry& e = entries[count++];
    e.bar = bar;
    e.minimum = minimum;
    e.maximum = maximum;
    e.position = position;
    // Integer division: a range of 0..100 gives a page step of 10, but any range narrower than 10
    // gives 0, so clicks in the trough then leave the bar where it is.
    e.pageStep = (maximum - minimum) / 10;
    e.readOut = readOut;
    e.value = value;
    setScrollRange(dialog, bar, minimum, maximum);
    setScrollPos(dialog, bar, position);
    show(e);
    return 0;
}

const ScrollbarSet::Entry* ScrollbarSet::find(int bar) const {
    for (int i = 0; i < count; ++i)
        if (entries[i].bar == bar) return &entries[i];
    return nullptr;
}

int ScrollbarSet::handle(int bar, unsigned code, int* position) {
    Entry* e = const_cast<Entry*>(find(bar));
    if (!e) return -1;
    int pos = e->position;
    switch (code) {
    case SB_LINELEFT:
        pos -= 1;
        break;
    case SB_LINERIGHT:
        pos += 1;
        break;
    case SB_PAGELEFT:
        pos -= e->pageStep;
        break;
    case SB_PAGERIGHT:
        pos += e->pageStep;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // With no position passed in, the thumb codes leave the bar where it is.
        pos = position ? *position : pos;
        break;
    default:
        break;
    }
    // Clamping applies to every code. At 0 in 0..100, SB_LINELEFT gives -1, which is clamped back
    // to 0.
    if (pos < e->minimum) pos = e->minimum;
    if (pos > e->maximum) pos = e->maximum;
    e->position = pos;
    if (position) *position = pos;
    setScrollPos(dialog, bar, pos);
    show(*e);
    return 0;
}

void ScrollbarSet::show(const Entry& e) {
    // A negative read-out id means the bar has no edit to write.
    if (e.readOut < 0) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", e.position);
    setDlgItemText(dialog, e.readOut, text);
}
