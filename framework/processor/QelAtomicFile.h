#pragma once

// Replacing a user's file whole, and the lock that serialises one file's
// read-modify-write cycles between instances, in one process or several.
// The preset files and the preferences store both write through here.
//
// A file reached through a symbolic link is written at the link's target:
// the link stays in place and keeps pointing at the file that was updated.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace QelAtomicFile
{

// Where a write or a lock stopped, and the system's reason. Converts to
// true when something failed.
struct Failure
{
    enum class Step
    {
        none,
        lock,    // the lock file could not be opened, or stayed held by another
        create,  // the temporary file could not be made beside the target
        write,   // its contents could not be written and flushed
        replace, // it could not be renamed over the target
    };
    Step step = Step::none;
    std::error_code reason;

    explicit operator bool() const { return step != Step::none; }
};

// The file system, folder or file refuses changes, as opposed to being busy,
// full or missing.
bool isReadOnly(const std::error_code& reason);

// The file a write to path lands on: the end of its chain of symbolic links
// (which need not exist yet), or path itself when it is no link. A chain
// that does not end (a loop) fails with too_many_symbolic_link_levels; one
// that ends on anything but a regular file (a device, a pipe, a folder)
// fails with invalid_argument, since renaming over it would replace the
// node itself, a device's even, for a user with the right to.
std::filesystem::path linkTarget(const std::filesystem::path& path, std::error_code& error);

// Writes text into a temporary file beside the link target, flushes it to
// disk and renames it over the target, so readers see the old file or the
// new one and never a part. The target's folder must exist.
Failure write(const std::filesystem::path& path, std::string_view text);

// An exclusive advisory lock on a companion file beside the link target
// (its name + ".lock"), held for the object's life. Cycles are short: after
// a few seconds it gives up rather than hang its caller (often the message
// thread) behind a stuck instance, and reports timed_out.
class Lock
{
public:
    explicit Lock(const std::filesystem::path& file);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool isLocked() const { return descriptor >= 0; }
    // Nothing while locked.
    Failure failure() const;

private:
    int descriptor = -1;
    std::error_code reason;
};

} // namespace QelAtomicFile
