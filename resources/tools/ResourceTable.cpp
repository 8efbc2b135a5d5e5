// Writes the compiled-in resource table: BinaryData.h and BinaryData.cpp.
//
//   twl_resource_table OUTPUT_FOLDER FILE...
//
// Each file becomes a byte array followed by one zero byte, named after the
// file with every character outside [A-Za-z0-9] replaced by '_'. The lookup by
// name hashes the name (h = 31 * h + c, c a signed character, modulo 2^32), and
// the hash alone selects the resource, so two names may not share a hash.

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct Resource
{
    std::string name, fileName;
    std::vector<unsigned char> bytes;
    uint32_t hash = 0;
};

uint32_t nameHash(const std::string& name)
{
    uint32_t h = 0;
    for (char c : name) h = 31u * h + uint32_t(int32_t(static_cast<signed char>(c)));
    return h;
}

Resource load(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + file.string());
    Resource r;
    r.fileName = file.filename().string();
    r.bytes.assign(std::istreambuf_iterator<char>(stream), {});
    if (r.bytes.empty()) throw std::runtime_error(file.string() + " is empty");
    for (char c : r.fileName)
        r.name += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    if (std::isdigit(static_cast<unsigned char>(r.name[0]))) r.name = "_" + r.name;
    r.hash = nameHash(r.name);
    return r;
}

std::string header(const std::vector<Resource>& resources)
{
    std::ostringstream h;
    h << "#pragma once\n\n// Generated from resources/ by twl_resource_table; do not edit.\n\nnamespace BinaryData\n{\n";
    for (const Resource& r : resources)
        h << "extern const char* " << r.name << ";\nconst int " << r.name << "Size = " << r.bytes.size() << ";\n\n";
    h << "const int namedResourceListSize = " << resources.size() << ";\n"
      << "extern const char* namedResourceList[];\n"
      << "extern const char* originalFilenames[];\n\n"
      << "// The resource of that name and its size; null and 0 for a null, empty or unknown name.\n"
      << "const char* getNamedResource(const char* resourceNameUTF8, int& dataSizeInBytes);\n"
      << "// The source file name of a resource; null for an unknown name. The name must not be null.\n"
      << "const char* getNamedResourceOriginalFilename(const char* resourceNameUTF8);\n"
      << "} // namespace BinaryData\n";
    return h.str();
}

std::string source(const std::vector<Resource>& resources)
{
    std::ostringstream s;
    s << "// Generated from resources/ by twl_resource_table; do not edit.\n\n#include \"resources/BinaryData.h\"\n\n"
      << "#include <cstring>\n\nnamespace BinaryData\n{\nnamespace\n{\n";
    for (size_t i = 0; i < resources.size(); ++i)
    {
        s << "const unsigned char data" << i << "[] = {";
        const auto& bytes = resources[i].bytes;
        for (size_t b = 0; b < bytes.size(); ++b) s << (b % 40 == 0 ? "\n" : "") << int(bytes[b]) << ',';
        s << "0};\n\n";
    }
    s << "} // namespace\n\n";
    for (size_t i = 0; i < resources.size(); ++i)
        s << "const char* " << resources[i].name << " = reinterpret_cast<const char*>(data" << i << ");\n";
    s << "\nconst char* namedResourceList[] = {";
    for (const Resource& r : resources) s << "\"" << r.name << "\", ";
    s << "};\n\nconst char* originalFilenames[] = {";
    for (const Resource& r : resources) s << "\"" << r.fileName << "\", ";
    s << "};\n\n"
      << "const char* getNamedResource(const char* resourceNameUTF8, int& numBytes)\n{\n"
      << "    unsigned int hash = 0;\n"
      << "    if (resourceNameUTF8 != nullptr)\n"
      << "        while (*resourceNameUTF8 != 0)\n"
      << "            hash = 31u * hash + static_cast<unsigned int>(static_cast<signed char>(*resourceNameUTF8++));\n\n"
      << "    switch (hash)\n    {\n";
    for (const Resource& r : resources)
        s << "        case 0x" << std::hex << r.hash << std::dec << "u: numBytes = " << r.name << "Size; return " << r.name
          << ";\n";
    s << "        default: break;\n    }\n    numBytes = 0;\n    return nullptr;\n}\n\n"
      << "const char* getNamedResourceOriginalFilename(const char* resourceNameUTF8)\n{\n"
      << "    for (int i = 0; i < namedResourceListSize; ++i)\n"
      << "        if (std::strcmp(namedResourceList[i], resourceNameUTF8) == 0) return originalFilenames[i];\n"
      << "    return nullptr;\n}\n} // namespace BinaryData\n";
    return s.str();
}

// Unchanged output keeps its time stamp, so nothing that includes it rebuilds.
void writeIfChanged(const fs::path& file, const std::string& text)
{
    std::ifstream existing(file, std::ios::binary);
    if (existing && std::string(std::istreambuf_iterator<char>(existing), {}) == text) return;
    const fs::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
        {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    fs::rename(temporary, file);
}

void run(int argc, char** argv)
{
    if (argc < 3) throw std::runtime_error("usage: twl_resource_table OUTPUT_FOLDER FILE...");
    std::vector<Resource> resources;
    std::set<std::string> names;
    std::set<uint32_t> hashes;
    for (int i = 2; i < argc; ++i)
    {
        Resource r = load(argv[i]);
        if (!names.insert(r.name).second) throw std::runtime_error("two files make the resource name " + r.name);
        if (r.hash == 0 || !hashes.insert(r.hash).second)
            throw std::runtime_error("the name " + r.name + " shares its hash with another resource: rename the file");
        resources.push_back(std::move(r));
    }
    const fs::path folder = fs::path(argv[1]) / "resources";
    fs::create_directories(folder);
    writeIfChanged(folder / "BinaryData.h", header(resources));
    writeIfChanged(folder / "BinaryData.cpp", source(resources));
}
} // namespace

int main(int argc, char** argv)
{
    try
    {
        run(argc, argv);
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "twl_resource_table: " << e.what() << "\n";
        return 1;
    }
}
