// Loaded with LD_PRELOAD into the command-line program by the tests: fsync of a folder fails with EIO, as on
// a disk that reports an error after a rename has already happened. Every other fsync is the system's.
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

extern "C" int fsync(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EIO;
        return -1;
    }
    using Fsync = int (*)(int);
    static const Fsync systemFsync = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return systemFsync ? systemFsync(fd) : (errno = ENOSYS, -1);
}
