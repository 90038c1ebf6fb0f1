# Sourced by the screenshot scripts: window_named PATTERN prints the X id of the first window whose name
# matches PATTERN, once there is one.
window_named() {
    local id=""
    while [[ -z $id ]]; do
        sleep 0.2
        id=$(xdotool search --name "$1" | head -n 1 || true)
    done
    echo "$id"
}
