#!/usr/bin/env python3
"""Disassembles the kernels of each built target and fails on instructions
beyond the target's instruction set (VEX in an SSE target, EVEX in an AVX2
target, FMA or AVX2 in an AVX target, and so on)."""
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


def main():
    lib, targets = sys.argv[1], sys.argv[2:]
    dump = subprocess.run(["objdump", "-d", "-w", lib], check=True,
                          capture_output=True, text=True).stdout
    current = None
    checked = {t: 0 for t in targets}
    errors = []
    for line in dump.splitlines():
        head = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if head:
            name = head.group(1)
            current = None
            for t in targets:
                if name.endswith("_" + t) or ("tesmira_k_" + t) in name:
                    current = t
                    checked[t] += 1
                    fn = name
            continue
        if current is None:
            continue
        parts = line.split("\t")
        if len(parts) < 3:
            continue
        try:
            raw = [int(b, 16) for b in parts[1].split()]
        except ValueError:
            continue
        text = parts[2].strip()
        mnem = text.split()[0] if text else ""
        why = violation(current, encoding(raw), mnem, text)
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
