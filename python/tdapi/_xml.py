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
names the library exports them by: the Itanium names of libtdapi.so, the
MSVC names of TDAPI.dll (``__thiscall``, through a small call stub).
"""

import ctypes
import os
import weakref
from typing import Any, Dict, Optional, Tuple

from ._library import Library, TdError, library as default_library

# The members: Python name -> (Itanium name, MSVC name, result, arguments).
# "this" is the wrapper's storage; "text" a UTF-16 text in, "buffer" a
# UTF-16 buffer with its capacity after it.
_P = ctypes.c_void_p
_I = ctypes.c_int32
_U = ctypes.c_uint32
_MEMBERS: Dict[str, Tuple[str, str, Any, Tuple[Any, ...]]] = {
    "reader_new": (
        "_ZN16CTdXmlTextReaderC1Ev",
        "??0CTdXmlTextReader@@QAE@XZ",
        None,
        (),
    ),
    "reader_end": (
        "_ZN16CTdXmlTextReaderD1Ev",
        "??1CTdXmlTextReader@@QAE@XZ",
        None,
        (),
    ),
    "reader_assign": (
        "_ZN16CTdXmlTextReaderaSERKS_",
        "??4CTdXmlTextReader@@QAEAAV0@ABV0@@Z",
        _P,
        (_P,),
    ),
    "loadFile": (
        "_ZN16CTdXmlTextReader8loadFileEPKDsi",
        "?loadFile@CTdXmlTextReader@@QAEJPB_WH@Z",
        _I,
        (_P, _I),
    ),
    "loadXML": (
        "_ZN16CTdXmlTextReader7loadXMLEPKDsii",
        "?loadXML@CTdXmlTextReader@@QAEJPB_WHH@Z",
        _I,
        (_P, _I, _I),
    ),
    "rewind": (
        "_ZN16CTdXmlTextReader6rewindEv",
        "?rewind@CTdXmlTextReader@@QAEXXZ",
        None,
        (),
    ),
    "isEmptyElement": (
        "_ZN16CTdXmlTextReader14isEmptyElementEv",
        "?isEmptyElement@CTdXmlTextReader@@QAEHXZ",
        _I,
        (),
    ),
    "isStartElement": (
        "_ZN16CTdXmlTextReader14isStartElementEv",
        "?isStartElement@CTdXmlTextReader@@QAEHXZ",
        _I,
        (),
    ),
    "isStartElementNamed": (
        "_ZN16CTdXmlTextReader14isStartElementEPKDsi",
        "?isStartElement@CTdXmlTextReader@@QAEHPB_WH@Z",
        _I,
        (_P, _I),
    ),
    "hasAttributes": (
        "_ZN16CTdXmlTextReader13hasAttributesEv",
        "?hasAttributes@CTdXmlTextReader@@QAEHXZ",
        _I,
        (),
    ),
    "moveToNextAttribute": (
        "_ZN16CTdXmlTextReader19moveToNextAttributeEv",
        "?moveToNextAttribute@CTdXmlTextReader@@QAEHXZ",
        _I,
        (),
    ),
    "moveToAttribute": (
        "_ZN16CTdXmlTextReader15moveToAttributeEPKDs",
        "?moveToAttribute@CTdXmlTextReader@@QAEHPB_W@Z",
        _I,
        (_P,),
    ),
    "moveToElement": (
        "_ZN16CTdXmlTextReader13moveToElementEv",
        "?moveToElement@CTdXmlTextReader@@QAEXXZ",
        None,
        (),
    ),
    "read": ("_ZN16CTdXmlTextReader4readEv", "?read@CTdXmlTextReader@@QAEHXZ", _I, ()),
    "skip": (
        "_ZN16CTdXmlTextReader4skipEv",
        "?skip@CTdXmlTextReader@@QAEXXZ",
        None,
        (),
    ),
    "readString": (
        "_ZN16CTdXmlTextReader10readStringEPDsj",
        "?readString@CTdXmlTextReader@@QAEHPA_WI@Z",
        _I,
        (_P, _U),
    ),
    "readElementString": (
        "_ZN16CTdXmlTextReader17readElementStringEPDsj",
        "?readElementString@CTdXmlTextReader@@QAEHPA_WI@Z",
        _I,
        (_P, _U),
    ),
    "readOuterXml": (
        "_ZN16CTdXmlTextReader12readOuterXmlEPDsj",
        "?readOuterXml@CTdXmlTextReader@@QAEHPA_WI@Z",
        _I,
        (_P, _U),
    ),
    "readInnerXml": (
        "_ZN16CTdXmlTextReader12readInnerXmlEPDsj",
        "?readInnerXml@CTdXmlTextReader@@QAEHPA_WI@Z",
        _I,
        (_P, _U),
    ),
    "get_Name": (
        "_ZN16CTdXmlTextReader8get_NameEPDsj",
        "?get_Name@CTdXmlTextReader@@QAEXPA_WI@Z",
        None,
        (_P, _U),
    ),
    "get_Value": (
        "_ZN16CTdXmlTextReader9get_ValueEPDsj",
        "?get_Value@CTdXmlTextReader@@QAEXPA_WI@Z",
        None,
        (_P, _U),
    ),
    "writer_new": (
        "_ZN16CTdXmlTextWriterC1Ej",
        "??0CTdXmlTextWriter@@QAE@K@Z",
        None,
        (_U,),
    ),
    "writer_end": (
        "_ZN16CTdXmlTextWriterD1Ev",
        "??1CTdXmlTextWriter@@QAE@XZ",
        None,
        (),
    ),
    "writer_assign": (
        "_ZN16CTdXmlTextWriteraSERKS_",
        "??4CTdXmlTextWriter@@QAEAAV0@ABV0@@Z",
        _P,
        (_P,),
    ),
    "get_Indented": (
        "_ZN16CTdXmlTextWriter12get_IndentedEv",
        "?get_Indented@CTdXmlTextWriter@@QAEHXZ",
        _I,
        (),
    ),
    "put_Indented": (
        "_ZN16CTdXmlTextWriter12put_IndentedEi",
        "?put_Indented@CTdXmlTextWriter@@QAEXH@Z",
        None,
        (_I,),
    ),
    "get_SaveToFile": (
        "_ZN16CTdXmlTextWriter14get_SaveToFileEv",
        "?get_SaveToFile@CTdXmlTextWriter@@QAEHXZ",
        _I,
        (),
    ),
    "put_SaveToFile": (
        "_ZN16CTdXmlTextWriter14put_SaveToFileEi",
        "?put_SaveToFile@CTdXmlTextWriter@@QAEXH@Z",
        None,
        (_I,),
    ),
    "get_FileName": (
        "_ZN16CTdXmlTextWriter12get_FileNameEPDsj",
        "?get_FileName@CTdXmlTextWriter@@QAEXPA_WI@Z",
        None,
        (_P, _U),
    ),
    "put_FileName": (
        "_ZN16CTdXmlTextWriter12put_FileNameEPKDs",
        "?put_FileName@CTdXmlTextWriter@@QAEXPB_W@Z",
        None,
        (_P,),
    ),
    "get_Xml": (
        "_ZN16CTdXmlTextWriter7get_XmlEPPKDsPj",
        "?get_Xml@CTdXmlTextWriter@@QAEXPAPB_WPAK@Z",
        None,
        (_P, _P),
    ),
    "get_XmlUTF8": (
        "_ZN16CTdXmlTextWriter11get_XmlUTF8EPPKhPj",
        "?get_XmlUTF8@CTdXmlTextWriter@@QAEXPAPBEPAK@Z",
        None,
        (_P, _P),
    ),
    "WriteStartDocument": (
        "_ZN16CTdXmlTextWriter18WriteStartDocumentEi",
        "?WriteStartDocument@CTdXmlTextWriter@@QAEXH@Z",
        None,
        (_I,),
    ),
    "WriteStartElement": (
        "_ZN16CTdXmlTextWriter17WriteStartElementEPKDs",
        "?WriteStartElement@CTdXmlTextWriter@@QAEXPB_W@Z",
        None,
        (_P,),
    ),
    "WriteAttributeString": (
        "_ZN16CTdXmlTextWriter20WriteAttributeStringEPKDsS1_",
        "?WriteAttributeString@CTdXmlTextWriter@@QAEXPB_W0@Z",
        None,
        (_P, _P),
    ),
    "WriteElementString": (
        "_ZN16CTdXmlTextWriter18WriteElementStringEPKDsS1_",
        "?WriteElementString@CTdXmlTextWriter@@QAEXPB_W0@Z",
        None,
        (_P, _P),
    ),
    "WriteEndElement": (
        "_ZN16CTdXmlTextWriter15WriteEndElementEv",
        "?WriteEndElement@CTdXmlTextWriter@@QAEXXZ",
        None,
        (),
    ),
    "WriteEndDocument": (
        "_ZN16CTdXmlTextWriter16WriteEndDocumentEv",
        "?WriteEndDocument@CTdXmlTextWriter@@QAEXXZ",
        None,
        (),
    ),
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
    """The members of one loaded library, as ctypes functions taking the
    wrapper's storage first."""

    def __init__(self, lib: Library):
        self._fns: Dict[str, Any] = {}
        dll = lib._dll
        for key, (itanium, msvc, restype, argtypes) in _MEMBERS.items():
            if os.name == "nt":
                address = ctypes.cast(getattr(dll, msvc), ctypes.c_void_p).value
                prototype = ctypes.WINFUNCTYPE(restype, _P, *argtypes)  # type: ignore[attr-defined]
                fn = prototype(_stub(address))
            else:
                fn = getattr(dll, itanium)
                fn.restype = restype
                fn.argtypes = [_P, *argtypes]
            self._fns[key] = fn

    def __getattr__(self, key: str) -> Any:
        return self._fns[key]


# By the library object itself, not its id: a library that is gone takes
# its members with it, and a later one that gets the same id binds its own.
_bound: "weakref.WeakKeyDictionary[Library, _Members]" = weakref.WeakKeyDictionary()


def _members(lib: Library) -> _Members:
    found = _bound.get(lib)
    if found is None:
        found = _bound[lib] = _Members(lib)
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
    _new = _end = ""

    def __init__(self, lib: Optional[Library], *args: Any):
        self.library = lib or default_library()
        self._m = _members(self.library)
        # The wrapper's storage, one pointer, as an application gives it.
        self._storage = ctypes.c_void_p()
        self._this = ctypes.addressof(self._storage)
        getattr(self._m, self._new)(self._this, *args)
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
            getattr(self._m, self._end)(self._this)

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
        return getattr(self._m, key)(self._this, *args)

    def _buffer_text(self, key: str, capacity: int) -> str:
        buffer = (ctypes.c_uint16 * capacity)()
        self._call(key, buffer, capacity)
        return _decoded(buffer)


class XmlReader(_Wrapper):
    """A CTdXmlTextReader: load a file or a text, then step through its nodes."""

    _new, _end = "reader_new", "reader_end"

    def __init__(self, library: Optional[Library] = None):
        super().__init__(library)

    def assign(self, other: "XmlReader") -> None:
        """``self = other``: both then share other's object."""
        self._call("reader_assign", other._this)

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
        return bool(self._call("isStartElementNamed", _text(name), 1 if local else 0))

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

    _new, _end = "writer_new", "writer_end"

    def __init__(self, option: int = 0, library: Optional[Library] = None, indented: bool = False):
        super().__init__(library, option | (1 if indented else 0))

    def assign(self, other: "XmlWriter") -> None:
        """``self = other``: both then share other's object."""
        self._call("writer_assign", other._this)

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
