#pragma once
// Shared by the fuzz targets: the input as a stream or as a file, and the
// rule every reader must keep: it returns, or it raises one of our
// exceptions with a message. Anything else (a foreign exception such as
// std::bad_alloc, a crash, a sanitizer report) is a finding.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stream/Stream.h"

namespace kelvix::fuzz {

std::vector<std::uint8_t> Bytes(const std::uint8_t* data, std::size_t size);
std::string_view Text(const std::uint8_t* data, std::size_t size);

// Writes the input to a file of this process with the given extension
// (".ktd", ".ksd", ...) and returns its name; the same name each call.
std::string InputFile(const std::uint8_t* data, std::size_t size, const std::string& extension);

// Runs the reader; our exceptions must carry a message, others abort.
void Expect(const std::function<void()>& read);

// Installs a prompt service that answers quietly and checks what would be
// shown; the input is kept to tell its own text from a library's.
void InstallQuietServices(const std::uint8_t* data, std::size_t size);

}  // namespace kelvix::fuzz
