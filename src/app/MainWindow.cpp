#include "app/MainWindow.h"

#include <cstdio>

int runTovrel(int, char**) {
    std::fprintf(stderr, "Tovrel: not built yet\n");
    return 1;
}
