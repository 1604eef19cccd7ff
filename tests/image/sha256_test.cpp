#include "image/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/hex_fixtures.h"

namespace tarvel {
namespace {

std::string sha256Of(const std::string& text, std::size_t piece = 1000000,
                     Sha256::Engine engine = Sha256::Engine::Fastest) {
    Sha256 hash(engine);
    for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::string part = text.substr(at, piece);
        hash.add({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
    }
    return hash.finishHex();
}

// The FIPS 180-4 examples, and lengths around the padding's block boundary, fed whole and
// in odd pieces, by the processor's SHA extensions where it has them and by the portable
// rounds.
TEST(Sha256, KnownDigests) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sha256Of(c.text), c.digest) << c.text.size() << " bytes";
        EXPECT_EQ(sha256Of(c.text, 7), c.digest) << c.text.size() << " bytes in pieces";
        EXPECT_EQ(sha256Of(c.text, 100, Sha256::Engine::Portable), c.digest)
            << c.text.size() << " bytes, portable rounds";
    }
}

TEST(Sha256, ExtensionsAndPortableRoundsAgreeOnEveryLength) {
    std::string text;
    for (std::size_t n = 0; n < 300; ++n) {
        EXPECT_EQ(sha256Of(text, 13), sha256Of(text, 64, Sha256::Engine::Portable)) << n;
        text += static_cast<char>(n * 37 + 11);
    }
    std::printf("SHA extensions %s\n", Sha256().usesShaExtensions() ? "used" : "not available");
}

TEST(Sha256, OfBytesInOneCall) {
    const std::string abc = "abc";
    EXPECT_EQ(sha256Hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace tarvel
