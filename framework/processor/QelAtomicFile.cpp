/*
 * Replaces a file as a whole: the text goes to a temporary file beside the target, is flushed to
 * disk and is then renamed over it, so a reader finds either the old text or the new one. Lock
 * gives cooperating processes turns through a separate lock file. write() does not take that lock
 * itself; a caller that reads, changes and writes must hold one around all three steps. Both
 * resolve symbolic links first, so a link stays a link and its users share the target's lock.
 */
#include "framework/processor/QelAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace QelAtomicFile
{
namespace
{
using Step = Failure::Step;

// Call directly after the failed system call, before anything else can change errno.
std::error_code lastError()
{
    return {errno, std::generic_category()};
}

bool writeAll(int fd, std::string_view text)
{
    size_t done = 0;
    while (done < text.size())
    {
        // One call may take only part of the text; the loop goes on from `done`. An interruption
        // by a signal is simply retried.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A result of 0 sets no errno, so one is supplied for lastError() to report.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}
} // namespace

bool isReadOnly(const std::error_code& reason)
{
    return reason == std::errc::read_only_file_system || reason == std::errc::permission_denied ||
           reason == std::errc::operation_not_permitted;
}

std::filesystem::path linkTarget(const std::filesystem::path& path, std::error_code& error)
{
    // The system's own limit on links followed in one path.
    constexpr int maxLinks = 40;
    error.clear();
    std::filesystem::path current = path;
    // One pass more than links allowed, so that the target of the 40th link is still examined.
    for (int followed = 0; followed <= maxLinks; ++followed)
    {
        std::error_code missing; // a path that is not there is no link either
        if (!std::filesystem::is_symlink(current, missing))
        {
            const auto status = std::filesystem::status(current, missing);
            // A missing file is accepted, as write() may create it. A folder or a device is
            // refused.
            if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status))
                return current;
            error = std::make_error_code(std::errc::invalid_argument);
            return path;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error)
            return path;
        // Not normalised: ".." after a linked folder is the system's to
        // resolve, as it would for the link itself.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return path;
}

Failure write(const std::filesystem::path& path, std::string_view text)
{
    std::error_code error;
    const std::filesystem::path target = linkTarget(path, error);
    if (error)
        return {Step::create, error};

    // Hidden, and unique across threads and processes; O_EXCL never reuses
    // one a crashed process left behind under a recycled process id.
    static std::atomic<unsigned> counter{0};
    // In the target's own folder, because a rename cannot cross file systems. For prefs.json in
    // process 4711 the first name is ".prefs.json.tmp.4711.0".
    const std::string prefix = (target.parent_path() / ("." + target.filename().string() + ".tmp.")).string() +
                               std::to_string(::getpid()) + ".";
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = prefix + std::to_string(counter++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a name already taken is worth another try with the next number; other errors would
        // just repeat.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return {Step::create, lastError()};

    Failure failure;
    // Flushed before the rename, or a crash could leave the final name on incomplete contents.
    if (!writeAll(fd, text) || ::fsync(fd) != 0)
        failure = {Step::write, lastError()};
    // Closes even after a failed write, but keeps the earlier failure as the one reported.
    if (::close(fd) != 0 && !failure)
        failure = {Step::write, lastError()};
    if (!failure && std::rename(temporary.c_str(), target.c_str()) != 0)
        failure = {Step::replace, lastError()};
    if (failure)
        ::unlink(temporary.c_str());
    return failure;
}

Lock::Lock(const std::filesystem::path& file)
{
    const std::filesystem::path target = linkTarget(file, reason);
    if (reason)
        return;
    // A file of its own, since each write() puts a new file in the target's place and a lock on
    // the old one would no longer exclude anybody.
    descriptor = ::open((target.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0)
    {
        reason = lastError();
        return;
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Tries without blocking about every 10 ms, so a holder that never lets go costs five seconds
    // and not a hang.
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno != EWOULDBLOCK && errno != EINTR)
            reason = lastError();
        else if (std::chrono::steady_clock::now() >= giveUp)
            reason = std::make_error_code(std::errc::timed_out);
        if (reason)
        {
            ::close(descriptor);
            // Marks the object as not locked and keeps the destructor from closing the descriptor
            // twice.
            descriptor = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Lock::~Lock()
{
    if (descriptor >= 0)
        ::close(descriptor); // releases the lock
}

Failure Lock::failure() const
{
    return isLocked() ? Failure{} : Failure{Step::lock, reason};
}

} // namespace QelAtomicFile
