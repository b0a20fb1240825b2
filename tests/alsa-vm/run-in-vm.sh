#!/usr/bin/env bash
# Runs a command inside a small virtual machine that has a real ALSA sequencer,
# which test machines and containers lack (no /dev/snd).
#
#   tests/alsa-vm/run-in-vm.sh BUILD_DIR COMMAND [ARG]...
#
# The machine: Debian 12's own kernel package (fetched with apt-get download,
# unpacked once, its image decompressed so QEMU boots it directly) on QEMU's
# microvm machine, one CPU, software emulation (the same everywhere, with or
# without /dev/kvm); a busybox initramfs that loads snd-seq, snd-seq-dummy and
# snd-virmidi; the host's /usr and /etc shared read-only over 9p, so that
# binaries built here run unchanged, and BUILD_DIR shared read-write at its own
# path. The kernel and initramfs are kept in BUILD_DIR/alsa-vm/, nothing else
# stays behind. The command's exit status is the script's; 77 means the machine
# cannot run here at all (no QEMU for x86-64).
set -euo pipefail

usage() { echo "usage: $0 BUILD_DIR COMMAND [ARG]..." >&2; exit 2; }
[ $# -ge 2 ] || usage
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(uname -m)" != x86_64 ] || ! command -v qemu-system-x86_64 >/dev/null; then
  echo "SKIP: no qemu-system-x86_64 for this machine (scripts/install-deps.sh test installs it)"
  exit 77
fi
busybox=/bin/busybox
[ -x "$busybox" ] || { echo "busybox-static is missing (scripts/install-deps.sh test)" >&2; exit 1; }

cache="$build/alsa-vm"
mkdir -p "$cache"
work=$(mktemp -d "$cache/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- the kernel and initramfs, made once --------------------------------------
kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}

# Loads first what each wanted module depends on, as the modules themselves say.
module_order() {
  local tree=$1
  shift
  local -A done=()
  local order=()
  visit() {
    local name=$1 file deps dep
    [ -n "${done[$name]:-}" ] && return 0
    done[$name]=1
    file=$(find "$tree" \( -name "$name.ko" -o -name "${name//-/_}.ko" -o -name "${name//_/-}.ko" \) | head -n 1)
    [ -n "$file" ] || { echo "module $name is not in the kernel package" >&2; return 1; }
    deps=$(grep -ao 'depends=[A-Za-z0-9_,-]*' "$file" | head -n 1 | cut -d= -f2)
    for dep in ${deps//,/ }; do visit "$dep"; done
    order+=("$file")
  }
  for module in "$@"; do visit "$module"; done
  printf '%s\n' "${order[@]}"
}

build_machine() {
  local into=$1 unpack="$work/unpack" package deb release
  package=$(kernel_package)
  [ -n "$package" ] || { echo "apt knows no linux-image-amd64 (run apt-get update)" >&2; return 1; }
  mkdir -p "$unpack"
  (cd "$work" && apt-get download -q "$package" >/dev/null 2>&1) ||
    { echo "apt-get download $package failed" >&2; return 1; }
  deb=$(ls "$work"/*.deb)
  dpkg -x "$deb" "$unpack"
  rm -f "$deb"
  release=$(ls "$unpack/lib/modules")
  local image
  image=$(ls "$unpack"/boot/vmlinuz-*)
  # The bzImage carries the kernel as xz (with the x86 filter busybox lacks);
  # QEMU boots the plain ELF inside directly.
  local offset
  offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$image" | head -n 1 | cut -d: -f1)
  [ -n "$offset" ] || { echo "no xz kernel inside $image" >&2; return 1; }
  tail -c +"$((offset + 1))" "$image" | xz -dc >"$work/vmlinux" 2>/dev/null || true
  [ "$(head -c 4 "$work/vmlinux" | od -An -c | tr -d ' ')" = "177ELF" ] ||
    { echo "could not decompress $image" >&2; return 1; }

  local root="$work/initramfs"
  mkdir -p "$root"/{bin,dev,proc,sys,tmp,usr,etc,modules}
  cp "$busybox" "$root/bin/busybox"
  ln -s usr/lib "$root/lib"
  ln -s usr/lib64 "$root/lib64"
  ln -s usr/sbin "$root/sbin"
  local file order=()
  while read -r file; do
    cp "$file" "$root/modules/"
    order+=("$(basename "$file")")
  done < <(module_order "$unpack/lib/modules/$release/kernel" \
    virtio_mmio 9pnet_virtio 9p snd-seq snd-seq-dummy snd-virmidi)
  printf '%s\n' "${order[@]}" >"$root/modules/order"
  cp "$here/init" "$root/init"
  chmod 755 "$root/init" "$root/bin/busybox"
  (cd "$root" && find . | "$busybox" cpio -o -H newc 2>/dev/null) >"$work/initramfs.cpio"
  rm -rf "$unpack" "$root"
  mkdir -p "$into"
  mv "$work/vmlinux" "$work/initramfs.cpio" "$into/"
  echo "$package" >"$into/package"
}

# The cache is rebuilt when the init script or the way the machine is made changes.
recipe=1
stamp=$( (echo "$recipe"; cat "$here/init") | sha256sum | cut -c1-16)
machine="$cache/machine-$stamp"
if [ ! -f "$machine/initramfs.cpio" ]; then
  started=$(date +%s.%N)
  rm -rf "$cache"/machine-*
  build_machine "$machine.part"
  mv "$machine.part" "$machine"
  echo "alsa-vm: made the machine from $(cat "$machine/package") in $(echo "$(date +%s.%N) - $started" | bc 2>/dev/null || echo ?) s"
fi

# --- the run -------------------------------------------------------------------
# The command runs from a script in the shared build folder; its status comes back there.
{
  echo "#!/bin/sh"
  echo "cd $(printf '%q' "$PWD") 2>/dev/null || cd /"
  printf 'exec'
  printf ' %q' "$@"
  echo
} >"$work/command"
chmod 755 "$work/command"

# Without it the kernel spends seconds (in software emulation, minutes) calibrating its clock.
mhz=$(awk -F: '/^cpu MHz/ {printf "%d", $2 * 1000; exit}' /proc/cpuinfo)
share() { # tag path readonly
  local options="local,id=$1,path=$2,security_model=none"
  [ "$3" = ro ] && options+=",readonly=on"
  echo "-fsdev $options -device virtio-9p-device,fsdev=$1,mount_tag=$1"
}
# shellcheck disable=SC2046
timeout "${PADLOOM_VM_TIMEOUT:-900}" qemu-system-x86_64 \
  -M microvm -accel tcg -cpu max \
  -smp 1 -m 768M -nodefaults -no-user-config -nographic -no-reboot \
  -serial stdio -monitor none \
  -kernel "$machine/vmlinux" -initrd "$machine/initramfs.cpio" \
  -append "console=ttyS0 quiet panic=-1 reboot=t tsc_early_khz=${mhz:-2000000} padloom.build=$build padloom.run=$work/command" \
  $(share usr /usr ro) $(share etc /etc ro) $(share build "$build" rw) </dev/null |
  tr -d '\r'
[ -f "$work/command.status" ] || { echo "alsa-vm: the machine ended without running the command" >&2; exit 1; }
exit "$(cat "$work/command.status")"
