// Placeholder until the PNG writer lands.
#include "screen/png_writer.h"

namespace virn {

bool writeIndexedPng(const Screen&, const std::string&, std::string& error) {
    error = "not built yet";
    return false;
}
bool readIndexedPng(const std::string&, int&, int&, std::vector<std::uint8_t>&, std::string& error) {
    error = "not built yet";
    return false;
}

}  // namespace virn
