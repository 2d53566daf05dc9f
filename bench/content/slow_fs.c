/* A read-only passthrough file system that waits in every open and read: a LAN file share's
 * round trip, for the read-ahead benchmark. Files come from the system's file cache underneath.
 *
 *   slow_fs SOURCE_DIR MOUNT_POINT DELAY_US [fuse options...]
 *
 * Runs in the foreground until SIGTERM or SIGINT, which unmount it. */
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char g_source[PATH_MAX];
static useconds_t g_delay;

static void full_path(char* out, const char* path) { snprintf(out, PATH_MAX, "%s%s", g_source, path); }

static int fs_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
  char p[PATH_MAX];
  full_path(p, path);
  return lstat(p, st) == 0 ? 0 : -errno;
}

static int fs_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t off, struct fuse_file_info* fi,
                      enum fuse_readdir_flags flags) {
  (void)off, (void)fi, (void)flags;
  char p[PATH_MAX];
  full_path(p, path);
  DIR* d = opendir(p);
  if (d == NULL) return -errno;
  usleep(g_delay);
  struct dirent* e;
  while ((e = readdir(d)) != NULL) fill(buf, e->d_name, NULL, 0, 0);
  closedir(d);
  return 0;
}

static int fs_open(const char* path, struct fuse_file_info* fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  char p[PATH_MAX];
  full_path(p, path);
  usleep(g_delay);
  int fd = open(p, O_RDONLY);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int fs_read(const char* path, char* buf, size_t size, off_t off, struct fuse_file_info* fi) {
  (void)path;
  usleep(g_delay);
  ssize_t n = pread((int)fi->fh, buf, size, off);
  return n < 0 ? -errno : (int)n;
}

static int fs_release(const char* path, struct fuse_file_info* fi) {
  (void)path;
  close((int)fi->fh);
  return 0;
}

static const struct fuse_operations kOps = {
    .getattr = fs_getattr, .open = fs_open, .read = fs_read, .release = fs_release, .readdir = fs_readdir,
};

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: slow_fs SOURCE_DIR MOUNT_POINT DELAY_US [fuse options...]\n");
    return 2;
  }
  if (realpath(argv[1], g_source) == NULL) return 2;
  g_delay = (useconds_t)strtoul(argv[3], NULL, 10);
  /* fuse_main gets: program, mount point, -f (foreground), the rest. Several threads serve. */
  char* args[64];
  int n = 0;
  args[n++] = argv[0];
  args[n++] = argv[2];
  args[n++] = "-f";
  args[n++] = "-oro,default_permissions,allow_other";
  for (int i = 4; i < argc && n < 63; ++i) args[n++] = argv[i];
  args[n] = NULL;
  return fuse_main(n, args, &kOps, NULL);
}
