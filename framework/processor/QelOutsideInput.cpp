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
    return at <= text.size() && text.substr(at, prefix.size()) == prefix;
}

// Moves `at` from an `open` mark past the `close` mark that ends it, looked
// for after the opening as JUCE's reader does ("<!-->" opens a comment and
// does not close it); false when none does.
bool skipSection(std::string_view text, size_t& at, std::string_view open, std::string_view close)
{
    const size_t found = text.find(close, at + open.size());
    if (found == std::string_view::npos)
        return false;
    at = found + close.size();
    return true;
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ASCII only: JUCE's reader takes some other letters too, but our documents
// never use them.
bool isXmlNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':' || c == '.';
}

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool isHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Moves `at` past every character that `accept` takes; false when there was
// none.
bool skipRun(std::string_view text, size_t& at, bool (*accept)(char))
{
    const size_t start = at;
    while (at < text.size() && accept(text[at]))
        ++at;
    return at > start;
}

// A reference from `at` (its '&') up to its ';': a name, '#' and decimal
// digits, or "#x" and hexadecimal digits. JUCE's reader takes anything up to
// the next ';' as the name, past quotes and tags: a reference of another
// shape would let it skip markup that this count does not.
bool skipReference(std::string_view text, size_t& at)
{
    const bool hex = startsAt(text, at + 1, "#x") || startsAt(text, at + 1, "#X");
    const bool decimal = !hex && startsAt(text, at + 1, "#");
    size_t i = at + (hex ? 3 : decimal ? 2 : 1);
    const bool named = skipRun(text, i, hex ? isHexDigit : decimal ? isDigit : isXmlNameChar);
    if (!named || !startsAt(text, i, ";"))
        return false;
    at = i + 1;
    return true;
}

// A start tag from `at` (its '<'), in the only shape that JUCE's reader and
// this count read alike: a name, then `name="value"` pairs, then "/>" or ">".
// False for any other shape (where the reader would give up on the element
// and read on in its parent), for an unterminated value, or when too deep.
bool readStartTag(std::string_view text, size_t& at, int& depth)
{
    size_t i = at + 1;
    skipRun(text, i, isXmlSpace);
    if (!skipRun(text, i, isXmlNameChar))
        return false;
    for (;;)
    {
        skipRun(text, i, isXmlSpace);
        if (startsAt(text, i, "/>"))
        {
            at = i + 2;
            return true;
        }
        if (startsAt(text, i, ">"))
        {
            at = i + 1;
            return ++depth <= maxNesting;
        }
        if (!skipRun(text, i, isXmlNameChar))
            return false;
        skipRun(text, i, isXmlSpace);
        if (!startsAt(text, i, "="))
            return false;
        ++i;
        skipRun(text, i, isXmlSpace);
        if (!startsAt(text, i, "\"") && !startsAt(text, i, "'"))
            return false;
        const char quote = text[i++];
        for (;;)
        {
            if (i >= text.size())
                return false;
            if (text[i] == quote)
                break;
            if (text[i] != '&')
                ++i;
            else if (!skipReference(text, i))
                return false;
        }
        ++i;
    }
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
    while ((at = text.find_first_of("<&", at)) != std::string_view::npos)
    {
        bool read = true;
        if (text[at] == '&')
            read = skipReference(text, at);
        else if (startsAt(text, at, "<!--"))
            read = skipSection(text, at, "<!--", "-->");
        else if (startsAt(text, at, "<![CDATA["))
            read = skipSection(text, at, "<![CDATA[", "]]>");
        else if (startsAt(text, at, "<!"))
            return false; // DOCTYPE, ENTITY and other declarations
        else if (startsAt(text, at, "<?"))
            read = skipSection(text, at, "<?", "?>");
        else if (startsAt(text, at, "</"))
            read = --depth >= 0 && skipSection(text, at, "</", ">");
        else
            read = readStartTag(text, at, depth);
        if (!read)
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
