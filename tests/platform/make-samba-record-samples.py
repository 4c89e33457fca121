#!/usr/bin/python3
"""Prints SambaRecordSamples.h: user.DOSATTRIB records of every version as
Samba's own packer (python3-samba) makes them.

    /usr/bin/python3 tests/platform/make-samba-record-samples.py > tests/platform/SambaRecordSamples.h
"""
from samba.dcerpc import xattr
from samba.ndr import ndr_pack

CREATE = 0x01D95C912C6F3B80  # 2023-03-22 as NTTIME
ATTRIB = xattr.XATTR_DOSINFO_ATTRIB
CREATE_TIME = xattr.XATTR_DOSINFO_CREATE_TIME


def pack(version, info):
    record = xattr.DOSATTRIB()
    record.version = version
    record.info = info
    return ndr_pack(record)


def v1(attrib):
    i = xattr.DosInfo1()
    i.attrib, i.ea_size, i.size, i.alloc_size = attrib, 0, 5, 4096
    i.create_time, i.change_time = CREATE, CREATE + 1
    return pack(1, i)


def v2(attrib):
    i = xattr.DosInfo2Old()
    i.flags, i.attrib, i.ea_size, i.size, i.alloc_size = 0, attrib, 0, 5, 4096
    i.create_time, i.change_time, i.write_time = CREATE, CREATE + 1, CREATE + 2
    i.name = "a.txt"
    return pack(2, i)


def v3(attrib, valid=ATTRIB | CREATE_TIME):
    i = xattr.DosInfo3()
    i.valid_flags, i.attrib, i.ea_size, i.size, i.alloc_size = valid, attrib, 0, 5, 4096
    i.create_time, i.change_time = CREATE, CREATE + 1
    return pack(3, i)


def v4(attrib, valid=ATTRIB | CREATE_TIME):
    i = xattr.DosInfo4()
    i.valid_flags, i.attrib, i.itime, i.create_time = valid, attrib, CREATE + 3, CREATE
    return pack(4, i)


def v5(attrib, valid=ATTRIB | CREATE_TIME):
    i = xattr.DosInfo5()
    i.valid_flags, i.attrib, i.create_time = valid, attrib, CREATE
    return pack(5, i)


SAMPLES = [
    ("SambaV1HiddenArchive", "version 1, attrib 0x22", v1(0x22)),
    ("SambaV2HiddenArchive", 'version 2, attrib 0x22, name "a.txt"', v2(0x22)),
    ("SambaV3HiddenArchive", "version 3, valid_flags 0x11, attrib 0x22", v3(0x22)),
    ("SambaV4HiddenArchive", "version 4, valid_flags 0x11, attrib 0x22", v4(0x22)),
    ("SambaV5HiddenArchive", "version 5, valid_flags 0x11, attrib 0x22", v5(0x22)),
    ("SambaV3WithoutAttribute", "version 3, valid_flags 0x10 (creation time only), attrib 0x27", v3(0x27, CREATE_TIME)),
    ("SambaV4WithoutAttribute", "version 4, valid_flags 0x10 (creation time only), attrib 0x27", v4(0x27, CREATE_TIME)),
    ("SambaV5WithoutAttribute", "version 5, valid_flags 0 (nothing set), attrib 0x27", v5(0x27, 0)),
    ("SambaV5ReadOnlyArchive", "version 5, valid_flags 0x11, attrib 0x21", v5(0x21)),
]


def cxx(name, comment, data):
    rows = []
    for start in range(0, len(data), 12):
        rows.append(", ".join("0x%02x" % b for b in data[start:start + 12]))
    body = (",\n" + " " * 8).join(rows)
    return "// %s\ninline const std::string %s = bytes({\n        %s});\n" % (comment, name, body)


print("""#pragma once

// Attribute records as Samba writes them into user.DOSATTRIB, for the tests
// that parse, write or copy them. All but the first are made by Samba's own
// packer: make-samba-record-samples.py prints this file.

#include <initializer_list>
#include <string>

namespace nerika::test {

// The bytes of `values`, in order.
inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// The binary record `record` with `text` in place of its text part: the same
// version and fields, moved to where the new text's length puts them.
inline std::string withText(const std::string& record, const std::string& text)
{
    const std::size_t nul = record.find('\\0');
    const std::size_t versionAt = (nul + 2) / 2 * 2;
    const std::size_t fieldsAt = (versionAt + 4 + 3) / 4 * 4;
    std::string out = text;
    out.push_back('\\0');
    out.resize((out.size() + 1) / 2 * 2, '\\0');
    out += record.substr(versionAt, 4);
    out.resize((out.size() + 3) / 4 * 4, '\\0');
    out += record.substr(fieldsAt);
    return out;
}

// Samba 4.17 for a hidden, system file: version 5, valid_flags 0x11,
// attribute word 6, then the creation time.
inline const std::string Samba5HiddenSystem = bytes({0x00, 0x00, 0x05, 0x00, 0x05, 0x00, 0x00, 0x00,
                                                     0x11, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
                                                     0x80, 0x3b, 0x6f, 0x2c, 0x91, 0x5c, 0xd9, 0x01});
""")
for name, comment, data in SAMPLES:
    print(cxx(name, comment, data))
print("} // namespace nerika::test")
