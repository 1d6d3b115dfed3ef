"""The XML reader and writer classes from Python, with the reference user
extension behind them (the library is in remote mode for their life)."""

import pytest

import tdapi


def test_reader_walks_a_document(remote):
    with tdapi.XmlReader() as reader:
        assert reader.has_object
        reader.load_xml("<m name='Mill'><axis id='X'/><note>Größe &amp; Maß</note></m>")
        seen = []
        while reader.read():
            if reader.is_start_element():
                attributes = {}
                while reader.move_to_next_attribute():
                    attributes[reader.name] = reader.value
                reader.move_to_element()
                seen.append((reader.name, attributes))
        assert seen == [("m", {"name": "Mill"}), ("axis", {"id": "X"}), ("note", {})]
        reader.rewind()
        reader.read()
        assert reader.read_inner_xml() == '<axis id="X"/><note>Größe &amp; Maß</note>'


def test_a_document_that_does_not_parse_raises(remote, tmp_path):
    with tdapi.XmlReader() as reader:
        with pytest.raises(tdapi.TdError) as caught:
            reader.load_xml("<a><b></a>")
        assert caught.value.name == "E_FAIL"
        assert not reader.read()
        with pytest.raises(tdapi.TdError):
            reader.load_file(str(tmp_path / "missing.xml"))


def test_writer_to_memory_and_file(remote, tmp_path):
    out = tmp_path / "out.xml"
    with tdapi.XmlWriter(indented=True) as writer:
        assert writer.indented
        writer.file_name = str(out)
        writer.save_to_file = True
        assert writer.file_name == str(out)
        writer.write_start_document()
        writer.write_start_element("machine")
        writer.write_attribute_string("name", "Mill & Co")
        writer.write_element_string("spindle", "12000 €")
        assert not out.exists()
        writer.write_end_document()
        text = writer.xml
        assert '<machine name="Mill &amp; Co">' in text
        assert "<spindle>12000 €</spindle>" in text
        assert writer.xml_utf8 == text.encode("utf-8")
        assert out.read_bytes() == writer.xml_utf8


def test_assignment_shares_the_object(remote):
    a, b = tdapi.XmlReader(), tdapi.XmlReader()
    b.load_xml("<shared/>")
    a.assign(b)
    b.close()
    assert a.read() and a.name == "shared"
    a.close()
