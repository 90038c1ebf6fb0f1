# Sourced by the screenshot scripts (Linux and Windows under Wine), which take the same shots of the window.

# window_named PATTERN prints the X id of the first window whose name matches PATTERN, once there is one.
window_named() {
    local id=""
    while [[ -z $id ]]; do
        sleep 0.2
        id=$(xdotool search --name "$1" | head -n 1 || true)
    done
    echo "$id"
}

# history_and_sprite_editor WINDOW HISTORY_PNG EDITOR_PNG: from the main window WINDOW, opens the History
# dialog from Undo's context menu and takes HISTORY_PNG, closes it, then opens the sprite editor with a
# double-click on the preview, turns the onion skin on and takes EDITOR_PNG. The pauses are Wine's: it gives
# the main window its input back a while after a dialog closes.
history_and_sprite_editor() {
    local id=$1 history editor
    xdotool mousemove --window "$id" 84 226 click 3 # Undo's context menu
    sleep 1
    xdotool key Down Down Return # History...
    history=$(window_named "^History of ")
    sleep 2
    import -window "$history" "$2"
    xdotool key Escape # the History dialog has the focus
    sleep 3
    xdotool mousemove --window "$id" 211 138 # then a double-click on the preview, once the pointer is seen
    sleep 0.5
    xdotool click 1 # two clicks as two commands: Wine takes xdotool's repeated click as one
    sleep 0.05
    xdotool click 1
    editor=$(window_named "^Edit Sprite - ")
    sleep 2
    xdotool key --window "$editor" o # onion skin
    sleep 1
    import -window "$editor" "$3"
}
