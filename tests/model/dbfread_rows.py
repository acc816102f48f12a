# Prints "file rows" for every .dbf under the folders given, read by python3-dbfread
# with the code page the table declares; fails on any table it cannot read.
import glob
import os
import sys

import dbfread

for folder in sys.argv[1:]:
    for path in sorted(glob.glob(os.path.join(folder, "*.dbf"))):
        table = dbfread.DBF(path, char_decode_errors="strict")
        rows = list(table)
        for row in rows:
            for value in row.values():
                if isinstance(value, str) and "\ufffd" in value:
                    sys.exit(path + ": undecodable text")
        texts = sum(1 for row in rows for v in row.values() if isinstance(v, str) and ("Ñ" in v or "É" in v))
        print(os.path.basename(path).lower(), len(rows), texts)
