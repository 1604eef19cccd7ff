#include <cstdio>

int main() {
    std::fprintf(stderr, "usage: tarvel-display-sim [--link PATH | --tcp PORT] (not built yet)\n");
    return 2;
}
