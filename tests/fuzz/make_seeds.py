#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_api (corpus/api), its failure sweeps (sweeps/api) and its
regression inputs (regressions/api).

Each seed is a short program in the byte form that api_program.cpp decodes: one byte picks
the call, the bytes after it its arguments (see the readers of api_program.cpp).
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

KEYS = [0x101, 0x102, 0x103, 0x104, 0x201, 0x202, 0x203, 0x205, 0x206, 0x207, 0x208,
        0x209, 0x401, 0x801, 0x802, 0x803, 0x301, 0x303, 0xA01, 0x204, 3, 0x105,
        0x1001, 0x1002, 0x1003, 0x1004, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005]
SHAPE_KEYS = [0x1001, 0x1002, 0x1003, 0x1004]
MAKEUP_LEVELS = [0x2002, 0x2004, 0x2005]
TABLE_LENGTHS = [0, 19652, 39304, 4913, 19651, 39303, 19653, 1, -1, -2**31, 78608, 58956]
NV21, NV12 = 0, 130


def u8(v): return bytes([v & 0xFF])
def u16(v): return struct.pack('<H', v & 0xFFFF)
def u32(v): return struct.pack('<I', v & 0xFFFFFFFF)


def side(v):
    """A side: the small range (mode 0) up to 256, the large one (mode 244) up to 1024."""
    assert 0 <= v <= 1024
    return (u8(0) if v <= 256 else u8(244)) + u16(v)


def same_stride():
    return u8(0) + u8(0)


def padded_stride(pad):
    """The width plus 0 to 64 bytes."""
    assert 0 <= pad <= 64
    return u8(160) + u8(pad)


def create():
    return u8(0)


def init(width, height, fmt=NV21, level=0, model=0, config=None, cut=(600, 1), pad=0):
    stride = padded_stride(pad) if pad else same_stride()
    out = u8(1) + u8(level) + side(width) + side(height) + stride + u8(fmt) + u8(model)
    if model == 3:
        out += u16(len(config)) + config
    elif model == 4:
        out += u16(cut[0]) + u16(cut[1])
    return out


def set_value(key, value):
    return u8(2) + u8(KEYS.index(key)) + u8(2) + u32(value)


def set_colour(key, value):
    """A colour key with the value as given (colour reader mode 1: any int32)."""
    return u8(2) + u8(KEYS.index(key)) + u8(1) + u32(value)


def set_table(key, length, seed=7):
    return u8(2) + u8(KEYS.index(key)) + u8(TABLE_LENGTHS.index(length)) + u32(seed)


def set_temperatures(num, width, height, pad=1, seed=11, short=False):
    """A temperature set whose header describes it (stride 3 width + pad - 1)."""
    mode = 224 | (2 if short else 0)
    return (u8(2) + u8(KEYS.index(0x207)) + u8(mode) + u8(num - 1) + u8(width - 1) + u8(height - 1)
            + u8(pad) + u32(seed))


def set_mask(key, width, height, seed=9):
    return u8(2) + u8(KEYS.index(key)) + u8(0) + side(width) + side(height) + same_stride() + u32(seed) + u8(0)


def count_usual():
    return u8(0)


COUNT_EDGES = [-2**31, -100, 100, 1000, 0, 64, 200, 26]


def count(n):
    """A count of -1..5 from the middle range of the count reader, or one of its edge values."""
    if n in COUNT_EDGES and not -1 <= n <= 5:
        return u8(next(mode for mode in range(240, 256) if COUNT_EDGES[mode % 8] == n))
    assert -1 <= n <= 5
    for mode in range(96, 240):
        if mode % 7 - 1 == n:
            return u8(mode)
    raise ValueError(n)


# Chroma stride modes: equal to the luma stride, below it (width + extra), above it
# (luma stride + 1 + extra).
CHROMA_EQUAL, CHROMA_BELOW, CHROMA_ABOVE = 0, 128, 200
# Plane modes: 0 a separate destination, 1 in place through a second record, 2 in place;
# + CONTIGUOUS: each frame one buffer, the chroma right after the luma.
CONTIGUOUS = 8


# Outline point modes: the template's points upright, turned by 360 k / 64 degrees (TURNED + k),
# anywhere in the rectangle, far outside, any int32, folded (lower half over the upper, left
# over the right), on a line (diagonal, horizontal), all on the rectangle's centre.
UPRIGHT, TURNED, IN_RECT, FAR, ANY = 0, 64, 150, 200, 230
FOLDED_UP, FOLDED_RIGHT, DIAGONAL, HORIZONTAL, ONE_POINT = 238, 239, 244, 245, 250


def edge_rect(edge, size, along=0):
    """A face rectangle centred on a frame edge (0 left, 1 top, 2 right, 3 bottom) at `along`,
    or, for edge 4 to 7, on a corner (top left, top right, bottom right, bottom left)."""
    assert 0 <= edge < 8
    return u8(200 + edge) + u16(size - 1) + u16(along)


def process(width, height, faces=1, outline_faces=None, poses=None, planes=0, frames=1, seed=5,
            rects=None, turns=0, chroma=(CHROMA_EQUAL, 0), points=None, point_mode=UPRIGHT):
    """rects: (left, top, side) per face, or the bytes of edge_rect(); by default faces along
    the diagonal."""
    out = u8(3) + u32(seed) + u8(0) + u8(planes) + u8(chroma[0]) + u8(chroma[1])
    out += u8(faces - 1) + count_usual()          # faceNum = 1 + (byte % 3)
    out += count_usual() if outline_faces is None else count(outline_faces)
    out += count_usual() if points is None else count(points)  # 103 points per face by default
    out += count_usual()                          # as many confidences
    out += count_usual() if poses is None else count(poses)
    out += u8(0) + u8(point_mode)                 # no null arrays; the points of point_mode
    if rects is None:
        step = max(min(width, height) // 4, 1)
        rects = [(k * step, k * step, 2 * step) for k in range(faces)]
    assert len(rects) == faces
    for rect in rects:
        if isinstance(rect, bytes):
            out += rect
            continue
        left, top, size = rect
        assert left < width and top < height and 1 <= size <= min(width, height)
        out += u8(150) + u16(left) + u16(top) + u16(size - 1)  # mode 150: sides up to the frame's
    out += u8(turns)                              # >= 128: face k turned by 90 ((k + turns) % 4)
    return out + u8(0) + frames_byte(frames)


def frames_byte(frames):
    """One frame below 192, else 1 + (byte % 3) frames."""
    return u8(0) if frames == 1 else u8(next(b for b in range(192, 256) if b % 3 == frames - 1))


def uninit():
    return u8(4) + u8(1)


def destroy():
    return u8(4) + u8(0)


def destroy_alone():
    """Destroy without an Uninit before it."""
    return u8(4) + u8(2)


def missing_arguments():
    return u8(4) + u8(252)


def fail_allocation(nth, persist=False):
    """The next library call's nth allocation fails (with persist, every one after it too)."""
    assert 1 <= nth <= 2048
    return u8(4) + u8(249 if persist else 248) + u16(nth - 1)


def fail_runtime_call(nth):
    """The nth inference runtime call from here fails."""
    assert 1 <= nth <= 256
    return u8(4) + u8(244) + u8(nth - 1)


def default_config():
    with open(os.path.join(HERE, '..', '..', 'models', 'default', 'RondoConfig.json'), 'rb') as f:
        return f.read()


def float_device_config():
    """The default configuration on device code 4, which exchanges single-precision values."""
    return default_config().replace(b'"device": 0', b'"device": 4')


SOFTEN_AND_COLOUR = (set_value(0x101, 1) + set_value(0x102, 70) + set_value(0x201, 1) + set_value(0x202, 70))


def network_frame(frames=1):
    return process(320, 256, rects=[(100, 60, 128)], frames=frames)


def three_face_frame():
    return process(320, 256, faces=3, rects=[(10, 20, 90), (110, 60, 100), (220, 120, 96)])


def shape_levels(level, chin=None):
    return b''.join(set_value(k, chin if k == 0x1004 and chin is not None else level) for k in SHAPE_KEYS)


def makeup_levels(level, lips=0xB4283C, blush=0xE8707A):
    return (set_colour(0x2001, lips) + set_colour(0x2003, blush)
            + b''.join(set_value(k, level) for k in MAKEUP_LEVELS))


def corrections(spots, under_eye):
    """Spot removal and under-eye lightening (the soften switch on, which they need)."""
    return set_value(0x101, 1) + set_value(0x103, spots) + set_value(0x105, under_eye)


EVERY_MODULE = (SOFTEN_AND_COLOUR + set_value(0x203, 60) + corrections(100, 100) + shape_levels(100)
                + makeup_levels(100))
# Three faces that overlap each other.
OVERLAPPING = [(40, 30, 140), (110, 60, 130), (170, 90, 120)]


SEEDS = {
    'one_face_soften_colour': create() + init(64, 48) + set_value(0x101, 1) + set_value(0x102, 70)
    + set_value(0x201, 1) + set_value(0x202, 50) + set_value(0x203, 50) + process(64, 48, frames=3)
    + uninit() + destroy(),
    'three_faces_strong_soften_nv12': create() + init(128, 96, NV12) + set_value(0x102, 95)
    + process(128, 96, faces=3, frames=2) + uninit() + destroy(),
    'in_place_frames': create() + init(96, 64, level=3) + set_value(0x102, 60) + process(96, 64, planes=1)
    + process(96, 64, faces=2, planes=2) + destroy(),
    'host_masks': create() + init(64, 64) + set_mask(0x801, 8, 8) + set_mask(0x802, 16, 10)
    + set_value(0x208, 4) + set_value(0x209, 3) + process(64, 64, frames=2) + uninit()
    + set_mask(0x801, 4, 6) + init(64, 64) + process(64, 64) + destroy(),
    'colour_tables': create() + set_table(0x205, 39304) + set_table(0x206, 19652) + set_table(0x207, 78608)
    + init(48, 32) + set_value(0x202, 90) + set_value(0x203, 30) + process(48, 32)
    + set_table(0x205, 19651) + set_table(0x206, 0) + process(48, 32) + destroy(),
    'model_directories': create() + init(32, 32, model=3, config=default_config()) + process(32, 32)
    + init(32, 32, model=4) + process(32, 32) + init(32, 32, model=2) + init(32, 32, model=1)
    + init(32, 32, model=6) + process(32, 32) + destroy(),
    'missing_arguments': missing_arguments() + create() + missing_arguments() + init(16, 16) + missing_arguments()
    + destroy(),
    'keys_without_module': create() + set_value(0x401, 1) + set_value(0x303, 5) + set_value(3, 1)
    + set_value(0xA01, 2) + set_value(0x803, 1) + init(16, 16) + process(16, 16) + destroy(),
    'init_uninit_cycles': create() + (init(16, 16) + process(16, 16) + uninit()) * 4 + destroy(),
    # Seeds that reach the network: faces of at least 64 pixels inside the frame, soften on.
    'network_one_face': create() + init(320, 256) + set_value(0x101, 1) + set_value(0x102, 70)
    + set_value(0x201, 1) + set_value(0x202, 70) + process(320, 256, rects=[(100, 60, 128)], frames=2)
    + destroy(),
    'network_three_turned_faces': create() + init(480, 480, NV12) + set_value(0x101, 1) + set_value(0x102, 90)
    + process(480, 480, faces=3, rects=[(20, 20, 120), (180, 180, 120), (340, 340, 120)], turns=129)
    + destroy(),
    'network_600_pixel_face': create() + init(720, 720) + set_value(0x101, 1) + set_value(0x102, 85)
    + set_value(0x201, 1) + set_value(0x203, 80) + process(720, 720, rects=[(40, 40, 640)], planes=2)
    + destroy(),
    # Chroma strides below and above the luma stride, separate and contiguous planes.
    'network_chroma_strides': create() + init(178, 480, pad=64) + set_value(0x101, 1) + set_value(0x102, 90)
    + set_value(0x201, 1) + set_value(0x202, 30)
    + process(178, 480, rects=[(20, 100, 140)], chroma=(CHROMA_BELOW, 14))
    + process(178, 480, rects=[(20, 100, 140)], planes=2 + CONTIGUOUS, chroma=(CHROMA_BELOW, 14))
    + process(178, 480, rects=[(20, 100, 140)], planes=CONTIGUOUS, chroma=(CHROMA_ABOVE, 40))
    + process(178, 480, rects=[(20, 100, 140)], planes=1, chroma=(CHROMA_EQUAL, 0)) + destroy(),
    # Dumps switched on (per frame, then as video): Init dumps the mask template.
    'dump_switches': create() + init(64, 64, level=0x40 + 1) + process(64, 64) + init(64, 64, level=0xC0 + 3)
    + process(64, 64) + destroy(),
    # Out of memory at a few points of Init, of a frame, of SetParam and of Uninit; the
    # fuzzer moves the points from here.
    'allocation_failures': create() + b''.join(fail_allocation(n, n % 2 == 1) + init(320, 256) for n in (3, 40, 90, 200))
    + init(320, 256) + SOFTEN_AND_COLOUR + b''.join(fail_allocation(n) + network_frame() for n in (1, 5, 30))
    + fail_allocation(2, True) + network_frame(2) + fail_allocation(1) + set_mask(0x801, 8, 8)
    + fail_allocation(1) + set_table(0x205, 39304) + network_frame() + fail_allocation(4) + uninit() + destroy(),
    # Out of memory from then on: in Create, at points of Init, in SetParam with a table, a
    # mask and a value, in first frames with colour on.
    'out_of_memory_from_then_on': fail_allocation(1, True) + create() + create()
    + b''.join(fail_allocation(n, True) + init(320, 256) for n in (10, 50, 100)) + init(320, 256)
    + fail_allocation(1, True) + set_table(0x205, 39304) + fail_allocation(2, True) + set_table(0x207, 78608)
    + fail_allocation(1, True) + set_mask(0x802, 16, 10) + fail_allocation(1, True) + set_value(0x102, 80)
    + SOFTEN_AND_COLOUR + b''.join(fail_allocation(n, True) + network_frame() for n in (1, 8, 20))
    + network_frame() + destroy(),
    # Runtime calls failing in Init and in frames.
    'network_runtime_failures': create() + b''.join(fail_runtime_call(n) + init(320, 256) for n in (1, 9, 16, 25))
    + init(320, 256) + SOFTEN_AND_COLOUR + b''.join(fail_runtime_call(n) + network_frame(2) for n in (1, 3, 5)) + destroy(),
    # Outlines of 26 points, the short landmark set.
    'network_26_point_outline': create() + init(320, 256) + SOFTEN_AND_COLOUR
    + process(320, 256, rects=[(100, 60, 128)], points=26, frames=2) + destroy(),
    # Device code 4: values to and from the network instead of bytes.
    'network_float_device': create() + init(320, 256, model=3, config=float_device_config()) + SOFTEN_AND_COLOUR
    + network_frame(2) + destroy(),
    'destroy_without_uninit': create() + init(320, 256) + SOFTEN_AND_COLOUR + network_frame() + destroy_alone(),
    # Spot removal and under-eye lightening at 100, out of range, on faces cut by the edges.
    'corrections_all_100': create() + init(320, 256) + corrections(100, 100) + set_value(0x102, 0)
    + process(320, 256, rects=[(100, 60, 128)], frames=2) + process(320, 256, faces=3, rects=OVERLAPPING)
    + corrections(0, 100) + process(320, 256, rects=[(100, 60, 128)]) + destroy(),
    'corrections_out_of_range': create() + init(256, 192, NV12) + corrections(2**31 - 1, -2**31)
    + process(256, 192, rects=[(60, 40, 120)]) + corrections(-1, 101)
    + process(256, 192, faces=3, rects=[edge_rect(0, 120, 90), edge_rect(5, 150), edge_rect(3, 100, 128)])
    + process(256, 192, rects=[(60, 40, 120)], point_mode=TURNED + 16) + destroy(),
    # Face shape and make-up: every level at 100, then out of range and back.
    'shape_all_100': create() + init(320, 256) + shape_levels(100) + process(320, 256, rects=[(100, 60, 128)], frames=2)
    + shape_levels(0) + process(320, 256, rects=[(100, 60, 128)]) + destroy(),
    'shape_out_of_range': create() + init(256, 192, NV12) + shape_levels(101, chin=-101) + process(256, 192, rects=[(60, 40, 120)])
    + shape_levels(-2**31, chin=2**31 - 1) + set_value(0x1002, 2**31 - 1) + process(256, 192, rects=[(60, 40, 120)])
    + shape_levels(-5, chin=-100) + process(256, 192, rects=[(60, 40, 120)]) + destroy(),
    'makeup_all_100': create() + init(320, 256) + makeup_levels(100) + process(320, 256, rects=[(100, 60, 128)], frames=2)
    + makeup_levels(0) + process(320, 256, rects=[(100, 60, 128)]) + destroy(),
    'makeup_colours_out_of_range': create() + init(256, 192, NV12) + makeup_levels(250, lips=0xFF123456, blush=-1)
    + process(256, 192, rects=[(60, 40, 120)]) + makeup_levels(-1, lips=0x1000000, blush=2**31 - 1)
    + set_value(0x2002, 101) + set_colour(0x2001, 0xFFFFFF) + set_colour(0x2003, 0) + process(256, 192, rects=[(60, 40, 120)])
    + destroy(),
    'every_module_on': create() + init(320, 256) + EVERY_MODULE + process(320, 256, faces=3, rects=OVERLAPPING, frames=2)
    + process(320, 256, rects=[(100, 60, 128)], planes=2) + destroy(),
    'three_overlapping_shaped': create() + init(320, 256, NV12) + shape_levels(100, chin=-100) + makeup_levels(80)
    + process(320, 256, faces=3, rects=OVERLAPPING, frames=2) + destroy(),
    # Faces turned by a quarter, a half and an eighth of a turn, and by a few degrees.
    'shape_makeup_turned_faces': create() + init(320, 256) + shape_levels(100) + makeup_levels(100)
    + b''.join(process(320, 256, faces=2, rects=[(20, 40, 128), (170, 60, 128)], point_mode=TURNED + k)
               for k in (16, 32, 48, 8, 1, 63)) + destroy(),
    # Faces cut by each frame edge and corner.
    'shape_makeup_cut_faces': create() + init(320, 256) + EVERY_MODULE
    + b''.join(process(320, 256, faces=3, rects=[edge_rect(e, 140, 100), edge_rect(e, 60, 200), edge_rect(4 + e, 200)])
               for e in range(4)) + destroy(),
    # Outlines that no face gives: folded, on a line, on one point, anywhere, far outside.
    'shape_makeup_garbage_outlines': create() + init(320, 256, NV12) + EVERY_MODULE
    + b''.join(process(320, 256, faces=3, rects=OVERLAPPING, point_mode=m)
               for m in (FOLDED_UP, FOLDED_RIGHT, DIAGONAL, HORIZONTAL, ONE_POINT, IN_RECT, FAR, ANY)) + destroy(),
    # 26 outline points and one more face than the make-up paints.
    'shape_makeup_short_outline': create() + init(320, 256) + EVERY_MODULE
    + process(320, 256, rects=[(100, 60, 128)], points=26) + process(320, 256, faces=3, outline_faces=5)
    + destroy(),
    'temperature_sets': create() + set_temperatures(3, 17, 17) + set_temperatures(1, 4, 2, pad=0)
    + set_temperatures(2, 8, 8, pad=4, short=True) + init(64, 64) + process(64, 64) + destroy(),
}

MAX_CALLS = 64  # calls that the harness runs of one input


def sweep(name, head, head_calls, steps, step_calls):
    """Seeds name_1, name_2, ... that each run head and then as many of the steps as fit in
    one input, and destroy the handle."""
    per_seed = (MAX_CALLS - head_calls - 1) // step_calls
    chunks = [steps[i:i + per_seed] for i in range(0, len(steps), per_seed)]
    return {f'{name}_{k + 1}': head + b''.join(chunk) + destroy() for k, chunk in enumerate(chunks)}


FLOAT_INIT = init(320, 256, model=3, config=float_device_config())
# Every allocation of Init fails in turn; every allocation of a first frame (one face, three
# faces; colour on with both host masks); every runtime call of Init and of a frame, on byte
# and on single-precision exchange. These run in every build and count in the coverage, but
# they do not seed the fuzzer: they are long and slow, and their mutations would be too.
SWEEPS = {
    **sweep('init_out_of_memory_sweep', create(), 1, [fail_allocation(n) + init(320, 256) for n in range(1, 111)], 2),
    **sweep('frame_out_of_memory_sweep', create() + SOFTEN_AND_COLOUR + set_mask(0x801, 40, 32)
            + set_mask(0x802, 40, 32), 7,
            [init(320, 256) + fail_allocation(n) + frame for frame in (network_frame(), three_face_frame())
             for n in range(1, 41)], 3),
    **sweep('runtime_failure_sweep', create(), 1,
            [fail_runtime_call(n) + start for start in (init(320, 256), FLOAT_INIT) for n in range(1, 31)], 2),
    **sweep('frame_runtime_failure_sweep', create() + SOFTEN_AND_COLOUR, 5,
            [start + fail_runtime_call(n) + frame for start in (init(320, 256), FLOAT_INIT)
             for frame, calls in ((network_frame(), 20), (three_face_frame(), 44)) for n in range(1, calls + 1)], 3),
}

REGRESSIONS = {
    # 178 x 480, luma stride 242, chroma stride 192, one face, soften and colour on: the YUV
    # resize addressed the chroma rows with the luma stride and read past the chroma plane.
    'chroma_stride_below_luma': create() + init(178, 480, pad=64) + set_value(0x101, 1) + set_value(0x102, 90)
    + set_value(0x201, 1) + set_value(0x202, 70)
    + process(178, 480, rects=[(20, 100, 140)], chroma=(CHROMA_BELOW, 14))
    + process(178, 480, rects=[(20, 100, 140)], planes=2, chroma=(CHROMA_BELOW, 14)) + destroy(),
    # The worker's thread could not be made (the second allocation of Init): the pool counted
    # as running without a worker, and the next Init waited forever for it.
    'init_without_worker_thread': create() + fail_allocation(2) + init(64, 64) + init(64, 64) + destroy(),
    # Two faces, an outline of one face with one pose value: the roll write-back read pPoses[3].
    # Soften level INT32_MAX: the guided soften's strength, 5 a level above 80, overflowed.
    'soften_level_int_max': create() + init(64, 48) + set_value(0x101, 1) + set_value(0x102, 2**31 - 1)
    + process(64, 48) + destroy(),
    'pose_array_one_value': create() + init(16, 16) + process(16, 16, faces=2, outline_faces=1, poses=1)
    + destroy(),
}


def write(folder, programs):
    os.makedirs(folder, exist_ok=True)
    for name, program in programs.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(program)


if __name__ == '__main__':
    write(os.path.join(HERE, 'corpus', 'api'), SEEDS)
    write(os.path.join(HERE, 'sweeps', 'api'), SWEEPS)
    write(os.path.join(HERE, 'regressions', 'api'), REGRESSIONS)
    sys.exit(0)
