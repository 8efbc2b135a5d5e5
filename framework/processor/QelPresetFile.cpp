/*
 * Turns a JSON document into the bytes of a preset file and puts them on disk, reporting failures
 * as results with text for the user. A writer passes the output of serialise to writeAtomically,
 * which checks permissions, creates the folder and then hands over to QelAtomicFile. Lock is a
 * separate step: writeAtomically does not take it, so a caller must hold it across its own read,
 * change and write.
 */
#include "framework/processor/QelPresetFile.h"

#include "framework/processor/QelOutsideInput.h"

#include <filesystem>
#include <sys/stat.h>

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
    // The replace handler substitutes invalid UTF-8 in a name or note; the default handler would
    // throw here.
    const std::string text = document.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // An object with the single key a and value 1 spans three lines, so it gains two carriage
    // returns and none after the closing brace.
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
    // Cleared first, so a missing file cannot leave the caller's earlier text in place.
    text.clear();
    if (!file.existsAsFile())
        return true;
    return QelOutsideInput::readFile(file.getFullPathName().toStdString(), text);
}

juce::Result ensureFolder(const juce::File& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder.getFullPathName().toStdString(), error);
    // Success is judged by the folder being there, not by the error code, which only supplies the
    // message.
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
    // Mode 0444 has no write bit and is refused; 0644 keeps 0200 and passes. A missing file makes
    // stat fail and passes too, so a first save can create it.
    if (::stat(file.getFullPathName().toRawUTF8(), &status) == 0 && (status.st_mode & 0222) == 0)
        return juce::Result::fail(file.getFullPathName() + " is read-only. It was left unchanged.");
    const juce::Result made = ensureFolder(file.getParentDirectory());
    if (made.failed())
        return made;
    if (const QelAtomicFile::Failure failed = QelAtomicFile::write(file.getFullPathName().toStdString(), text))
        return juce::Result::fail(failureText(failed, file));
    return juce::Result::ok();
}

Lock::Lock(const juce::File& presetFile)
    : QelAtomicFile::Lock(presetFile.getFullPathName().toStdString())
{
}

juce::String failureText(const QelAtomicFile::Failure& failure, const juce::File& file)
{
    using Step = QelAtomicFile::Failure::Step;
    const juce::String path = file.getFullPathName();
    const juce::String reason(failure.reason.message());
    // Tested before the step, because a read-only folder can stop more than one of them.
    if (QelAtomicFile::isReadOnly(failure.reason))
        return path + " is in a read-only folder. It was left unchanged.";
    switch (failure.step)
    {
        case Step::none:
            break;
        case Step::lock:
            if (failure.reason == std::errc::timed_out)
                return "Cannot lock the user preset file " + path + " (another program may be using it).";
            return "Cannot lock the user preset file " + path + " (" + reason + ").";
        case Step::create:
            return "Cannot write in " + file.getParentDirectory().getFullPathName() + ": " + reason;
        case Step::write:
            return "Cannot write " + path + " (disk full?)";
        case Step::replace:
            break;
    }
    return "Cannot replace " + path;
}

} // namespace QelPresetFile
