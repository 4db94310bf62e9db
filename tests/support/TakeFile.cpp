/*
 * Parses a recorder take file line by line into keyboard and mouse events, dropping any line whose
 * leading fields or kind-specific fields fail to read.
 */
#include "support/TakeFile.h"

#include <fstream>
#include <sstream>

std::vector<TakeEvent> readTake(const std::string& path) {
    std::ifstream in(path);
    std::vector<TakeEvent> events;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int index = 0;
        std::string kind;
        TakeEvent e;
        if (!(fields >> index >> e.time >> kind)) continue;
        if (kind == "KBD") {
            int first = 0;
            // The first keyboard field is read only to step past it.
            if (fields >> first >> e.type >> e.code) events.push_back(e);
        } else if (kind == "MOUSE") {
            int flags = 0;
            e.mouse = true;
            if (fields >> e.type >> flags >> e.x) events.push_back(e);
        }
    }
    return events;
}
