// The values an export row gives for a command or a slot that are not command
// codes or slot numbers. The generated exports and the descriptor rows both
// use these names.
#pragma once

namespace td {

// No remote branch: the function sends nothing.
constexpr int kNoRemote = -1;
// The remote branches of ordinals 39 and 40: an alarm receiver registered on,
// or removed from, the connection's receiver table.
constexpr int kRemoteAlarmRegister = -2;
constexpr int kRemoteAlarmUnregister = -3;
// No slot: the function reaches no controller interface.
constexpr int kNoSlot = -1;

}  // namespace td
