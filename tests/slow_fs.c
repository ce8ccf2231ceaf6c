// SPDX-License-Identifier: MIT
// A disk that stops answering: mirrors a folder read-only, and holds every open and read for as long as the control
// file says, like a hung network share. Usage: ql_slow_fs SOURCE CONTROL MOUNTPOINT [fuse options]
// CONTROL holds two numbers, "OPEN_MS READ_MS"; -1 holds the call until the file says otherwise. It is read again
// while a call waits, so a test can let a held call go.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static char source[PATH_MAX];
static char control[PATH_MAX];

static void sourcePath(char* out, const char* path) { snprintf(out, PATH_MAX, "%s%s", source, path); }

static long controlValue(int which)
{
    long values[2] = {0, 0};
    FILE* f = fopen(control, "r");
    if (f) {
        if (fscanf(f, "%ld %ld", &values[0], &values[1]) < 1)
            values[0] = values[1] = 0;
        fclose(f);
    }
    return values[which];
}

// Waits while the control file asks for a delay that has not passed yet.
static void hold(int which)
{
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const long wanted = controlValue(which);
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (wanted >= 0 && waited >= wanted)
            return;
        struct timespec step = {0, 10 * 1000 * 1000};
        nanosleep(&step, NULL);
    }
}

static int slowGetattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    (void)fi;
    char full[PATH_MAX];
    sourcePath(full, path);
    if (lstat(full, st) != 0)
        return -errno;
    st->st_mode &= ~0222u;
    return 0;
}

static int slowReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                       enum fuse_readdir_flags flags)
{
    (void)offset, (void)fi, (void)flags;
    char full[PATH_MAX];
    sourcePath(full, path);
    DIR* dir = opendir(full);
    if (!dir)
        return -errno;
    for (struct dirent* entry; (entry = readdir(dir));)
        fill(buf, entry->d_name, NULL, 0, 0);
    closedir(dir);
    return 0;
}

static int slowOpen(const char* path, struct fuse_file_info* fi)
{
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    hold(0);
    char full[PATH_MAX];
    sourcePath(full, path);
    const int fd = open(full, O_RDONLY);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    fi->direct_io = 1; // every read reaches this program, none is served from the page cache
    return 0;
}

static int slowRead(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi)
{
    (void)path;
    hold(1);
    const ssize_t n = pread((int)fi->fh, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int slowRelease(const char* path, struct fuse_file_info* fi)
{
    (void)path;
    close((int)fi->fh);
    return 0;
}

static const struct fuse_operations operations = {
    .getattr = slowGetattr,
    .readdir = slowReaddir,
    .open = slowOpen,
    .read = slowRead,
    .release = slowRelease,
};

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s SOURCE CONTROL MOUNTPOINT [fuse options]\n", argv[0]);
        return 2;
    }
    if (!realpath(argv[1], source) || !realpath(argv[2], control)) {
        perror(argv[0]);
        return 2;
    }
    // fuse_main gets the program name, the mount point and the options; -f keeps it in the foreground.
    char** args = calloc((size_t)argc, sizeof *args);
    int count = 0;
    args[count++] = argv[0];
    args[count++] = "-f";
    for (int i = 3; i < argc; ++i)
        args[count++] = argv[i];
    return fuse_main(count, args, &operations, NULL);
}
