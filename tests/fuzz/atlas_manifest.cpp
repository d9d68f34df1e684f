// Fuzz target: shard manifests of the atlas's merge, whose figures must be checked before any of
// them sizes anything.
#include "many_rules/atlas_work.h"
#include "platform/png_writer.h"
#include "tests/fuzz/fuzz_support.h"

using namespace virn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    atlas::ShardManifest manifest;
    std::string error;
    if (!atlas::parseShardManifest(fuzz::textOf(data, size), "shard", manifest, error)) {
        VIRN_FUZZ_CHECK(!error.empty());
        return 0;
    }
    // What the merge goes on to use: a layout within the limits, and positions within it.
    std::string why;
    VIRN_FUZZ_CHECK(atlas::checkLayout(manifest.layout, why));
    const atlas::Layout& l = manifest.layout;
    VIRN_FUZZ_CHECK(l.width() >= 1 && l.width() <= maxPngSide && l.height() >= 1 && l.height() <= maxPngSide);
    for (int position : manifest.positions) VIRN_FUZZ_CHECK(position >= 0 && position < l.count);
    VIRN_FUZZ_CHECK(!manifest.runId.empty());
    return 0;
}
