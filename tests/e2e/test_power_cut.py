"""End-to-end: the game directory on a file system of its own, cut off as a power loss would.

The game directory lies on an ext4 image mounted through a loop device with `commit=1` (the
file system writes its journal every second). A power cut: 2 seconds after the chosen moment
the image is copied as it stands on its device, without a sync (what the disk holds then),
the copy is mounted (the file system replays its own journal, as after a real cut) and
gridlog is started in it. Whatever the moment, that start must leave every original of the
game directory whole, and a package that the run announced whole too.

The moments: right after a complete run, right after a start that put a dead run's files
back, and in the middle of the game. While the game runs the machine writes what is dirty to
the disk (a game lasts longer than the kernel keeps dirty pages): the cases that cut after the
game write the file system out once while it runs, or once after the kill.

And the game directory on a file system that is unmounted and mounted again while a dead
run's journal waits in it: on ext4, and on FAT (through fusefat over an image made by
mkfs.vfat, the kernel having no vfat of its own), where inode numbers do not survive the
mount.

These cases need root, loop devices (FAT: /dev/fuse) and the tools; without them each is a skip that says
why. Every mount and loop device is undone on every way out.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from harness import (GameDir, car_file, check, check_bytes, check_equal, package_bytes,  # noqa: E402
                     patched_race_cfg, reap_orphan, run_cases, snapshot_difference, type_new_driver)

SKIPPED = 77
IMAGE_MB = 32
CUT_AFTER_S = 2

EARLIER_RUN = "\nAn earlier run of GRIDLOG did not finish.\nThe game files it changed are put back.\n"
ALL_BACK = "Every game file is back as it was.\n"
CLOSING = "\n\nEverything went ok, so now send 'abcr07g5.res' file to the Race Directors\n\nSee you !\n"
FIRST_QUESTION = "Please enter your Nascar2 exe filename e.g. nascar2.exe: "


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIPPED)


def run(command, **options):
    return subprocess.run(command, check=True, capture_output=True, **options)


def need(tools, loop=True):
    if os.geteuid() != 0:
        skip("mounting a file system image needs root")
    if loop and not os.path.exists("/dev/loop-control"):
        skip("this machine has no loop device")
    for tool in tools:
        if shutil.which(tool) is None:
            skip("%s is not installed (scripts/install-deps.sh installs it)" % tool)


# Started beside the case, in a session of its own: once the case's process is gone (killed by
# a timeout, say, with no chance to unmount), every mount point still named in the list is
# detached, and its loop device freed with its last user.
WATCHER = """
while kill -0 "$0" 2>/dev/null; do sleep 1; done
[ -f "$1" ] || exit 0
while read -r point; do umount -l "$point" 2>/dev/null; done < "$1"
"""


class Mounts:
    """The case's mounts: each undone on every way out, the processes in it ended first."""

    def __init__(self, ctx):
        self.ctx = ctx
        self.points = []
        self.listed = os.path.join(ctx.directory, "mounted")
        self._list()
        subprocess.Popen(["sh", "-c", WATCHER, str(os.getpid()), self.listed], start_new_session=True,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _list(self):
        with open(self.listed, "w") as f:
            f.write("".join(point + "\n" for point in self.points))

    def ext4_image(self, name):
        image = os.path.join(self.ctx.directory, name)
        with open(image, "wb") as f:
            f.truncate(IMAGE_MB << 20)
        run(["mkfs.ext4", "-q", "-F", image])
        return image

    def fat_image(self, name):
        image = os.path.join(self.ctx.directory, name)
        with open(image, "wb") as f:
            f.truncate(IMAGE_MB << 20)
        run(["mkfs.vfat", image])
        return image

    def mount_fat(self, image, point):
        """FAT through fusefat: this kernel has no vfat of its own."""
        point = self._point(point)
        try:
            run(["fusefat", "-o", "rw+", image, point])
        except subprocess.CalledProcessError as e:
            skip("the FAT image cannot be mounted through fusefat here: %s" % e.stderr.decode().strip())
        self.points.append(point)
        self._list()
        return point

    def mount_ext4(self, image, point):
        point = self._point(point)
        try:
            run(["mount", "-o", "loop,commit=1", image, point])
        except subprocess.CalledProcessError as e:
            skip("the ext4 image cannot be mounted through a loop device here: %s" % e.stderr.decode().strip())
        self.points.append(point)
        self._list()
        return point

    def unmount(self, point):
        """Ends every session of the case (and the games they started), then unmounts."""
        for session in self.ctx.sessions:
            end_with_games(session)
        if point not in self.points:
            raise AssertionError("%s is not mounted" % point)
        self.points.remove(point)
        self._unmount(point)
        self._list()

    def close(self):
        for session in self.ctx.sessions:
            end_with_games(session)
        while self.points:
            self._unmount(self.points.pop())
        self._list()

    def _point(self, name):
        point = os.path.join(self.ctx.directory, name)
        os.makedirs(point)
        return point

    @staticmethod
    def _unmount(point):
        for _ in range(50):
            if subprocess.run(["umount", point], capture_output=True).returncode == 0:
                return
            time.sleep(0.1)
        # Still busy: detached now, and the loop device freed with the last user.
        subprocess.run(["umount", "-l", point], capture_output=True)


def children_of(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def end_with_games(session):
    """kill -9 of the session's process and of the games it started, and wait for them."""
    if not session.child.isalive():
        session.close()
        return
    pids = children_of(session.child.pid)
    for pid in [session.child.pid] + pids:
        with contextlib.suppress(OSError):
            os.kill(pid, signal.SIGKILL)
    session.close()
    for pid in pids:
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                with open("/proc/%d/stat" % pid) as f:
                    if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                        reap_orphan(pid)
                        break
            except OSError:
                break
            time.sleep(0.02)


def sync_file_system(path):
    """The machine writing its dirty pages out, as it does within half a minute by itself."""
    run(["sync", "-f", path])


def laid_out(ctx, root):
    """The sample game directory, on the disk before any run (the driver's files are old)."""
    g = GameDir(root)
    g.write()
    # Copied without its mode where the file system has none to set (on FAT every file runs).
    shutil.copyfile(ctx.game, g.path("game.exe"))
    with contextlib.suppress(OSError):
        os.chmod(g.path("game.exe"), 0o755)
    sync_file_system(root)
    return g, g.snapshot()


def until_the_game_asks(s):
    type_new_driver(s, ("game.exe", ""), division_and_session="Gr")
    s.expect("NASCAR 2 (GRIDLOG stand-in)\n", timeout_s=30)
    s.expect("Save results as: ")


def expected_package(g, results):
    return package_bytes(race_number=7, division_key="G", session_kind=1, car_count=len(g.car_names),
                         initials="abc", track_name="OVAL", results=results,
                         race_cfg_after=patched_race_cfg(g.race_cfg, g.settings), verify_flag=0,
                         first_text=b"driver 0", byte_at_28=car_file(0)[28])


def power_cut(ctx, mounts, image, point):
    """The image as its disk holds it CUT_AFTER_S after now, mounted: the file system after a
    power cut. The running machine is then stopped (its processes ended, unmounted)."""
    time.sleep(CUT_AFTER_S)
    copy = image + ".cut"
    shutil.copyfile(image, copy)
    mounts.unmount(point)
    return mounts.mount_ext4(copy, os.path.basename(point) + "-cut")


def next_start_keeps_everything(ctx, g, before, package=None, results_name="ABCR07G5.STN"):
    """gridlog started in the game directory up to its first question: every original is then
    whole, and the package (bytes expected, or None when none was announced) whole too."""
    s = ctx.spawn(cwd=g.root)
    s.expect(FIRST_QUESTION, timeout_s=30)
    after = g.snapshot()
    for made in (results_name, "abcr07g5.res"):
        after.pop(made, None)
    faults = []
    difference = snapshot_difference(before, after)
    if difference:
        faults.append("the game directory differs from before the run:\n" + difference)
    if package is not None:
        if not g.exists("abcr07g5.res"):
            faults.append("the announced package is gone")
        else:
            try:
                check_bytes(package, g.read_file("abcr07g5.res"), "the announced package")
            except AssertionError as e:
                faults.append(str(e))
    end_with_games(s)
    check(not faults, "after the power cut and the next start:\n" + "\n".join(faults))


def cut_after_complete_run(ctx):
    need(["mkfs.ext4", "mount", "umount", "sync"])
    mounts = Mounts(ctx)
    try:
        image = mounts.ext4_image("disk.img")
        point = mounts.mount_ext4(image, "disk")
        g, before = laid_out(ctx, os.path.join(point, "game"))
        s = ctx.spawn(cwd=g.root)
        until_the_game_asks(s)
        sync_file_system(point)
        s.type_line("abcr07g5.stn")
        s.expect(CLOSING)
        check_equal((0, None), s.wait_for_end(), "exit status of the run")
        package = expected_package(g, g.read_file("ABCR07G5.STN"))
        cut = power_cut(ctx, mounts, image, point)
        next_start_keeps_everything(ctx, GameDir(os.path.join(cut, "game"), ctx.game), before, package)
    finally:
        mounts.close()


def cut_after_recovery(ctx):
    need(["mkfs.ext4", "mount", "umount", "sync"])
    mounts = Mounts(ctx)
    try:
        image = mounts.ext4_image("disk.img")
        point = mounts.mount_ext4(image, "disk")
        g, before = laid_out(ctx, os.path.join(point, "game"))
        first = ctx.spawn(cwd=g.root)
        until_the_game_asks(first)
        end_with_games(first)
        check(g.exists("gridlog.jnl"), "the dead run left its journal")
        sync_file_system(point)
        second = ctx.spawn(cwd=g.root)
        second.expect(EARLIER_RUN + ALL_BACK)
        second.expect(FIRST_QUESTION, timeout_s=30)
        cut = power_cut(ctx, mounts, image, point)
        next_start_keeps_everything(ctx, GameDir(os.path.join(cut, "game"), ctx.game), before)
    finally:
        mounts.close()


def cut_during_game(ctx):
    need(["mkfs.ext4", "mount", "umount", "sync"])
    mounts = Mounts(ctx)
    try:
        image = mounts.ext4_image("disk.img")
        point = mounts.mount_ext4(image, "disk")
        g, before = laid_out(ctx, os.path.join(point, "game"))
        s = ctx.spawn(cwd=g.root)
        until_the_game_asks(s)
        cut = power_cut(ctx, mounts, image, point)
        next_start_keeps_everything(ctx, GameDir(os.path.join(cut, "game"), ctx.game), before)
    finally:
        mounts.close()


def remounted_after_kill(ctx, mounts, image, point, mount_again):
    """kill -9 during the game, the file system unmounted and mounted again, the next start:
    everything is back."""
    g, before = laid_out(ctx, os.path.join(point, "game"))
    first = ctx.spawn(cwd=g.root)
    until_the_game_asks(first)
    end_with_games(first)
    check(g.exists("gridlog.jnl"), "the dead run left its journal")
    mounts.unmount(point)
    point = mount_again(image, os.path.basename(point) + "-again")
    g = GameDir(os.path.join(point, "game"), ctx.game)
    second = ctx.spawn(cwd=g.root)
    second.expect(EARLIER_RUN + ALL_BACK)
    second.expect(FIRST_QUESTION, timeout_s=30)
    difference = snapshot_difference(before, g.snapshot())
    check(difference == "", "after the mount and the next start the game directory differs:\n" + difference)
    end_with_games(second)


def ext4_remounted_after_kill(ctx):
    need(["mkfs.ext4", "mount", "umount", "sync"])
    mounts = Mounts(ctx)
    try:
        image = mounts.ext4_image("disk.img")
        remounted_after_kill(ctx, mounts, image, mounts.mount_ext4(image, "disk"), mounts.mount_ext4)
    finally:
        mounts.close()


def fat_remounted_after_kill(ctx):
    """On FAT no inode number survives the mount: the journal's files are found again all the
    same."""
    need(["mkfs.vfat", "fusefat", "umount", "sync"], loop=False)
    if not os.path.exists("/dev/fuse"):
        skip("this machine has no /dev/fuse for fusefat")
    mounts = Mounts(ctx)
    try:
        image = mounts.fat_image("fat.img")
        remounted_after_kill(ctx, mounts, image, mounts.mount_fat(image, "fat"), mounts.mount_fat)
    finally:
        mounts.close()


if __name__ == "__main__":
    run_cases({
        "cut_after_complete_run": cut_after_complete_run,
        "cut_after_recovery": cut_after_recovery,
        "cut_during_game": cut_during_game,
        "ext4_remounted_after_kill": ext4_remounted_after_kill,
        "fat_remounted_after_kill": fat_remounted_after_kill,
    })
