#!/usr/bin/env python3
"""Disassembles the kernels of each built target and fails on instructions
beyond the target's instruction-set class (VEX in an SSE class, EVEX in an
AVX2 class, FMA or AVX2 in an AVX class, and so on); a class without FMA
instructions may not call the C library's fma either. Arguments: the library,
then <TARGET>=<class> for each target with kernels (the classes the target
descriptors kernel/<TARGET>/target.h name). The kernels of an AVX-512 class
must hold EVEX code, those of an FMA4 class FMA4 code. With --emulated first
(a build with TESMIRA_SIMD_EMULATION), the AVX-512 and FMA4 classes' kernels
are built on the vector layer's exact emulation with AVX2 and FMA3 flags, and
are held to the avx2 class instead: no EVEX and no FMA4 code; the sse4a
class, which that build runs on processors without SSE4a, to no SSE4a code.

With --objects KIND=FILE ..., checks objects of the kernels' vector layer
instead: "emulated" and "avx2" objects must hold no EVEX and no FMA4 code,
"avx512" objects must hold EVEX code and "fma4" objects FMA4 code; a KIND
that names a class checks the object as that class's kernels."""
import re
import subprocess
import sys

# What each class's code may contain beyond SSE2. The SSE classes (no "vex")
# are checked for SSE3, SSSE3, SSE4.1/4.2 and SSE4a; the others for VEX
# beyond AVX: FMA3, AVX2, FMA4, EVEX and the rest. Every class is checked for
# the MMX registers and the AMD prefetch instructions PREFETCH and PREFETCHW,
# which only the sse4a class (BARCELONA's) may use.
CLASSES = {
    "sse2": set(),
    "sse3": {"sse3"},
    "ssse3": {"sse3", "ssse3"},
    "sse4_2": {"sse3", "ssse3", "sse4"},
    "sse4a": {"sse3", "sse4a", "mmx", "amd_prefetch"},
    "avx": {"vex"},
    "avx_fma4": {"vex", "fma4"},
    "avx_fma3_fma4": {"vex", "fma3", "fma4"},
    "avx2_fma4": {"vex", "fma3", "avx2", "fma4"},
    "avx2": {"vex", "fma3", "avx2"},
    "avx512": {"vex", "fma3", "avx2", "evex"},
    "avx512_bf16": {"vex", "fma3", "avx2", "evex", "bf16"},
}
# The classes an emulation build compiles with AVX2 and FMA3 flags.
EMULATED = {"avx512", "avx512_bf16", "avx_fma4", "avx_fma3_fma4", "avx2_fma4"}
# An emulation build runs the sse4a class's kernels on processors without
# SSE4a (cmake/TesmiraSimd.cmake): there they may hold no SSE4a instruction.
SSE4A_ON_SSE3 = {"sse3", "mmx", "amd_prefetch"}

SSE3 = re.compile(r"^(addsubp[sd]|h(add|sub)p[sd]|movddup|movs[hl]dup|lddqu|fisttp|monitor|mwait)")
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
# The AVX forms whose mnemonics start with vp and that take 256-bit
# registers without AVX2.
AVX_VP = {"vperm2f128", "vpermilpd", "vpermilps", "vptest"}
# A call of the C library's fused multiply-add: a fusion in a class
# without FMA instructions, done in software.
LIBM_FMA = re.compile(r"<fmaf?(@plt)?>")
BF16 = re.compile(r"^(vcvtne2ps2bf16|vcvtneps2bf16|vdpbf16ps)")
MMX_REG = re.compile(r"%mm[0-7]\b")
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


def violation(allowed, enc, mnem, text):
    if "mmx" not in allowed and (mnem == "emms" or MMX_REG.search(text)):
        return "MMX"
    if "amd_prefetch" not in allowed and mnem in ("prefetch", "prefetchw"):
        return "AMD prefetch"
    if "fma3" not in allowed and "fma4" not in allowed and LIBM_FMA.search(text):
        return "fused multiply-add by a library call"
    if "vex" not in allowed:
        if enc in ("vex", "evex"):
            return "VEX/EVEX encoding"
        if "sse3" not in allowed and SSE3.match(mnem):
            return "SSE3"
        if "ssse3" not in allowed and SSSE3.match(mnem):
            return "SSSE3"
        if "sse4" not in allowed and (SSE41.match(mnem) or SSE42.match(mnem)):
            return "SSE4"
        if "sse4a" not in allowed and SSE4A.match(mnem):
            return "SSE4a"
        return None
    if enc == "evex" and "evex" not in allowed:
        return "EVEX encoding"
    if "fma3" not in allowed and FMA3.match(mnem):
        return "FMA3"
    if "avx2" not in allowed and (AVX2_OPS.match(text) or (mnem.startswith("vp") and "%ymm" in text
                                                           and mnem not in AVX_VP)):
        return "AVX2"
    if "fma4" not in allowed and FMA4.match(mnem) and text.count(",") >= 3:
        return "FMA4"
    if "bf16" not in allowed and BF16.match(mnem):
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
            if kind in CLASSES:
                why = violation(CLASSES[kind], enc, mnem, text)
                if why:
                    errors.append("%s: %s in %s: %s" % (kind, why, path, text))
        if kind in CLASSES:
            errors += required(kind, CLASSES[kind], evex, fma4, path)
        if kind in ("emulated", "avx2") and (evex or fma4):
            errors.append("%s: %d EVEX and %d FMA4 instructions in %s" % (kind, evex, fma4, path))
        if kind == "avx512" and not evex:
            errors.append("avx512: no EVEX instruction in %s" % path)
        if kind == "fma4" and not fma4:
            errors.append("fma4: no FMA4 instruction in %s" % path)
        seen.append("%s (%d EVEX, %d FMA4)" % (kind, evex, fma4))
    print("\n".join(errors[:50]) if errors else "ok: " + ", ".join(seen))
    return 1 if errors else 0


def required(name, allowed, evex, fma4, where):
    """The code an AVX-512 or FMA4 class's kernels must hold."""
    if "evex" in allowed and evex == 0:
        return ["%s: no EVEX instruction in %s" % (name, where)]
    if "fma4" in allowed and fma4 == 0:
        return ["%s: no FMA4 instruction in %s" % (name, where)]
    return []


def main():
    if sys.argv[1] == "--objects":
        return check_objects(sys.argv[2:])
    args = sys.argv[1:]
    emulated = args[0] == "--emulated"
    if emulated:
        args = args[1:]
    lib = args[0]
    classes = dict(arg.split("=", 1) for arg in args[1:])
    unknown = [c for c in classes.values() if c not in CLASSES]
    if unknown:
        print("unknown instruction-set class: " + ", ".join(unknown))
        return 1
    allowed = {t: CLASSES[c] for t, c in classes.items()}
    if emulated:
        for t, c in classes.items():
            if c in EMULATED:
                classes[t] = "avx2"
                allowed[t] = CLASSES["avx2"]
            elif c == "sse4a":
                allowed[t] = SSE4A_ON_SSE3
    targets = list(classes)
    current = None
    checked = {t: 0 for t in targets}
    evex = {t: 0 for t in targets}
    fma4 = {t: 0 for t in targets}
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
        evex[current] += enc == "evex"
        fma4[current] += bool(is_fma4(mnem, text))
        why = violation(allowed[current], enc, mnem, text)
        if why:
            errors.append("%s: %s in %s: %s" % (current, why, fn, text))
    for t, n in checked.items():
        if n == 0:
            errors.append("%s: no kernel symbols found" % t)
        else:
            errors += required(t, allowed[t], evex[t], fma4[t],
                               "its %d kernel functions" % n)
    print("\n".join(errors[:50]) if errors else
          "ok: " + ", ".join("%s (%d functions)" % kv for kv in checked.items()))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
