// Fuzz target: the number at the start of typed text, its rounding and the rule number conversion.
#include <cmath>
#include <string>

#include "engine/rule_set.h"
#include "tests/fuzz/fuzz_support.h"

using namespace virn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = fuzz::textOf(data, size);
    double value = leadingNumber(text);
    double rounded = roundHalfEven(value);
    if (std::isfinite(value)) {
        VIRN_FUZZ_CHECK(std::fabs(rounded - value) <= 0.5);
        VIRN_FUZZ_CHECK(rounded == std::floor(rounded));
    }
    std::int32_t whole = roundToInt32(value);
    if (std::isnan(value)) VIRN_FUZZ_CHECK(whole == 0);
    for (int mode = 0; mode <= 3; ++mode) {
        std::string converted = convertRuleNumber(text, mode);
        bool isRuleNumber = value > 1 && value < 65536 && float(value) > 1.0f && float(value) < 65536.0f;
        if (!isRuleNumber) continue;
        // A rule number becomes at most 16 letters of L and R, nothing else: bits 15..0 are
        // written, so 65535.5, rounding to 65536, gives no letter at all.
        VIRN_FUZZ_CHECK(converted.size() <= 16);
        VIRN_FUZZ_CHECK(converted.find_first_not_of("LR") == std::string::npos);
    }
    return 0;
}
