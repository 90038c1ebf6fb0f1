#!/usr/bin/env bash
# The README's run command on a brand-new minimal Debian 12 root (nothing but the base system, made with
# debootstrap as ../shared/tools/fresh-debian-ci makes one and kept in the same cache), as a new user meets
# it: first as an ordinary user on a system without sudo (it must say what to run as root, and change
# nothing), then as root, word for word, with the window started on the offscreen platform by --check (it
# must say each step as it starts: the package lists, the install, the build), then as the user again in the
# project root has built in (it must stop and say why and what to do, never start the program root built).
# Prints the time the run command took and the disk it used (system packages and the build apart).
# Run as root (debootstrap, mounts, chroot), from the project's checkout; it clones the committed HEAD.
# Usage: tests/package/test-run-fresh-root.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)

fail() {
    echo "test-run: $*" >&2
    exit 1
}
[[ $(id -u) -eq 0 ]] || fail "must run as root: it builds and enters a Debian root"

root=""
source "$here/tests/package/fresh-root.sh"
trap remove_fresh_root EXIT
make_fresh_root
git clone -q "$here" "$root/srv/project"

inside() {
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 /bin/bash -c "$1"
}

echo "as an ordinary user on a system without sudo:"
inside 'useradd -m artist && chown -R artist /srv/project'
status=0
inside 'su artist -c "cd /srv/project && scripts/run.sh --version"' >"$root/no-sudo.log" 2>&1 || status=$?
sed 's/^/  /' "$root/no-sudo.log"
((status != 0)) || fail "the run command worked without the packages it needs"
grep -q "as root" "$root/no-sudo.log" || fail "the run command did not say what to run as root"
grep -q "qt6-base-dev" "$root/no-sudo.log" || fail "the run command did not list the missing packages"
[[ ! -e $root/srv/project/build-run ]] || fail "the run command built something without its packages"
inside 'chown -R root /srv/project'

echo "as root, word for word: scripts/run.sh --check (offscreen)"
systemBefore=$(du -sxk "$root" --exclude=srv | cut -f1)
start=$SECONDS
inside 'cd /srv/project && QT_QPA_PLATFORM=offscreen scripts/run.sh --check' >"$root/run.log" 2>&1 || {
    tail -n 40 "$root/run.log"
    fail "the run command failed"
}
seconds=$((SECONDS - start))
sed 's/^/  /' "$root/run.log"
grep -q "the window opened" "$root/run.log" || fail "the window did not start"
# A line before each step that takes minutes, in order, each before the step's own result.
phases=("install-packages: .* updating apt's package lists" "install-packages: installing [0-9]* Debian packages"
    "install-packages: [0-9]* packages installed" "build: configuring and building build-run" "build: build-run built")
line=0
for phase in "${phases[@]}"; do
    at=$(grep -n -m1 -e "$phase" "$root/run.log" | cut -d: -f1)
    [[ -n $at ]] || fail "the run command did not say: $phase"
    ((at > line)) || fail "the run command said \"$phase\" out of order"
    line=$at
done
system=$((($(du -sxk "$root" --exclude=srv | cut -f1) - systemBefore) / 1024))
build=$(($(du -sxk "$root/srv/project/build-run" | cut -f1) / 1024))
echo "as the user again, in the project root has built in:"
inside 'chown -R artist /srv/project && chown -R root /srv/project/build-run /srv/project/build-run.log'
status=0
inside 'su artist -c "cd /srv/project && scripts/run.sh --version"' >"$root/after-root.log" 2>&1 || status=$?
sed 's/^/  /' "$root/after-root.log"
((status != 0)) || fail "the run command as the user worked in root's build-run/"
grep -q "belongs to root" "$root/after-root.log" || fail "the run command did not say that root's files are in the way"
grep -q "sudo rm -rf" "$root/after-root.log" || fail "the run command did not say what to do"
! grep -q "^vortigan-cars [0-9]" "$root/after-root.log" || fail "the run command started the program root built"

echo "test-run: the run command set up, built and started the window in $((seconds / 60)) min $((seconds % 60)) s;" \
    "packages $system MiB, build-run/ $build MiB"
