# Sourced by the standalone's tests, after tests/support/realhost.sh: finding the application's
# window, its geometry, and what the screen shows of the panel and the keyboard in it.

# The framework's own title bar, in pixels.
title=26

# Waits for the mapped window of the application with PID $1 whose name matches $2 (a regular
# expression) and sets `window`. A window is taken once it is mapped and still the same at a
# second look: one that the application replaces while it starts must not be taken for its window.
awaitWindow() {
    local pid=$1 name=$2 seen="" i info
    window=""
    for i in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || fail "the application exited while starting"
        window=$(xdotool search --onlyvisible --pid "$pid" --name "$name" 2>/dev/null | head -1 || true)
        if [[ -n $window && $window == "$seen" ]] && info=$(xwininfo -id "$window" 2>/dev/null) \
            && grep -q 'Map State: IsViewable' <<<"$info"; then
            return 0
        fi
        seen=$window window=""
        sleep 0.1
    done
    fail "no mapped window named $name stayed (last seen: ${seen:-none})"
}

geometry() { xwininfo -id "$window" | awk -v key="$1" '$0 ~ key { print $NF }'; }
readGeometry() {
    winX=$(geometry "Absolute upper-left X") winY=$(geometry "Absolute upper-left Y")
    winW=$(geometry "Width") winH=$(geometry "Height")
}
# The content under the title bar, inside the window's border of `border` pixels.
contentOf() { contentX=$((winX + border)) contentY=$((winY + border + title)); contentW=$((winW - 2 * border)) contentH=$((winH - 2 * border - title)); }

# The window's name as the window manager shows it.
windowName() { xprop -id "$window" WM_NAME | sed -n 's/^WM_NAME([A-Z0-9_]*) = "\(.*\)"$/\1/p'; }

near() {
    local a=$1 b=$2 tolerance=$3 i d
    for i in 0 2 4; do
        d=$((16#${a:i:2} - 16#${b:i:2}))
        ((d < 0)) && d=$((-d))
        ((d <= tolerance)) || return 1
    done
}
copper() { (($((16#${1:0:2})) - $((16#${1:4:2})) >= 40)); }

# Where the stage puts the panel in content of W x H, as Stage::arrange does: the widest panel
# whose keyboard (a tenth of its width high) fits under it, centred. Prints x y width height keys.
arrange() {
    awk -v W="$1" -v H="$2" '
        function panel(w) { return sprintf("%.0f", w * 690 / 1060) + 0 }
        function keys(w) { return sprintf("%.0f", w * 0.1) + 0 }
        function fits(w) { return w <= W && panel(w) + keys(w) <= H }
        BEGIN {
            w = int(H / (690 / 1060 + 0.1)); if (w > W) w = W; if (w < 0) w = 0
            while (w > 0 && !fits(w)) w--
            while (fits(w + 1)) w++
            printf "%d %d %d %d %d\n", int((W - w) / 2), int((H - panel(w) - keys(w)) / 2), w, panel(w), keys(w)
        }'
}

# Where a point of the panel's design space (1060 x 690) is on the screen, in px and py.
designPoint() {
    local x y w ph kh
    read -r x y w ph kh <<<"$(arrange "$contentW" "$contentH")"
    px=$(awk -v o="$contentX" -v b="$x" -v d="$1" -v w="$w" 'BEGIN { printf "%d", o + b + d * w / 1060 }')
    py=$(awk -v o="$contentY" -v b="$y" -v d="$2" -v w="$w" 'BEGIN { printf "%d", o + b + d * w / 1060 }')
}

# What the keyboard's place shows: the keys, or the notice (ink, with amber text).
keyboardShows=keys

# The share (0 to 1) of the pixels of a screenshot's rectangle that are near a colour.
shareNear() {
    local shot=$1 x=$2 y=$3 w=$4 h=$5 colour=$6
    convert "$shot" -crop "${w}x$h+$x+$y" +repage -fuzz 12% -fill white -opaque "#$colour" -fill black +opaque white \
        -colorspace gray -format '%[fx:mean]' info:
}

# What the screen shows of the content as it is laid out now, from the screenshot $1: ink in
# the bars, the panel's four corners (its copper rails), the X/Y pad's dot, the OUTPUT plate
# and a white key of the keyboard under the panel (or the notice in its place). Prints the
# first thing that is wrong.
layoutFault() {
    local shot=$1 x y w ph kh s px py got
    read -r x y w ph kh <<<"$(arrange "$contentW" "$contentH")"
    # The bottom-right one is taken above the editor's corner resizer, which is drawn over it.
    local corner
    for corner in "4 4" "1055 4" "4 685" "1055 650"; do
        designPoint $corner
        got=$(screenPixel "$shot" "$px" "$py")
        copper "$got" || { echo "panel corner ($corner) at ($px, $py) is $got, not a copper rail"; return; }
    done
    designPoint 552 575.5
    got=$(screenPixel "$shot" "$px" "$py")
    near "$got" EFBA68 40 || { echo "the X/Y pad's dot at ($px, $py) is $got"; return; }
    designPoint 1030 630
    got=$(screenPixel "$shot" "$px" "$py")
    near "$got" 383933 12 || { echo "the OUTPUT plate at ($px, $py) is $got"; return; }
    if [[ $keyboardShows == keys ]]; then
        designPoint 545 0
        py=$((contentY + y + ph + kh * 4 / 5))  # low on the keyboard only white keys show
        got=$(screenPixel "$shot" "$px" "$py")
        near "$got" F8EED2 24 || { echo "the keyboard's white key at ($px, $py) is $got"; return; }
    else
        local strip="$((contentX + x)) $((contentY + y + ph)) $w $kh" cream amber
        cream=$(shareNear "$shot" $strip F8EED2) amber=$(shareNear "$shot" $strip EFBA68)
        awk -v c="$cream" -v a="$amber" 'BEGIN { exit !(c < 0.001 && a > 0.01 && a < 0.3) }' \
            || { echo "the keyboard's place ($strip) is not a notice: $cream of it cream (keys), $amber amber (text)"; return; }
    fi
    local bars=()
    if ((x >= 4)); then
        bars+=("$((contentX + x / 2)) $((contentY + contentH / 2))" "$((contentX + x - 2)) $((contentY + y + 2))"
               "$((contentX + x + w + 1)) $((contentY + contentH - 3))" "$((contentX + (x + w + contentW) / 2)) $((contentY + contentH / 2))")
    fi
    if ((y >= 4)); then
        bars+=("$((contentX + contentW / 2)) $((contentY + y / 2))" "$((contentX + x + 2)) $((contentY + y - 2))"
               "$((contentX + contentW / 2)) $((contentY + y + ph + kh + 1))" "$((contentX + contentW - 3)) $((contentY + contentH - 2))")
    fi
    local bar
    for bar in "${bars[@]}"; do
        got=$(screenPixel "$shot" $bar)
        [[ $got == 201F1B ]] || { echo "the bar at ($bar) is $got, not ink"; return; }
    done
}

# Waits for the screen to show the layout; the last screenshot stays in $work/$1.png.
awaitLayout() {
    local name=$1 fault i
    for i in $(seq 300); do
        import -window root "$work/$name.png"
        fault=$(layoutFault "$work/$name.png")
        [[ -z $fault ]] && return 0
        sleep 0.1
    done
    fail "$name: $fault (content $contentW x $contentH at ($contentX, $contentY): $(arrange "$contentW" "$contentH"))"
}

# Clicks the window's close button (the rightmost of the title bar, 1.2 title bars wide) and
# waits for the application with PID $1 to quit, with status 0 and without a crash reported in
# $log.
closeAndAwaitExit() {
    local pid=$1 status=0 i
    xdotool mousemove --sync $((winX + winW - border - 15)) $((winY + border + 13)) click 1
    for i in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "the application did not quit within 60 s of its close button"
    wait "$pid" || status=$?
    ((status == 0)) || fail "the application exited with status $status"
    if grep -qiE "segmentation|core dumped|abort|assert|terminate called" "$log"; then
        fail "the application reported a crash"
    fi
}
