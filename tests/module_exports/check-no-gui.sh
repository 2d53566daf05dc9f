#!/usr/bin/env bash
# Checks that ELF files need no GUI library (GTK, GDK, X11, Cairo, Pango, Qt), directly or through
# the libraries they need: the content module and the tool must load in any host, with no
# display. Usage: check-no-gui.sh FILE...
set -uo pipefail
status=0
for f in "$@"; do
  [ -f "$f" ] || { echo "check-no-gui.sh: $f: no such file" >&2; exit 2; }
  # Read once: with pipefail, grep -q ending early would fail ldd's pipe at random.
  needs=$(ldd "$f" 2>/dev/null)
  gui=$(grep -E 'lib(gtk|gdk-|gdk_pixbuf|X11|xcb|cairo|pango|Qt5)' <<<"$needs" | awk '{print $1}')
  if [ -n "$gui" ]; then
    echo "$f needs GUI libraries:"; echo "$gui"; status=1
  fi
  # ldd must have read it: an ELF file always needs the C library.
  grep -q 'libc\.so' <<<"$needs" || { echo "check-no-gui.sh: cannot read the needs of $f" >&2; status=1; }
done
[ $status -eq 0 ] && echo "$# files, none needs a GUI library"
exit $status
