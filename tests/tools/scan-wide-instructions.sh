#!/usr/bin/env bash
# Fails when generic code holds instructions wider than the x86-64 baseline.
#
# Usage: scan-wide-instructions.sh FILE...
# Each FILE is an object, a static library or a linked program. Functions of
# the kernel variants (the variant classes and the per-variant kernel
# namespaces twlk::<variant>) may use their own instruction sets; every other
# function must hold no VEX or EVEX instruction (no AVX of any width, no
# opmask registers) and no SSE3..SSE4.2 instruction, since it runs before, or
# regardless of, the check of what the CPU supports.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 FILE..." >&2; exit 2; }

status=0
for file in "$@"; do
  objdump -d -C --no-show-raw-insn "$file" | awk -v file="$file" '
    # A function label: "0000000000001234 <name>:"
    /^[0-9a-f]+ <.*>:$/ {
      name = $0
      sub(/^[0-9a-f]+ </, "", name); sub(/>:$/, "", name)
      variant = (name ~ /(^|[^A-Za-z0-9_])(TWLSSE41|TWLAVX|TWLAVXFMA|TWLAVX2FMA|TWLAVX512F)::/ || name ~ /twlk::/)
      next
    }
    /^[[:space:]]+[0-9a-f]+:/ {
      if (variant) next
      line = $0
      sub(/^[[:space:]]+[0-9a-f]+:[[:space:]]+/, "", line)
      split(line, parts, /[[:space:]]+/)
      mnemonic = parts[1]
      # VEX/EVEX encoded instructions all start with "v" (virtualisation
      # instructions vm*/verr/verw excepted); ymm/zmm/opmask registers only
      # exist with them.
      wide = (mnemonic ~ /^v/ && mnemonic !~ /^(vm|ver)/) || line ~ /%[yz]mm[0-9]|%k[0-7]/
      # SSE3, SSSE3, SSE4.1, SSE4.2 (baseline x86-64 stops at SSE2).
      sse = mnemonic ~ /^(addsubp|haddp|hsubp|movddup|movs[hl]dup|lddqu|pabs[bwd]|palignr|phadd|phsub|pmaddubsw|pmulhrsw|pshufb|psign|blendv?p|dpp|extractps|insertps|movntdqa|mpsadbw|packusdw|pblend|pcmpeqq|pextr[bdq]|phminposuw|pinsr[bdq]|pmax(s[bd]|u[wd])|pmin(s[bd]|u[wd])|pmov[sz]x|pmuldq|pmulld|ptest|round[ps][sd]|pcmp[ei]str|pcmpgtq|crc32)/
      if (wide || sse) {
        printf "%s: %s: %s\n", file, name, line
        found = 1
      }
    }
    END { exit found ? 1 : 0 }
  ' || status=1
done
if [ $status -ne 0 ]; then
  echo "wide instructions in generic code (listed above)" >&2
fi
exit $status
