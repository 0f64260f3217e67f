-- Wireshark dissector for the Lumaro's frames on its bulk pipes.
--
-- One bulk transfer carries exactly one frame: a 16-byte big-endian header (length, protocol id,
-- protocol version, message id), the message body, and a CRC-16/CCITT-FALSE over everything
-- before it. The instrument's interrupt pipe carries no frames, and a frame never spans
-- transfers, so there is nothing to reassemble.
--
-- Load it for one run with
--     wireshark -X lua_script:tools/wireshark/lumaro.lua capture.pcapng
-- or put it in a Lua plug-in folder (`tshark -G folders` lists them).

local lumaro = Proto("lumaro", "Lumaro instrument protocol")

local kHeaderSize = 16
local kTrailerSize = 2
local kSmallestFrame = kHeaderSize + kTrailerSize

local protocolNames = { [2] = "IT", [6] = "UI", [7] = "Ctrl" }
local firmwareNames = {
    [0] = "OS", [1] = "TP", [2] = "Reserved1", [3] = "Reserved2", [4] = "Update", [5] = "Boot",
}

-- Message sets. Each body is a list of steps, read in order:
--   u8      one plain byte, in either body form
--   u32     a plain big-endian u32 in either form (UI bodies never use the 7-bit codecs)
--   f16/f32 a field codec value: big-endian in the 8-bit form, 3 or 5 bytes in the 7-bit form
--   bytes   a field codec byte array whose length is the earlier field named by `length`
--   raw     plain bytes, in either form
--   text    plain bytes whose count is the earlier field named by `length`, shown as text
-- or a function(reader, tree, version) for the bodies that are not a plain sequence; the fields
-- such functions read are listed in their set's `readerFields`.
local messageSets = {}

local function field(kind, key, label, names)
    return { kind = kind, key = key, label = label, names = names }
end

local pairFields = {
    count = field("u8", "count", "Pairs"),
    protocol = field("u8", "protocol", "Protocol id", protocolNames),
    version = field("u8", "protocol_version", "Protocol version"),
}

local function readPairs(reader, tree)
    local count = reader:field(tree, pairFields.count)
    for i = 1, count do
        local pair = reader:group(tree, "Protocol " .. i)
        local id = reader:field(pair, pairFields.protocol)
        local version = reader:field(pair, pairFields.version)
        pair:append_text(string.format(": %s version %d", protocolNames[id] or tostring(id), version))
        reader:close(pair)
    end
end

messageSets[7] = {
    name = "Ctrl",
    readerFields = pairFields,
    [0] = { "CQryVersion" },
    [1] = { "CRpyVersion",
        field("u8", "opaque1", "Opaque 1"), field("u8", "opaque2", "Opaque 2"),
        field("f16", "opaque3", "Opaque 3"), field("u8", "mode", "Mode", firmwareNames),
        field("u8", "opaque5", "Opaque 5"), field("f16", "opaque6", "Opaque 6"),
        field("f16", "opaque7", "Opaque 7"), field("f32", "opaque8", "Opaque 8") },
    [2] = { "CQryProtocol" },
    [3] = { "CRpyProtocol", readPairs },
    [4] = { "CReqReboot", field("u8", "mode", "Mode", firmwareNames) },
    [5] = { "CReqBoot", field("f32", "address", "Address") },
    [6] = { "CQryVersionSpec", field("u8", "component", "Component", firmwareNames) },
    [7] = { "CRpyVersionSpec", field("u8", "result", "Result"), field("f16", "version", "Version"),
        field("f16", "build", "Build") },
    [8] = { "CReqSetSerial", field("f32", "serial", "Serial number") },
    [9] = { "CAckSetSerial", field("u8", "result", "Result") },
}

local kMaxRegionsPerList = 16

local regionFields = {
    count = field("f16", "count", "Regions"),
    start = field("f32", "start", "Start"),
    sectorCount = field("f32", "sector_count", "Sector count"),
    sectorSize = field("f32", "sector_size", "Sector size"),
    extra = field("raw", "extra", "Extra"),
    extraValue = field("f32", "extra_value", "Extra value"),
}
local kExtraBytes = 8

-- Only the frame's header tells the dissector the IT version that decides the optional fields;
-- the instrument writes the negotiated version there.
local function readMemoryLists(reader, tree, version)
    for list = 0, 2 do
        local listTree = reader:group(tree, "Memory " .. list)
        local count = reader:field(listTree, regionFields.count)
        if count > kMaxRegionsPerList then
            -- The host reads no regions of such a list, so the rest of the body is out of step.
            listTree:add_proto_expert_info(reader.experts.regions)
            reader.stopped = true
            return
        end
        for region = 0, count - 1 do
            local regionTree = reader:group(listTree, "Region " .. region)
            reader:field(regionTree, regionFields.start)
            reader:field(regionTree, regionFields.sectorCount)
            reader:field(regionTree, regionFields.sectorSize)
            if version > 2 then
                reader:field(regionTree, regionFields.extra, kExtraBytes)
                reader:field(regionTree, regionFields.extraValue)
            end
            reader:close(regionTree)
        end
        reader:close(listTree)
    end
end

local memWriteFields = {
    memory = field("f16", "memory", "Memory"),
    region = field("f16", "region", "Region"),
    address = field("f32", "address", "Address"),
    opaque4 = field("f32", "opaque4", "Opaque 4"),
    length = field("f32", "length", "Length"),
    data = field("bytes", "data", "Data"),
}

local function readMemWrite(reader, tree, version)
    reader:field(tree, memWriteFields.memory)
    reader:field(tree, memWriteFields.region)
    reader:field(tree, memWriteFields.address)
    if version ~= 0 then
        reader:field(tree, memWriteFields.opaque4)
    end
    local length = reader:field(tree, memWriteFields.length)
    reader:field(tree, memWriteFields.data, length)
end

local function itAck(name)
    return { name, field("f16", "result", "Result") }
end


messageSets[2] = {
    name = "IT",
    readerFields = { regionFields, memWriteFields },
    [0] = { "CQryInfo" },
    [1] = { "CRpyInfo", readMemoryLists },
    [2] = { "CReqXfrBegin", field("f16", "memory", "Memory"), field("f16", "region", "Region"),
        field("f32", "address", "Address"), field("f32", "length", "Length") },
    [3] = itAck("CAckXfrBegin"),
    [4] = { "CReqXfrData", memWriteFields.length, memWriteFields.data },
    [5] = itAck("CAckXfrData"),
    [6] = { "CReqXfrEnd", field("f16", "checksum", "Checksum") },
    [7] = itAck("CAckXfrEnd"),
    [8] = { "CReqErase", field("f16", "memory", "Memory"), field("f16", "region", "Region"),
        field("f32", "sector", "Sector") },
    [9] = itAck("CAckErase"),
    [10] = { "CReqReset" },
    [11] = itAck("CAckReset"),
    [12] = { "CReqChecksum", field("u8", "checksum_byte1", "Opaque 1"),
        field("u8", "checksum_byte2", "Opaque 2"), field("f32", "checksum_word1", "Opaque 3"),
        field("f32", "checksum_word2", "Opaque 4") },
    [13] = { "CRpyChecksum", field("u8", "checksum_byte1", "Opaque 1"),
        field("f32", "checksum_word1", "Opaque 2") },
    [14] = { "CReqMemDump", field("f16", "memory", "Memory"), field("f16", "region", "Region"),
        field("f32", "address", "Address"), field("f32", "length", "Length") },
    [15] = { "CAckMemDump", field("f16", "result", "Result"), memWriteFields.length,
        memWriteFields.data },
    [16] = { "CReqMemWrite", readMemWrite },
    [17] = { "CAckMemWrite", field("f16", "result", "Result"), field("f32", "opaque2", "Opaque 2") },
    [18] = { "CReqUpdRefChecksum" },
    [19] = itAck("CAckUpdRefChecksum"),
    [20] = { "CReqIdentify" },
    [21] = itAck("CAckIdentify"),
}

local kMaxDisplayElements = 8

local elementFields = {
    result = field("u32", "result", "Result"),
    count = field("u8", "count", "Elements"),
    kind = field("u8", "kind", "Kind"),
    second = field("u8", "second", "Second"),
    third = field("u8", "third", "Third"),
}

local function readDisplayElements(reader, tree)
    reader:field(tree, elementFields.result)
    local count = reader:field(tree, elementFields.count)
    -- The sender writes its full count but never more than this many elements.
    for i = 1, math.min(count, kMaxDisplayElements) do
        local element = reader:group(tree, "Element " .. i)
        reader:field(element, elementFields.kind)
        reader:field(element, elementFields.second)
        reader:field(element, elementFields.third)
        reader:close(element)
    end
end

messageSets[6] = {
    name = "UI",
    readerFields = elementFields,
    [0] = { "CReqBegin" },
    [1] = { "CAckBegin", field("u32", "result", "Result") },
    [2] = { "CReqEnd" },
    [3] = { "CAckEnd", field("u32", "result", "Result") },
    [4] = { "CQryInfo" },
    [5] = { "CRpyInfo", readDisplayElements },
    [6] = { "CReqText", field("u8", "opaque1", "Opaque 1"), field("u8", "opaque2", "Opaque 2"),
        field("u8", "opaque3", "Opaque 3"), field("u32", "length", "Length"),
        field("text", "text", "Text") },
    [7] = { "CReqProgress", field("u8", "opaque1", "Opaque 1"), field("u8", "flag", "Flag"),
        field("u8", "opaque3", "Opaque 3"), field("u8", "percent", "Percent") },
}

-- Header, trailer and message fields.
local hf = {
    length = ProtoField.uint32("lumaro.length", "Length", base.DEC),
    protocol = ProtoField.uint32("lumaro.protocol", "Protocol", base.DEC, protocolNames),
    version = ProtoField.uint32("lumaro.version", "Protocol version", base.DEC),
    msgid = ProtoField.uint32("lumaro.msgid", "Message id", base.DEC),
    message = ProtoField.string("lumaro.message", "Message"),
    form = ProtoField.string("lumaro.form", "Body form"),
    group = ProtoField.none("lumaro.group", "Group"),
    body = ProtoField.bytes("lumaro.body", "Body"),
    crc = ProtoField.uint16("lumaro.crc", "CRC", base.HEX),
    crcComputed = ProtoField.uint16("lumaro.crc.computed", "Computed CRC", base.HEX),
    crcStatus = ProtoField.uint8("lumaro.crc.status", "CRC status", base.DEC,
        { [0] = "Bad", [1] = "Good" }),
}

local fieldTypes = {
    u8 = ProtoField.uint8, u32 = ProtoField.uint32, f16 = ProtoField.uint16, f32 = ProtoField.uint32,
    bytes = ProtoField.bytes, raw = ProtoField.bytes, text = ProtoField.string,
}

-- One ProtoField per protocol and field key; a key always names the same kind in one protocol.
local messageFields = {}
for protocolId, set in pairs(messageSets) do
    local prefix = "lumaro." .. set.name:lower() .. "."
    local fields = {}
    local function declare(fieldSpec)
        local existing = fields[fieldSpec.key]
        if existing then
            assert(existing.kind == fieldSpec.kind, "field " .. prefix .. fieldSpec.key .. " of two kinds")
            return
        end
        local make = fieldTypes[fieldSpec.kind]
        local proto
        if fieldSpec.kind == "bytes" or fieldSpec.kind == "raw" or fieldSpec.kind == "text" then
            proto = make(prefix .. fieldSpec.key, fieldSpec.label)
        else
            proto = make(prefix .. fieldSpec.key, fieldSpec.label, base.DEC, fieldSpec.names)
        end
        fields[fieldSpec.key] = { kind = fieldSpec.kind, proto = proto }
        hf[set.name .. "." .. fieldSpec.key] = proto
    end
    for id, message in pairs(set) do
        if type(id) == "number" then
            for step = 2, #message do
                if type(message[step]) == "table" then declare(message[step]) end
            end
        end
    end
    local function declareAll(fieldSpecs)
        for _, fieldSpec in pairs(fieldSpecs) do
            if fieldSpec.kind then declare(fieldSpec) else declareAll(fieldSpec) end
        end
    end
    declareAll(set.readerFields)
    messageFields[protocolId] = fields
end

local fieldList = {}
for _, proto in pairs(hf) do fieldList[#fieldList + 1] = proto end
lumaro.fields = fieldList

local experts = {
    crc = ProtoExpert.new("lumaro.crc.bad", "Bad CRC", expert.group.CHECKSUM, expert.severity.ERROR),
    truncated = ProtoExpert.new("lumaro.body.truncated", "Body ends inside a field",
        expert.group.MALFORMED, expert.severity.ERROR),
    trailing = ProtoExpert.new("lumaro.body.trailing", "Bytes after the message's last field",
        expert.group.MALFORMED, expert.severity.WARN),
    regions = ProtoExpert.new("lumaro.regions.bad", "More than 16 regions: the rest is not read",
        expert.group.MALFORMED, expert.severity.WARN),
    unknown = ProtoExpert.new("lumaro.message.unknown", "No such message in this protocol",
        expert.group.UNDECODED, expert.severity.NOTE),
}
lumaro.experts = { experts.crc, experts.truncated, experts.trailing, experts.regions,
    experts.unknown }

-- CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection, no final XOR.
local crcTable = {}
for byte = 0, 255 do
    local crc = bit32.lshift(byte, 8)
    for _ = 1, 8 do
        if bit32.btest(crc, 0x8000) then
            crc = bit32.bxor(bit32.lshift(crc, 1), 0x1021)
        else
            crc = bit32.lshift(crc, 1)
        end
    end
    crcTable[byte] = bit32.band(crc, 0xFFFF)
end

local function crc16(bytes)
    local crc = 0xFFFF
    for i = 1, #bytes do
        local index = bit32.bxor(bit32.rshift(crc, 8), bytes:byte(i))
        crc = bit32.bxor(bit32.band(bit32.lshift(crc, 8), 0xFFFF), crcTable[index])
    end
    return crc
end

-- A cursor over the body in one of its two forms. In the 7-bit form each byte carries seven bits,
-- most significant first, and each field is padded with zero bits to a whole number of bytes.
local Reader = {}
Reader.__index = Reader

local function newReader(body, sevenBit, protocolId)
    return setmetatable({ body = body, at = 0, sevenBit = sevenBit, fields = messageFields[protocolId],
        experts = experts, failed = false, stopped = false, groupStarts = {} }, Reader)
end

-- Stands in for the tree while a body is tried in one form: it takes every call and shows nothing.
local silentTree = setmetatable({}, {
    __index = function(self) return function() return self end end,
})

-- Bytes a field of `bits` value bits occupies in the current form.
function Reader:width(bits)
    if self.sevenBit then return math.ceil(bits / 7) end
    return bits / 8
end

-- A subtree for the fields that follow; close gives it their extent.
function Reader:group(tree, label)
    local at = math.min(self.at, self.body:len() - 1)
    local item = tree:add(hf.group, self.body(at, 1)):set_text(label)
    self.groupStarts[item] = at
    return item
end

function Reader:close(item)
    local start = self.groupStarts[item]
    if start and self.at > start then item:set_len(self.at - start) end
end

-- Takes `size` bytes, or marks the body as ending inside a field.
function Reader:take(size)
    if self.failed or self.stopped then return nil end
    if self.at + size > self.body:len() then
        self.failed = true
        return nil
    end
    local range = size > 0 and self.body(self.at, size) or nil
    self.at = self.at + size
    return range
end

-- The value bits of a 7-bit field, most significant first, as a string of 8-bit bytes.
local function sevenBitBytes(range, count)
    local out = {}
    local accumulator, bits = 0, 0
    for i = 0, range:len() - 1 do
        accumulator = accumulator * 128 + range(i, 1):uint() % 128
        bits = bits + 7
        if bits >= 8 and #out < count then
            bits = bits - 8
            local shift = 2 ^ bits
            out[#out + 1] = string.char(math.floor(accumulator / shift))
            accumulator = accumulator % shift
        end
    end
    return table.concat(out)
end

local function bigEndian(bytes)
    local value = 0
    for i = 1, #bytes do value = value * 256 + bytes:byte(i) end
    return value
end

-- Reads one field and adds it to the tree; returns a number's value (0 when the body ran out).
function Reader:field(tree, fieldSpec, length)
    local proto = self.fields[fieldSpec.key].proto
    local kind = fieldSpec.kind
    if kind == "u8" or kind == "u32" then
        local range = self:take(kind == "u8" and 1 or 4)
        if not range then return 0 end
        tree:add(proto, range)
        return range:uint()
    elseif kind == "f16" or kind == "f32" then
        local bits = kind == "f16" and 16 or 32
        local range = self:take(self:width(bits))
        if not range then return 0 end
        local value = self.sevenBit and bigEndian(sevenBitBytes(range, bits / 8)) or range:uint()
        tree:add(proto, range, value)
        return value
    elseif kind == "raw" or kind == "text" then
        local range = self:take(length)
        if range then tree:add(proto, range) end
        return nil
    end
    -- A field codec byte array: raw, or decoded into a data source of its own.
    local range = self:take(self:width(8 * length))
    if not range then return nil end
    if self.sevenBit and tree ~= silentTree then
        local decoded = ByteArray.new(sevenBitBytes(range, length), true)
        tree:add(proto, decoded:tvb("7-bit decoded " .. fieldSpec.label)())
    else
        tree:add(proto, range)
    end
    return nil
end

-- Reads the body's fields into the tree; returns the plain fields' values for the summary, in
-- order.
local function readBody(message, reader, tree, version)
    local values = {}
    local length = 0
    for step = 2, #message do
        local item = message[step]
        if type(item) == "function" then
            item(reader, tree, version)
        elseif item.kind == "bytes" or item.kind == "text" then
            reader:field(tree, item, length)
        else
            local value = reader:field(tree, item)
            if item.key == "length" then length = value end
            values[#values + 1] = { item, value }
        end
    end
    return values
end

-- 8-bit unless only the 7-bit form fits the body exactly: the USB port always sends 8-bit bodies,
-- and nothing in the frame says which form a body has.
local function chooseForm(message, protocolId, version, body)
    if #message == 1 then return false end
    local function fits(sevenBit)
        local reader = newReader(body, sevenBit, protocolId)
        readBody(message, reader, silentTree, version)
        return not reader.failed and not reader.stopped and reader.at == body:len()
    end
    if fits(false) then return false end
    return fits(true)
end

local function describe(values)
    local parts = {}
    for _, entry in ipairs(values) do
        local fieldSpec, value = entry[1], entry[2]
        local name = fieldSpec.names and fieldSpec.names[value]
        parts[#parts + 1] = fieldSpec.key .. "=" .. (name or tostring(value))
    end
    return table.concat(parts, " ")
end

function lumaro.dissector(tvb, pinfo, tree)
    local size = tvb:len()
    if size < kSmallestFrame or tvb(0, 4):uint() ~= size then return 0 end

    pinfo.cols.protocol = "Lumaro"
    local frame = tree:add(lumaro, tvb())
    frame:add(hf.length, tvb(0, 4))
    local protocolId = tvb(4, 4):uint()
    local version = tvb(8, 4):uint()
    local msgId = tvb(12, 4):uint()
    frame:add(hf.protocol, tvb(4, 4))
    frame:add(hf.version, tvb(8, 4))
    frame:add(hf.msgid, tvb(12, 4))

    local set = messageSets[protocolId]
    local message = set and set[msgId]
    local setName = set and set.name or ("protocol " .. protocolId)
    local info = setName

    local bodySize = size - kSmallestFrame
    local body = bodySize > 0 and tvb(kHeaderSize, bodySize):tvb() or nil
    if message then
        frame:add(hf.message, tvb(12, 4), message[1])
        frame:append_text(", " .. setName .. " " .. message[1])
        info = info .. " " .. message[1]
        if body then
            local bodyTree = frame:add(hf.body, tvb(kHeaderSize, bodySize))
            local sevenBit = chooseForm(message, protocolId, version, body)
            bodyTree:add(hf.form, tvb(kHeaderSize, bodySize), sevenBit and "7-bit" or "8-bit")
            local reader = newReader(body, sevenBit, protocolId)
            local values = readBody(message, reader, bodyTree, version)
            if reader.failed then
                bodyTree:add_proto_expert_info(experts.truncated)
            elseif not reader.stopped and reader.at < body:len() then
                bodyTree:add_proto_expert_info(experts.trailing)
            end
            local text = describe(values)
            if text ~= "" then info = info .. " " .. text end
        elseif #message > 1 then
            frame:add_proto_expert_info(experts.truncated)
        end
    else
        frame:add_proto_expert_info(experts.unknown)
        info = info .. " message " .. msgId
    end

    local crcRange = tvb(size - kTrailerSize, kTrailerSize)
    local received = crcRange:uint()
    local computed = crc16(tvb(0, size - kTrailerSize):raw())
    local crcItem = frame:add(hf.crc, crcRange)
    local good = received == computed
    crcItem:add(hf.crcStatus, crcRange, good and 1 or 0):set_generated()
    if not good then
        crcItem:add(hf.crcComputed, crcRange, computed):set_generated()
        crcItem:add_proto_expert_info(experts.crc)
        info = info .. " [bad CRC]"
    end

    pinfo.cols.info = info
    return size
end

-- A transfer is ours when its length field is its size and the header names one of the three
-- protocols in a version they use; the CRC is left out so that a damaged frame still shows.
local function looksLikeFrame(tvb)
    local size = tvb:len()
    if size < kSmallestFrame or tvb(0, 4):uint() ~= size then return false end
    local protocolId = tvb(4, 4):uint()
    return messageSets[protocolId] ~= nil and tvb(8, 4):uint() <= 4 and tvb(12, 4):uint() <= 21
end

lumaro:register_heuristic("usb.bulk", function(tvb, pinfo, tree)
    if not looksLikeFrame(tvb) then return false end
    lumaro.dissector(tvb, pinfo, tree)
    return true
end)
