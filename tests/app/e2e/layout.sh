# The docking layout the program saved at exit, and the helpers of the docking scenarios.
# Sourced after lib.sh; uses program_pid, main, work, camera and shots.

# Runs the Python read from standard input with `data`, the layout stream the program saved at exit,
# and `integer(offset)`, the stream's 32-bit integer there.
with_saved_layout() {
  python3 -c "$(cat <<'EOF'
import struct, sys
section, hexed = None, None
for line in open(sys.argv[1]):
    line = line.rstrip("\n")
    if line.startswith("["):
        section = line
    elif section == r"[Software\\Veltrane\\Desktop\\Layout]" and line.startswith("Docking=b:"):
        hexed = line[len("Docking=b:"):]
if hexed is None:
    sys.exit("no saved layout")
data = bytes.fromhex(hexed)
def integer(offset):
    return struct.unpack_from("<i", data, offset)[0]
EOF
)
$(cat)" "$VELTRANE_REGISTRY"
}

# The saved layout of the main site's tree, one control a line, depth first:
#   <depth> <caption or -> <left> <top> <right> <bottom> <type> <current tab or ->
#   (screen rectangle, right and bottom exclusive; type 0 panel, 1 column, 2 row, 3 tabs)
layout() {
  with_saved_layout <<'EOF'
assert data[:6] == b"VZDOCK", "not a layout"
at = 10 + 50 + 4  # header, form placement, the first site's length
def control(at, depth):
    start = at
    # Length; type id, key, screen rectangle, normal size, panel state, caption; 96 bytes of
    # alignment, auto-hide and placement fields; children.
    end = at + 4 + integer(at)
    left, top, right, bottom = struct.unpack_from("<4i", data, at + 4 + 4 + 16)
    at += 4 + 4 + 16 + 16 + 8 + 1
    size = integer(at)
    caption = data[at + 4:at + 4 + max(size, 0)].decode("latin-1") or "-"
    at += 4 + max(size, 0) + 96
    type_id = integer(start + 4)
    line = [depth, caption.replace(" ", "_"), left, top, right, bottom, type_id]
    children, at = integer(at), at + 4
    first = len(lines)
    lines.append(line)
    for _ in range(children):
        at = control(at, depth + 1)
    lines[first].append(integer(at) if type_id == 3 else "-")
    return end
lines = []
assert integer(at) == 0, "the first site is not the docking site"
if data[at + 4 + 16]:
    control(at + 4 + 16 + 1, 0)
for line in lines:
    print(*line)
EOF
}
# A field of the line of `caption` in the saved layout.
field() { layout | awk -v c="$1" -v f="$2" '$2 == c { print $f; exit }'; }
stop() {
  keys "$main" key alt+f x
  for _ in $(seq 1 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after File > Exit"
  wait "$program_pid" || fail "the program ended with status $?: $(tail -20 "$work/program.log")"
}

# Presses the left button at a point and moves, holding it, in steps to another, where the guides
# show; a screenshot is taken there. The button stays down.
hold_drag() {
  local from_x=$1 from_y=$2 to_x=$3 to_y=$4 shot=$5 step
  xdotool mousemove --sync "$from_x" "$from_y"
  xdotool mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --sync $((from_x + (to_x - from_x) * step / 8)) $((from_y + (to_y - from_y) * step / 8))
    sleep 0.1
  done
  xdotool mousemove --sync $((to_x + 1)) "$to_y"
  sleep 0.6
  "$camera" "$shots/$shot.png"
}
# Drags with the left button from a point past the drag threshold, across the window, to the middle
# of the docking site's outer bottom guide, and drops there; a screenshot of the guide is taken.
drag_to_bottom_guide() {
  hold_drag "$1" "$2" $(((left + right) / 2)) $((bottom - 20)) "$3"
  xdotool mouseup 1
  sleep 0.5
  [ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"
}
# The saved layout has Output as a row of the site's own column, spanning its bottom edge.
expect_output_at_the_bottom() {
  local depth oleft otop oright obottom
  layout
  read -r depth _ oleft otop oright obottom _ < <(layout | awk '$2 == "Output"')
  [ "$depth" = 1 ] || fail "Output is not a row of the site's own column: $(layout)"
  read -r _ _ left top right bottom _ < <(layout | head -1)
  [ "$oleft $oright $obottom" = "$left $right $bottom" ] ||
    fail "Output ($oleft $otop $oright $obottom) does not span the site's bottom ($left $top $right $bottom)"
}

# The saved layout's sites and hide zones, one a line:
#   site <type>                          (0 the main window's, 1 a floating window's)
#   zone <edge> <caption>...             (0 left, 1 top, 2 right, 3 bottom; the panels hidden there)
#   free <caption>                       (a closed panel)
zones() {
  with_saved_layout <<'EOF'
def panels(at):
    # A control block: its leaf panels' captions; see layout() for the fields.
    type_id = integer(at + 4)
    caption_at = at + 4 + 4 + 16 + 16 + 8 + 1
    size = integer(caption_at)
    caption = data[caption_at + 4:caption_at + 4 + max(size, 0)].decode("latin-1").replace(" ", "_")
    child = caption_at + 4 + max(size, 0) + 96
    count, child = integer(child), child + 4
    found = [] if type_id else [caption]
    for _ in range(count):
        found += panels(child)
        child += 4 + integer(child)
    return found
def controls(at):
    found = []
    while integer(at):
        found.append(panels(at))
        at += 4 + integer(at)
    return found, at + 4
at = 10 + 50
while integer(at):
    end = at + 4 + integer(at)
    type_id = integer(at + 4)
    print("site", type_id)
    inner = at + 4 + 4 + 16
    has_root, inner = data[inner], inner + 1
    if has_root:
        inner += 4 + integer(inner)
    if type_id == 0:
        for edge in range(4):
            tabs = integer(inner)
            hidden, inner = controls(inner + 4)
            print("zone", edge, *[caption for group in hidden for caption in group])
            inner += 4 * tabs
    at = end
for group in controls(at + 4)[0]:
    print("free", *group)
EOF
}
expect_zones() {
  [ "$(zones | grep -v '^zone [0-3]$')" = "$1" ] || fail "the saved sites and zones are $(zones | tr '\n' ';'), not $(echo "$1" | tr '\n' ';')"
}
# Opens the caption's menu at x y and presses the keys given: "t" is "Au&to Hide".
caption_menu() {
  xdotool mousemove --sync "$1" "$2" click 3
  sleep 0.5
  xdotool key "${@:3}"
  sleep 0.8
}
# The saved layout's tree as one line: a panel by its caption, a container by its type and what it
# holds, as in "1(2(Work_area Schema_browser) Output)".
tree() {
  layout | python3 -c '
import sys
lines = [line.split() for line in sys.stdin]
def shape(i):
    depth, caption, type_id = int(lines[i][0]), lines[i][1], lines[i][6]
    if type_id == "0":
        return caption, i + 1
    parts, j = [], i + 1
    while j < len(lines) and int(lines[j][0]) > depth:
        part, j = shape(j)
        parts.append(part)
    return type_id + "(" + " ".join(parts) + ")", j
print(shape(0)[0] if lines else "-")
'
}
expect_tree() {
  [ "$(tree)" = "$1" ] || fail "the saved tree is $(tree), not $1"
}
