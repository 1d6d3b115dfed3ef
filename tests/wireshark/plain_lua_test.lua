-- The dissector in a plain Lua (newer Wireshark releases embed Lua 5.4, the
-- tshark of the capture test 5.2), with stand-ins for the parts of
-- Wireshark's API it uses: it loads, and dissects a request, an interim
-- frame and two replies (one with a bad CRC-32) fed in one piece and in
-- pieces.
--   lua5.4 plain_lua_test.lua tdapi.lua

-- The frames, as a capture would carry them: Cmd4 with a1 = 3219, seq 0;
-- an interim frame; its reply S_OK with *a2 = 42; the same reply with the
-- trailer's lowest bit flipped.
local REQUEST = "0c000000100000000400000004000000930c0000000000007a6d9449"
local INTERIM = "04000000100000000300000000000000cded1dba"
local REPLY = "080000001000000004000000000000002a0000008407a0b8"
local BAD_REPLY = "080000001000000004000000000000002a0000008507a0b8"

local function names() return setmetatable({}, {__index = function(_, k) return k end}) end
ProtoField = setmetatable({}, {__index = function()
  return function(abbr) return {abbr = abbr} end
end})
Pref = {bool = function(_, default) return default end}
ProtoExpert = {new = function(abbr) return {abbr = abbr} end}
expert = {group = names(), severity = names()}
base, frametype = names(), names()
DESEGMENT_ONE_MORE_SEGMENT = 0x0FFFFFFF
NSTime = {new = function(secs, nsecs) return secs + nsecs / 1e9 end}
local protos = {}
Proto = function(name)
  protos[name] = {abbr = name, prefs = {}}
  return protos[name]
end
DissectorTable = {get = function()
  return {add = function() end, get_dissector = function() return nil end}
end}
Dissector = {get = function() return {call = function() end} end}

-- Bytes and ranges.
local function bytes_of(hex) return (hex:gsub("..", function(h) return string.char(tonumber(h, 16)) end)) end
local Tvb
local function Range(data, at, len)
  return {
    le_uint = function(self)
      local v = 0
      for i = len, 1, -1 do v = v * 256 + data:byte(at + i) end
      return v
    end,
    bytes = function(self) return data:sub(at + 1, at + len) end,
    range = function(self, off, n) return Range(data, at + off, n) end,
    tvb = function(self) return Tvb(data:sub(at + 1, at + len)) end,
    len = function(self) return len end,
  }
end
Tvb = function(data)
  return setmetatable({
    len = function(self) return #data end,
    raw = function(self, at, n) return data:sub((at or 0) + 1, (at or 0) + (n or #data)) end,
  }, {__call = function(self, at, n)
    assert(at >= 0 and (n or 0) >= 0 and at + (n or #data - at) <= #data, "range out of bounds")
    return Range(data, at, n or #data - at)
  end})
end

-- The tree: every item with its field's name and value, in order.
local items
local function Item()
  local item = {}
  local function add(self, field, range, value)
    if type(range) ~= "table" or not range.le_uint then value, range = range, nil end
    if value == nil and range and range:len() <= 4 then value = range:le_uint() end
    items[#items + 1] = {abbr = type(field) == "table" and field.abbr or field, value = value}
    return Item()
  end
  item.add, item.add_le = add, add
  function item.add_proto_expert_info(self, e) items[#items + 1] = {abbr = e.abbr} return self end
  function item.set_text(self) return self end
  function item.append_text(self) return self end
  function item.set_generated(self) return self end
  return item
end

dofile(arg[1])
local tdapi = assert(protos.tdapi, "no tdapi protocol")

local failures = 0
local function check(what, got, want)
  if got ~= want then
    failures = failures + 1
    print(string.format("FAIL %s: %s, want %s", what, tostring(got), tostring(want)))
  end
end

local function find(abbr)
  for _, x in ipairs(items) do if x.abbr == abbr then return x end end
  return nil
end
local function value(abbr) return (find(abbr) or {}).value end

-- Feeds `pieces` of one direction as TCP would: what a call leaves for
-- later comes again in front of the next piece. Returns the Info texts.
local number = 0
local function feed(from_host, pieces)
  local infos, pending = {}, ""
  for _, piece in ipairs(pieces) do
    number = number + 1
    items = {}
    local pinfo = {src = "127.0.0.1", dst = "127.0.0.1", number = number, visited = false,
      abs_ts = number / 1000, can_desegment = 1, cols = {},
      src_port = from_host and 5566 or 40000, dst_port = from_host and 40000 or 5566}
    local data = pending .. bytes_of(piece)
    tdapi.dissector(Tvb(data), pinfo, Item())
    pending = pinfo.desegment_len and data:sub(pinfo.desegment_offset + 1) or ""
    infos[#infos + 1] = pinfo.cols.info or ""
  end
  return infos
end

local infos = feed(false, {REQUEST})
check("request", infos[1], "Cmd4 request, seq 0: a1=3219")
check("request a1", value("tdapi.a1"), 3219)
check("request CRC", value("tdapi.crc.status"), 1)
infos = feed(true, {INTERIM .. REPLY:sub(1, 10), REPLY:sub(11)})
check("interim", infos[1], "Interim reply to Cmd4")
check("reply in pieces", infos[2], "Cmd4 reply, seq 0: S_OK *a2=42")
check("reply's *a2", value("tdapi.out.a2"), 42)
check("reply's request", value("tdapi.request_in"), 1)
feed(false, {REQUEST})
infos = feed(true, {BAD_REPLY})
check("bad CRC", infos[1], "Cmd4 reply, seq 0: S_OK *a2=42 [bad CRC-32]")
check("bad CRC status", value("tdapi.crc.status"), 0)
check("bad CRC expert", find("tdapi.bad_crc") ~= nil, true)

if failures > 0 then os.exit(1) end
print("plain Lua (" .. _VERSION .. "): dissector loads and dissects")
