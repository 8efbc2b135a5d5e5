#!/usr/bin/env python3
"""A plug-in module reads its own compiled-in resources even where a host
loads it with RTLD_GLOBAL beside another build of it: the resource table is
exported, and the copy loaded first must not stand in for the second one's.
Usage: check-own-resources.py MODULE.so"""

import ctypes
import os
import shutil
import sys
import tempfile

GET_NAMED_RESOURCE = "_ZN10BinaryData16getNamedResourceEPKcRi"
DRAWING = "_ZN10BinaryData17QeDrawing_json_gzE"


def main(module):
    with tempfile.TemporaryDirectory() as folder:
        failures = []
        for name in ("first", "second"):
            # A file of its own: the loader takes each path for another module.
            path = os.path.join(folder, name + ".so")
            shutil.copyfile(module, path)
            library = ctypes.CDLL(path, mode=ctypes.RTLD_GLOBAL | os.RTLD_NOW)
            lookup = getattr(library, GET_NAMED_RESOURCE)
            lookup.restype = ctypes.c_void_p
            lookup.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
            size = ctypes.c_int(0)
            found = lookup(b"QeDrawing_json_gz", ctypes.byref(size)) or 0
            own = ctypes.c_void_p.in_dll(library, DRAWING).value
            if found != own or size.value <= 0:
                failures.append(f"the {name} copy's lookup gives {found:#x} ({size.value} bytes), its own drawing is at {own:#x}")
        if failures:
            print("\n".join(failures))
            return 1
    print(f"both copies of {os.path.basename(module)} read their own resources")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
