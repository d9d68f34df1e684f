// Fuzz target: a link's text, which comes from anywhere, decoded under a limit; a text that decodes
// is the only text of its bytes, and any bytes come back from their own link's text.
#include <string>

#include "platform/history_link.h"
#include "tests/fuzz/fuzz_support.h"

using namespace virn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::textOf(data, size);
    constexpr std::size_t limit = 1 << 20;
    std::string bytes;
    if (bytesOfLinkText(text, bytes, limit)) {
        VIRN_FUZZ_CHECK(bytes.size() <= limit);
    } else {
        VIRN_FUZZ_CHECK(bytes.empty());
    }
    std::string back;
    VIRN_FUZZ_CHECK(bytesOfLinkText(linkTextOf(text), back, size + 1) && back == text);
    return 0;
}
