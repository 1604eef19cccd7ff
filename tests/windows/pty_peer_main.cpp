// tarvel-pty-peer --dosdevices DIR [--first-com N] --port-file FILE
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/windows/pty_peer.h"

int main(int argc, char** argv) {
    tarvel::test::PtyPeerOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--dosdevices") {
            options.dosdevices = argv[i + 1];
        } else if (name == "--first-com") {
            options.firstCom = std::atoi(argv[i + 1]);
        } else if (name == "--port-file") {
            options.portFile = argv[i + 1];
        } else {
            std::fprintf(stderr, "tarvel-pty-peer: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (options.dosdevices.empty() || options.portFile.empty()) {
        std::fprintf(stderr, "usage: tarvel-pty-peer --dosdevices DIR --port-file FILE\n");
        return 2;
    }
    return tarvel::test::runPtyPeer(options);
}
