// A history as the text of a link: its bytes compressed with deflate in the zlib format and
// written in URL-safe base64 without padding, and back again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace virn {

// The link text of `bytes`.
std::string linkTextOf(std::string_view bytes);

// The bytes of a link text; false when the text is not base64url of a whole zlib stream, or when
// the bytes would come to more than `limit`.
bool bytesOfLinkText(std::string_view text, std::string& bytes, std::size_t limit);

}  // namespace virn
