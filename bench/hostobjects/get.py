"""The same GET requests as get.vbs through urllib: count, address; prints the bytes received."""
import sys
import urllib.request

total = 0
for _ in range(int(sys.argv[1])):
    with urllib.request.urlopen(sys.argv[2]) as r:
        if r.status != 200:
            sys.exit(1)
        total += len(r.read().decode("utf-8"))
print(total)
