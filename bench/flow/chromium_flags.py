"""The Chromium flags every browser of the flow benchmark starts with: the ones
the suite's stand-alone browser uses (a closed network, root without sandbox)."""

import os

CHROMIUM_FLAGS = [
    "--headless=new",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-quic",
    "--disable-gpu",
] + (["--no-sandbox"] if os.geteuid() == 0 else [])
