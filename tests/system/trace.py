"""Reads the trace of the recording engine libraries.

Each line is one call, `name(arg, ...)` followed by ` = result` when the
function has one. Arguments come back typed by the function's signature:
int for integers and booleans, float for reals (the exact 32-bit value, widened),
str for strings (unescaped) and None for a null string or pointer, PTR for a
non-null pointer. A name the table does not know is read by the look of its
values.

    calls = trace.read("korvane-trace.txt")
    moves = trace.named(calls, "setNodeTransform")
    assert moves[0].args[1] == trace.f32(0.95)
"""

import collections
import struct

Call = collections.namedtuple("Call", "name args result line")


class _Pointer:
    def __repr__(self):
        return "PTR"


PTR = _Pointer()

# Argument and result types of the 50 + 7 exports: i int32, u uint32, b bool,
# f float, s string, p pointer; a result of None means no result.
SIGNATURES = {
    "getVersionString": ("", "s"),
    "init": ("s", "b"),
    "release": ("", None),
    "resize": ("iiii", None),
    "render": ("", None),
    "clear": ("", None),
    "setActiveCamera": ("u", "b"),
    "getOption": ("i", "f"),
    "setOption": ("if", "b"),
    "showOverlay": ("f" * 16 + "uu", None),
    "getResourceType": ("u", "i"),
    "addResource": ("isu", "u"),
    "removeResource": ("u", "b"),
    "loadResource": ("upu", "b"),
    "getResourceData": ("ui", "p"),
    "updateResourceData": ("uipu", "b"),
    "queryUnloadedResource": ("", "u"),
    "getResourcePath": ("i", "s"),
    "setResourcePath": ("is", None),
    "releaseUnusedResources": ("", None),
    "getNodeType": ("u", "i"),
    "getNodeName": ("u", "s"),
    "getNodeChild": ("usub", "u"),
    "addNodes": ("uu", "u"),
    "removeNode": ("u", "b"),
    "setNodeActivation": ("ub", "b"),
    "getNodeTransform": ("u" + "p" * 9, "b"),
    "setNodeTransform": ("u" + "f" * 9, "b"),
    "getNodeTransformMatrices": ("upp", "b"),
    "setNodeTransformMatrix": ("up", "b"),
    "addGroupNode": ("us", "u"),
    "getGroupParam": ("ui", "f"),
    "setGroupParam": ("uif", "b"),
    "addModelNode": ("usu", "u"),
    "setupModelAnimStage": ("uuusb", "b"),
    "setModelAnimParams": ("uuff", "b"),
    "setModelMorpher": ("usf", "b"),
    "addMeshNode": ("usuuuuu", "u"),
    "getMeshParam": ("ui", "f"),
    "setMeshParam": ("uif", "b"),
    "getMeshData": ("upppp", "b"),
    "setMeshUniform": ("usffff", "b"),
    "addJointNode": ("usu", "u"),
    "addLightNode": ("ususs", "u"),
    "getLightParam": ("ui", "f"),
    "setLightParam": ("uif", "b"),
    "addCameraNode": ("us", "u"),
    "getCameraParam": ("ui", "f"),
    "setCameraParam": ("uif", "b"),
    "overwriteCameraPlanes": ("u" + "f" * 6, "b"),
    "loadResourcesFromDisk": ("s", "b"),
    "initOpenGL": ("i", "b"),
    "releaseOpenGL": ("", None),
    "swapBuffers": ("", None),
    "showText": ("sfffuu", None),
    "freeMem": ("p", None),
    "createTGAImage": ("puuupp", "b"),
}


class TraceError(ValueError):
    pass


def f32(x):
    """The nearest 32-bit float to x, as a Python float."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def _read_string(text, pos):
    """Reads a quoted string at text[pos]; returns (value, position after it)."""
    out = bytearray()
    pos += 1
    while pos < len(text):
        c = text[pos]
        if c == '"':
            return out.decode("latin-1"), pos + 1
        if c != "\\":
            out += c.encode("latin-1")
            pos += 1
            continue
        esc = text[pos + 1:pos + 2]
        if esc in ("\\", '"'):
            out += esc.encode("latin-1")
            pos += 2
        elif esc == "x" and len(text) >= pos + 4:
            try:
                out.append(int(text[pos + 2:pos + 4], 16))
            except ValueError:
                raise TraceError("bad escape") from None
            pos += 4
        else:
            raise TraceError("bad escape")
    raise TraceError("unterminated string")


def _convert(word, kind):
    if word == "null":
        return None
    if word == "ptr":
        return PTR
    try:
        if kind == "f":
            return f32(float(word))
        if kind in ("i", "u", "b"):
            return int(word)
        # Unknown signature: integers as int, anything else as a float.
        try:
            return int(word)
        except ValueError:
            return f32(float(word))
    except (ValueError, OverflowError):
        raise TraceError("bad number %r" % word) from None


def _read_value(text, pos, kind):
    if text[pos:pos + 1] == '"':
        if kind not in (None, "s"):
            raise TraceError("string where a number belongs")
        return _read_string(text, pos)
    end = pos
    while end < len(text) and text[end] not in ",)":
        end += 1
    word = text[pos:end].rstrip()
    if not word:
        raise TraceError("empty value")
    if kind == "s" and word != "null":
        raise TraceError("number where a string belongs")
    return _convert(word, kind), end


def parse_line(line):
    """Parses one trace line into a Call; raises TraceError when malformed."""
    line = line.rstrip("\r\n")
    open_at = line.find("(")
    if open_at <= 0:
        raise TraceError("no call in %r" % line)
    name = line[:open_at]
    arg_kinds, result_kind = SIGNATURES.get(name, (None, "?"))
    args = []
    pos = open_at + 1
    try:
        if line[pos:pos + 1] == ")":
            pos += 1
        else:
            while True:
                kind = None
                if arg_kinds is not None:
                    if len(args) >= len(arg_kinds):
                        raise TraceError("too many arguments")
                    kind = arg_kinds[len(args)]
                value, pos = _read_value(line, pos, kind)
                args.append(value)
                if line[pos:pos + 1] == ")":
                    pos += 1
                    break
                if line[pos:pos + 2] != ", ":
                    raise TraceError("expected ', ' or ')'")
                pos += 2
        if arg_kinds is not None and len(args) != len(arg_kinds):
            raise TraceError("%d arguments, expected %d" % (len(args), len(arg_kinds)))
        result = None
        if pos < len(line):
            if line[pos:pos + 3] != " = ":
                raise TraceError("expected ' = '")
            if result_kind is None:
                raise TraceError("a result for a function without one")
            result, pos = _read_value(line, pos + 3, None if result_kind == "?" else result_kind)
            if pos != len(line):
                raise TraceError("text after the result")
        elif result_kind not in (None, "?"):
            raise TraceError("missing result")
    except (TraceError, IndexError) as e:
        raise TraceError("%s in %r" % (e, line)) from None
    return Call(name, tuple(args), result, line)


def parse(text):
    """Parses a whole trace; a malformed line raises TraceError with its number."""
    calls = []
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        try:
            calls.append(parse_line(line))
        except TraceError as e:
            raise TraceError("line %d: %s" % (number, e)) from None
    return calls


def read(path):
    """The calls in a trace file; a missing file is an empty trace.

    The program may still be running and writing: every complete line ends
    with a line break, so text after the last one is a line still being
    written and is left for the next read."""
    try:
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
    except FileNotFoundError:
        return []
    return parse(text[:text.rfind("\n") + 1])


def named(calls, name):
    return [c for c in calls if c.name == name]


def names(calls):
    return [c.name for c in calls]
