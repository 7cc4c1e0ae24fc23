#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz_kernels into corpus/kernels (or the directory given).

Each seed is one case in the byte form that kernels_fuzz.cpp decodes: the kernel's byte (its
place in kKernels), then the kernel's shape as its fuzz function reads it (kernel_case.h:
side, pad, range, flag), then the fill styles and the filler's seed. Bytes the case does not
hold read as zeros: random fills, pairs of pictures that agree.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The order of kKernels in kernels_fuzz.cpp.
KERNELS = ['blend', 'lut3d', 'lut3d_grey', 'yuv_to_bgr', 'bgr_to_yuv', 'resize_grey', 'resize_yuv420',
           'rotate_quarter', 'rotate_half', 'rotate_yuv420', 'integral', 'box_mean', 'image_record',
           'add_back_row', 'add_back_upscaled', 'change_marks', 'area_mean', 'guided_detail_weight', 'edge_lookup',
           'soften_strength', 'blend_net_output', 'raw_detail_weight', 'add_back_detail_row', 'detail_weight',
           'add_back_detail', 'mix_tables', 'fill_span', 'sample_groups8', 'warp_luma_row', 'warp_chroma_row',
           'tint_row_pair', 'shift_row_pair', 'whiten_row_pair', 'halve_plane', 'min_halve_plane', 'spot_weight_row',
           'fill_toward_row', 'add_offset_row', 'cell_sums_row', 'slide_sums_row', 'three_rows', 'chroma_row',
           'interpolate_nodes']


def u8(v): return bytes([v & 0xFF])
def u16(v): return struct.pack('<H', v & 0xFFFF)
def u32(v): return struct.pack('<I', v & 0xFFFFFFFF)


def side(v):
    """KernelCase::side: one byte below 72, else 0xE0 and two bytes."""
    assert v >= 0
    return u8(v) if v < 72 else u8(0xE0) + u16(v)


def side_or_below(v):
    """KernelCase::sideOrBelowOne: a side, -1 to -16, or INT32_MIN."""
    if v >= 0:
        return u8(0) + side(v)
    if v == -2**31:
        return u8(31) + u8(0xFF)
    assert -16 <= v <= -1
    return u8(31) + u8(-v - 1)


def pad(p):
    assert 0 <= p <= 96
    return u8(0) if p == 0 else u8(0xA0 + p - 1)


def rng(lo, hi, v):
    """KernelCase::range: the offset from lo in one, two or four bytes, by the span."""
    assert lo <= v <= hi
    span = hi - lo + 1
    return (u8 if span <= 256 else u16 if span <= 65536 else u32)(v - lo)


def flag(b): return u8(1 if b else 0)


# Fill styles (KernelCase::fill): 0 random, 4 one value (4), 5 extremes, 6 ramp, 7 low, 8 high,
# 9 random over runs of 128. The first fill of a case is followed by the filler's seed.
RANDOM, CONSTANT, EXTREMES, RAMP, LOW, HIGH, RUNS = 0, 4, 5, 6, 7, 8, 9


def fills(*styles, seed=0x2545F491):
    """The first fills of a case: the first style, the seed, the other styles."""
    return u8(styles[0]) + u32(seed) + more(*styles[1:])


def more(*styles):
    """Styles of fills after the first."""
    return b''.join(u8(style) for style in styles)


# fillNear rates: k = rate % 8 changes one byte in 2^(2k - 1); 0x80 makes the changes any value.
SAME, HALF, FEW, RARE = 0, 1, 3, 6


def seeds():
    s = {}
    K = lambda name: u8(KERNELS.index(name))

    # blend: w, h, mode (bit 0 outside, (mode >> 1) % 3: own output, A, B), fills.
    s['blend_inside_37x5'] = K('blend') + side_or_below(37) + side_or_below(5) + u8(0) + fills(RANDOM, RANDOM, EXTREMES, RANDOM)
    s['blend_outside_into_a'] = K('blend') + side_or_below(16) + side_or_below(3) + u8(3) + fills(RANDOM, RAMP, RANDOM)
    s['blend_into_b_1px'] = K('blend') + side_or_below(1) + side_or_below(1) + u8(4) + fills(RANDOM, RANDOM, HIGH)
    s['blend_negative'] = K('blend') + side_or_below(-3) + side_or_below(8) + u8(0) + fills(RANDOM, RANDOM, RANDOM, RANDOM)

    s['lut3d_23x3'] = K('lut3d') + side_or_below(23) + side_or_below(3) + flag(False) + fills(RANDOM, EXTREMES, RANDOM)
    s['lut3d_in_place'] = K('lut3d') + side_or_below(33) + side_or_below(2) + flag(True) + fills(RAMP, HIGH)
    s['lut3d_grey_17x1'] = K('lut3d_grey') + side_or_below(17) + side_or_below(1) + flag(False) + fills(RANDOM, RANDOM, RANDOM)
    s['lut3d_grey_in_place'] = K('lut3d_grey') + side_or_below(40) + side_or_below(2) + flag(True) + fills(RANDOM, EXTREMES)

    # yuv_to_bgr: w, h, nv12, pads of y, uv, bgr.
    s['yuv_to_bgr_nv21_40x4'] = K('yuv_to_bgr') + side_or_below(40) + side_or_below(4) + flag(False) + pad(0) + pad(0) + pad(0)
    s['yuv_to_bgr_nv12_strided'] = K('yuv_to_bgr') + side_or_below(26) + side_or_below(6) + flag(True) + pad(5) + pad(3) + pad(7)
    s['yuv_to_bgr_odd_refused'] = K('yuv_to_bgr') + side_or_below(9) + side_or_below(4) + flag(False) + pad(0) + pad(0) + pad(0)
    s['bgr_to_yuv_nv21_48x4'] = K('bgr_to_yuv') + side_or_below(48) + side_or_below(4) + flag(False) + pad(0) + pad(0) + pad(0) + fills(EXTREMES)
    s['bgr_to_yuv_nv12_odd'] = K('bgr_to_yuv') + side_or_below(35) + side_or_below(5) + flag(True) + pad(4) + pad(2) + pad(1)
    s['bgr_to_yuv_one_row'] = K('bgr_to_yuv') + side_or_below(16) + side_or_below(1) + flag(False) + pad(0) + pad(0) + pad(0)

    # resize_grey: sw, sh, dw, dh, pads, mode (1: a band of rows, then its bounds).
    s['resize_grey_up'] = K('resize_grey') + side(13) + side(7) + side(50) + side(21) + pad(3) + pad(0) + u8(0)
    s['resize_grey_down_band'] = K('resize_grey') + side(67) + side(31) + side(19) + side(12) + pad(0) + pad(9) + u8(1) + rng(-4, 16, 2) + rng(-4, 16, 9)
    s['resize_grey_1px'] = K('resize_grey') + side(1) + side(1) + side(33) + side(3) + pad(0) + pad(0) + u8(0)
    s['resize_grey_no_plane'] = K('resize_grey') + side(8) + side(8) + side(8) + side(8) + pad(0) + pad(0) + u8(30)

    # resize_yuv420: parity, sw, sh, dw, dh, four pads, mode (% 4: whole, band, tiled, missing).
    s['resize_yuv420_up'] = K('resize_yuv420') + u8(0) + side(24) + side(10) + side(70) + side(30) + pad(0) * 4 + u8(0)
    s['resize_yuv420_band'] = K('resize_yuv420') + u8(0) + side(64) + side(40) + side(34) + side(18) + pad(2) + pad(6) + pad(0) + pad(4) + u8(1) + rng(-4, 22, 4) + rng(-4, 22, 12)
    s['resize_yuv420_tiled'] = K('resize_yuv420') + u8(0) + side(18) + side(6) + side(52) + side(26) + pad(0) * 4 + u8(2) + rng(1, 16, 3)
    s['resize_yuv420_odd_refused'] = K('resize_yuv420') + u8(0xC1) + side(9) + side(8) + side(20) + side(20) + pad(0) * 4 + u8(0)
    s['resize_yuv420_missing_chroma'] = K('resize_yuv420') + u8(0) + side(8) + side(8) + side(16) + side(16) + pad(0) * 4 + u8(3 + 4 * 1)

    # Turns: w, h, destination (< 0xA0 turned sides, < 0xC0 same sides, else any), angle
    # (< 0xC0: even 90, odd -90), missing plane.
    s['rotate_quarter_cw'] = K('rotate_quarter') + side_or_below(37) + side_or_below(19) + u8(0) + u8(0) + u8(0)
    s['rotate_quarter_ccw_square'] = K('rotate_quarter') + side_or_below(24) + side_or_below(24) + u8(0xA0) + u8(1) + u8(0)
    s['rotate_quarter_180_ignored'] = K('rotate_quarter') + side_or_below(9) + side_or_below(9) + u8(0) + u8(0xC1) + u8(0)
    s['rotate_quarter_small_destination'] = K('rotate_quarter') + side_or_below(20) + side_or_below(10) + u8(0xC0) + side(10) + side(10) + u8(0) + u8(0)
    s['rotate_half_35x17'] = K('rotate_half') + side_or_below(35) + side_or_below(17) + u8(0xA0)
    s['rotate_half_narrow'] = K('rotate_half') + side_or_below(7) + side_or_below(9) + u8(0xA0)
    s['rotate_yuv420_cw'] = K('rotate_yuv420') + side_or_below(34) + side_or_below(18) + u8(0) + u8(0) + u8(0)
    s['rotate_yuv420_odd_ccw'] = K('rotate_yuv420') + side_or_below(21) + side_or_below(11) + u8(0) + u8(1) + u8(0)
    s['rotate_yuv420_no_chroma'] = K('rotate_yuv420') + side_or_below(16) + side_or_below(8) + u8(0) + u8(0) + u8(63)

    # integral: w, h, row length (< 0xC0 w + 1, < 0xF0 padded, else short).
    s['integral_45x7'] = K('integral') + side_or_below(45) + side_or_below(7) + u8(0) + fills(HIGH)
    s['integral_padded'] = K('integral') + side_or_below(16) + side_or_below(3) + u8(0xC0) + pad(5)
    s['integral_short_rows'] = K('integral') + side_or_below(10) + side_or_below(4) + u8(0xF1)
    s['integral_empty'] = K('integral') + side_or_below(0) + side_or_below(0) + u8(0)
    # box_mean: w, h, radius (< 0xC0: % 6, < 0xF8: a side, else negative).
    s['box_mean_r4'] = K('box_mean') + side_or_below(39) + side_or_below(12) + u8(4) + fills(HIGH)
    s['box_mean_r1_narrow'] = K('box_mean') + side_or_below(7) + side_or_below(5) + u8(1)
    s['box_mean_wide_radius'] = K('box_mean') + side_or_below(20) + side_or_below(9) + u8(0xC0) + side(13)
    s['box_mean_negative_radius'] = K('box_mean') + side_or_below(8) + side_or_below(8) + u8(0xF8)

    # image_record: format (% 10 of Packed24, BGR24, GRAY, NV12, NV21, 0, 3, 19, 26, -1), w, h, pad.
    for i, name in enumerate(['packed24', 'bgr24', 'gray', 'nv12', 'nv21', 'format_0']):
        seed = K('image_record') + u8(i) + side(10) + side(6) + pad(2) + fills(RANDOM)
        # The NV21 copy follows smaller source strides.
        s['image_record_' + name] = seed + (flag(True) + rng(0, 12, 7) + rng(0, 12, 12) if name == 'nv21' else flag(False))

    # add_back_row: n, weighted, out = s.
    s['add_back_row_weighted_37'] = K('add_back_row') + side(37) + flag(True) + flag(False) + fills(RANDOM, RANDOM) + u8(FEW) + more(HIGH)
    s['add_back_row_in_place_70'] = K('add_back_row') + side(70) + flag(False) + flag(True) + fills(RANDOM, RANDOM) + u8(HALF)
    s['add_back_row_300'] = K('add_back_row') + side(300) + flag(True) + flag(False) + fills(RANDOM, RANDOM) + u8(0x80 | FEW) + more(RANDOM)

    # add_back_upscaled: chroma, mode (1 weighted, 2 in place, 4 row pairs, 8 warm, 16 whole
    # rows), small sides, frame sides, weight sides, pads, columns [from, to).
    def upscaled(chroma, mode, sw, sh, fw, fh, ww, wh, span=None, rate=FEW):
        out = K('add_back_upscaled') + flag(chroma) + u8(mode) + side(sw) + side(sh) + side(fw) + side(fh) + side(ww) + side(wh)
        out += pad(0) + pad(3) + pad(5)
        if not mode & 16:
            out += rng(0, fw, span[0]) + rng(span[0], fw, span[1])
        return out + fills(RANDOM) + u8(rate)
    s['add_back_upscaled_luma_pairs'] = upscaled(False, 1 | 4 | 16, 12, 9, 70, 40, 12, 9)
    s['add_back_upscaled_luma_span'] = upscaled(False, 1 | 2 | 4, 20, 16, 66, 50, 7, 5, span=(5, 61))
    s['add_back_upscaled_chroma'] = upscaled(True, 4 | 8 | 16, 16, 12, 48, 36, 1, 1)
    s['add_back_upscaled_luma_warm'] = upscaled(False, 8 | 16, 10, 10, 33, 17, 1, 1)

    s['change_marks_70'] = K('change_marks') + side(70) + flag(False) + fills(RANDOM) + u8(RARE)
    s['change_marks_weighted_200'] = K('change_marks') + side(200) + flag(True) + fills(RANDOM) + u8(SAME) + more(HIGH)
    s['change_marks_9'] = K('change_marks') + side(9) + flag(True) + fills(RANDOM) + u8(HALF)

    s['area_mean_30x11_from_240x88'] = K('area_mean') + side(30) + side(11) + rng(1, 300, 240) + rng(1, 110, 88) + u8(0) + fills(RANDOM)
    s['area_mean_9x5_from_71x37'] = K('area_mean') + side(9) + side(5) + rng(1, 90, 71) + rng(1, 50, 37) + u8(0xA5) + fills(HIGH)
    s['area_mean_8x8_from_5x3'] = K('area_mean') + side(8) + side(8) + rng(1, 80, 5) + rng(1, 80, 3) + u8(0) + fills(RAMP)
    s['guided_detail_weight_50'] = K('guided_detail_weight') + side(50) + fills(RANDOM, EXTREMES)
    s['edge_lookup_45'] = K('edge_lookup') + side(45) + fills(RANDOM) + u8(0x80 | HALF) + u8(RAMP)
    s['soften_strength_33'] = K('soften_strength') + side(33) + rng(0, 128, 128) + fills(LOW, RANDOM)
    s['soften_strength_zero_scale'] = K('soften_strength') + side(20) + rng(0, 128, 0)
    s['blend_net_output_21'] = K('blend_net_output') + side(21) + fills(RANDOM, HIGH, EXTREMES) + u8(RANDOM) + u8(HALF)
    s['raw_detail_weight_19x5'] = K('raw_detail_weight') + side(19) + side(5) + pad(3) + pad(0) + fills(RANDOM, RANDOM) + u8(HALF)
    s['add_back_detail_row_40'] = K('add_back_detail_row') + side(40) + fills(RANDOM) + u8(0x80 | HALF) + u8(RANDOM)
    s['detail_weight_20'] = K('detail_weight') + side(20) + pad(4) + pad(0) + fills(RANDOM) + u8(HALF)
    s['detail_weight_5'] = K('detail_weight') + side(5) + pad(0) + pad(0) + fills(RANDOM) + u8(FEW)
    s['add_back_detail_25x9'] = K('add_back_detail') + side(25) + side(9) + pad(1) + pad(2) + pad(0) + pad(6)

    # mix_tables: mode (< 0xF0: a side, else the two table sizes), weight 0..256.
    s['mix_tables_37'] = K('mix_tables') + u8(0) + side(37) + rng(0, 256, 77)
    s['mix_tables_colour_table'] = K('mix_tables') + u8(0xF0) + rng(0, 256, 256)
    s['mix_tables_grey_table'] = K('mix_tables') + u8(0xF1) + rng(0, 256, 0)

    # fill_span: template and box sides and pads, face and template vertices (sixteenths),
    # row, x0, x1.
    def span(tw, th, ow, oh, face, tmpl, row, x0, x1):
        out = K('fill_span') + side(tw) + side(th) + side(ow) + side(oh) + pad(2) + pad(1)
        for x, y in face:
            out += rng(0, 16 * (ow - 1), int(16 * x)) + rng(0, 16 * (oh - 1), int(16 * y))
        for x, y in tmpl:
            out += rng(-16 * (tw // 2), 16 * (tw + tw // 2), int(16 * x)) + rng(-16 * (th // 2), 16 * (th + th // 2), int(16 * y))
        return out + rng(0, oh - 1, row) + rng(0, ow - 1, x0) + rng(0, ow - 1, x1)
    s['fill_span_long'] = span(40, 40, 64, 48, [(2, 3), (60.5, 10), (20, 45)], [(1, 1), (38, 4), (12, 37)], 12, 8, 50)
    s['fill_span_medium'] = span(30, 20, 40, 30, [(1, 1), (38, 2), (5, 28)], [(0, 0), (29, 0), (0, 19)], 5, 10, 17)
    s['fill_span_short'] = span(16, 16, 20, 20, [(0, 0), (19, 0), (0, 19)], [(-3, -3), (18, 0), (0, 18)], 3, 2, 3)
    s['fill_span_outside_template'] = span(8, 6, 50, 30, [(0, 0), (49, 5), (10, 29)], [(-4, -3), (11, 1), (2, 8)], 10, 0, 49)
    s['sample_groups8_near'] = K('sample_groups8') + side(24) + side(18) + pad(3) + rng(0, 40, 5) + u8(0) + \
        rng(-8192, 26 * 4096, 4096 + 700) + rng(-8192, 20 * 4096, 2 * 4096) + rng(-8192, 8192, 3000) + rng(-8192, 8192, -400)
    groups = 12
    limit = min(1 << 19, (1 << 30) // max(8 * groups, 1))
    s['sample_groups8_far'] = K('sample_groups8') + side(10) + side(10) + pad(0) + rng(0, 40, groups) + u8(0xC0) + \
        rng(-(1 << 22), 1 << 22, -100000) + rng(-(1 << 22), 1 << 22, 300000) + rng(-limit, limit, 50000) + \
        rng(-limit, limit, -70000)

    # Warp rows: copy sides, pad, row, pixels [first, end), field mode (below 128 up to 64
    # pixels, below 192 up to 2, below 224 none, else up to 2^15), then the copy's fill.
    def warp(name, w, h, p, y, first, end, mode, style=RANDOM):
        return K(name) + side(w) + side(h) + pad(p) + rng(-4, h + 4, y) + rng(0, w, first) + rng(0, w, end) + \
            u8(mode) + fills(style)
    for name in ('warp_luma_row', 'warp_chroma_row'):
        s[name + '_smooth'] = warp(name, 160, 40, 0, 20, 0, 160, 160)
        s[name + '_unaligned'] = warp(name, 100, 30, 5, 7, 3, 93, 150, RAMP)
        s[name + '_far'] = warp(name, 64, 64, 0, 60, 0, 64, 100)
        s[name + '_clamped'] = warp(name, 48, 24, 2, 26, 5, 48, 230, EXTREMES)
        s[name + '_zero_field'] = warp(name, 33, 9, 0, 8, 1, 33, 200)
        s[name + '_one_pixel'] = warp(name, 1, 1, 0, 0, 0, 1, 100)

    # Make-up blends: the parameters, the width in pairs, then the fills of the two luma rows,
    # the chroma row and the two mask rows.
    def pair_rows(pairs, *styles):
        return rng(0, 2048, pairs) + fills(*styles)
    s['tint_row_pair_full'] = K('tint_row_pair') + rng(0, 256, 256) + rng(-127, 127, -60) + u8(200) + u8(90) + \
        pair_rows(40, RANDOM, RANDOM, RANDOM, HIGH, RANDOM)
    s['tint_row_pair_tail'] = K('tint_row_pair') + rng(0, 256, 140) + rng(-127, 127, 127) + u8(0) + u8(255) + \
        pair_rows(13, EXTREMES, HIGH, LOW, EXTREMES, RUNS)
    s['shift_row_pair_full'] = K('shift_row_pair') + rng(0, 256, 256) + rng(-127, 127, -127) + \
        rng(-127, 127, 127) + rng(-127, 127, -30) + pair_rows(64, EXTREMES, LOW, HIGH, HIGH, HIGH)
    s['shift_row_pair_tail'] = K('shift_row_pair') + rng(0, 256, 77) + rng(-127, 127, 12) + rng(-127, 127, -5) + \
        rng(-127, 127, 90) + pair_rows(9, RANDOM, RANDOM, RANDOM, RANDOM, RAMP)
    s['whiten_row_pair_nv21'] = K('whiten_row_pair') + rng(0, 256, 256) + rng(0, 255, 100) + flag(True) + \
        pair_rows(48, HIGH, RANDOM, RUNS, HIGH, RANDOM)
    s['whiten_row_pair_nv12'] = K('whiten_row_pair') + rng(0, 256, 200) + rng(0, 255, 0) + flag(False) + \
        pair_rows(27, RANDOM, HIGH, EXTREMES, RANDOM, HIGH)

    # Face grid halvings: destination sides, source and destination pads, the source's fill.
    for name in ('halve_plane', 'min_halve_plane'):
        s[name + '_wide'] = K(name) + side(100) + side(30) + pad(0) + pad(0) + fills(RANDOM)
        s[name + '_padded_tail'] = K(name) + side(37) + side(11) + pad(3) + pad(5) + fills(EXTREMES)
        s[name + '_one_block'] = K(name) + side(1) + side(1) + pad(0) + pad(0) + fills(HIGH)
    # Spot weights: count, threshold, the luma's fill, the background's rate of change (any
    # value at 0x80 + k), the skin's fill.
    s['spot_weight_row_spots'] = K('spot_weight_row') + side(200) + u8(2) + fills(RANDOM) + u8(0x81) + more(HIGH)
    s['spot_weight_row_tail'] = K('spot_weight_row') + side(45) + u8(0xF0) + fills(LOW) + u8(0x80) + more(EXTREMES)
    s['fill_toward_row_mixed'] = K('fill_toward_row') + side(300) + fills(RANDOM, RANDOM, RANDOM)
    s['fill_toward_row_extremes'] = K('fill_toward_row') + side(61) + fills(EXTREMES, EXTREMES, RAMP)
    s['add_offset_row_random'] = K('add_offset_row') + side(250) + fills(RANDOM, RANDOM)
    s['add_offset_row_extremes'] = K('add_offset_row') + side(33) + fills(EXTREMES, EXTREMES)

    # Cell and window sums, three-row maxima and means, chroma rows: the count, a flag for the
    # kernel's form, then the fills of the inputs and outputs.
    s['cell_sums_row_products'] = K('cell_sums_row') + side(333) + flag(True) + fills(RANDOM, HIGH, RANDOM)
    s['cell_sums_row_weights'] = K('cell_sums_row') + side(21) + flag(False) + fills(EXTREMES, EXTREMES, HIGH)
    s['slide_sums_row'] = K('slide_sums_row') + side(130) + fills(RANDOM, HIGH, RANDOM, RANDOM)
    s['three_rows_max'] = K('three_rows') + side(77) + flag(False) + fills(RANDOM, EXTREMES, RAMP, RANDOM)
    s['three_rows_mean'] = K('three_rows') + side(300) + flag(True) + fills(HIGH, HIGH, HIGH, RANDOM)
    s['chroma_row_split'] = K('chroma_row') + side(45) + flag(False) + fills(RANDOM, RANDOM, RANDOM, RANDOM)
    s['chroma_row_halve'] = K('chroma_row') + side(100) + flag(True) + fills(EXTREMES, RANDOM, RANDOM, RANDOM)
    # Node rows: the count, the cell (1: chroma), the row in it, the filler's seed, the output's fill.
    s['interpolate_nodes_luma'] = K('interpolate_nodes') + side(90) + flag(False) + rng(0, 8, 3) + u32(0x1234567) + \
        more(RANDOM)
    s['interpolate_nodes_chroma'] = K('interpolate_nodes') + side(17) + flag(True) + rng(0, 4, 4) + u32(99) + \
        more(RANDOM)
    return s


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, 'corpus', 'kernels')
    os.makedirs(out_dir, exist_ok=True)
    written = seeds()
    for name in KERNELS:
        assert any(key.startswith(name) for key in written), 'no seed for ' + name
    for name, data in sorted(written.items()):
        with open(os.path.join(out_dir, name), 'wb') as f:
            f.write(data)
    print('%d seeds in %s' % (len(written), out_dir))


if __name__ == '__main__':
    main()
