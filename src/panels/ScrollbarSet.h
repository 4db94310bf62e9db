#pragma once
// Scroll bars of one dialog, each with its range, position, page step (a
// tenth of its range) and an optional read-out edit that shows the position.
// The dialog hands each scroll request here and gets back the new position.
#include "platform/Dialog.h"

class ScrollbarSet {
  public:
    static constexpr int kCapacity = 32;

    // The dialog whose controls the bars and read-outs are.
    void attach(platform::Dialog* d) { dialog = d; }
    void clear() { count = 0; }
    // Registers a bar: sets its range and position and writes the position
    // into the read-out (-1 for none). -1 when 32 bars are registered.
    int add(int bar, int minimum, int maximum, int position, int readOut, int value);
    // Moves a bar by a scroll code: the arrows by 1, the trough by the page
    // step, the thumb to thumbPosition; clamped to the range, set on the bar
    // and shown in the read-out. -1 for a bar that is not registered.
    int handle(int bar, unsigned code, int* position);

    struct Entry {
        int bar = -1;
        int minimum = 0, maximum = 0, position = 0, pageStep = 0;
        int readOut = -1;
        int value = 0;
    };
    const Entry* find(int bar) const;

    platform::Dialog* dialog = nullptr;
    Entry entries[kCapacity];
    int count = 0;

  private:
    void show(const Entry& e);
};
