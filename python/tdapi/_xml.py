"""The library's XML reader and writer classes, CTdXmlTextReader and
CTdXmlTextWriter, from Python.

The user extension that the library loads when it is initialised makes the
objects behind them, so create them inside an initialised library (a
``Remote`` session)::

    with tdapi.Remote("192.0.2.10"):
        with tdapi.XmlReader() as reader:
            reader.load_file("machine.xml")
            while reader.read():
                if reader.is_start_element():
                    print(reader.name)
        with tdapi.XmlWriter(indented=True) as writer:
            writer.write_start_element("machine")
            writer.write_attribute_string("name", "Mill 3")
            writer.write_end_document()
            print(writer.xml)

The members are those of the C++ classes under Python names (``loadXML`` is
``load_xml``, ``get_Name`` the property ``name``); they are called under the
names the library exports them by (the export table's member lines, in
_rows.py): the Itanium names of libtdapi.so, the MSVC names of TDAPI.dll
(``__thiscall``, through a small call stub).
"""

import ctypes
import os
import weakref
from typing import Any, Dict, Optional, Tuple

from . import _rows
from ._library import Library, TdError, library as default_library

# The ctypes of the member rows' types ("this", the wrapper's storage, comes
# first and is a pointer too; a text in or a buffer out is a pointer).
_CTYPES = {
    "void": None,
    "int32": ctypes.c_int32,
    "uint32": ctypes.c_uint32,
    "pointer": ctypes.c_void_p,
}

# The reading members' buffer, in characters: a longer text is cut (their
# answer, the whole length, says so) and raises ValueError.
DEFAULT_CAPACITY = 65536
# The names' and values' buffer.
NAME_CAPACITY = 4096


def _stub(target: int) -> int:
    """A call stub at a fresh executable page: called as __stdcall with
    `this` first, it calls the __thiscall member at `target` (pop the return
    address, pop `this` into ECX, push the return address back, jump)."""
    kernel32 = ctypes.WinDLL("kernel32")  # type: ignore[attr-defined]
    kernel32.VirtualAlloc.restype = ctypes.c_void_p
    kernel32.VirtualAlloc.argtypes = [
        ctypes.c_void_p,
        ctypes.c_size_t,
        ctypes.c_uint32,
        ctypes.c_uint32,
    ]
    mem_commit_reserve, page_execute_readwrite = 0x3000, 0x40
    code = b"\x58\x59\x50\xB8" + target.to_bytes(4, "little") + b"\xFF\xE0"
    page = kernel32.VirtualAlloc(None, len(code), mem_commit_reserve, page_execute_readwrite)
    if not page:
        raise OSError("no memory for the XML members' call stubs")
    ctypes.memmove(page, code, len(code))
    return page


class _Members:
    """The members of one class in one loaded library, as ctypes functions
    taking the wrapper's storage first, found by their C++ name and number
    of arguments (isStartElement has two overloads)."""

    def __init__(self, lib: Library, cls: str):
        self._fns: Dict[Tuple[str, int], Any] = {}
        dll = lib._dll
        for _, owner, member, itanium, msvc, result, params in _rows.XML_MEMBERS:
            if owner != cls:
                continue
            restype = _CTYPES[result]
            argtypes = [_CTYPES[p] for p in params]
            if os.name == "nt":
                address = ctypes.cast(getattr(dll, msvc), ctypes.c_void_p).value
                prototype = ctypes.WINFUNCTYPE(  # type: ignore[attr-defined]
                    restype, ctypes.c_void_p, *argtypes
                )
                fn = prototype(_stub(address))
            else:
                fn = getattr(dll, itanium)
                fn.restype = restype
                fn.argtypes = [ctypes.c_void_p, *argtypes]
            self._fns[(member, len(params))] = fn

    def get(self, member: str, count: int) -> Any:
        return self._fns[(member, count)]


# The members of each loaded library by class, bound on first use and gone
# with the library object.
_bound: "weakref.WeakKeyDictionary[Library, Dict[str, _Members]]" = weakref.WeakKeyDictionary()


def _members(lib: Library, cls: str) -> _Members:
    classes = _bound.setdefault(lib, {})
    found = classes.get(cls)
    if found is None:
        found = classes[cls] = _Members(lib, cls)
    return found


def _text(value: Optional[str]) -> Any:
    """A zero-terminated UTF-16 copy of `value` (None: null)."""
    if value is None:
        return None
    return ctypes.create_string_buffer(value.encode("utf-16-le") + b"\0\0")


def _decoded(buffer: Any, length: Optional[int] = None) -> str:
    units = list(buffer)
    if length is None:
        length = units.index(0) if 0 in units else len(units)
    return bytes(ctypes.string_at(ctypes.addressof(buffer), 2 * length)).decode(
        "utf-16-le", "replace"
    )


class _Wrapper:
    _class = ""  # the C++ class

    def __init__(self, lib: Optional[Library], *args: Any):
        self.library = lib or default_library()
        self._m = _members(self.library, self._class)
        # The wrapper's storage, one pointer, as an application gives it.
        self._storage = ctypes.c_void_p()
        self._this = ctypes.addressof(self._storage)
        self._m.get("constructor", len(args))(self._this, *args)
        self._open = True

    @property
    def has_object(self) -> bool:
        """Whether the extension made an object for this wrapper (else every
        member answers as without object: nothing, 0 or E_FAIL)."""
        return bool(self._storage.value)

    def close(self) -> None:
        """Destroys the wrapper (its object goes with the last wrapper that
        shares it)."""
        if self._open:
            self._open = False
            self._m.get("destructor", 0)(self._this)

    def __enter__(self) -> Any:
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass

    def _call(self, key: str, *args: Any) -> Any:
        if not self._open:
            raise ValueError("the XML object is closed")
        return self._m.get(key, len(args))(self._this, *args)

    def _buffer_text(self, key: str, capacity: int) -> str:
        buffer = (ctypes.c_uint16 * capacity)()
        self._call(key, buffer, capacity)
        return _decoded(buffer)


class XmlReader(_Wrapper):
    """A CTdXmlTextReader: load a file or a text, then step through its nodes."""

    _class = "CTdXmlTextReader"

    def __init__(self, library: Optional[Library] = None):
        super().__init__(library)

    def assign(self, other: "XmlReader") -> None:
        """``self = other``: both then share other's object."""
        self._call("operator=", other._this)

    def load_file(self, path: str) -> None:
        result = self._call("loadFile", _text(path), 0)
        if result < 0:
            raise TdError("CTdXmlTextReader::loadFile", result)

    def load_xml(self, text: str) -> None:
        result = self._call("loadXML", _text(text), 0, 0)
        if result < 0:
            raise TdError("CTdXmlTextReader::loadXML", result)

    def rewind(self) -> None:
        self._call("rewind")

    def read(self) -> bool:
        return bool(self._call("read"))

    def skip(self) -> None:
        self._call("skip")

    def is_start_element(self, name: Optional[str] = None, local: bool = False) -> bool:
        """On a start element (named `name`: the whole name, or with `local`
        the part after the prefix)."""
        if name is None:
            return bool(self._call("isStartElement"))
        return bool(self._call("isStartElement", _text(name), 1 if local else 0))

    def is_empty_element(self) -> bool:
        return bool(self._call("isEmptyElement"))

    def has_attributes(self) -> bool:
        return bool(self._call("hasAttributes"))

    def move_to_next_attribute(self) -> bool:
        return bool(self._call("moveToNextAttribute"))

    def move_to_attribute(self, name: str) -> bool:
        return bool(self._call("moveToAttribute", _text(name)))

    def move_to_element(self) -> None:
        self._call("moveToElement")

    def _read_text(self, key: str, capacity: int) -> Optional[str]:
        buffer = (ctypes.c_uint16 * capacity)()
        length = self._call(key, buffer, capacity)
        if length < 0:
            return None
        if length >= capacity:
            raise ValueError(f"{key}: {length} characters do not fit in {capacity}")
        return _decoded(buffer, length)

    def read_string(self, capacity: int = DEFAULT_CAPACITY) -> str:
        return self._read_text("readString", capacity) or ""

    def read_element_string(self, capacity: int = DEFAULT_CAPACITY) -> Optional[str]:
        """The text of a text-only element; None elsewhere."""
        return self._read_text("readElementString", capacity)

    def read_inner_xml(self, capacity: int = DEFAULT_CAPACITY) -> str:
        return self._read_text("readInnerXml", capacity) or ""

    def read_outer_xml(self, capacity: int = DEFAULT_CAPACITY) -> str:
        return self._read_text("readOuterXml", capacity) or ""

    @property
    def name(self) -> str:
        return self._buffer_text("get_Name", NAME_CAPACITY)

    @property
    def value(self) -> str:
        return self._buffer_text("get_Value", DEFAULT_CAPACITY)


class XmlWriter(_Wrapper):
    """A CTdXmlTextWriter: writes one document at a time into memory, and into
    ``file_name`` when it ends if ``save_to_file`` is set."""

    _class = "CTdXmlTextWriter"

    def __init__(self, option: int = 0, library: Optional[Library] = None, indented: bool = False):
        super().__init__(library, option | (1 if indented else 0))

    def assign(self, other: "XmlWriter") -> None:
        """``self = other``: both then share other's object."""
        self._call("operator=", other._this)

    @property
    def indented(self) -> bool:
        return bool(self._call("get_Indented"))

    @indented.setter
    def indented(self, on: bool) -> None:
        self._call("put_Indented", 1 if on else 0)

    @property
    def save_to_file(self) -> bool:
        return bool(self._call("get_SaveToFile"))

    @save_to_file.setter
    def save_to_file(self, on: bool) -> None:
        self._call("put_SaveToFile", 1 if on else 0)

    @property
    def file_name(self) -> str:
        return self._buffer_text("get_FileName", NAME_CAPACITY)

    @file_name.setter
    def file_name(self, path: str) -> None:
        self._call("put_FileName", _text(path))

    @property
    def xml(self) -> str:
        """The text written so far (get_Xml)."""
        text, length = ctypes.c_void_p(), ctypes.c_uint32()
        self._call("get_Xml", ctypes.byref(text), ctypes.byref(length))
        if not text.value:
            return ""
        return ctypes.string_at(text.value, 2 * length.value).decode("utf-16-le", "replace")

    @property
    def xml_utf8(self) -> bytes:
        """The text written so far as UTF-8 (get_XmlUTF8)."""
        data, length = ctypes.c_void_p(), ctypes.c_uint32()
        self._call("get_XmlUTF8", ctypes.byref(data), ctypes.byref(length))
        return ctypes.string_at(data.value, length.value) if data.value else b""

    def write_start_document(self, standalone: bool = False) -> None:
        self._call("WriteStartDocument", 1 if standalone else 0)

    def write_start_element(self, name: str) -> None:
        self._call("WriteStartElement", _text(name))

    def write_attribute_string(self, name: str, value: str) -> None:
        self._call("WriteAttributeString", _text(name), _text(value))

    def write_element_string(self, name: str, value: str) -> None:
        self._call("WriteElementString", _text(name), _text(value))

    def write_end_element(self) -> None:
        self._call("WriteEndElement")

    def write_end_document(self) -> None:
        self._call("WriteEndDocument")
