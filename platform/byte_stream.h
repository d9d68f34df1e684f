// Binary records for the files only the program itself reads back (the census's checkpoints):
// whole numbers as little-endian base-128 varints, and byte strings with their length in front.
// The reader checks every value against the end of its bytes and never reads past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace virn {

class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out_(out) {}
    void number(std::uint64_t value) {
        while (value >= 0x80) out_ += char(std::uint8_t(value) | 0x80), value >>= 7;
        out_ += char(value);
    }
    // Small negative numbers stay small: 0, -1, 1, -2, 2, ... as 0, 1, 2, 3, 4, ...
    void signedNumber(std::int64_t value) {
        number((std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63));
    }
    void bytes(std::string_view bytes) {
        number(bytes.size());
        out_.append(bytes);
    }
    void bytes(const std::uint8_t* data, std::size_t size) {
        bytes(std::string_view(reinterpret_cast<const char*>(data), size));
    }

private:
    std::string& out_;
};

// Reads what a ByteWriter wrote. Once a value is missing or out of its range, failed() stays true
// and every later read gives 0 or nothing, so that a caller may read a whole record and check once.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t number() {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ >= bytes_.size()) return fail();
            const std::uint8_t byte = std::uint8_t(bytes_[at_++]);
            value |= std::uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return value;
        }
        return fail();
    }
    // A number from `least` to `most`, or a failure.
    std::int64_t number(std::int64_t least, std::int64_t most) {
        const std::uint64_t value = number();
        if (failed_ || value > std::uint64_t(most) || std::int64_t(value) < least) return std::int64_t(fail());
        return std::int64_t(value);
    }
    std::int64_t signedNumber() {
        const std::uint64_t value = number();
        return std::int64_t(value >> 1) ^ -std::int64_t(value & 1);
    }
    std::string_view bytes(std::size_t most = std::size_t(-1)) {
        const std::uint64_t size = number();
        if (failed_ || size > most || size > bytes_.size() - at_) return fail(), std::string_view{};
        const std::string_view out = bytes_.substr(at_, std::size_t(size));
        at_ += std::size_t(size);
        return out;
    }
    bool failed() const { return failed_; }
    bool atEnd() const { return at_ == bytes_.size(); }
    std::size_t position() const { return at_; }
    std::uint64_t fail() {
        failed_ = true;
        at_ = bytes_.size();
        return 0;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

}  // namespace virn
