// A fresh folder under /tmp for a test's files, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace virn::testing {

// Ties a directory's life to an object's scope: the constructor makes it or throws, the file
// helpers join plain names onto its path, and the destructor deletes it.
struct TempFolder {
    std::string dir;

    TempFolder() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char templ[] = "/tmp/virn-test-XXXXXX";
        if (!mkdtemp(templ)) throw std::runtime_error("cannot make a temporary folder");
        dir = templ;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // A copy's destructor would delete the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path(const std::string& name) const { return dir + "/" + name; }
    void writeFile(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string readFile(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace virn::testing
