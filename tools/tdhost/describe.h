// A request and its reply as a person debugging an application reads them:
// each field by the command row, named by the calling function's argument
// (a2=7, *a3=65600, a2=[16 bytes] 0102…, a1="text").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "connection/command_row.h"
#include "tools/tdhost/wire.h"

namespace tdhost {

// The arguments `request` carried, in the order of the row's fields.
std::string DescribeRequest(const td::CommandRow& row, const DecodedRequest& request);

// The values the reply `payload` gives back, read field by field as the
// library reads it; a reply shorter than its fields ends with "(short)".
std::string DescribeReply(const td::CommandRow& row, const DecodedRequest& request,
                          const std::vector<uint8_t>& payload);

}  // namespace tdhost
