// Fuzz target: a turmite table as a rules file or an argument gives it. Anything must be read or
// refused with a message; a table read writes its notation, which reads back to the same table
// and the same text, and a table that is a letter rule is that rule's table.
#include <string>

#include "engine/turmite.h"
#include "tests/fuzz/fuzz_support.h"

using namespace virn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Turmite table;
    std::string error;
    if (!parseTurmite(text, table, error)) {
        VIRN_FUZZ_CHECK(!error.empty());
        return 0;
    }
    VIRN_FUZZ_CHECK(table.states >= 1 && table.states <= maxTurmiteStates);
    VIRN_FUZZ_CHECK(table.colours >= 1 && table.colours <= maxTurmiteColours);
    const std::string notation = turmiteNotation(table);
    Turmite again;
    VIRN_FUZZ_CHECK(parseTurmite(notation, again, error) && again == table && turmiteNotation(again) == notation);
    const std::string letters = turmiteLetters(table);
    VIRN_FUZZ_CHECK(letters.empty() || letterTurmite(letters) == table);
    return 0;
}
