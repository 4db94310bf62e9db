#include "app/MainWindow.h"

int main(int argc, char** argv) {
    return runTovrel(argc, argv);
}
