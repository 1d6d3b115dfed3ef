// What a person reads for a number: transport statuses and results in words.
#pragma once

#include <cstdint>
#include <string>

namespace tdctl {

// The status's name (TCP_REFUSED), or "" for a code the transport never returns.
const char* StatusName(uint16_t status);
// A few words for the status ("refused"), or "status 0x1234" for an unknown code.
std::string StatusWords(uint16_t status);
// The words with the name after them: "refused (TCP_REFUSED)"; an unknown
// code as StatusWords gives it.
std::string NamedStatusWords(uint16_t status);

// A result of the LAN search (0, -2 to -6, -1 for any other failure) in
// words: "found", "one other host answered", "no host answered in 15
// attempts", ...
std::string SearchWords(int result);

// The result's name (S_OK, E_FAIL, E_OUTOFMEMORY, E_INVALIDARG), or "" for a
// value the library's list of codes does not name.
const char* ResultName(int32_t result);
// "0x00000000 S_OK", or "0x0000006F (111)" for a result without a name.
std::string ResultWords(int32_t result);

// `value` as 0x and eight hex digits.
std::string Hex32(uint32_t value);
// `count` bytes in lines of 16 as xxd shows them: the offset, the bytes in
// pairs, and the printable ASCII ('.' for the rest); each line begins with
// `indent` and ends with a newline. "" for no bytes.
std::string HexDump(const uint8_t* bytes, size_t count, const std::string& indent);

// Text a host or a file supplied, made safe for a terminal: control
// characters (C0, DEL, C1) and bytes that are not UTF-8 shown as \xNN or
// \u00NN escapes, so that no sequence of the terminal's takes effect.
std::string Printable(const std::string& text);

}  // namespace tdctl
