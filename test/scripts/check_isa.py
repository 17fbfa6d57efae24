#!/usr/bin/env python3
"""Disassembles the kernels of each built target and fails on instructions
beyond the target's instruction set (VEX in an SSE target, EVEX in an AVX2
target, FMA or AVX2 in an AVX target, and so on).

With --objects KIND=FILE ..., checks objects of the kernels' vector layer
instead: "emulated" and "avx2" objects must hold no EVEX and no FMA4 code,
"avx512" objects must hold EVEX code and "fma4" objects FMA4 code."""
import re
import subprocess
import sys

SSE = {"PRESCOTT", "CORE2", "NEHALEM", "BARCELONA"}
AVX1 = {"SANDYBRIDGE", "BULLDOZER"}
AVX_FMA = {"PILEDRIVER", "STEAMROLLER"}
AVX2 = {"EXCAVATOR", "HASWELL", "ZEN"}
AVX512 = {"SKYLAKEX"}
AVX512_BF16 = {"COOPERLAKE", "SAPPHIRERAPIDS"}

SSSE3 = re.compile(r"^(pshufb|palignr|pabs[bwd]|phadd|phsub|pmaddubsw|pmulhrsw|psign)")
SSE41 = re.compile(r"^(pblend|blendv?p|pmulld|pmuldq|ptest|round[ps][sd]|dpp[sd]|insertps|"
                   r"extractps|pextr[bdq]|pinsr[bdq]|pmaxs[bd]|pmins[bd]|pmaxu[wd]|pminu[wd]|"
                   r"pmovsx|pmovzx|packusdw|pcmpeqq|movntdqa|mpsadbw|phminposuw)")
SSE42 = re.compile(r"^(pcmpgtq|pcmp[ei]str|crc32|popcnt)")
SSE4A = re.compile(r"^(extrq|insertq|movnts[sd])")
FMA3 = re.compile(r"^vf(n?m(add|sub)|maddsub|msubadd)\d{3}")
FMA4 = re.compile(r"^vf(n?m(add|sub)|maddsub|msubadd)[ps][sd]$")
AVX2_OPS = re.compile(r"^(vpbroadcast|vperm2i128|vpermq|vpermd|vpermpd|vpermps|v(p)?gather|"
                      r"vinserti128|vextracti128|vpmaskmov|vpsllv|vpsrlv|vpsrav|vpblendd|"
                      r"vbroadcastsd\s+%xmm|vbroadcastss\s+%xmm)")
BF16 = re.compile(r"^(vcvtne2ps2bf16|vcvtneps2bf16|vdpbf16ps)")
AMX = re.compile(r"^(tile|tdp|ldtilecfg|sttilecfg)")
LEGACY_PREFIX = {0x66, 0xF2, 0xF3, 0x2E, 0x3E, 0x26, 0x64, 0x65, 0x36, 0x67, 0xF0}


def encoding(raw):
    for b in raw:
        if b in LEGACY_PREFIX or 0x40 <= b <= 0x4F:
            continue
        if b == 0x62:
            return "evex"
        if b in (0xC4, 0xC5):
            return "vex"
        if b == 0x8F:
            return "xop-or-pop"
        return "legacy"
    return "legacy"


def violation(target, enc, mnem, text):
    if target in SSE:
        if enc in ("vex", "evex"):
            return "VEX/EVEX encoding"
        if target in ("PRESCOTT", "BARCELONA") and SSSE3.match(mnem):
            return "SSSE3"
        if target != "NEHALEM" and (SSE41.match(mnem) or SSE42.match(mnem)):
            return "SSE4"
        if target != "BARCELONA" and SSE4A.match(mnem):
            return "SSE4a"
        return None
    if enc == "evex" and target not in AVX512 | AVX512_BF16:
        return "EVEX encoding"
    if target in AVX1:
        if FMA3.match(mnem):
            return "FMA3"
        if AVX2_OPS.match(text) or (mnem.startswith("vp") and "%ymm" in text):
            return "AVX2"
    if target in AVX_FMA:
        if AVX2_OPS.match(text) or (mnem.startswith("vp") and "%ymm" in text):
            return "AVX2"
    if target not in ("BULLDOZER", "PILEDRIVER", "STEAMROLLER", "EXCAVATOR") and FMA4.match(mnem) \
            and text.count(",") >= 3:
        return "FMA4"
    if target in SSE | AVX1 | AVX_FMA | AVX2 | AVX512 and BF16.match(mnem):
        return "AVX512-BF16"
    if AMX.match(mnem):
        return "AMX"
    return None


def disassembly(path):
    """Yields (symbol, None) at each function and (encoding, mnemonic, text)
    for each instruction."""
    dump = subprocess.run(["objdump", "-d", "-w", path], check=True,
                          capture_output=True, text=True).stdout
    for line in dump.splitlines():
        head = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if head:
            yield head.group(1), None
            continue
        parts = line.split("\t")
        if len(parts) < 3:
            continue
        try:
            raw = [int(b, 16) for b in parts[1].split()]
        except ValueError:
            continue
        text = parts[2].strip()
        yield encoding(raw), (text.split()[0] if text else ""), text


def instructions(path):
    for item in disassembly(path):
        if item[1] is not None:
            yield item


def is_fma4(mnem, text):
    return FMA4.match(mnem) and text.count(",") >= 3


def check_objects(specs):
    errors, seen = [], []
    for spec in specs:
        kind, path = spec.split("=", 1)
        evex = fma4 = 0
        for enc, mnem, text in instructions(path):
            evex += enc == "evex"
            fma4 += bool(is_fma4(mnem, text))
        if kind in ("emulated", "avx2") and (evex or fma4):
            errors.append("%s: %d EVEX and %d FMA4 instructions in %s" % (kind, evex, fma4, path))
        if kind == "avx512" and not evex:
            errors.append("avx512: no EVEX instruction in %s" % path)
        if kind == "fma4" and not fma4:
            errors.append("fma4: no FMA4 instruction in %s" % path)
        seen.append("%s (%d EVEX, %d FMA4)" % (kind, evex, fma4))
    print("\n".join(errors) if errors else "ok: " + ", ".join(seen))
    return 1 if errors else 0


def main():
    if sys.argv[1] == "--objects":
        return check_objects(sys.argv[2:])
    lib, targets = sys.argv[1], sys.argv[2:]
    current = None
    checked = {t: 0 for t in targets}
    errors = []
    for item in disassembly(lib):
        if item[1] is None:
            name = item[0]
            current = None
            for t in targets:
                if name.endswith("_" + t) or ("tesmira_k_" + t) in name:
                    current = t
                    checked[t] += 1
                    fn = name
            continue
        if current is None:
            continue
        enc, mnem, text = item
        why = violation(current, enc, mnem, text)
        if why:
            errors.append("%s: %s in %s: %s" % (current, why, fn, text))
    for t, n in checked.items():
        if n == 0:
            errors.append("%s: no kernel symbols found" % t)
    print("\n".join(errors[:50]) if errors else
          "ok: " + ", ".join("%s (%d functions)" % kv for kv in checked.items()))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
