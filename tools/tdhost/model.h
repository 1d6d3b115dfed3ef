// The controller behind the simulator: a deterministic state. What one
// command writes its counterpart reads back (an item's value, a byte item, a
// record, a text); every other output has a default computed from the
// command code and the argument index, so that a test can tell exactly what
// a caller must have received.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "connection/command_row.h"
#include "tools/tdhost/wire.h"

namespace tdhost {

class CControllerModel {
 public:
  // The answer to one decoded request of `row`.
  ReplyPlan Answer(const td::CommandRow& row, const DecodedRequest& request);
  // Forgets everything written.
  void Reset();
  // Keeps what `request` of the writing command `row` writes, as if a client
  // had sent it; false when `row` writes nothing that another command reads.
  bool Preset(const td::CommandRow& row, const DecodedRequest& request);
  // Whether command `code` writes what another command reads back.
  static bool Writes(uint16_t code);
  // The codes of the writing commands, "3, 19, ...".
  static std::string PresetCodes();

  // Records a list answers with when the caller has room for more.
  static constexpr uint32_t kDefaultRecords = 3;
  // Default of a 32-bit output (v, w, p → *aK).
  static int32_t DefaultValue(uint16_t code, uint8_t arg);
  // Default of a byte output (b (u8) → *aK).
  static uint8_t DefaultByte(uint16_t code, uint8_t arg);
  // Default content of a byte area or a record list of `size` bytes → aK.
  static std::vector<uint8_t> DefaultBytes(uint16_t code, uint8_t arg, size_t size);
  // Default text output of a command: "T" and the code in decimal.
  static std::u16string DefaultText(uint16_t code);

 private:
  const std::vector<uint8_t>* Stored(const td::CommandRow& row, const DecodedRequest& request,
                                     uint8_t* outArg);
  void Store(const td::CommandRow& row, const DecodedRequest& request);

  std::mutex lock_;
  std::map<std::string, std::vector<uint8_t>> store_;
  int lastObject_ = 0;
};

}  // namespace tdhost
