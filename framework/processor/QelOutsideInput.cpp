#include "framework/processor/QelOutsideInput.h"

#include <cctype>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QelOutsideInput
{
namespace
{
bool startsAt(std::string_view text, size_t at, std::string_view prefix)
{
    return text.substr(at, prefix.size()) == prefix;
}

// Moves `at` past the next `end` from `at`; false when there is none.
bool skipPast(std::string_view text, size_t& at, std::string_view end)
{
    const size_t found = text.find(end, at);
    if (found == std::string_view::npos)
        return false;
    at = found + end.size();
    return true;
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isXmlNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

void skipWhile(std::string_view text, size_t& at, bool (*accept)(char))
{
    while (at < text.size() && accept(text[at]))
        ++at;
}

// A start tag from `at` (its '<'), read as JUCE's reader reads it: a name,
// then `name="value"` pairs, then "/>" or ">". Where the tag leaves that
// shape the reader gives up on the element and carries on at that point in
// the parent, as text; the element is counted as open all the same, so the
// count never falls below the reader's own depth. False when too deep, or
// when a quoted value never ends.
bool readStartTag(std::string_view text, size_t& at, int& depth)
{
    size_t i = at + 1;
    skipWhile(text, i, isXmlSpace);
    const size_t nameStart = i;
    skipWhile(text, i, isXmlNameChar);
    if (i > nameStart)
        for (;;)
        {
            skipWhile(text, i, isXmlSpace);
            if (startsAt(text, i, "/>"))
            {
                at = i + 2;
                return true;
            }
            if (i >= text.size() || !isXmlNameChar(text[i]))
                break;
            skipWhile(text, i, isXmlNameChar);
            skipWhile(text, i, isXmlSpace);
            if (i >= text.size() || text[i] != '=')
                break;
            ++i;
            skipWhile(text, i, isXmlSpace);
            if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
                break;
            const size_t closing = text.find(text[i], i + 1);
            if (closing == std::string_view::npos)
                return false;
            i = closing + 1;
        }
    if (++depth > maxNesting)
        return false;
    at = (i < text.size() && text[i] == '>') ? i + 1 : i;
    return true;
}
} // namespace

bool nestingWithin(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > limit)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

nlohmann::json parseJson(std::string_view text)
{
    if (!nestingWithin(text))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false, false);
}

bool xmlAcceptable(std::string_view text)
{
    // What the reader sees ends at the first zero byte.
    text = text.substr(0, text.find('\0'));
    int depth = 0;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos)
    {
        bool closed = true;
        if (startsAt(text, at, "<!--"))
            closed = skipPast(text, at, "-->");
        else if (startsAt(text, at, "<![CDATA["))
            closed = skipPast(text, at, "]]>");
        else if (startsAt(text, at, "<!"))
            return false; // DOCTYPE, ENTITY and other declarations
        else if (startsAt(text, at, "<?"))
            closed = skipPast(text, at, "?>");
        else if (startsAt(text, at, "</"))
            closed = --depth >= 0 && skipPast(text, at, ">");
        else
            closed = readStartTag(text, at, depth);
        if (!closed)
            return false;
    }
    return true;
}

bool readFile(const std::filesystem::path& path, std::string& text)
{
    text.clear();
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status{};
    bool read = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && uint64_t(status.st_size) <= maxFileBytes;
    try
    {
        if (read)
            text.reserve(size_t(status.st_size));
        // The file may grow while it is read: the cap holds for what is read.
        char buffer[1 << 16];
        while (read)
        {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0)
            {
                read = errno == EINTR;
                continue;
            }
            text.append(buffer, size_t(n));
            read = text.size() <= maxFileBytes;
        }
    }
    catch (const std::bad_alloc&)
    {
        read = false;
    }
    ::close(fd);
    if (!read)
        text.clear();
    return read;
}
} // namespace QelOutsideInput
