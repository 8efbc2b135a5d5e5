#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <string>

// The checked-in resources folder of the source tree.
inline std::filesystem::path resourcesDir() { return TWL_RESOURCES_DIR; }

std::string readBytes(const std::filesystem::path& file);

// Inflates one gzip member; throws std::runtime_error on anything that is not
// exactly one complete gzip member.
std::string gunzip(const void* data, size_t size);
inline std::string gunzip(const std::string& bytes) { return gunzip(bytes.data(), bytes.size()); }

// The drawing and the translations file, inflated and parsed.
const nlohmann::json& drawingDocument();
const nlohmann::json& translationsDocument();
