// Fuzz target: the saved state of a census of one rule, as a checkpoint holds it. Bytes that are
// not such a state must be refused; a state restored must run on, and save what restores to the
// same state again.
#include <string>

#include "engine/rule_census.h"
#include "tests/fuzz/fuzz_support.h"

using namespace virn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CensusLimits limits;
    limits.moves = 1'000'000, limits.memoryBytes = std::size_t(64) << 20, limits.watchEvery = 500;
    ByteReader peek(bytes);
    const std::string rule(peek.bytes(4096));  // the state names its rule first (a table is long)
    RuleCensus census(rule, limits);
    ByteReader in(bytes);
    if (!census.restore(in)) return 0;
    std::string saved;
    ByteWriter out(saved);
    census.save(out);
    RuleCensus again(rule, limits);
    ByteReader back(saved);
    VIRN_FUZZ_CHECK(again.restore(back) && back.atEnd());
    std::string savedAgain;
    ByteWriter outAgain(savedAgain);
    again.save(outAgain);
    VIRN_FUZZ_CHECK(savedAgain == saved);
    CensusWatch watch;
    watch.park = true;
    again.run(&watch);  // a few hundred moves on, or to the end
    return 0;
}
