"""The resources of a Windows executable, read from the file as the PE format lays them out,
and the parts of an icon file and a version resource that Explorer shows."""
import struct

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


def resources(exe):
    """{(type, id): bytes} for every resource with a numeric type and id (any language)."""
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    if exe[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", exe, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", exe, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)  # PE32+ or PE32
    rsrc_rva = struct.unpack_from("<I", exe, directories + 2 * 8)[0]  # entry 2: resources
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            size, address, _, raw = struct.unpack_from("<IIII", exe, table + 40 * i + 8)
            if address <= rva < address + max(size, 1):
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} is in no section")

    root = offset(rsrc_rva)

    def entries(directory):  # (id, offset of a subdirectory or data entry, is a directory)
        named, numbered = struct.unpack_from("<12xHH", exe, root + directory)
        for i in range(named, named + numbered):
            ident, target = struct.unpack_from("<II", exe, root + directory + 16 + 8 * i)
            yield ident, target & 0x7FFFFFFF, bool(target & 0x80000000)

    found = {}
    for kind, names, _ in entries(0):
        for ident, languages, _ in entries(names):
            for _, leaf, _ in entries(languages):
                rva, size = struct.unpack_from("<II", exe, root + leaf)
                found[(kind, ident)] = exe[offset(rva):offset(rva) + size]
    return found


def icon_images(ico):
    """An .ico file's images as [(width, height, bytes)]."""
    count = struct.unpack_from("<4xH", ico)[0]
    images = []
    for i in range(count):
        width, height, size, at = struct.unpack_from("<BB6xII", ico, 6 + 16 * i)
        images.append((width or 256, height or 256, ico[at:at + size]))
    return images


def group_icon_images(group, resource):
    """The images an RT_GROUP_ICON resource names, as icon_images gives them."""
    count = struct.unpack_from("<4xH", group)[0]
    images = []
    for i in range(count):
        width, height, ident = struct.unpack_from("<BB10xH", group, 6 + 14 * i)
        images.append((width or 256, height or 256, resource[(RT_ICON, ident)]))
    return images


def version_info(data):
    """A VS_VERSIONINFO resource's file and product versions ("1.2.3.4") and its strings."""

    def node(at):  # (key, value bytes, children, end)
        length, value_length, text = struct.unpack_from("<HHH", data, at)
        end = at + length
        key_end = at + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if text else value_length
        value = data[value_at:value_at + value_size]
        children, child = [], (value_at + value_size + 3) & ~3
        while child < end:
            children.append(node(child))
            child = (children[-1][3] + 3) & ~3
        return key, value, children, end

    key, fixed, children, _ = node(0)
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        raise ValueError("not a version resource")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<8xIIII", fixed)

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    strings = {}
    for name, _, tables, _ in children:
        if name == "StringFileInfo":
            for _, _, values, _ in tables:
                for string, value, _, _ in values:
                    strings[string] = value.decode("utf-16-le").rstrip("\0")
    return dotted(file_ms, file_ls), dotted(product_ms, product_ls), strings
