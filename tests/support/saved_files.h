// What the save tests look at on disk: a file's bytes and status, a folder's names, and whether
// tests that need root's rights must run (under CI they may not skip).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace virn::testing {

inline constexpr uid_t nobody = 65534;
inline constexpr const char* oldBytes = "the file saved before\r\n";

inline std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void writeFile(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(name, std::ios::binary) << bytes;
    ::chmod(name.c_str(), mode);
}
// The status of a name, through a link or of the link itself; st_mode 0 when there is none.
inline struct stat statOf(const std::string& name, bool follow = true) {
    struct stat info {};
    if ((follow ? ::stat(name.c_str(), &info) : ::lstat(name.c_str(), &info)) != 0) info.st_mode = 0;
    return info;
}
inline std::set<std::string> listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) names.insert(item.path().filename().string());
    return names;
}
// Under CI every row must run: a test that cannot get the rights it needs fails instead of skipping.
inline bool requireEverything() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

}  // namespace virn::testing
