# Sourced by the fresh-root tests: make_fresh_root unpacks a brand-new minimal Debian 12 root (nothing but the
# base system, made with debootstrap as ../shared/tools/fresh-debian-ci makes one and kept in the same cache)
# into a new folder, sets root to it and mounts what programs inside need; remove_fresh_root undoes that.

make_fresh_root() {
    local cache=${FRESH_DEBIAN_CACHE:-/var/tmp/fresh-debian-bookworm.tar}
    command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null
    if [[ ! -s $cache ]]; then
        local mirror base
        mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
        [[ -n $mirror ]] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list)
        base=$(mktemp -d /var/tmp/fresh-base.XXXXXX)
        echo "building a minimal Debian 12 root (about a minute)..."
        debootstrap --variant=minbase bookworm "$base" "$mirror" >"$base.log" 2>&1 || {
            tail "$base.log"
            return 1
        }
        tar -C "$base" -cf "$cache" . && rm -rf "$base" "$base.log"
    fi
    root=$(mktemp -d /var/tmp/fresh-debian.XXXXXX)
    tar -C "$root" -xf "$cache"
    # The tarball keeps the private mode of the scratch folder it was made in; apt's own user must get
    # through the root folder of the system.
    chmod 755 "$root"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
}

remove_fresh_root() {
    if [[ -n ${root:-} ]]; then
        umount "$root/dev/pts" "$root/dev" "$root/proc" 2>/dev/null || true
        rm -rf "$root"
    fi
}
