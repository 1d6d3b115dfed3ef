-- The dissector proper. COMMANDS, RESULTS and STATUSES above come from the
-- tables; everything below reads them and nothing below names a command.
--
-- Protocols:
--   tdapi         frames on TCP: the command connection (5566: commands, the
--                 probe, file queries, transfer set-ups), the alarm channel
--                 (5568) and the file transfer connections, whose ports the
--                 set-up replies name;
--   tdapi_search  the LAN search: the datagram on UDP 8000 and the serial
--                 number answer on the TCP port the datagram names.
-- Written for the Lua of Wireshark 3.x and 4.x (5.1 to 5.4): no bit
-- operators in the syntax, integers split with arithmetic.

local tdapi = Proto("tdapi", "TDAPI controller link")
local tdsearch = Proto("tdapi_search", "TDAPI LAN search")

-- The host's command service; the library's alarm listener; the hosts'
-- search responders.
local COMMAND_PORT = 5566
local ALARM_PORT = 5568
local SEARCH_PORT = 8000

local HEADER_BYTES = 12
local TRAILER_BYTES = 4
-- A command reply whose whole param is 3 is an interim frame: the host is
-- still at work on the request.
local INTERIM_PARAM = 3
-- The alarm frame's kind that asks for an acknowledgement.
local ALARM_KIND = 1
-- Characters of a text shown in the Info column; bytes of a record, and
-- records of an array, shown in the tree (the fields hold them all).
local INFO_TEXT_CHARS = 24
local RECORD_BYTES_SHOWN = 32
local RECORDS_SHOWN = 1000

local unpack = table.unpack or unpack

-- bxor without the operator syntax Lua 5.2 cannot parse.
local bxor = (bit32 and bit32.bxor) or (bit and bit.bxor) or
  load("return function(a, b) return a ~ b end")()

local function floor_div(a, b) return math.floor(a / b) end

------------------------------------------------------------------------------
-- Names

local PACKET_TYPES = {
  [1] = "probe",
  [2] = "file query: exists",
  [3] = "file query: size",
  [4] = "file query: CRC-32",
  [16] = "command",
  [32] = "upload set-up / transfer control",
  [33] = "download set-up / file",
  [48] = "file request value",
  [49] = "requested file",
}
local COMMAND_NAMES = {}
for code in pairs(COMMANDS) do COMMAND_NAMES[code] = "Cmd" .. code end
local CRC_STATUS = {[0] = "Bad", [1] = "Good", [2] = "Unverified"}
local SETUP_STATUS = {[0] = "accepted"}
local GO_PARAMS = {[0] = "file received", [1] = "send the file now"}
local ALARM_KINDS = {[ALARM_KIND] = "alarm"}
-- Requests on the command connection that go through the client's exchange,
-- whose replies may be preceded by interim frames.
local EXCHANGED = {[16] = true, [32] = true, [33] = true, [48] = true}
local QUERY_TYPES = {[2] = true, [3] = true, [4] = true}
local QUERY_TITLES = {[2] = "File query (exists)", [3] = "File query (size)",
  [4] = "File query (CRC-32)"}

------------------------------------------------------------------------------
-- Fields

local f = {}
f.length = ProtoField.uint32("tdapi.length", "Length", base.DEC)
f.type = ProtoField.uint16("tdapi.type", "Type", base.DEC, PACKET_TYPES)
f.reserved = ProtoField.uint16("tdapi.reserved", "Reserved", base.HEX)
f.param = ProtoField.uint32("tdapi.param", "Param", base.HEX)
f.code = ProtoField.uint32("tdapi.code", "Command", base.DEC, COMMAND_NAMES, 0x0000FFFF)
f.seq = ProtoField.uint32("tdapi.seq", "Sequence", base.DEC, nil, 0x00FF0000)
f.interim = ProtoField.none("tdapi.interim", "Interim reply")
f.command_word = ProtoField.int32("tdapi.command_word", "Command word", base.DEC)
f.sent_by = ProtoField.string("tdapi.sent_by", "Sent by")
f.request_length = ProtoField.uint32("tdapi.request_length", "L (request length)", base.DEC)
f.number = ProtoField.uint32("tdapi.number", "Fixed number", base.DEC)
f.reserved_bytes = ProtoField.bytes("tdapi.reserved_bytes", "Reserved")
f.text = ProtoField.string("tdapi.text", "Text")
f.record = ProtoField.bytes("tdapi.record", "Record")
f.result = ProtoField.uint32("tdapi.result", "Result", base.HEX, RESULTS)
f.result_name = ProtoField.string("tdapi.result.name", "Result name")
f.count = ProtoField.int32("tdapi.out.count", "Count", base.DEC)
f.out_record = ProtoField.bytes("tdapi.out.record", "Record")
f.out_text = ProtoField.string("tdapi.out.text", "Text")
f.args, f.outs = {}, {}
for k = 1, 8 do
  f.args[k] = ProtoField.int32("tdapi.a" .. k, "a" .. k, base.DEC)
  f.outs[k] = ProtoField.int32("tdapi.out.a" .. k, "*a" .. k, base.DEC)
end
f.path = ProtoField.string("tdapi.path", "Remote path")
f.answer = ProtoField.uint32("tdapi.answer", "Answer", base.DEC_HEX)
f.value = ProtoField.uint32("tdapi.value", "Value", base.DEC_HEX)
f.setup_status = ProtoField.uint32("tdapi.setup.status", "Set-up", base.DEC, SETUP_STATUS,
  0x000000FF)
f.setup_port = ProtoField.uint32("tdapi.setup.port", "Transfer port", base.DEC, nil, 0xFFFF0000)
f.file_size = ProtoField.uint32("tdapi.file.size", "File size", base.DEC)
f.file_total = ProtoField.uint32("tdapi.file.total", "Total announced", base.DEC)
f.go = ProtoField.uint32("tdapi.go", "Transfer control", base.DEC, GO_PARAMS)
f.upload_result = ProtoField.uint32("tdapi.upload.result", "Upload result", base.HEX, STATUSES,
  0x0000FFFF)
f.alarm_kind = ProtoField.uint32("tdapi.alarm.kind", "Kind", base.DEC, ALARM_KINDS)
f.alarm_wparam = ProtoField.int32("tdapi.alarm.wparam", "wparam", base.DEC)
f.alarm_lparam = ProtoField.int32("tdapi.alarm.lparam", "lparam", base.DEC)
f.alarm_ack = ProtoField.int32("tdapi.alarm.ack", "Acknowledgement", base.DEC)
f.crc = ProtoField.uint32("tdapi.crc", "CRC-32", base.HEX)
f.crc_status = ProtoField.uint8("tdapi.crc.status", "CRC-32 status", base.DEC, CRC_STATUS)
f.crc_computed = ProtoField.uint32("tdapi.crc.computed", "Computed CRC-32", base.HEX)
f.response_in = ProtoField.framenum("tdapi.response_in", "Response in", base.NONE,
  frametype and frametype.RESPONSE)
f.request_in = ProtoField.framenum("tdapi.request_in", "Request in", base.NONE,
  frametype and frametype.REQUEST)
f.time = ProtoField.relative_time("tdapi.time", "Time since request")

local fs = {}
fs.address = ProtoField.string("tdapi_search.address", "Listener address")
fs.port = ProtoField.uint16("tdapi_search.port", "Listener port", base.DEC)
fs.serial = ProtoField.string("tdapi_search.serial", "Serial number")
fs.terminated = ProtoField.bool("tdapi_search.terminated", "Zero byte behind the text")
fs.datagram_in = ProtoField.framenum("tdapi_search.datagram_in", "Search datagram in",
  base.NONE, frametype and frametype.REQUEST)
fs.answer_in = ProtoField.framenum("tdapi_search.answer_in", "Answer in", base.NONE,
  frametype and frametype.RESPONSE)

local function field_list(t)
  local out = {}
  for _, v in pairs(t) do
    if type(v) == "table" then
      for _, w in ipairs(v) do out[#out + 1] = w end
    else
      out[#out + 1] = v
    end
  end
  return out
end
tdapi.fields = field_list(f)
tdsearch.fields = field_list(fs)

-- A protocol's expert items from rows {name, summary, group, severity}.
local function experts(proto, prefix, rows)
  local by_name, list = {}, {}
  for _, x in ipairs(rows) do
    by_name[x[1]] = ProtoExpert.new(prefix .. "." .. x[1], x[2], expert.group[x[3]],
      expert.severity[x[4]])
    list[#list + 1] = by_name[x[1]]
  end
  proto.experts = list
  return by_name
end

local e = experts(tdapi, "tdapi", {
  {"bad_crc", "Bad CRC-32", "CHECKSUM", "ERROR"},
  {"unknown_command", "Unknown command", "UNDECODED", "WARN"},
  {"unknown_type", "Unknown packet type", "UNDECODED", "WARN"},
  {"interim", "Interim reply", "SEQUENCE", "NOTE"},
  {"wrong_reply", "Reply names another command", "SEQUENCE", "WARN"},
  {"wrong_type", "Answer of another packet type", "SEQUENCE", "WARN"},
  {"short_reply", "Reply shorter than its row's outputs", "MALFORMED", "WARN"},
  {"short_request", "Request shorter than its fields", "MALFORMED", "WARN"},
  {"extra_bytes", "Bytes behind the row's fields", "PROTOCOL", "NOTE"},
  {"bad_length", "L is not the request length", "PROTOCOL", "WARN"},
  {"refused", "Set-up refused", "RESPONSE_CODE", "NOTE"},
  {"upload_failed", "Upload failed", "RESPONSE_CODE", "WARN"},
  {"short_alarm", "Alarm frame shorter than 12 bytes", "MALFORMED", "WARN"},
})
local es = experts(tdsearch, "tdapi_search", {
  {"bad_datagram", "Search datagram is not ADDRESS:PORT", "MALFORMED", "WARN"},
})

tdapi.prefs.check_crc = Pref.bool("Check the CRC-32", true,
  "Compute each frame's CRC-32 and compare it with the trailer")

-- The op names the walkers below know; a row with any other stops loading.
local REQUEST_OPS = {arg = 1, byte = 1, deref = 1, reserved = 1, number = 1, rec = 1,
  rec_times = 1, length = 1, text = 1, text_field = 1}
local REPLY_OPS = {result = 1, value = 1, byte = 1, skip = 1, bytes = 1, count = 1, records = 1,
  times = 1, chars_field = 1, text_padded = 1, text_cut = 1}
for code, row in pairs(COMMANDS) do
  for _, x in ipairs(row.request) do
    assert(REQUEST_OPS[x[1]], "command " .. code .. ": unknown request field " .. x[1])
  end
  for _, x in ipairs(row.reply) do
    assert(REPLY_OPS[x[1]], "command " .. code .. ": unknown reply field " .. x[1])
  end
end

------------------------------------------------------------------------------
-- Bytes

local CRC_TABLE = {}
for i = 0, 255 do
  local c = i
  for _ = 1, 8 do
    if c % 2 == 1 then c = bxor(0xEDB88320, floor_div(c, 2)) else c = floor_div(c, 2) end
  end
  CRC_TABLE[i] = c
end

-- CRC-32 (IEEE 802.3, as zlib) of `count` bytes of tvb from `offset`.
local function crc32(tvb, offset, count)
  local crc = 0xFFFFFFFF
  local chunk = 4096
  for at = offset, offset + count - 1, chunk do
    local s = tvb:raw(at, math.min(chunk, offset + count - at))
    for i = 1, #s do
      crc = bxor(CRC_TABLE[bxor(crc % 256, s:byte(i))], floor_div(crc, 256))
    end
  end
  return bxor(crc, 0xFFFFFFFF)
end

local function u32(tvb, at) return tvb(at, 4):le_uint() end

local function i32(v) if v >= 0x80000000 then return v - 0x100000000 end return v end

local function utf8_of(c)
  if c < 0x80 then return string.char(c) end
  if c < 0x800 then return string.char(0xC0 + floor_div(c, 64), 0x80 + c % 64) end
  if c < 0x10000 then
    return string.char(0xE0 + floor_div(c, 4096), 0x80 + floor_div(c, 64) % 64, 0x80 + c % 64)
  end
  return string.char(0xF0 + floor_div(c, 262144), 0x80 + floor_div(c, 4096) % 64,
    0x80 + floor_div(c, 64) % 64, 0x80 + c % 64)
end

-- The UTF-16LE text in `bytes` bytes at `at`, up to its terminator when
-- `stop` is set: text (UTF-8), characters, bytes used (terminator included),
-- whether a terminator was found.
local function utf16(tvb, at, bytes, stop)
  local s = tvb:raw(at, bytes - bytes % 2)
  local out, n, i = {}, 0, 1
  while i + 1 <= #s do
    local c = s:byte(i) + 256 * s:byte(i + 1)
    i = i + 2
    if c == 0 and stop then return table.concat(out), n, i - 1, true end
    if c >= 0xD800 and c < 0xDC00 and i + 1 <= #s then
      local d = s:byte(i) + 256 * s:byte(i + 1)
      if d >= 0xDC00 and d < 0xE000 then
        c = 0x10000 + (c - 0xD800) * 1024 + (d - 0xDC00)
        i = i + 2
      end
    end
    -- A surrogate without its other half has no UTF-8 form.
    if c >= 0xD800 and c < 0xE000 then c = 0xFFFD end
    out[#out + 1] = utf8_of(c)
    n = n + 1
  end
  return table.concat(out), n, i - 1, false
end

-- A UTF-8 text for the Info column: control characters as "?", a long one
-- cut after INFO_TEXT_CHARS characters.
local function quoted(text)
  local chars = {}
  for c in text:gsub("%c", "?"):gmatch("[^\128-\191][\128-\191]*") do
    if #chars == INFO_TEXT_CHARS then
      chars[#chars + 1] = "..."
      break
    end
    chars[#chars + 1] = c
  end
  return '"' .. table.concat(chars) .. '"'
end

local function bytes_word(n) return "[" .. n .. " byte" .. (n == 1 and "" or "s") .. "]" end

local function result_word(v)
  return RESULTS[v] or (v < 0x80000000 and tostring(v) or string.format("0x%08X", v))
end

------------------------------------------------------------------------------
-- State learnt from the capture. The first pass fills it in frame order;
-- later passes (a click in the GUI) only read it.

local learnt        -- "address:port" -> {{frame, kind}, ...}: transfer ports, search listeners
local connections   -- connection -> {pending = {...}}: requests awaiting their reply
local pdus          -- frame key -> what the first pass found out about that frame
local datagrams     -- search datagram frame -> {answers}
local registered = {}  -- TCP ports added to the port table (kept across files)
local previous = {}    -- port -> the dissector that had it before

local function forget()
  learnt, connections, pdus, datagrams = {}, {}, {}, {}
end
forget()
tdapi.init = forget

local tcp_ports = DissectorTable.get("tcp.port")
local data = Dissector.get("data")

-- Traffic on `port` comes to this dissector from now on; what is not ours
-- goes on to the port's earlier dissector.
local function listen_on(port)
  if registered[port] then return end
  registered[port] = true
  local before = tcp_ports:get_dissector(port)
  if before then previous[port] = before end
  tcp_ports:add(port, tdapi)
end

local function learn(address, port, frame, kind)
  local key = address .. ":" .. port
  learnt[key] = learnt[key] or {}
  table.insert(learnt[key], {frame = frame, kind = kind})
  listen_on(port)
end

-- The kind learnt for `key` by the latest frame not after `frame`.
local function learnt_at(key, frame)
  local list = learnt[key]
  if not list then return nil end
  local found
  for _, x in ipairs(list) do
    if x.frame <= frame then found = x end
  end
  return found
end

-- A transfer port takes one connection: the first one seen on it after its
-- set-up. Other traffic with that address and port (a later connection that
-- happens to have it as its own port) is not the transfer's.
local function transfer_of(x, other, pinfo)
  if not x or x.kind == "answer" then return nil end
  if not x.client and not pinfo.visited then x.client = other end
  return x.client == other and x or nil
end

-- Which of our channels a TCP segment belongs to, and whether it comes from
-- the controller host. The fixed ports first: a command or alarm connection
-- may have a port of its own that was a transfer port or search listener
-- earlier in the capture, which no transfer or answer connection has. A
-- search listener hears only the hosts' answers.
local function channel_of(pinfo)
  if pinfo.dst_port == COMMAND_PORT then return "command", false end
  if pinfo.src_port == COMMAND_PORT then return "command", true end
  if pinfo.dst_port == ALARM_PORT then return "alarm", true end
  if pinfo.src_port == ALARM_PORT then return "alarm", false end
  local src = tostring(pinfo.src) .. ":" .. pinfo.src_port
  local dst = tostring(pinfo.dst) .. ":" .. pinfo.dst_port
  local x = learnt_at(dst, pinfo.number)
  if x and x.kind == "answer" then return "answer", true end
  x = transfer_of(x, src, pinfo)
  if x then return x.kind, false end
  x = transfer_of(learnt_at(src, pinfo.number), dst, pinfo)
  if x then return x.kind, true end
  return nil
end

local function connection_of(pinfo, from_host)
  local src = tostring(pinfo.src) .. ":" .. pinfo.src_port
  local dst = tostring(pinfo.dst) .. ":" .. pinfo.dst_port
  local key = from_host and (dst .. ">" .. src) or (src .. ">" .. dst)
  connections[key] = connections[key] or {pending = {}}
  return connections[key]
end

------------------------------------------------------------------------------
-- Command rows

-- How the command table writes a field: "a1", "*a2", "rec(a2, 16)", "L", ...
local function request_notation(op, k, c, size)
  if op == "arg" then return "a" .. k end
  if op == "byte" then return "a" .. k .. " (u8)" end
  if op == "deref" then return "*a" .. k end
  if op == "reserved" then return "reserved" end
  if op == "number" then return "the number " .. size end
  if op == "length" then return "L" end
  if op == "rec" and c > 0 then return "rec(a" .. k .. ", " .. size .. "), the first of a" .. c end
  if op == "rec" then return "rec(a" .. k .. ", " .. size .. ")" end
  if op == "rec_times" then return "rec(a" .. k .. ", " .. size .. " × a" .. c .. ")" end
  if op == "text_field" then return "text(a" .. k .. ") in " .. size .. " bytes" end
  return "text(a" .. k .. ")"
end

local function reply_notation(op, k, c, size)
  if op == "result" then return "result" end
  if op == "value" then return "*a" .. k end
  if op == "byte" then return "*a" .. k .. " (u8)" end
  if op == "skip" then return "reserved" end
  if op == "bytes" then return size .. " bytes → a" .. k end
  if op == "count" then return "n → *a" .. k end
  if op == "records" then return "n × " .. size .. " bytes → a" .. k end
  if op == "times" then return "a" .. c .. " × " .. size .. " bytes → a" .. k end
  if op == "chars_field" then return "a" .. c .. " characters of " .. size .. " bytes → a" .. k end
  return "text → a" .. k
end

-- Bytes as hex for a label, the first RECORD_BYTES_SHOWN of them.
local function hex_of(r, count)
  if count == 0 then return "" end
  local shown = math.min(count, RECORD_BYTES_SHOWN)
  return tostring(r:range(0, shown):bytes()) .. (shown < count and "..." or "")
end

-- The request fields of `row` in the payload at p (plen bytes, command word
-- included): the tree items, the values sent per argument and a summary.
local function walk_request(row, tvb, p, plen, tree)
  local sent, words = {}, {}
  local at = 4
  for _, x in ipairs(row.request) do
    local op, k, c, size = unpack(x)
    local name = request_notation(op, k, c, size)
    local need = size
    if op == "number" then need = 4 end
    if op == "rec_times" then need = size * (sent[c] or 0) end
    if op == "text" then
      -- Up to the terminator, then 4 reserved bytes.
      local _, _, used, ended = utf16(tvb, p + at, plen - at, true)
      need = ended and used + 4 or plen - at + 1
    end
    if at + need > plen then
      tree:add_proto_expert_info(e.short_request, string.format(
        "Request shorter than its fields: %d bytes, %s needs %d from offset %d",
        plen, name, need, at))
      break
    end
    local r = tvb(p + at, need)
    if op == "arg" or op == "byte" or op == "deref" then
      local v = op == "byte" and tvb(p + at, 1):le_uint() or u32(tvb, p + at)
      sent[k] = v
      tree:add_le(f.args[k], r, i32(v)):set_text(name .. ": " .. i32(v))
      words[#words + 1] = (op == "deref" and "*a" or "a") .. k .. "=" .. i32(v)
    elseif op == "reserved" then
      tree:add(f.reserved_bytes, r)
    elseif op == "number" then
      tree:add_le(f.number, r)
    elseif op == "length" then
      local v = u32(tvb, p + at)
      tree:add_le(f.request_length, r)
      if v ~= plen then
        tree:add_proto_expert_info(e.bad_length, string.format(
          "L says %d bytes, the request has %d", v, plen))
      end
      words[#words + 1] = "L=" .. v
    elseif op == "rec" or op == "rec_times" then
      tree:add(f.record, r):set_text(name .. ": " .. bytes_word(need) .. " " .. hex_of(r, need))
      words[#words + 1] = "a" .. k .. "=" .. bytes_word(need)
    else
      local text, n = utf16(tvb, p + at, need, true)
      tree:add(f.text, r, text):set_text(string.format("%s: \"%s\" (%d characters)", name,
        text, n))
      words[#words + 1] = "a" .. k .. "=" .. quoted(text)
    end
    at = at + need
  end
  if at < plen then
    tree:add_proto_expert_info(e.extra_bytes, (plen - at) .. " bytes behind the request's fields")
  end
  return sent, table.concat(words, " ")
end

-- The reply fields of `row` in the payload at p (plen bytes). `sent` holds
-- the request's values, nil when the request is not in the capture (then a
-- field sized by the request takes the rest of the reply).
local function walk_reply(row, tvb, p, plen, tree, sent)
  local words, at, records = {}, 0, 0
  for _, x in ipairs(row.reply) do
    local op, k, c, size = unpack(x)
    local name = reply_notation(op, k, c, size)
    local need = size
    if op == "result" or op == "value" or op == "byte" or op == "count" then need = 4 end
    if op == "records" then need = records * size end
    if op == "times" then
      need = sent and math.max(0, i32(sent[c] or 0)) * size or plen - at
    end
    if op == "text_padded" or op == "text_cut" then need = math.max(0, plen - at) end
    if at + need > plen then
      tree:add_proto_expert_info(e.short_reply, string.format(
        "Reply shorter than its row's outputs: %d bytes, %s needs %d from offset %d",
        plen, name, need, at))
      words[#words + 1] = "(short)"
      break
    end
    local r = tvb(p + at, need)
    if op == "result" then
      local result = u32(tvb, p + at)
      tree:add_le(f.result, r):add(f.result_name, r, result_word(result)):set_generated()
      table.insert(words, 1, result_word(result))
    elseif op == "value" or op == "byte" then
      local v = op == "byte" and tvb(p + at, 1):le_uint() or i32(u32(tvb, p + at))
      tree:add_le(f.outs[k], r, v):set_text(name .. ": " .. v)
      words[#words + 1] = "*a" .. k .. "=" .. v
    elseif op == "skip" then
      tree:add(f.reserved_bytes, r)
    elseif op == "count" then
      records = math.max(0, i32(u32(tvb, p + at)))
      tree:add_le(f.count, r):set_text(name .. ": " .. records)
      words[#words + 1] = "n=" .. records
    elseif op == "records" then
      local list = tree:add(r, string.format("%s: %d record%s", name, records,
        records == 1 and "" or "s"))
      for i = 0, math.min(records, RECORDS_SHOWN) - 1 do
        local one = tvb(p + at + i * size, size)
        list:add(f.out_record, one):set_text(string.format("[%d]: %s", i, hex_of(one, size)))
      end
      if records > RECORDS_SHOWN then
        list:add(r, string.format("[%d more records]", records - RECORDS_SHOWN))
      end
    elseif op == "times" and size == 2 or op == "chars_field" or op == "text_padded" or
        op == "text_cut" then
      local text, n = utf16(tvb, p + at, need, true)
      tree:add(f.out_text, r, text):set_text(string.format(
        "%s: \"%s\" (%d characters in %d bytes)", name, text, n, need))
      words[#words + 1] = "a" .. k .. "=" .. quoted(text)
    else
      tree:add(f.out_record, r):set_text(name .. ": " .. bytes_word(need) .. " " ..
        hex_of(r, need))
      words[#words + 1] = "a" .. k .. "=" .. bytes_word(need)
    end
    at = at + need
  end
  if at < plen then
    tree:add_proto_expert_info(e.extra_bytes, (plen - at) .. " bytes behind the reply's fields")
  end
  return table.concat(words, " ")
end

------------------------------------------------------------------------------
-- Frames

-- Bytes of the frame at `at`: header, payload, trailer. The host answers an
-- upload with a header alone when it fails (the length field is its code).
local function frame_bytes(tvb, at, kind, from_host)
  local length = u32(tvb, at)
  if kind == "upload" and from_host then
    return length == 0 and HEADER_BYTES + TRAILER_BYTES or HEADER_BYTES
  end
  return HEADER_BYTES + length + TRAILER_BYTES
end

-- Matching. The first pass keeps each connection's questions in order and
-- pairs every answer with the oldest one; what it found is kept by the
-- frame's key, where later passes look it up.
local function pdu_key(pinfo, from_host, ftype, param, length)
  return table.concat({pinfo.number, from_host and "h" or "l", ftype, param, length}, ":")
end

-- A question: `r` (its type, code, values sent) waits for its answer.
local function ask(fr, pinfo, r)
  if pinfo.visited then return pdus[fr.key] end
  r.frame, r.time = pinfo.number, pinfo.abs_ts
  table.insert(fr.conn.pending, r)
  pdus[fr.key] = r
  return r
end

-- An answer: what it answers, the oldest question of its connection.
local function answer(fr, pinfo)
  if pinfo.visited then return (pdus[fr.key] or {}).request end
  local r = table.remove(fr.conn.pending, 1)
  if r then r.answer = pinfo.number end
  pdus[fr.key] = {request = r}
  return r
end

local function show_question(tree, r)
  if r and r.answer then tree:add(f.response_in, r.answer):set_generated() end
end

local function show_answer(tree, pinfo, r)
  if not r then return end
  tree:add(f.request_in, r.frame):set_generated()
  local delta = pinfo.abs_ts - r.time
  local secs = math.floor(delta)
  tree:add(f.time, NSTime.new(secs, math.floor((delta - secs) * 1e9 + 0.5))):set_generated()
end

-- A command's param as its code and sequence.
local function split_param(fr, tvb)
  fr.param_item:add_le(f.code, tvb(fr.at + 8, 4))
  fr.param_item:add_le(f.seq, tvb(fr.at + 8, 4))
end

-- The trailer, checked against header and payload; false when it differs.
local function crc_tree(tree, tvb, at, covered)
  local trailer = u32(tvb, at + covered)
  local item = tree:add_le(f.crc, tvb(at + covered, TRAILER_BYTES))
  if not tdapi.prefs.check_crc then
    item:add(f.crc_status, tvb(at + covered, TRAILER_BYTES), 2):set_generated()
    return true
  end
  local computed = crc32(tvb, at, covered)
  local good = computed == trailer
  item:append_text(good and " [good]" or " [bad]")
  item:add(f.crc_status, tvb(at + covered, TRAILER_BYTES), good and 1 or 0):set_generated()
  if not good then
    item:add(f.crc_computed, tvb(at + covered, TRAILER_BYTES), computed):set_generated()
    item:add_proto_expert_info(e.bad_crc, string.format(
      "Bad CRC-32: the trailer says 0x%08X, header and payload give 0x%08X", trailer, computed))
  end
  return good
end

-- A frame from the library on the command connection: every one is a
-- question.
local function command_request(fr, tvb, tree, pinfo)
  local p, plen, ftype, param = fr.p, fr.plen, fr.type, fr.param
  local r = {type = ftype}
  if ftype == 16 then
    split_param(fr, tvb)
    r.code, r.seq = param % 65536, floor_div(param, 65536) % 256
    fr.title = "Cmd" .. r.code .. " request, seq " .. r.seq
    if plen >= 4 then
      tree:add_le(f.command_word, tvb(p, 4))
      if u32(tvb, p) % 65536 ~= r.code then
        tree:add_proto_expert_info(e.wrong_reply, string.format(
          "The command word says %d, the frame's param %d", u32(tvb, p), r.code))
      end
    end
    local row = COMMANDS[r.code]
    if row then
      tree:add(f.sent_by, tvb(fr.at + 8, 4), row.sent_by):set_generated()
      r.sent, fr.summary = walk_request(row, tvb, p, plen, tree)
    else
      tree:add_proto_expert_info(e.unknown_command, "Unknown command code " .. r.code)
      fr.title = fr.title .. " (unknown command)"
    end
  elseif ftype == 1 then
    fr.title = "Probe"
  elseif QUERY_TYPES[ftype] or ftype == 32 or ftype == 33 then
    local text = utf16(tvb, p, plen, false)
    tree:add(f.path, tvb(p, plen), text)
    fr.title = QUERY_TITLES[ftype] or (ftype == 32 and "Upload set-up" or "Download set-up")
    fr.summary = quoted(text)
  elseif ftype == 48 or ftype == 49 then
    tree:add_le(f.value, tvb(fr.at + 8, 4))
    fr.title = ftype == 48 and "File request value" or "Requested file"
    fr.summary = "value " .. param
  else
    tree:add_proto_expert_info(e.unknown_type, "Unknown packet type " .. ftype)
    fr.title = "Type " .. ftype
  end
  show_question(tree, ask(fr, pinfo, r))
end

-- A frame from the host on the command connection: an interim frame, or
-- the answer to the oldest question, read as that question's type asks.
local function command_answer(fr, tvb, tree, pinfo)
  local p, plen, ftype, param = fr.p, fr.plen, fr.type, fr.param
  local oldest = fr.conn.pending[1]
  local seen = pdus[fr.key]
  if not pinfo.visited and param == INTERIM_PARAM and
      ((oldest and EXCHANGED[oldest.type]) or (not oldest and ftype == 16)) then
    seen = {interim = true, request = oldest}
    pdus[fr.key] = seen
  end
  if seen and seen.interim then
    local r = seen.request
    fr.title = "Interim reply" .. (r and r.code and (" to Cmd" .. r.code) or "")
    tree:add(f.interim, tvb(fr.at + 8, 4))
    tree:add_proto_expert_info(e.interim, "Interim reply: the host is still at the request" ..
      (r and " of frame " .. r.frame or ""))
    if plen > 0 then tree:add(f.reserved_bytes, tvb(p, plen)) end
    return
  end
  local r = answer(fr, pinfo)
  show_answer(tree, pinfo, r)
  local asked = r and r.type or ftype
  if asked == 16 then
    split_param(fr, tvb)
    local code = param % 65536
    fr.title = "Cmd" .. code .. " reply, seq " .. floor_div(param, 65536) % 256
    if r and r.code ~= code then
      tree:add_proto_expert_info(e.wrong_reply, string.format(
        "The reply names command %d, the request was command %d", code, r.code))
    end
    local row = COMMANDS[code]
    if row then
      fr.summary = walk_reply(row, tvb, p, plen, tree, r and r.code == code and r.sent or nil)
    else
      tree:add_proto_expert_info(e.unknown_command, "Unknown command code " .. code)
      fr.title = fr.title .. " (unknown command)"
    end
  elseif asked == 1 then
    fr.title = ftype == 1 and "Probe answer: a controller host" or "Probe answer of type " .. ftype
    if ftype ~= 1 then
      tree:add_proto_expert_info(e.wrong_type, "The probe's answer has type " .. ftype)
    end
  elseif QUERY_TYPES[asked] then
    tree:add_le(f.answer, tvb(fr.at + 8, 4))
    fr.title = QUERY_TITLES[asked] .. ", answer"
    fr.summary = string.format("%d (0x%08X)", param, param)
    if ftype ~= asked then
      tree:add_proto_expert_info(e.wrong_type, string.format(
        "A query of type %d answered with type %d", asked, ftype))
    end
  elseif asked == 32 or asked == 33 then
    local status, port = param % 256, floor_div(param, 65536)
    tree:add_le(f.setup_status, tvb(fr.at + 8, 4))
    tree:add_le(f.setup_port, tvb(fr.at + 8, 4))
    fr.title = (asked == 32 and "Upload" or "Download") .. " set-up, reply"
    if ftype ~= asked then
      tree:add_proto_expert_info(e.wrong_type, string.format(
        "A set-up of type %d answered with type %d", asked, ftype))
    elseif status ~= 0 then
      tree:add_proto_expert_info(e.refused, "The host refused the set-up: " .. status)
      fr.summary = "refused " .. status
    else
      fr.summary = "port " .. port
      if not pinfo.visited and port ~= 0 then
        learn(tostring(pinfo.src), port, pinfo.number, asked == 32 and "upload" or "download")
      end
    end
  elseif asked == 48 then
    tree:add_le(f.answer, tvb(fr.at + 8, 4))
    fr.title = "File request value, answer"
    fr.summary = tostring(param)
  elseif asked == 49 then
    fr.title = "Requested file, answer"
    if param == 0 and plen > 0 then
      local text = utf16(tvb, p, plen, true)
      tree:add(f.path, tvb(p, plen), text)
      fr.summary = quoted(text)
    else
      tree:add_le(f.answer, tvb(fr.at + 8, 4))
      fr.summary = "no file (" .. param .. ")"
    end
  else
    tree:add_proto_expert_info(e.unknown_type, "Unknown packet type " .. ftype)
    fr.title = "Type " .. ftype
  end
end

-- The alarm channel: the host's alarm frames, the library's
-- acknowledgements of those of kind 1.
local function alarm_frame(fr, tvb, tree, pinfo, from_host)
  local p = fr.p
  if not from_host then
    fr.title = "Alarm acknowledgement"
    if fr.plen >= 4 then
      tree:add_le(f.alarm_ack, tvb(p, 4))
      fr.summary = tostring(i32(u32(tvb, p)))
    end
    show_answer(tree, pinfo, answer(fr, pinfo))
    return
  end
  fr.title = "Alarm"
  if fr.plen < 12 then
    tree:add_proto_expert_info(e.short_alarm, "Alarm frame of " .. fr.plen .. " bytes")
    return
  end
  local kind = u32(tvb, p)
  tree:add_le(f.alarm_kind, tvb(p, 4))
  tree:add_le(f.alarm_wparam, tvb(p + 4, 4))
  tree:add_le(f.alarm_lparam, tvb(p + 8, 4))
  fr.summary = string.format("kind %d, wparam %d, lparam %d", kind, i32(u32(tvb, p + 4)),
    i32(u32(tvb, p + 8)))
  if kind == ALARM_KIND then
    show_question(tree, ask(fr, pinfo, {}))
  else
    fr.summary = fr.summary .. " (not acknowledged)"
  end
end

-- A file transfer connection. Upload: the library's file frame, the host's
-- answer (a header alone on failure, its length field the result). Download:
-- the host's file frame (its header comes at once, the rest after the go),
-- the library's go and file-received frames.
local function transfer_frame(fr, tvb, tree, pinfo, kind, from_host)
  local ftype, param = fr.type, fr.param
  if kind == "upload" and from_host then
    fr.title = "Upload: the host's answer"
    tree:add_le(f.upload_result, tvb(fr.at, 4))
    local code = u32(tvb, fr.at) % 65536
    fr.summary = STATUSES[code] or string.format("0x%04X", code)
    if code ~= 0 then
      tree:add_proto_expert_info(e.upload_failed, "The host answers the upload with " ..
        fr.summary)
    end
    show_answer(tree, pinfo, answer(fr, pinfo))
  elseif ftype == 33 then
    fr.title = from_host and "Download: the file" or "Upload: the file"
    tree:add_le(f.file_size, tvb(fr.at, 4))
    if from_host then tree:add_le(f.file_total, tvb(fr.at + 8, 4)) end
    if fr.plen > 0 then data:call(tvb(fr.p, fr.plen):tvb(), pinfo, tree) end
    fr.summary = bytes_word(fr.plen)
    if from_host then
      show_answer(tree, pinfo, answer(fr, pinfo))
    else
      show_question(tree, ask(fr, pinfo, {}))
    end
  elseif ftype == 32 and not from_host then
    tree:add_le(f.go, tvb(fr.at + 8, 4))
    fr.title = "Download: " .. (GO_PARAMS[param] or ("transfer control " .. param))
    if param == 1 then show_question(tree, ask(fr, pinfo, {})) end
  else
    tree:add_proto_expert_info(e.unknown_type, "Unknown packet type " .. ftype ..
      " on a file transfer connection")
    fr.title = "Type " .. ftype
  end
end

-- One frame of `size` bytes at `at`; returns its summary for the Info column.
local function dissect_frame(tvb, at, size, pinfo, root, kind, from_host)
  local length, ftype, param = u32(tvb, at), tvb(at + 4, 2):le_uint(), u32(tvb, at + 8)
  local trailer = size > HEADER_BYTES
  local fr = {at = at, p = at + HEADER_BYTES,
    plen = trailer and size - HEADER_BYTES - TRAILER_BYTES or 0,
    type = ftype, param = param, summary = "",
    conn = connection_of(pinfo, from_host), key = pdu_key(pinfo, from_host, ftype, param, length)}
  local tree = root:add(tdapi, tvb(at, size))
  local header = tree:add(tvb(at, HEADER_BYTES), "Frame header")
  header:add_le(f.length, tvb(at, 4))
  header:add_le(f.type, tvb(at + 4, 2))
  header:add_le(f.reserved, tvb(at + 6, 2))
  fr.param_item = header:add_le(f.param, tvb(at + 8, 4))

  if kind == "command" then
    if from_host then
      command_answer(fr, tvb, tree, pinfo)
    else
      command_request(fr, tvb, tree, pinfo)
    end
  elseif kind == "alarm" then
    alarm_frame(fr, tvb, tree, pinfo, from_host)
  else
    transfer_frame(fr, tvb, tree, pinfo, kind, from_host)
  end

  local good = not trailer or crc_tree(tree, tvb, at, size - TRAILER_BYTES)
  local text = fr.title .. (fr.summary ~= "" and (": " .. fr.summary) or "") ..
    (good and "" or " [bad CRC-32]")
  tree:append_text(", " .. text)
  return text
end

-- The serial number answer of the LAN search, on a listener it learnt.
local function dissect_answer(tvb, pinfo, root)
  pinfo.cols.protocol = "TDAPI search"
  local tree = root:add(tdsearch, tvb(), "TDAPI LAN search, answer")
  local s = tvb:raw()
  local serial = s:sub(1, (s:find("\0", 1, true) or #s + 1) - 1)
  -- Read by Wireshark as ASCII: bytes outside it are shown replaced.
  if #serial > 0 then tree:add(fs.serial, tvb(0, #serial)) else tree:add(fs.serial, "") end
  tree:add(fs.terminated, tvb(), #serial < #s):set_generated()
  local key = tostring(pinfo.dst) .. ":" .. pinfo.dst_port
  local x = learnt_at(key, pinfo.number)
  if x then
    tree:add(fs.datagram_in, x.frame):set_generated()
    if not pinfo.visited then
      local d = datagrams[x.frame]
      if d then table.insert(d, pinfo.number) end
    end
  end
  pinfo.cols.info = "Search answer: " .. quoted((serial:gsub("[^\32-\126]", "?")))
  return tvb:len()
end

function tdapi.dissector(tvb, pinfo, root)
  local kind, from_host = channel_of(pinfo)
  if not kind then
    local before = previous[pinfo.src_port] or previous[pinfo.dst_port]
    if before then return before:call(tvb, pinfo, root) end
    return 0
  end
  if kind == "answer" then return dissect_answer(tvb, pinfo, root) end
  pinfo.cols.protocol = "TDAPI"
  local len, at = tvb:len(), 0
  local texts = {}
  while at < len do
    local rest = len - at
    local need = rest >= HEADER_BYTES and frame_bytes(tvb, at, kind, from_host) or HEADER_BYTES
    if rest < need then
      if pinfo.can_desegment > 0 then
        -- Until the header is in, the frame's size is unknown: all of the
        -- next segment, so that the reassembly grows with what comes.
        pinfo.desegment_offset = at
        pinfo.desegment_len = rest < HEADER_BYTES and DESEGMENT_ONE_MORE_SEGMENT or need - rest
        break
      end
      root:add(tdapi, tvb(at, rest), "TDAPI frame continued in later segments")
      at = len
      break
    end
    texts[#texts + 1] = dissect_frame(tvb, at, need, pinfo, root, kind, from_host)
    at = at + need
  end
  if #texts > 0 then pinfo.cols.info = table.concat(texts, "; ") end
  return len
end

function tdsearch.dissector(tvb, pinfo, root)
  pinfo.cols.protocol = "TDAPI search"
  local tree = root:add(tdsearch, tvb(), "TDAPI LAN search, datagram")
  local s = tvb:raw()
  local text = s:sub(1, (s:find("\0", 1, true) or #s + 1) - 1)
  local address, port = text:match("^(%d+%.%d+%.%d+%.%d+):(%d+)$")
  port = port and tonumber(port)
  -- A port past 65535 is none, and the field cannot show it (past 2^63 it
  -- is no integer at all for the Lua 5.3 and 5.4 of newer releases).
  if not address or #text == #s or port > 65535 then
    tree:add_proto_expert_info(es.bad_datagram)
    pinfo.cols.info = "Search datagram (malformed)"
    return tvb:len()
  end
  tree:add(fs.address, tvb(0, #address), address)
  tree:add(fs.port, tvb(#address + 1, #text - #address - 1), port)
  if not pinfo.visited then
    learn(address, port, pinfo.number, "answer")
    datagrams[pinfo.number] = {}
  end
  for _, frame in ipairs(datagrams[pinfo.number] or {}) do
    tree:add(fs.answer_in, frame):set_generated()
  end
  pinfo.cols.info = "Search datagram: answer to " .. address .. ":" .. port
  return tvb:len()
end

tcp_ports:add(COMMAND_PORT, tdapi)
tcp_ports:add(ALARM_PORT, tdapi)
DissectorTable.get("udp.port"):add(SEARCH_PORT, tdsearch)
