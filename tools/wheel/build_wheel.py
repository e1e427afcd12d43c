"""Writes the quillmarsh_core wheel from a built module, with the standard library only.

    build_wheel.py MODULE.abi3.so OUTPUT_FOLDER

A wheel is a zip holding the module and a .dist-info folder whose RECORD lists
every file with its SHA-256 digest and size.
"""

import base64
import hashlib
import os
import sys
import zipfile

NAME = "quillmarsh_core"
VERSION = "0.5.1"
TAG = "cp312-abi3-linux_x86_64"

METADATA = f"""Metadata-Version: 2.1
Name: {NAME}
Version: {VERSION}
Summary: The native core of the quillmarsh Python linter and formatter
Requires-Python: >=3.12
"""

WHEEL = f"""Wheel-Version: 1.0
Generator: quillmarsh build_wheel
Root-Is-Purelib: false
Tag: {TAG}
"""


def record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def main(module_path, output_folder):
    with open(module_path, "rb") as f:
        module = f.read()
    info = f"{NAME}-{VERSION}.dist-info"
    files = [
        (f"{NAME}.abi3.so", module, 0o755),
        (f"{info}/METADATA", METADATA.encode(), 0o644),
        (f"{info}/WHEEL", WHEEL.encode(), 0o644),
    ]
    record = "".join(record_line(name, data) + "\n" for name, data, _ in files) + f"{info}/RECORD,,\n"
    files.append((f"{info}/RECORD", record.encode(), 0o644))
    os.makedirs(output_folder, exist_ok=True)
    wheel_path = os.path.join(output_folder, f"{NAME}-{VERSION}-{TAG}.whl")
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
