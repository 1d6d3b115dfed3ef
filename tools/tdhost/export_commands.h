// Which command an export sends, from the export table's descriptor rows: so
// that a fault can name the calling function's ordinal, and the request log
// can say which functions send a command.
#pragma once

#include <cstdint>
#include <string>

namespace tdhost {

// The command code that the export with `ordinal` sends (a handle twin
// 1000 + N sends N's command); -1 with a reason when no export has that
// ordinal or it sends no command.
int CommandOfOrdinal(int64_t ordinal, std::string* why);

// The ordinals of the exports that send command `code`, twins left out, as
// "10,11"; empty when none does.
std::string OrdinalsOfCommand(uint16_t code);

}  // namespace tdhost
