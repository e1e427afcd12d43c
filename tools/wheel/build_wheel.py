"""Writes the quillmarsh_core wheel from a built module, with the standard library and readelf.

    build_wheel.py MODULE.abi3.so OUTPUT_FOLDER

A wheel is a zip holding the module and a .dist-info folder whose RECORD lists
every file with its SHA-256 digest and size. Its platform tag is the manylinux
one that the module's needs allow: the module may need glibc's libraries and
libgcc_s (the unwinder, with symbol versions up to GCC_4.2.0, as every
manylinux system has it) and nothing else; the tag names glibc 2.N where N is
the highest of the GLIBC_2.N symbol versions that it asks for.
"""

import base64
import hashlib
import os
import re
import subprocess
import sys
import zipfile

NAME = "quillmarsh_core"
VERSION = "0.5.1"
# The libraries that every manylinux system has: glibc's, and the unwinder.
SYSTEM_LIBRARIES = {"libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2", "librt.so.1", "ld-linux-x86-64.so.2",
                    "libgcc_s.so.1"}
# The newest libgcc_s symbol version that every manylinux system has.
NEWEST_GCC = (4, 2, 0)

METADATA = f"""Metadata-Version: 2.1
Name: {NAME}
Version: {VERSION}
Summary: The native core of the quillmarsh Python linter and formatter
Requires-Python: >=3.12
"""


def readelf(*arguments):
    return subprocess.run(["readelf", "--wide", *arguments], check=True, capture_output=True, text=True).stdout


def platform_tag(module_path):
    """manylinux_2_N_x86_64 for the module, or SystemExit when it needs more than glibc and libgcc_s."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf("--dynamic", module_path))
    foreign = sorted(set(needed) - SYSTEM_LIBRARIES)
    if foreign:
        sys.exit(f"{module_path} needs {', '.join(foreign)}: a manylinux wheel may need glibc and libgcc_s only")
    glibc = []
    refused = set()
    for version in re.findall(r"Name: (\S+)\s+Flags", readelf("--version-info", module_path)):
        if match := re.fullmatch(r"GLIBC_2\.(\d+)(\.\d+)?", version):
            glibc.append(int(match[1]))
        elif not (re.fullmatch(r"GCC_\d+(\.\d+)*", version) and
                  tuple(map(int, version[4:].split("."))) <= NEWEST_GCC):
            refused.add(version)
    if refused:
        sys.exit(f"{module_path} asks for the symbol versions {', '.join(sorted(refused))}")
    # 2.5 is the oldest glibc that a manylinux tag names.
    return f"manylinux_2_{max(glibc, default=5)}_x86_64"


def wheel_text(tag):
    return f"""Wheel-Version: 1.0
Generator: quillmarsh build_wheel
Root-Is-Purelib: false
Tag: {tag}
"""


def record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def main(module_path, output_folder):
    tag = f"cp312-abi3-{platform_tag(module_path)}"
    with open(module_path, "rb") as f:
        module = f.read()
    info = f"{NAME}-{VERSION}.dist-info"
    files = [
        (f"{NAME}.abi3.so", module, 0o755),
        (f"{info}/METADATA", METADATA.encode(), 0o644),
        (f"{info}/WHEEL", wheel_text(tag).encode(), 0o644),
    ]
    record = "".join(record_line(name, data) + "\n" for name, data, _ in files) + f"{info}/RECORD,,\n"
    files.append((f"{info}/RECORD", record.encode(), 0o644))
    os.makedirs(output_folder, exist_ok=True)
    wheel_path = os.path.join(output_folder, f"{NAME}-{VERSION}-{tag}.whl")
    with zipfile.ZipFile(wheel_path, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data, mode in files:
            entry = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(entry, data)
    print(wheel_path)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: build_wheel.py MODULE.abi3.so OUTPUT_FOLDER")
    main(sys.argv[1], sys.argv[2])
