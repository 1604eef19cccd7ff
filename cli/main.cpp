#include <cstdio>

int main() {
    std::fprintf(stderr, "usage: tarvel-flash info|plan|discover|update ... (not built yet)\n");
    return 2;
}
