#include "framework/processor/QelPresetFile.h"

#include "framework/processor/QelOutsideInput.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace QelPresetFile
{

nlohmann::json userSectionTemplate()
{
    // Laid out as it sits inside a written document; only its value counts.
    static const char* const text = "{\n"
                                    "            \"section\": \"User\",\n"
                                    "            \"about\": \"User presets. Hooray!\\n\",\n"
                                    "            \"presets\": []\n"
                                    "        }";
    return nlohmann::json::parse(text);
}

std::string serialise(const nlohmann::json& document)
{
    const std::string text = document.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text)
    {
        // Strings escape their own line feeds, so every raw one is layout.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool readBytes(const juce::File& file, std::string& text)
{
    text.clear();
    if (!file.existsAsFile())
        return true;
    return QelOutsideInput::readFile(file.getFullPathName().toStdString(), text);
}

juce::Result ensureFolder(const juce::File& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder.getFullPathName().toStdString(), error);
    if (folder.isDirectory())
        return juce::Result::ok();
    return juce::Result::fail("Cannot create the folder " + folder.getFullPathName() + ": " +
                              juce::String(error.message()));
}

juce::Result writeAtomically(const juce::File& file, const std::string& text)
{
    // The rename below would replace a file whatever its own permissions:
    // one its owner made read-only is refused here instead.
    struct stat status{};
    if (::stat(file.getFullPathName().toRawUTF8(), &status) == 0 && (status.st_mode & 0222) == 0)
        return juce::Result::fail(file.getFullPathName() + " is read-only. It was left unchanged.");
    const juce::File folder = file.getParentDirectory();
    const juce::Result made = ensureFolder(folder);
    if (made.failed())
        return made;
    juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (out.failedToOpen())
            return juce::Result::fail("Cannot write in " + folder.getFullPathName() + ": " +
                                      out.getStatus().getErrorMessage());
        const bool written = out.write(text.data(), text.size());
        out.flush();
        if (!written || out.getStatus().failed())
            return juce::Result::fail("Cannot write " + file.getFullPathName() + " (disk full?)");
        const int fd = ::open(temporary.getFile().getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
        {
            ::fsync(fd);
            ::close(fd);
        }
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail("Cannot replace " + file.getFullPathName());
    return juce::Result::ok();
}

Lock::Lock(const juce::File& presetFile)
{
    const juce::File lockFile = presetFile.getSiblingFile(presetFile.getFileName() + ".lock");
    descriptor = ::open(lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return;
    // Cycles are short; give up after a few seconds rather than hang the
    // message thread behind a stuck instance.
    for (int attempt = 0; attempt < 500; ++attempt)
    {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(descriptor);
    descriptor = -1;
}

Lock::~Lock()
{
    if (descriptor >= 0)
    {
        ::flock(descriptor, LOCK_UN);
        ::close(descriptor);
    }
}

} // namespace QelPresetFile
